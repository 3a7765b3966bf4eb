// Problem reports: the recent part of the editor log, redacted of secrets and cut to size, and the report's body.

#include "Maintenance/KolvexFeedback.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Common/KolvexServiceHost.h"
#include "Misc/Paths.h"
#include "Templates/UniquePtr.h"

namespace KolvexFeedbackDetail
{
	/** Builds a copy of a text with some of its ranges, left to right, replaced; no copy when none is. */
	class FTextSplicer
	{
	public:
		explicit FTextSplicer(const FString& InText)
			: Text(InText)
		{
		}

		/** Replaces [Start, End) with Replacement; Start is not before the end of the last range replaced. */
		void Replace(int32 Start, int32 End, const FString& Replacement)
		{
			Result.Append(*Text + Copied, Start - Copied);
			Result.Append(Replacement);
			Copied = End;
			bReplaced = true;
		}

		/** Where the last range replaced ended (0 before the first). */
		int32 GetCopied() const
		{
			return Copied;
		}

		FString Finish()
		{
			if (!bReplaced)
			{
				return Text;
			}
			Result.Append(*Text + Copied, Text.Len() - Copied);
			return MoveTemp(Result);
		}

	private:
		const FString& Text;
		FString Result;
		int32 Copied = 0;
		bool bReplaced = false;
	};

	/**
	 * One step of a folder as a log may write it: a run of separators, or one character (a surrogate pair counts as
	 * one) in any letter case or percent-encoded.
	 */
	struct FFolderUnit
	{
		bool bSeparator = false;

		/** The character's code units. */
		FString Literal;

		/** Its percent-encoded UTF-8 forms in upper and lower case, upper-case hex; "+" too for a space. */
		TArray<FString> Encoded;
	};

	/** One folder to blank out, in the forms Redact looks for. */
	struct FRedactFolder
	{
		/** The folder with "/" as its only separator and no trailing "/". */
		FString Path;

		/** Path without its drive ("/Users/Name" of "C:/Users/Name"): how a run of "../" reaches it. Empty when none. */
		FString Tail;

		TArray<FFolderUnit> PathUnits;
		TArray<FFolderUnit> TailUnits;

		FString Placeholder;
	};

	static bool IsSeparator(TCHAR Char)
	{
		return Char == TEXT('/') || Char == TEXT('\\');
	}

	static TCHAR ToUpperAscii(TCHAR Char)
	{
		return Char >= TEXT('a') && Char <= TEXT('z') ? static_cast<TCHAR>(Char - (TEXT('a') - TEXT('A'))) : Char;
	}

	/** Whether Text holds the three characters "%" High Low at Index, the hex digit Low in either case. */
	static bool IsEscapeAt(const FString& Text, int32 Index, TCHAR High, TCHAR Low)
	{
		return Index >= 0 && Index + 3 <= Text.Len() && Text[Index] == TEXT('%') && Text[Index + 1] == High && ToUpperAscii(Text[Index + 2]) == Low;
	}

	/**
	 * The length of the separator at Index: 1 for "/" or "\", 3 for "%2F" or "%5C" (a folder inside an address),
	 * 0 for none.
	 */
	static int32 SeparatorLengthAt(const FString& Text, int32 Index)
	{
		if (Index < Text.Len() && IsSeparator(Text[Index]))
		{
			return 1;
		}
		return IsEscapeAt(Text, Index, TEXT('2'), TEXT('F')) || IsEscapeAt(Text, Index, TEXT('5'), TEXT('C')) ? 3 : 0;
	}

	/** The length of the separator that ends right before Index, 0 for none. */
	static int32 SeparatorLengthBefore(const FString& Text, int32 Index)
	{
		if (Index >= 1 && IsSeparator(Text[Index - 1]))
		{
			return 1;
		}
		return IsEscapeAt(Text, Index - 3, TEXT('2'), TEXT('F')) || IsEscapeAt(Text, Index - 3, TEXT('5'), TEXT('C')) ? 3 : 0;
	}

	/** The percent-encoded UTF-8 form of Chars, upper-case hex. */
	static FString PercentEncode(const FString& Chars)
	{
		const FTCHARToUTF8 Utf8(*Chars, Chars.Len());
		FString Encoded;
		for (int32 Index = 0; Index < Utf8.Length(); ++Index)
		{
			Encoded += FString::Printf(TEXT("%%%02X"), static_cast<uint8>(Utf8.Get()[Index]));
		}
		return Encoded;
	}

	/**
	 * The steps of Folder ("/" form). Separators are one step whatever their number, since logs double them (JSON
	 * escapes "\", some code joins "a/" and "/b") and addresses encode them.
	 */
	static TArray<FFolderUnit> MakeFolderUnits(const FString& Folder)
	{
		TArray<FFolderUnit> Units;
		int32 Index = 0;
		while (Index < Folder.Len())
		{
			FFolderUnit Unit;
			if (Folder[Index] == TEXT('/'))
			{
				while (Index < Folder.Len() && Folder[Index] == TEXT('/'))
				{
					++Index;
				}
				Unit.bSeparator = true;
				Units.Add(MoveTemp(Unit));
				continue;
			}
			const bool bPair = Index + 1 < Folder.Len() && Folder[Index] >= 0xD800 && Folder[Index] <= 0xDBFF && Folder[Index + 1] >= 0xDC00 && Folder[Index + 1] <= 0xDFFF;
			Unit.Literal = Folder.Mid(Index, bPair ? 2 : 1);
			Index += Unit.Literal.Len();
			Unit.Encoded.AddUnique(PercentEncode(Unit.Literal.ToUpper()));
			Unit.Encoded.AddUnique(PercentEncode(Unit.Literal.ToLower()));
			if (Unit.Literal == TEXT(" "))
			{
				Unit.Encoded.Add(TEXT("+"));
			}
			Units.Add(MoveTemp(Unit));
		}
		return Units;
	}

	/** Where one character step matched at Index ends, or INDEX_NONE. */
	static int32 MatchCharacterAt(const FString& Text, int32 Index, const FFolderUnit& Unit)
	{
		const int32 Length = Unit.Literal.Len();
		if (Index + Length <= Text.Len())
		{
			int32 Offset = 0;
			while (Offset < Length && FChar::ToLower(Text[Index + Offset]) == FChar::ToLower(Unit.Literal[Offset]))
			{
				++Offset;
			}
			if (Offset == Length)
			{
				return Index + Length;
			}
		}
		for (const FString& Encoded : Unit.Encoded)
		{
			if (Index + Encoded.Len() > Text.Len())
			{
				continue;
			}
			int32 Offset = 0;
			while (Offset < Encoded.Len() && ToUpperAscii(Text[Index + Offset]) == Encoded[Offset])
			{
				++Offset;
			}
			if (Offset == Encoded.Len())
			{
				return Index + Encoded.Len();
			}
		}
		return INDEX_NONE;
	}

	/** Where Units, matched at Index in any case and with any separators, end in Text; INDEX_NONE when they do not. */
	static int32 MatchFolderAt(const FString& Text, int32 Index, const TArray<FFolderUnit>& Units)
	{
		if (Units.Num() == 0)
		{
			return INDEX_NONE;
		}
		// A folder that starts with a separator is tried at the start of a run of them only: a try inside the run
		// would read the same rest, and trying every place in a long run would take time square in its length.
		if (Units[0].bSeparator && SeparatorLengthBefore(Text, Index) > 0)
		{
			return INDEX_NONE;
		}
		int32 At = Index;
		for (const FFolderUnit& Unit : Units)
		{
			if (!Unit.bSeparator)
			{
				At = MatchCharacterAt(Text, At, Unit);
				if (At == INDEX_NONE)
				{
					return INDEX_NONE;
				}
				continue;
			}
			const int32 RunStart = At;
			while (const int32 Length = SeparatorLengthAt(Text, At))
			{
				At += Length;
			}
			if (At == RunStart)
			{
				return INDEX_NONE;
			}
		}
		return At;
	}

	/**
	 * Where a run of "../" (or "..\", with separators doubled or encoded as above) that ends right before Index
	 * begins, not before Floor; Index itself when no ".." stands right before it. The engine writes folders relative
	 * to its binaries this way, without their drive.
	 */
	static int32 FindParentRunStart(const FString& Text, int32 Index, int32 Floor)
	{
		if (Index - 2 < Floor || Text[Index - 1] != TEXT('.') || Text[Index - 2] != TEXT('.'))
		{
			return Index;
		}
		int32 Start = Index - 2;
		while (true)
		{
			int32 Before = Start;
			while (const int32 Length = SeparatorLengthBefore(Text, Before))
			{
				if (Before - Length < Floor)
				{
					break;
				}
				Before -= Length;
			}
			if (Before == Start || Before - 2 < Floor || Text[Before - 1] != TEXT('.') || Text[Before - 2] != TEXT('.'))
			{
				return Start;
			}
			Start = Before - 2;
		}
	}

	/** Text with every occurrence of Folder, in the forms FRedactFolder describes, replaced by its placeholder. */
	static FString ReplaceFolder(const FString& Text, const FRedactFolder& Folder)
	{
		FTextSplicer Splicer(Text);
		int32 Index = 0;
		const bool bRooted = Folder.Path.StartsWith(TEXT("/"));
		while (Index < Text.Len())
		{
			int32 Start = INDEX_NONE;
			int32 End = MatchFolderAt(Text, Index, Folder.PathUnits);
			if (End != INDEX_NONE)
			{
				// A folder that starts at the root ("/home/name") may also be reached through "../" runs.
				Start = bRooted ? FindParentRunStart(Text, Index, Splicer.GetCopied()) : Index;
			}
			else
			{
				End = MatchFolderAt(Text, Index, Folder.TailUnits);
				const int32 RunStart = End != INDEX_NONE ? FindParentRunStart(Text, Index, Splicer.GetCopied()) : Index;
				if (RunStart < Index)
				{
					Start = RunStart;
				}
			}
			if (Start == INDEX_NONE)
			{
				++Index;
				continue;
			}
			Splicer.Replace(Start, End, Folder.Placeholder);
			Index = End;
		}
		return Splicer.Finish();
	}

	/** The folders of Replacements that can be blanked out, longest first (a folder inside another goes first). */
	static TArray<FRedactFolder> MakeRedactFolders(const TArray<FKolvexPathReplacement>& Replacements)
	{
		TArray<FRedactFolder> Folders;
		for (const FKolvexPathReplacement& Replacement : Replacements)
		{
			FRedactFolder Folder;
			Folder.Path = Replacement.Key.Replace(TEXT("\\"), TEXT("/"));
			while (Folder.Path.EndsWith(TEXT("/")))
			{
				Folder.Path.LeftChopInline(1);
			}
			// A bare drive ("C:") or root would blank out every path.
			if (Folder.Path.Len() <= 2)
			{
				continue;
			}
			const bool bHasDrive = FChar::IsAlpha(Folder.Path[0]) && Folder.Path[1] == TEXT(':') && Folder.Path[2] == TEXT('/');
			if (bHasDrive && Folder.Path.Len() - 2 > 2)
			{
				Folder.Tail = Folder.Path.Mid(2);
			}
			Folder.PathUnits = MakeFolderUnits(Folder.Path);
			Folder.TailUnits = MakeFolderUnits(Folder.Tail);
			Folder.Placeholder = Replacement.Value;
			Folders.Add(MoveTemp(Folder));
		}
		Folders.StableSort([](const FRedactFolder& A, const FRedactFolder& B)
			{
				return A.Path.Len() > B.Path.Len();
			});
		return Folders;
	}

	/** The patterns of what else a report blanks out, in the order they apply, with the group kept and the placeholder. */
	struct FRedactPattern
	{
		FRegexPattern Pattern;
		int32 Group;
		const TCHAR* Placeholder;

		/**
		 * The pattern finds only keys with their separator, and the bare value after each runs to a character that
		 * ends it or to the next key found, whichever comes first (see ReplaceBareValues).
		 */
		bool bBareValues = false;
	};

	/** Whether Char can belong to a value written without quotes: white space, quotes, "&,;<>" and "\" end one. */
	static bool IsBareValueChar(TCHAR Char)
	{
		return !FChar::IsWhitespace(Char) && Char != TEXT('"') && Char != TEXT('\'') && Char != TEXT('&') && Char != TEXT(',')
			&& Char != TEXT(';') && Char != TEXT('<') && Char != TEXT('>') && Char != TEXT('\\');
	}

	/**
	 * Text with the bare value after every match of KeyPattern (a key and its separator) replaced by Placeholder. A
	 * value stops at the next key, so a key glued to the value before it ("a=1|password = 2") still loses its own
	 * value; a regular expression that took the value as well would swallow that key and leave its value behind.
	 */
	static FString ReplaceBareValues(const FRegexPattern& KeyPattern, const FString& Text, const FString& Placeholder)
	{
		FRegexMatcher Matcher(KeyPattern, Text);
		FTextSplicer Splicer(Text);
		bool bHaveKey = Matcher.FindNext();
		while (bHaveKey)
		{
			const int32 ValueStart = Matcher.GetMatchEnding();
			bHaveKey = Matcher.FindNext();
			const int32 Limit = bHaveKey ? Matcher.GetMatchBeginning() : Text.Len();
			int32 ValueEnd = ValueStart;
			while (ValueEnd < Limit && IsBareValueChar(Text[ValueEnd]))
			{
				++ValueEnd;
			}
			if (ValueEnd > ValueStart)
			{
				Splicer.Replace(ValueStart, ValueEnd, Placeholder);
			}
		}
		return Splicer.Finish();
	}

	static TArray<FRedactPattern> MakeRedactPatterns()
	{
		// The log holds every plugin's lines and the engine's, so beyond the service's own forms the patterns know the
		// usual ways other code writes a secret. Each is a fixed start followed by single character classes (or, in a quoted
		// value, a character or a backslash and the one after it, which no character can start both of): no nested
		// repetition that could read the same text two ways, so the time stays linear in the line however it is made.

		// Where a key may start: not inside a word (so "ResponseCode" holds no "code"; "_" may stand before, as in
		// "KOLVEX_REFRESH_TOKEN"), or right after an encoded "?" or "&" of a query inside another address.
		const FString KeyStart = TEXT("(?:(?<![A-Za-z0-9])|(?<=%3F)|(?<=%26))");
		// The same for "code", which many ordinary keys end in ("HTTP_CODE").
		const FString CodeStart = TEXT("(?:(?<![A-Za-z0-9_])|(?<=%3F)|(?<=%26))");
		// Keys whose value is a secret in any spelling; "token" and "ticket" only where the spelling leaves no doubt.
		const FString SecretKeys = TEXT("(?:access_token|refresh_token|code_verifier|client_secret|password)");

		TArray<FRedactPattern> Patterns = {
			// A download ticket in a download path.
			{ FRegexPattern(TEXT("(/d/)[A-Za-z0-9_-]{16,}")), 1, TEXT("<ticket>") },
			// A bearer token after the scheme as HTTP writes it, whatever the value.
			{ FRegexPattern(TEXT("(Bearer\\s+)[A-Za-z0-9._~+/=-]+")), 1, TEXT("<token>") },
			// The scheme in another case is also an English word ("the bearer of bad news"): only a value as long as a
			// token is blanked there.
			{ FRegexPattern(TEXT("((?i:bearer)\\s+)[A-Za-z0-9._~+/=-]{16,}")), 1, TEXT("<token>") },
			// Basic credentials, only as an authorisation value ("basic" alone is an ordinary word). Before the values by
			// key, whose bare values can run over a header glued to them.
			{ FRegexPattern(TEXT("(?i)((?<![A-Za-z0-9])authorization\\\\?[\"']?\\s*[:=]\\s*\\\\?[\"']?basic\\s+)[A-Za-z0-9._~+/=-]+")), 1, TEXT("<token>") },
			// A service access token wherever it stands.
			{ FRegexPattern(FString::Printf(TEXT("(%s\\.)[A-Za-z0-9._-]+"), KolvexServiceHost::AccessTokenPrefix)), 1, TEXT("<token>") },
		};

		// Values by key run before the service's own query rule below, whose value runs over a key glued to it
		// ("code=1;password=\"...\""), so the keys further on are blanked first. Quoted values (JSON fields, also JSON
		// written inside a JSON string, quoted assignments; in double or single quotes) run to their closing quote. The
		// key may carry its own closing quote, escaped or not; "token" and "ticket" take a quoted value as a key
		// (followed by ":") or with "=", "code" only with "=".
		const FString QuotedKeys = TEXT("(?:") + KeyStart + SecretKeys + TEXT("(?:\\\\?[\"'])?\\s*[:=]|") + KeyStart
			+ TEXT("(?:token|ticket)(?:\\\\?[\"']\\s*:|\\s*=)|") + CodeStart + TEXT("code=)\\s*");
		// Inside a JSON string ("\"key\":\"value\"") the value ends at the next backslash; elsewhere a backslash escapes
		// the character after it, which stays in the value ("pass\"word" is one value).
		Patterns.Add({ FRegexPattern(TEXT("(?i)(") + QuotedKeys + TEXT("\\\\\")[^\"\\\\]+")), 1, TEXT("<redacted>") });
		Patterns.Add({ FRegexPattern(TEXT("(?i)(") + QuotedKeys + TEXT("\")(?:[^\"\\\\]|\\\\.)+")), 1, TEXT("<redacted>") });
		Patterns.Add({ FRegexPattern(TEXT("(?i)(") + QuotedKeys + TEXT("')(?:[^'\\\\]|\\\\.)+")), 1, TEXT("<redacted>") });

		// Environment, configuration, query and form forms: "KEY=value", "key: value" for the keys that are always
		// secret, "token=" and "ticket=" (with spaces around "=" too) and "code=" in any case ("code: 404", "code = 7",
		// a parser's "unexpected token: }" and the like stay).
		Patterns.Add({ FRegexPattern(TEXT("(?i)(?:") + KeyStart + SecretKeys + TEXT("\\s*[:=]\\s*'?|") + KeyStart
						   + TEXT("(?:token|ticket)\\s*=\\s*'?|") + CodeStart + TEXT("code='?)")),
			0, TEXT("<redacted>"), true });
		// A query encoded inside another address: the value ends at the next encoded character.
		Patterns.Add({ FRegexPattern(TEXT("(?i)((?:") + KeyStart + TEXT("(?:") + SecretKeys + TEXT("|token|ticket)|") + CodeStart
						   + TEXT("code)%3D)[^\\s\"'&,;<>\\\\%]+")),
			1, TEXT("<redacted>") });
		// Sign-in values in query strings and form bodies.
		Patterns.Add({ FRegexPattern(TEXT("((?:access_token|refresh_token|code_verifier|code|token)=)[^&\\s\"]+")), 1, TEXT("<redacted>") });
		return Patterns;
	}

	static const TArray<FRedactPattern>& GetRedactPatterns()
	{
		// Compiled once; a compiled pattern may serve several threads at once.
		static const TArray<FRedactPattern> Patterns = MakeRedactPatterns();
		return Patterns;
	}

	/** Blanks out many texts with one set of replacements, preparing the folders once. */
	class FRedactor
	{
	public:
		explicit FRedactor(const TArray<FKolvexPathReplacement>& Replacements)
			: Folders(MakeRedactFolders(Replacements))
		{
		}

		FString Apply(const FString& Text) const
		{
			FString Result = Text;
			for (const FRedactFolder& Folder : Folders)
			{
				Result = ReplaceFolder(Result, Folder);
			}
			for (const FRedactPattern& Pattern : GetRedactPatterns())
			{
				Result = Pattern.bBareValues
					? ReplaceBareValues(Pattern.Pattern, Result, Pattern.Placeholder)
					: KolvexFeedback::ReplaceMatches(Pattern.Pattern, Result, Pattern.Group, Pattern.Placeholder);
			}
			// E-mail addresses last.
			return KolvexFeedback::ReplaceEmailAddresses(Result);
		}

	private:
		TArray<FRedactFolder> Folders;
	};

	static bool IsAsciiLetter(TCHAR Char)
	{
		return (Char >= TEXT('A') && Char <= TEXT('Z')) || (Char >= TEXT('a') && Char <= TEXT('z'));
	}

	static bool IsAsciiLetterOrDigit(TCHAR Char)
	{
		return IsAsciiLetter(Char) || (Char >= TEXT('0') && Char <= TEXT('9'));
	}

	/** A character of an address's local part: [A-Za-z0-9._%+-]. */
	static bool IsEmailLocalChar(TCHAR Char)
	{
		return IsAsciiLetterOrDigit(Char) || Char == TEXT('.') || Char == TEXT('_') || Char == TEXT('%') || Char == TEXT('+') || Char == TEXT('-');
	}

	/** A character of an address's domain: [A-Za-z0-9.-]. */
	static bool IsEmailDomainChar(TCHAR Char)
	{
		return IsAsciiLetterOrDigit(Char) || Char == TEXT('.') || Char == TEXT('-');
	}

	/**
	 * The end of the domain that the e-mail pattern reads after the "@" at At (its "[A-Za-z0-9.-]+\.[A-Za-z]{2,}",
	 * greedy), or INDEX_NONE when none follows.
	 */
	static int32 FindEmailDomainEnd(const FString& Text, int32 At)
	{
		int32 DomainEnd = At + 1;
		while (DomainEnd < Text.Len() && IsEmailDomainChar(Text[DomainEnd]))
		{
			++DomainEnd;
		}
		// The greedy first part gives back from the right until a dot followed by two letters or more remains; the
		// letters run as far as they go. The first part keeps at least one character.
		for (int32 Dot = DomainEnd - 3; Dot >= At + 2; --Dot)
		{
			if (Text[Dot] == TEXT('.') && IsAsciiLetter(Text[Dot + 1]) && IsAsciiLetter(Text[Dot + 2]))
			{
				int32 End = Dot + 3;
				while (End < Text.Len() && IsAsciiLetter(Text[End]))
				{
					++End;
				}
				return End;
			}
		}
		return INDEX_NONE;
	}

	/** Whether a log line belongs in a report: the plugin's own, an HTTP warning or error, an error or a fatal line. */
	static bool IsRelevantLogLine(const FString& Line)
	{
		return Line.Contains(TEXT("Kolvex"))
			|| (Line.Contains(TEXT("LogHttp")) && (Line.Contains(TEXT("Warning")) || Line.Contains(TEXT("Error"))))
			|| Line.Contains(TEXT(": Error:"))
			|| Line.Contains(TEXT("Fatal"));
	}

	/** Line cut to its first MaxLogLineChars characters, never between the two halves of a surrogate pair. */
	static FString CutLogLine(const FString& Line)
	{
		int32 Keep = FMath::Min(Line.Len(), KolvexFeedback::MaxLogLineChars);
		if (Keep < Line.Len() && Keep > 0 && Line[Keep - 1] >= 0xD800 && Line[Keep - 1] <= 0xDBFF)
		{
			--Keep;
		}
		return Line.Left(Keep);
	}

	static uint8 ToLowerAscii(uint8 Byte)
	{
		return Byte >= 'A' && Byte <= 'Z' ? static_cast<uint8>(Byte + ('a' - 'A')) : Byte;
	}

	/** Whether Needle (lower-case ASCII) is in the Count bytes at Bytes, ignoring ASCII case. */
	static bool ContainsAsciiIgnoringCase(const uint8* Bytes, int32 Count, const char* Needle)
	{
		const int32 NeedleLength = static_cast<int32>(FCStringAnsi::Strlen(Needle));
		for (int32 Start = 0; Start + NeedleLength <= Count; ++Start)
		{
			int32 Matched = 0;
			while (Matched < NeedleLength && ToLowerAscii(Bytes[Start + Matched]) == static_cast<uint8>(Needle[Matched]))
			{
				++Matched;
			}
			if (Matched == NeedleLength)
			{
				return true;
			}
		}
		return false;
	}

	/**
	 * A cheap look at a line's bytes before it is decoded: false only for a line IsRelevantLogLine would drop. Most
	 * lines of a log are not the plugin's, and 2 MiB of them are many. A line with any byte outside ASCII is decoded
	 * and judged in full (letters outside ASCII may fold to the words looked for).
	 */
	static bool MayBeRelevantLogLine(const uint8* Bytes, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (Bytes[Index] >= 0x80)
			{
				return true;
			}
		}
		return ContainsAsciiIgnoringCase(Bytes, Count, "kolvex")
			|| ContainsAsciiIgnoringCase(Bytes, Count, "loghttp")
			|| ContainsAsciiIgnoringCase(Bytes, Count, ": error:")
			|| ContainsAsciiIgnoringCase(Bytes, Count, "fatal");
	}

	static bool IsLineBreakByte(uint8 Byte)
	{
		return Byte == '\n' || Byte == '\r';
	}

	/** The reader behind both ReadRecentLog forms; Redactor, when set, blanks out each taken line before the cut. */
	static TArray<FString> ReadRecentLines(const FString& Path, int32 MaxLines, const FRedactor* Redactor)
	{
		TArray<FString> Lines;
		if (MaxLines < 1)
		{
			return Lines;
		}
		// The editor keeps its log open for writing; a missing log is no error worth a line of its own.
		const TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path, FILEREAD_AllowWrite | FILEREAD_Silent));
		if (!Reader)
		{
			return Lines;
		}
		const int64 Size = Reader->TotalSize();
		const int64 Start = FMath::Max<int64>(0, Size - KolvexFeedback::RecentLogBytes);
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(static_cast<int32>(Size - Start));
		Reader->Seek(Start);
		Reader->Serialize(Bytes.GetData(), Bytes.Num());
		if (!Reader->Close() || Reader->IsError())
		{
			return Lines;
		}

		// A read from inside the file starts in the middle of a line, perhaps inside a character: that piece can hold
		// the tail of a secret without what marks it as one, so it goes.
		int32 First = 0;
		if (Start > 0)
		{
			while (First < Bytes.Num() && !IsLineBreakByte(Bytes[First]))
			{
				++First;
			}
		}

		// Newest first, decoding only the lines looked at; line breaks are single bytes in UTF-8.
		int32 End = Bytes.Num();
		while (End > First && Lines.Num() < MaxLines)
		{
			int32 Begin = End;
			while (Begin > First && !IsLineBreakByte(Bytes[Begin - 1]))
			{
				--Begin;
			}
			if (Begin < End && MayBeRelevantLogLine(Bytes.GetData() + Begin, End - Begin))
			{
				const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Bytes.GetData() + Begin), End - Begin);
				FString Line(Converted.Length(), Converted.Get());
				// The log writer never writes a NUL; one would end the text for some string operations and not for
				// others, so it becomes the replacement character.
				Line.ReplaceCharInline(TEXT('\0'), TCHAR(0xFFFD));
				if (IsRelevantLogLine(Line))
				{
					Lines.Add(CutLogLine(Redactor != nullptr ? Redactor->Apply(Line) : Line));
				}
			}
			End = Begin - 1;
		}
		// Taken newest first; the report lists them oldest first.
		TArray<FString> OldestFirst;
		OldestFirst.Reserve(Lines.Num());
		for (int32 Index = Lines.Num() - 1; Index >= 0; --Index)
		{
			OldestFirst.Add(MoveTemp(Lines[Index]));
		}
		return OldestFirst;
	}
}

TArray<FString> KolvexFeedback::ReadRecentLog(const FString& Path, int32 MaxLines)
{
	return KolvexFeedbackDetail::ReadRecentLines(Path, MaxLines, nullptr);
}

TArray<FString> KolvexFeedback::ReadRecentRedactedLog(const FString& Path, int32 MaxLines, const TArray<FKolvexPathReplacement>& Replacements)
{
	const KolvexFeedbackDetail::FRedactor Redactor(Replacements);
	return KolvexFeedbackDetail::ReadRecentLines(Path, MaxLines, &Redactor);
}

TArray<FKolvexPathReplacement> KolvexFeedback::MakePathReplacements(const FString& ProjectDir)
{
	const FString UserDir = FPlatformProcess::UserDir();
	FString HomeDir = FPlatformMisc::GetEnvironmentVariable(TEXT("USERPROFILE"));
	if (HomeDir.IsEmpty())
	{
		HomeDir = UserDir;
	}
	TArray<FKolvexPathReplacement> Replacements;
	Replacements.Emplace(FPaths::ConvertRelativePathToFull(ProjectDir), TEXT("<project>"));
	Replacements.Emplace(FPaths::ConvertRelativePathToFull(FPaths::EngineDir()), TEXT("<engine>/"));
	Replacements.Emplace(HomeDir, TEXT("<home>"));
	Replacements.Emplace(UserDir, TEXT("<documents>"));
	return Replacements;
}

FString KolvexFeedback::Redact(const FString& Text, const TArray<FKolvexPathReplacement>& Replacements)
{
	return KolvexFeedbackDetail::FRedactor(Replacements).Apply(Text);
}

FString KolvexFeedback::ReplaceEmailAddresses(const FString& Text)
{
	using namespace KolvexFeedbackDetail;

	// Every match holds exactly one "@", and the local part before it cannot hold another: so each "@" is looked at
	// once, with the run of local-part characters before it (not reaching into the last match) and the domain after.
	FTextSplicer Splicer(Text);
	const FString Placeholder = TEXT("<email>");
	int32 Index = 0;
	while (Index < Text.Len())
	{
		if (Text[Index] != TEXT('@'))
		{
			++Index;
			continue;
		}
		int32 Start = Index;
		while (Start > Splicer.GetCopied() && IsEmailLocalChar(Text[Start - 1]))
		{
			--Start;
		}
		const int32 End = Start < Index ? FindEmailDomainEnd(Text, Index) : INDEX_NONE;
		if (End == INDEX_NONE)
		{
			++Index;
			continue;
		}
		Splicer.Replace(Start, End, Placeholder);
		Index = End;
	}
	return Splicer.Finish();
}

FString KolvexFeedback::ReplaceMatches(const FString& Pattern, const FString& Text, int32 Group, const FString& Replacement)
{
	return ReplaceMatches(FRegexPattern(Pattern), Text, Group, Replacement);
}

FString KolvexFeedback::ReplaceMatches(const FRegexPattern& Pattern, const FString& Text, int32 Group, const FString& Replacement)
{
	FRegexMatcher Matcher(Pattern, Text);
	KolvexFeedbackDetail::FTextSplicer Splicer(Text);
	while (Matcher.FindNext())
	{
		Splicer.Replace(Matcher.GetMatchBeginning(), Matcher.GetMatchEnding(), Group > 0 ? Matcher.GetCaptureGroup(Group) + Replacement : Replacement);
	}
	return Splicer.Finish();
}
