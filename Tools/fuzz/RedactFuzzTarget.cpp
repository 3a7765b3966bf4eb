// libFuzzer target for the log excerpt of a problem report: the read, redact and cut path that the diagnostics take.
//
// The input is a program that writes a log file: arbitrary bytes (any byte, invalid UTF-8, NULs and line breaks
// included), lines the reader takes, filler that pushes the start of the file out of the 2 MiB it reads, long runs
// that make lines far longer than the 500 characters kept, and secrets laid into all of that: prefixed access tokens,
// bearer tokens (any value after "Bearer", a value of 16 characters or more after the scheme in another case), Basic
// credentials in an authorisation header or JSON member, values of the sign-in keys (access_token, refresh_token,
// code_verifier, client_secret, password, token, ticket, code; the key in any case) in the forms other code writes
// them (query or form, environment variable, configuration line, JSON field also inside a JSON string, a query
// encoded inside another address), e-mail addresses, download tickets, and the home, documents and project folders in
// any letter case, with "/", "\", mixed, doubled or percent-encoded separators (the whole folder percent-encoded
// then), or reached through a run of "../" without the drive.
//
// A secret is laid as a word: the byte before it is never one that a pattern would read as part of it (a secret glued
// to a longer run of its own letters is a different, longer string). The run stops (abort, so libFuzzer keeps the
// input) when an output line is longer than 500 characters, there are more lines than asked for, or any 8-character
// piece of a secret (the token, value, ticket or address itself; the user and project names of a folder) is in the
// output while the log file's text without the secrets does not hold it itself. Comparisons ignore case.

#include "Containers/StringConv.h"
#include "Maintenance/KolvexFeedback.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	constexpr int32 MaxLines = 200;

	/** Reads the input as a stream of choices; past its end every choice is 0. */
	class FChoices
	{
	public:
		FChoices(const uint8_t* InData, size_t InSize)
			: Data(InData)
			, Size(InSize)
		{
		}

		bool IsDone() const { return Offset >= Size; }

		uint8_t Byte() { return Offset < Size ? Data[Offset++] : 0; }

		/** A number in [Low, High]. */
		size_t Range(size_t Low, size_t High)
		{
			const size_t Raw = (size_t(Byte()) << 8) | Byte();
			return Low + Raw % (High - Low + 1);
		}

		/** Up to Count raw bytes of the input. */
		std::string Take(size_t Count)
		{
			Count = std::min(Count, Size - std::min(Offset, Size));
			std::string Bytes(reinterpret_cast<const char*>(Data + Offset), Count);
			Offset += Count;
			return Bytes;
		}

	private:
		const uint8_t* Data;
		size_t Size;
		size_t Offset = 0;
	};

	struct FUser
	{
		const char* Name;
		const char* Project;
	};

	// Names of eight characters or more, so that every one has 8-character pieces; two with letters outside ASCII.
	const FUser Users[] = {
		{ "Katarzyna", "ForestDemo_2" },
		{ "MartaKowalska", "Dungeon_Crawler" },
		{ "jean-pierre.dupont", "Cave_Explorer01" },
		{ "\xC5\x81ukasz_Wi\xC5\x9Bniewski", "Ostr\xC3\xB3w_Project" },
		{ "ren\xC3\xA9" "e.martin", "Castle_Siege_3" },
	};

	const char* const LinePrefixes[] = {
		"[2026.12.18-01.02.03:456][  7]LogKolvex: Display: ",
		"LogKolvex: Warning: ",
		"[2026.12.18-01.02.03:456][  8]LogHttp: Warning: ",
		"LogHttp: Error: ",
		"LogTemp: Error: ",
		"LogCore: Fatal error: ",
	};

	const char* const SignInKeys[] = { "access_token", "refresh_token", "code_verifier", "code", "token" };

	const char* const TokenLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

	/** The log file under construction and the secrets laid into it. */
	struct FLog
	{
		std::string Text;

		/** The text with every secret's sensitive part replaced by a NUL: what the surroundings hold themselves. */
		std::string Surroundings;

		std::vector<std::string> Secrets;

		void AddPlain(const std::string& Bytes)
		{
			Text += Bytes;
			Surroundings += Bytes;
		}

		void AddSecret(const std::string& Secret)
		{
			Text += Secret;
			Surroundings += '\0';
			Secrets.push_back(Secret);
		}
	};

	std::string MakeRun(FChoices& Choices, const char* Alphabet, size_t MinLength, size_t MaxLength)
	{
		const size_t AlphabetLength = std::strlen(Alphabet);
		std::string Run;
		const size_t Length = Choices.Range(MinLength, MaxLength);
		for (size_t Index = 0; Index < Length; ++Index)
		{
			Run += Alphabet[Choices.Byte() % AlphabetLength];
		}
		return Run;
	}

	bool IsWordByte(char Byte)
	{
		return std::isalnum(static_cast<unsigned char>(Byte)) || std::strchr("._%+@-~/=", Byte) != nullptr;
	}

	/** A secret is laid as a word: a blank goes first when the text ends in a byte that would join it. */
	void SeparateFromWord(FLog& Log)
	{
		if (!Log.Text.empty() && IsWordByte(Log.Text.back()))
		{
			Log.AddPlain(" ");
		}
	}

	/** ASCII letters in upper or lower case as Choices says; other bytes as they are. */
	std::string ChangeCase(FChoices& Choices, const std::string& Text)
	{
		const uint8_t Mode = Choices.Byte() % 4;
		std::string Result = Text;
		for (char& Byte : Result)
		{
			const bool bUpper = Mode == 1 || (Mode == 3 && (Choices.Byte() & 1));
			if (Mode != 0)
			{
				Byte = static_cast<char>(bUpper ? std::toupper(static_cast<unsigned char>(Byte)) : std::tolower(static_cast<unsigned char>(Byte)));
			}
		}
		return Result;
	}

	/** One separator of a folder as SeparatorMode writes it (see AddFolder). */
	std::string MakeSeparator(FChoices& Choices, uint8_t SeparatorMode)
	{
		const uint8_t Mode = SeparatorMode == 5 ? Choices.Byte() % 5 : SeparatorMode;
		const bool bSlash = Mode == 0 || ((Mode == 2 || Mode == 3 || Mode == 4) && (Choices.Byte() & 1));
		switch (Mode)
		{
		case 3:
			return bSlash ? "//" : "\\\\";
		case 4:
			return ChangeCase(Choices, bSlash ? "%2f" : "%5c");
		default:
			return bSlash ? "/" : "\\";
		}
	}

	/** Text percent-encoded as an address encodes it: a space as "%20" or "+", hex digits in either case. */
	std::string PercentEncode(FChoices& Choices, const std::string& Text)
	{
		std::string Encoded;
		for (const char Byte : Text)
		{
			const unsigned char Unsigned = static_cast<unsigned char>(Byte);
			if (std::isalnum(Unsigned) || std::strchr("-._~", Byte) != nullptr)
			{
				Encoded += Byte;
			}
			else if (Byte == ' ' && (Choices.Byte() & 1))
			{
				Encoded += '+';
			}
			else
			{
				char Escape[4];
				std::snprintf(Escape, sizeof(Escape), Choices.Byte() & 1 ? "%%%02X" : "%%%02x", Unsigned);
				Encoded += Escape;
			}
		}
		return Encoded;
	}

	/**
	 * Lays a folder: its components joined by "/", "\", either, doubled ones (as JSON escapes them) or encoded ones
	 * ("%2F", "%5C"; with the drive's colon as "%3A" and the components percent-encoded as an address writes them),
	 * with its drive or behind a run of "../". The components named in Secrets are laid as secrets, the rest (known
	 * to everyone) as plain text.
	 */
	void AddFolder(FChoices& Choices, FLog& Log, const std::vector<std::string>& Parts, const std::vector<std::string>& Secrets, bool bWindows)
	{
		const uint8_t SeparatorMode = Choices.Byte() % 6;
		const bool bEncoded = SeparatorMode == 4;
		const auto Separator = [&Choices, SeparatorMode]()
		{
			return MakeSeparator(Choices, SeparatorMode);
		};
		if (Choices.Byte() % 3 == 0)
		{
			const size_t Ups = Choices.Range(1, 8);
			for (size_t Index = 0; Index < Ups; ++Index)
			{
				Log.AddPlain(".." + Separator());
			}
		}
		else
		{
			Log.AddPlain(bWindows ? ChangeCase(Choices, bEncoded ? "C%3A" : "C:") + Separator() : Separator());
		}
		for (size_t Index = 0; Index < Parts.size(); ++Index)
		{
			if (Index > 0)
			{
				Log.AddPlain(Separator());
			}
			const std::string Form = ChangeCase(Choices, bEncoded ? PercentEncode(Choices, Parts[Index]) : Parts[Index]);
			if (std::find(Secrets.begin(), Secrets.end(), Parts[Index]) != Secrets.end())
			{
				Log.AddSecret(Form);
			}
			else
			{
				Log.AddPlain(Form);
			}
		}
	}

	/**
	 * A key starts a word: a blank goes first when the text ends in a byte that would join it (an "_" too: "HTTP_CODE"
	 * is no "code").
	 */
	void SeparateKey(FLog& Log)
	{
		if (!Log.Text.empty() && (IsWordByte(Log.Text.back()) || Log.Text.back() == '_'))
		{
			Log.AddPlain(" ");
		}
	}

	/**
	 * Lays a sign-in value under one of its keys, the key in any case, in a form other code writes it: a query or a
	 * form ("key=v"), an environment variable (with a name in front, quoted in double or single quotes or not), a
	 * configuration line ("key: v", "key = v"), a JSON field (also inside a JSON string, also in single quotes as a
	 * script writes a dictionary, with an escaped quote inside the value), or a query encoded inside another address
	 * ("key%3Dv").
	 */
	void AddKeyedSecret(FChoices& Choices, FLog& Log)
	{
		static const char* const Keys[] = { "access_token", "refresh_token", "code_verifier", "client_secret", "password", "token", "ticket", "code" };
		const size_t Key = Choices.Byte() % (sizeof(Keys) / sizeof(Keys[0]));
		const bool bAlwaysSecret = Key < 5;
		const bool bCode = Key == 7;
		const std::string Name = ChangeCase(Choices, Keys[Key]);
		const char* const BareLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~+/=-";
		uint8_t Form = Choices.Byte() % 6;
		if (bCode && Form >= 2 && Form <= 4)
		{
			// "code" is a secret only in a query or a form: "code: 404" and JSON "code" members are not.
			Form = Form == 4 ? 5 : 0;
		}
		const char* const QuotedLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~+/=- ";
		SeparateKey(Log);
		switch (Form)
		{
		case 0:
			Log.AddPlain(Name + "=");
			Log.AddSecret(MakeRun(Choices, BareLetters, 8, 96));
			break;
		case 1:
		{
			const std::string Quote = Choices.Byte() & 1 ? "\"" : "'";
			Log.AddPlain((bCode ? std::string() : ChangeCase(Choices, "kolvex_")) + Name + "=" + Quote);
			Log.AddSecret(MakeRun(Choices, QuotedLetters, 8, 96));
			Log.AddPlain(Quote);
			break;
		}
		case 2:
			// "token: " is how a parser names a token it did not expect; only the keys always secret take ":" here.
			Log.AddPlain(Name + (bAlwaysSecret && (Choices.Byte() & 1) ? ": " : " = "));
			Log.AddSecret(MakeRun(Choices, BareLetters, 8, 96));
			break;
		case 3:
		case 4:
		{
			// A JSON string may hold spaces and, escaped, its own quote; its value runs to the closing quote.
			const std::string Quote = Form == 4 ? "\\\"" : Choices.Byte() & 1 ? "\"" : "'";
			Log.AddPlain("{" + Quote + Name + Quote + (Choices.Byte() & 1 ? ":" : " : ") + Quote);
			std::string Value = MakeRun(Choices, QuotedLetters, 8, 96);
			if (Form == 3 && (Choices.Byte() & 1))
			{
				Value.insert(Value.size() / 2, "\\" + Quote);
			}
			Log.AddSecret(Value);
			Log.AddPlain(Quote + "}");
			break;
		}
		default:
			Log.AddPlain(ChangeCase(Choices, Choices.Byte() & 1 ? "%3F" : "%26") + Name + ChangeCase(Choices, "%3D"));
			Log.AddSecret(MakeRun(Choices, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~-", 8, 96));
			Log.AddPlain(ChangeCase(Choices, "%26state%3Dx"));
			break;
		}
	}

	FString ToFString(const std::string& Text)
	{
		const FUTF8ToTCHAR Converted(Text.data(), static_cast<int32>(Text.size()));
		return FString(Converted.Length(), Converted.Get());
	}

	std::string ToUtf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), static_cast<size_t>(Converted.Length()));
	}

	/** The text in lower case, ASCII letters only; "\" as "/", so folder forms compare alike. */
	std::string Fold(const std::string& Text)
	{
		std::string Result = Text;
		for (char& Byte : Result)
		{
			Byte = Byte == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(Byte)));
		}
		return Result;
	}

	[[noreturn]] void Violation(const std::string& What, const std::string& Output)
	{
		std::fprintf(stderr, "\n*** redaction invariant broken: %s\n--- output:\n%s\n", What.c_str(), Output.c_str());
		std::fflush(stderr);
		std::abort();
	}

	std::string LogPath;

	/** 3 MiB of lines the reader passes over. */
	const std::string& GetFiller()
	{
		static const std::string Filler = []()
		{
			std::string Text;
			while (Text.size() < 3 * 1024 * 1024)
			{
				Text += "\nLogStreaming: Display: filler line of no interest";
			}
			return Text;
		}();
		return Filler;
	}
}

extern "C" int LLVMFuzzerInitialize(int* ArgC, char*** ArgV)
{
	std::setlocale(LC_CTYPE, "C.UTF-8");
	const char* Base = std::getenv("KOLVEX_FUZZ_WORK");
	std::string Template = std::string(Base != nullptr ? Base : "/tmp") + "/redact-XXXXXX";
	std::vector<char> Buffer(Template.begin(), Template.end());
	Buffer.push_back('\0');
	if (::mkdtemp(Buffer.data()) == nullptr)
	{
		std::perror("mkdtemp");
		std::abort();
	}
	LogPath = std::string(Buffer.data()) + "/Editor.log";
	std::atexit([]()
	{
		::unlink(LogPath.c_str());
		::rmdir(LogPath.substr(0, LogPath.rfind('/')).c_str());
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FChoices Choices(Data, Size);
	const FUser& User = Users[Choices.Byte() % (sizeof(Users) / sizeof(Users[0]))];
	const bool bWindows = (Choices.Byte() & 1) == 0;

	// The folders as the editor would name them to MakePathReplacements, in its order.
	const std::vector<std::string> Home = bWindows ? std::vector<std::string>{ "Users", User.Name } : std::vector<std::string>{ "home", User.Name };
	std::vector<std::string> Documents = Home;
	Documents.push_back("Documents");
	std::vector<std::string> Project = Documents;
	Project.push_back("Unreal Projects");
	Project.push_back(User.Project);
	const auto Join = [bWindows](const std::vector<std::string>& Parts, const char* Separator)
	{
		std::string Folder = bWindows ? "C:" : "";
		for (const std::string& Part : Parts)
		{
			Folder += Separator + Part;
		}
		return Folder;
	};
	TArray<FKolvexPathReplacement> Replacements;
	Replacements.Emplace(ToFString(Join(Project, "/")), TEXT("<project>"));
	Replacements.Emplace(ToFString(bWindows ? "C:/Program Files/Epic Games/UE_4.26/Engine/" : "/opt/UnrealEngine/Engine/"), TEXT("<engine>/"));
	Replacements.Emplace(ToFString(Join(Home, bWindows ? "\\" : "/")), TEXT("<home>"));
	Replacements.Emplace(ToFString(Join(Documents, "/") + "/"), TEXT("<documents>"));

	FLog Log;
	size_t FillerUsed = 0;
	Log.AddPlain(LinePrefixes[0]);
	while (!Choices.IsDone())
	{
		switch (Choices.Byte() % 15)
		{
		case 0:
		case 1:
			Log.AddPlain(Choices.Take(Choices.Byte() % 48));
			break;
		case 2:
			Log.AddPlain(std::string(Choices.Byte() & 1 ? "\r\n" : "\n") + LinePrefixes[Choices.Byte() % (sizeof(LinePrefixes) / sizeof(LinePrefixes[0]))]);
			break;
		case 3:
			SeparateFromWord(Log);
			Log.AddPlain("qzt.");
			Log.AddSecret(MakeRun(Choices, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-", 8, 80));
			break;
		case 4:
		{
			SeparateFromWord(Log);
			// After the scheme as HTTP writes it any value is a token; in another case "bearer" is also a word, and only a
			// value as long as a token is one.
			const std::string Scheme = ChangeCase(Choices, "Bearer");
			Log.AddPlain(Scheme + (Choices.Byte() & 1 ? " " : "\t"));
			Log.AddSecret(MakeRun(Choices, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~+/=-", Scheme == "Bearer" ? 8 : 16, 80));
			break;
		}
		case 5:
			SeparateFromWord(Log);
			Log.AddPlain(std::string(SignInKeys[Choices.Byte() % 5]) + "=");
			Log.AddSecret(MakeRun(Choices, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~-", 8, 128));
			break;
		case 6:
		{
			SeparateFromWord(Log);
			const std::string Local = MakeRun(Choices, "abcdefghijklmnopqrstuvwxyz0123456789._%+-", 1, 24);
			const std::string Domain = MakeRun(Choices, TokenLetters, 1, 12) + "." + MakeRun(Choices, "abcdefghijklmnopqrstuvwxyz", 2, 6);
			const std::string Address = Local + "@" + Domain;
			if (Address.size() >= 8)
			{
				Log.AddSecret(Address);
			}
			break;
		}
		case 7:
			Log.AddPlain("/d/");
			Log.AddSecret(MakeRun(Choices, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-", 16, 64));
			break;
		case 8:
		case 9:
		{
			const uint8_t Which = Choices.Byte() % 3;
			AddFolder(Choices, Log, Which == 0 ? Home : Which == 1 ? Documents : Project, { User.Name, User.Project }, bWindows);
			break;
		}
		case 10:
			// A long run of one byte makes a line far longer than the 500 characters kept.
			Log.AddPlain(std::string(Choices.Range(100, 6000), static_cast<char>(Choices.Byte())));
			break;
		case 11:
		{
			// Filler moves what came before out of the last 2 MiB, by a chosen amount; at most 3 MiB of it per input.
			const size_t Bytes = std::min(Choices.Range(0, 3 * 1024) * 1024 + Choices.Byte(), GetFiller().size() - FillerUsed);
			Log.AddPlain(GetFiller().substr(0, Bytes));
			FillerUsed += Bytes;
			break;
		}
		case 13:
			AddKeyedSecret(Choices, Log);
			break;
		case 14:
			// Basic credentials as a header or a JSON member.
			SeparateKey(Log);
			Log.AddPlain(ChangeCase(Choices, Choices.Byte() & 1 ? "Authorization: Basic " : "\"Authorization\":\"Basic "));
			Log.AddSecret(MakeRun(Choices, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", 8, 96));
			break;
		default:
			Log.AddPlain(std::string(1, static_cast<char>(Choices.Byte())));
			break;
		}
	}

	FILE* File = std::fopen(LogPath.c_str(), "wb");
	if (File == nullptr || std::fwrite(Log.Text.data(), 1, Log.Text.size(), File) != Log.Text.size() || std::fclose(File) != 0)
	{
		std::perror("writing the log");
		std::abort();
	}

	const TArray<FString> Lines = KolvexFeedback::ReadRecentRedactedLog(ToFString(LogPath), MaxLines, Replacements);
	std::string Output;
	for (const FString& Line : Lines)
	{
		Output += ToUtf8(Line) + "\n";
		if (Line.Len() > KolvexFeedback::MaxLogLineChars)
		{
			Violation("a line of " + std::to_string(Line.Len()) + " characters", Output);
		}
	}
	if (Lines.Num() > MaxLines)
	{
		Violation(std::to_string(Lines.Num()) + " lines", Output);
	}

	// What the surroundings hold is judged on the text as the reader decodes it; worked out only when needed.
	std::string Known;
	bool bKnownReady = false;
	const auto IsKnown = [&Known, &bKnownReady, &Log](const std::string& Piece)
	{
		if (!bKnownReady)
		{
			Known = Fold(ToUtf8(ToFString(Log.Surroundings)));
			bKnownReady = true;
		}
		return Known.find(Piece) != std::string::npos;
	};
	const std::string Sent = Fold(Output);
	for (const std::string& Secret : Log.Secrets)
	{
		const std::string Folded = Fold(Secret);
		for (size_t Offset = 0; Offset + 8 <= Folded.size(); ++Offset)
		{
			const std::string Piece = Folded.substr(Offset, 8);
			if (Sent.find(Piece) != std::string::npos && !IsKnown(Piece))
			{
				Violation("a piece \"" + Piece + "\" of the secret \"" + Secret + "\"", Output);
			}
		}
	}
	return 0;
}
