#include "Containers/UnrealString.h"

#include <cstdio>
#include <string>

// FString::Printf's engine. The C library has no char16_t printf and glibc's wide printf reads %s as a narrow
// string, so conversions are parsed here; each numeric conversion is handed to snprintf so numbers come out exactly
// as the C library writes them, then widened (the result is ASCII).

namespace
{
	enum class ELengthModifier : uint8
	{
		None,
		Char,
		Short,
		Long,
		LongLong,
	};

	struct FSpec
	{
		std::string Flags;
		int32 Width = -1;
		int32 Precision = -1;
		ELengthModifier Length = ELengthModifier::None;
		TCHAR Conversion = 0;
		bool bLeftAlign = false;
	};

	class FFormatter
	{
	public:
		FFormatter(const TCHAR* InFormat, const StandinPrintf::FArg* InArgs, int32 InNumArgs)
			: Format(InFormat)
			, Args(InArgs)
			, NumArgs(InNumArgs)
		{
		}

		FString Run()
		{
			const TCHAR* Cursor = Format;
			while (*Cursor)
			{
				if (*Cursor != TEXT('%'))
				{
					const TCHAR* RunStart = Cursor;
					while (*Cursor && *Cursor != TEXT('%'))
					{
						++Cursor;
					}
					Result.AppendChars(RunStart, int32(Cursor - RunStart));
					continue;
				}
				Cursor = Conversion(Cursor);
			}
			return MoveTemp(Result);
		}

	private:
		const StandinPrintf::FArg& NextArg()
		{
			checkf(NextArgIndex < NumArgs, TEXT("Printf: the format names more arguments than were passed"));
			return Args[NextArgIndex++];
		}

		int32 NextIntArg()
		{
			const StandinPrintf::FArg& Arg = NextArg();
			checkf(Arg.Kind == StandinPrintf::FArg::EKind::Signed || Arg.Kind == StandinPrintf::FArg::EKind::Unsigned,
				TEXT("Printf: a '*' width or precision needs an integer argument"));
			return int32(Arg.Signed);
		}

		/** Reads one conversion starting at the '%' and writes it; returns the position after it. */
		const TCHAR* Conversion(const TCHAR* Start)
		{
			const TCHAR* Cursor = Start + 1;
			if (*Cursor == TEXT('%'))
			{
				Result.AppendChar(TEXT('%'));
				return Cursor + 1;
			}

			FSpec Spec;
			for (; *Cursor == TEXT('-') || *Cursor == TEXT('+') || *Cursor == TEXT(' ') || *Cursor == TEXT('0') || *Cursor == TEXT('#'); ++Cursor)
			{
				Spec.Flags.push_back(char(*Cursor));
				Spec.bLeftAlign |= *Cursor == TEXT('-');
			}
			if (*Cursor == TEXT('*'))
			{
				Spec.Width = NextIntArg();
				if (Spec.Width < 0)
				{
					Spec.Flags.push_back('-');
					Spec.bLeftAlign = true;
					Spec.Width = -Spec.Width;
				}
				++Cursor;
			}
			else
			{
				Cursor = ReadNumber(Cursor, Spec.Width);
			}
			if (*Cursor == TEXT('.'))
			{
				++Cursor;
				Spec.Precision = 0;
				if (*Cursor == TEXT('*'))
				{
					Spec.Precision = NextIntArg();
					Spec.Precision = Spec.Precision < 0 ? -1 : Spec.Precision;
					++Cursor;
				}
				else
				{
					Cursor = ReadNumber(Cursor, Spec.Precision);
					Spec.Precision = Spec.Precision < 0 ? 0 : Spec.Precision;
				}
			}
			Cursor = ReadLength(Cursor, Spec.Length);

			Spec.Conversion = *Cursor;
			if (Spec.Conversion == 0)
			{
				// A format that ends inside a conversion is written as it stands.
				Result.Append(Start);
				return Cursor;
			}
			++Cursor;

			switch (Spec.Conversion)
			{
			case TEXT('d'):
			case TEXT('i'):
				WriteSigned(Spec);
				break;
			case TEXT('u'):
			case TEXT('x'):
			case TEXT('X'):
			case TEXT('o'):
				WriteUnsigned(Spec);
				break;
			case TEXT('f'):
			case TEXT('F'):
			case TEXT('e'):
			case TEXT('E'):
			case TEXT('g'):
			case TEXT('G'):
			case TEXT('a'):
			case TEXT('A'):
				WriteFloat(Spec);
				break;
			case TEXT('c'):
				WriteChar(Spec);
				break;
			case TEXT('s'):
			case TEXT('S'):
				WriteText(Spec);
				break;
			case TEXT('p'):
				WritePointer(Spec);
				break;
			default:
				// Not a conversion this formatter knows: keep the text as written.
				Result.AppendChars(Start, int32(Cursor - Start));
				break;
			}
			return Cursor;
		}

		static const TCHAR* ReadNumber(const TCHAR* Cursor, int32& Out)
		{
			if (!FChar::IsDigit(*Cursor))
			{
				return Cursor;
			}
			int64 Value = 0;
			for (; FChar::IsDigit(*Cursor); ++Cursor)
			{
				Value = Value * 10 + (*Cursor - TEXT('0'));
				Value = Value > 1000000 ? 1000000 : Value;
			}
			Out = int32(Value);
			return Cursor;
		}

		static const TCHAR* ReadLength(const TCHAR* Cursor, ELengthModifier& Out)
		{
			switch (*Cursor)
			{
			case TEXT('h'):
				if (Cursor[1] == TEXT('h'))
				{
					Out = ELengthModifier::Char;
					return Cursor + 2;
				}
				Out = ELengthModifier::Short;
				return Cursor + 1;
			case TEXT('l'):
				if (Cursor[1] == TEXT('l'))
				{
					Out = ELengthModifier::LongLong;
					return Cursor + 2;
				}
				// Windows' long is 32 bits, and that is what the plugin's formats were written against.
				Out = ELengthModifier::Long;
				return Cursor + 1;
			case TEXT('j'):
			case TEXT('z'):
			case TEXT('t'):
			case TEXT('L'):
			case TEXT('q'):
				Out = ELengthModifier::LongLong;
				return Cursor + 1;
			case TEXT('I'):
				if (Cursor[1] == TEXT('6') && Cursor[2] == TEXT('4'))
				{
					Out = ELengthModifier::LongLong;
					return Cursor + 3;
				}
				if (Cursor[1] == TEXT('3') && Cursor[2] == TEXT('2'))
				{
					Out = ELengthModifier::Long;
					return Cursor + 3;
				}
				Out = ELengthModifier::LongLong;
				return Cursor + 1;
			default:
				return Cursor;
			}
		}

		const StandinPrintf::FArg& IntegerArg(const FSpec& Spec)
		{
			const StandinPrintf::FArg& Arg = NextArg();
			checkf(Arg.Kind == StandinPrintf::FArg::EKind::Signed || Arg.Kind == StandinPrintf::FArg::EKind::Unsigned,
				TEXT("Printf: an integer conversion was given a floating-point number, a string or a pointer"));
			return Arg;
		}

		std::string NarrowSpec(const FSpec& Spec, const char* LengthAndConversion) const
		{
			std::string Out = "%";
			Out += Spec.Flags;
			if (Spec.Width >= 0)
			{
				Out += std::to_string(Spec.Width);
			}
			if (Spec.Precision >= 0)
			{
				Out += '.';
				Out += std::to_string(Spec.Precision);
			}
			Out += LengthAndConversion;
			return Out;
		}

		template <typename ValueType>
		void WriteNarrow(const std::string& NarrowFormat, ValueType Value)
		{
			char Small[128];
			const int Needed = std::snprintf(Small, sizeof(Small), NarrowFormat.c_str(), Value);
			if (Needed < 0)
			{
				return;
			}
			if (Needed < int(sizeof(Small)))
			{
				AppendAscii(Small, Needed);
				return;
			}
			std::string Large(SIZE_T(Needed) + 1, '\0');
			std::snprintf(&Large[0], Large.size(), NarrowFormat.c_str(), Value);
			AppendAscii(Large.data(), Needed);
		}

		void AppendAscii(const char* Text, int32 Count)
		{
			const int32 OldLength = Result.Len();
			Result.Reserve(OldLength + Count);
			for (int32 Index = 0; Index < Count; ++Index)
			{
				Result.AppendChar(TCHAR(uint8(Text[Index])));
			}
		}

		void WriteSigned(const FSpec& Spec)
		{
			const StandinPrintf::FArg& Arg = IntegerArg(Spec);
			int64 Value = Arg.Signed;
			switch (Spec.Length)
			{
			case ELengthModifier::Char: Value = int8(Value); break;
			case ELengthModifier::Short: Value = int16(Value); break;
			case ELengthModifier::None:
			case ELengthModifier::Long: Value = int32(Value); break;
			case ELengthModifier::LongLong: break;
			}
			WriteNarrow(NarrowSpec(Spec, "lld"), (long long)Value);
		}

		void WriteUnsigned(const FSpec& Spec)
		{
			const StandinPrintf::FArg& Arg = IntegerArg(Spec);
			uint64 Value = Arg.Unsigned;
			switch (Spec.Length)
			{
			case ELengthModifier::Char: Value = uint8(Value); break;
			case ELengthModifier::Short: Value = uint16(Value); break;
			case ELengthModifier::None:
			case ELengthModifier::Long: Value = uint32(Value); break;
			case ELengthModifier::LongLong: break;
			}
			const char Conversion[4] = { 'l', 'l', char(Spec.Conversion), '\0' };
			WriteNarrow(NarrowSpec(Spec, Conversion), (unsigned long long)Value);
		}

		void WriteFloat(const FSpec& Spec)
		{
			const StandinPrintf::FArg& Arg = NextArg();
			checkf(Arg.Kind == StandinPrintf::FArg::EKind::Float, TEXT("Printf: a floating-point conversion was given an integer, a string or a pointer"));
			const char Conversion[2] = { char(Spec.Conversion), '\0' };
			WriteNarrow(NarrowSpec(Spec, Conversion), Arg.Float);
		}

		void WritePointer(const FSpec& Spec)
		{
			const StandinPrintf::FArg& Arg = NextArg();
			checkf(Arg.Kind != StandinPrintf::FArg::EKind::Float, TEXT("Printf: %%p was given a floating-point number"));
			const bool bPointer = Arg.Kind == StandinPrintf::FArg::EKind::Pointer || Arg.Kind == StandinPrintf::FArg::EKind::Text
				|| Arg.Kind == StandinPrintf::FArg::EKind::AnsiText;
			const unsigned long long Address = bPointer ? (unsigned long long)(UPTRINT)Arg.Pointer : (unsigned long long)Arg.Unsigned;
			// As Windows writes it: the address in 16 upper-case hexadecimal digits.
			WritePadded(Spec, FString::Printf(TEXT("%016llX"), Address));
		}

		void WriteChar(const FSpec& Spec)
		{
			const StandinPrintf::FArg& Arg = IntegerArg(Spec);
			const TCHAR Char = TCHAR(Arg.Unsigned);
			WritePadded(Spec, FString(1, &Char));
		}

		void WriteText(const FSpec& Spec)
		{
			const StandinPrintf::FArg& Arg = NextArg();
			// "%hs" and "%S" take a narrow string, as in a Windows wide printf; "%s" (and "%ls") a TCHAR string.
			const bool bNarrow = Spec.Conversion == TEXT('S') || Spec.Length == ELengthModifier::Short;
			FString Text;
			if (Arg.Kind == StandinPrintf::FArg::EKind::Pointer && Arg.Pointer == nullptr)
			{
				Text = TEXT("(null)");
			}
			else if (bNarrow)
			{
				checkf(Arg.Kind == StandinPrintf::FArg::EKind::AnsiText, TEXT("Printf: %%hs and %%S take a const ANSICHAR*"));
				Text = Arg.Pointer ? FString(static_cast<const ANSICHAR*>(Arg.Pointer)) : FString(TEXT("(null)"));
			}
			else
			{
				checkf(Arg.Kind == StandinPrintf::FArg::EKind::Text, TEXT("Printf: %%s takes a const TCHAR* (pass *String for an FString)"));
				Text = Arg.Pointer ? FString(static_cast<const TCHAR*>(Arg.Pointer)) : FString(TEXT("(null)"));
			}
			if (Spec.Precision >= 0 && Spec.Precision < Text.Len())
			{
				Text.LeftInline(Spec.Precision);
			}
			WritePadded(Spec, Text);
		}

		void WritePadded(const FSpec& Spec, const FString& Text)
		{
			const int32 Pad = Spec.Width > Text.Len() ? Spec.Width - Text.Len() : 0;
			if (!Spec.bLeftAlign)
			{
				Result += FString::ChrN(Pad, TEXT(' '));
			}
			Result += Text;
			if (Spec.bLeftAlign)
			{
				Result += FString::ChrN(Pad, TEXT(' '));
			}
		}

		const TCHAR* Format;
		const StandinPrintf::FArg* Args;
		int32 NumArgs;
		int32 NextArgIndex = 0;
		FString Result;
	};
}

namespace StandinPrintf
{
	FString Format(const TCHAR* InFormat, const FArg* Args, int32 NumArgs)
	{
		return FFormatter(InFormat, Args, NumArgs).Run();
	}
}
