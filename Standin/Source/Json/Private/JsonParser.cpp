#include "Serialization/JsonReader.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "JsonNumberText.h"

namespace JsonPrivate
{
	namespace
	{
		/** Service answers and job records are outside input: nesting is bounded so the stack is too. */
		constexpr int32 MaxNestingDepth = 1024;

		/** Recursive-descent reader of RFC 8259 text held as UTF-16 code units. */
		class FJsonTextParser
		{
		public:
			FJsonTextParser(const TCHAR* InText, int32 InLength)
				: Text(InText)
				, Length(InLength)
			{
			}

			bool ParseRoot(TSharedPtr<FJsonValue>& OutValue, FString& OutError)
			{
				SkipWhiteSpace();
				if (Position >= Length)
				{
					return Fail(TEXT("The text holds no JSON value"), OutError);
				}
				TSharedPtr<FJsonValue> Value;
				if (!ParseValue(Value, 0))
				{
					OutError = Error;
					return false;
				}
				SkipWhiteSpace();
				if (Position < Length)
				{
					return Fail(TEXT("Unexpected text after the root value"), OutError);
				}
				OutValue = Value;
				return true;
			}

		private:
			bool Fail(const TCHAR* Message, FString& OutError)
			{
				SetError(Message);
				OutError = Error;
				return false;
			}

			bool SetError(const TCHAR* Message)
			{
				if (Error.IsEmpty())
				{
					int32 Line = 1;
					int32 Column = 1;
					for (int32 Index = 0; Index < Position && Index < Length; ++Index)
					{
						if (Text[Index] == TCHAR('\n'))
						{
							++Line;
							Column = 1;
						}
						else
						{
							++Column;
						}
					}
					Error = FString::Printf(TEXT("%s. Line: %d Ch: %d"), Message, Line, Column);
				}
				return false;
			}

			void SkipWhiteSpace()
			{
				while (Position < Length)
				{
					const TCHAR Char = Text[Position];
					if (Char != TCHAR(' ') && Char != TCHAR('\t') && Char != TCHAR('\n') && Char != TCHAR('\r'))
					{
						break;
					}
					++Position;
				}
			}

			bool ParseValue(TSharedPtr<FJsonValue>& OutValue, int32 Depth)
			{
				SkipWhiteSpace();
				if (Position >= Length)
				{
					return SetError(TEXT("Unexpected end of text"));
				}
				const TCHAR Char = Text[Position];
				if (Char == TCHAR('{'))
				{
					return ParseObject(OutValue, Depth + 1);
				}
				if (Char == TCHAR('['))
				{
					return ParseArray(OutValue, Depth + 1);
				}
				if (Char == TCHAR('"'))
				{
					FString String;
					if (!ParseString(String))
					{
						return false;
					}
					OutValue = MakeShared<FJsonValueString>(String);
					return true;
				}
				if (Char == TCHAR('-') || (Char >= TCHAR('0') && Char <= TCHAR('9')))
				{
					double Number = 0.0;
					if (!ParseNumber(Number))
					{
						return false;
					}
					OutValue = MakeShared<FJsonValueNumber>(Number);
					return true;
				}
				if (MatchLiteral(TEXT("true")))
				{
					OutValue = MakeShared<FJsonValueBoolean>(true);
					return true;
				}
				if (MatchLiteral(TEXT("false")))
				{
					OutValue = MakeShared<FJsonValueBoolean>(false);
					return true;
				}
				if (MatchLiteral(TEXT("null")))
				{
					OutValue = MakeShared<FJsonValueNull>();
					return true;
				}
				return SetError(TEXT("Invalid Json Token"));
			}

			bool MatchLiteral(const TCHAR* Literal)
			{
				int32 Count = 0;
				while (Literal[Count] != 0)
				{
					if (Position + Count >= Length || Text[Position + Count] != Literal[Count])
					{
						return false;
					}
					++Count;
				}
				Position += Count;
				return true;
			}

			bool ParseObject(TSharedPtr<FJsonValue>& OutValue, int32 Depth)
			{
				if (Depth > MaxNestingDepth)
				{
					return SetError(TEXT("Nesting too deep"));
				}
				++Position;
				TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
				SkipWhiteSpace();
				if (Position < Length && Text[Position] == TCHAR('}'))
				{
					++Position;
					OutValue = MakeShared<FJsonValueObject>(Object);
					return true;
				}
				for (;;)
				{
					SkipWhiteSpace();
					if (Position >= Length || Text[Position] != TCHAR('"'))
					{
						return SetError(TEXT("Expected a member name"));
					}
					FString Name;
					if (!ParseString(Name))
					{
						return false;
					}
					SkipWhiteSpace();
					if (Position >= Length || Text[Position] != TCHAR(':'))
					{
						return SetError(TEXT("Expected ':' after a member name"));
					}
					++Position;
					TSharedPtr<FJsonValue> Member;
					if (!ParseValue(Member, Depth))
					{
						return false;
					}
					// A name given twice keeps the later value in the earlier position.
					Object->Values.Add(Name, Member);
					SkipWhiteSpace();
					if (Position >= Length)
					{
						return SetError(TEXT("Unexpected end of text inside an object"));
					}
					if (Text[Position] == TCHAR(','))
					{
						++Position;
						continue;
					}
					if (Text[Position] == TCHAR('}'))
					{
						++Position;
						OutValue = MakeShared<FJsonValueObject>(Object);
						return true;
					}
					return SetError(TEXT("Expected ',' or '}' in an object"));
				}
			}

			bool ParseArray(TSharedPtr<FJsonValue>& OutValue, int32 Depth)
			{
				if (Depth > MaxNestingDepth)
				{
					return SetError(TEXT("Nesting too deep"));
				}
				++Position;
				TArray<TSharedPtr<FJsonValue>> Elements;
				SkipWhiteSpace();
				if (Position < Length && Text[Position] == TCHAR(']'))
				{
					++Position;
					OutValue = MakeShared<FJsonValueArray>(Elements);
					return true;
				}
				for (;;)
				{
					TSharedPtr<FJsonValue> Element;
					if (!ParseValue(Element, Depth))
					{
						return false;
					}
					Elements.Add(Element);
					SkipWhiteSpace();
					if (Position >= Length)
					{
						return SetError(TEXT("Unexpected end of text inside an array"));
					}
					if (Text[Position] == TCHAR(','))
					{
						++Position;
						continue;
					}
					if (Text[Position] == TCHAR(']'))
					{
						++Position;
						OutValue = MakeShared<FJsonValueArray>(Elements);
						return true;
					}
					return SetError(TEXT("Expected ',' or ']' in an array"));
				}
			}

			static int32 HexValue(TCHAR Char)
			{
				if (Char >= TCHAR('0') && Char <= TCHAR('9'))
				{
					return Char - TCHAR('0');
				}
				if (Char >= TCHAR('a') && Char <= TCHAR('f'))
				{
					return Char - TCHAR('a') + 10;
				}
				if (Char >= TCHAR('A') && Char <= TCHAR('F'))
				{
					return Char - TCHAR('A') + 10;
				}
				return -1;
			}

			/** Reads a quoted string. The text is UTF-16 already, so each \uXXXX is one code unit as written. */
			bool ParseString(FString& OutString)
			{
				++Position;
				for (;;)
				{
					if (Position >= Length)
					{
						return SetError(TEXT("Unterminated string"));
					}
					const TCHAR Char = Text[Position];
					if (Char == TCHAR('"'))
					{
						++Position;
						return true;
					}
					if (Char < 0x20)
					{
						return SetError(TEXT("Control character inside a string"));
					}
					if (Char != TCHAR('\\'))
					{
						OutString.AppendChar(Char);
						++Position;
						continue;
					}
					if (Position + 1 >= Length)
					{
						return SetError(TEXT("Unterminated string"));
					}
					const TCHAR Escape = Text[Position + 1];
					Position += 2;
					switch (Escape)
					{
					case TCHAR('"'): OutString.AppendChar(TCHAR('"')); break;
					case TCHAR('\\'): OutString.AppendChar(TCHAR('\\')); break;
					case TCHAR('/'): OutString.AppendChar(TCHAR('/')); break;
					case TCHAR('b'): OutString.AppendChar(TCHAR('\b')); break;
					case TCHAR('f'): OutString.AppendChar(TCHAR('\f')); break;
					case TCHAR('n'): OutString.AppendChar(TCHAR('\n')); break;
					case TCHAR('r'): OutString.AppendChar(TCHAR('\r')); break;
					case TCHAR('t'): OutString.AppendChar(TCHAR('\t')); break;
					case TCHAR('u'):
					{
						int32 Unit = 0;
						for (int32 Digit = 0; Digit < 4; ++Digit)
						{
							const int32 Value = Position < Length ? HexValue(Text[Position]) : -1;
							if (Value < 0)
							{
								return SetError(TEXT("Invalid \\u escape"));
							}
							Unit = (Unit << 4) | Value;
							++Position;
						}
						OutString.AppendChar(static_cast<TCHAR>(Unit));
						break;
					}
					default:
						Position -= 1;
						return SetError(TEXT("Invalid escape"));
					}
				}
			}

			bool IsDigitAt(int32 Index) const
			{
				return Index < Length && Text[Index] >= TCHAR('0') && Text[Index] <= TCHAR('9');
			}

			/** Checks the RFC 8259 number grammar, then converts the ASCII run. */
			bool ParseNumber(double& OutNumber)
			{
				const int32 Start = Position;
				if (Text[Position] == TCHAR('-'))
				{
					++Position;
				}
				if (!IsDigitAt(Position))
				{
					return SetError(TEXT("Invalid number"));
				}
				if (Text[Position] == TCHAR('0'))
				{
					++Position;
					if (IsDigitAt(Position))
					{
						return SetError(TEXT("Leading zero in a number"));
					}
				}
				else
				{
					while (IsDigitAt(Position))
					{
						++Position;
					}
				}
				if (Position < Length && Text[Position] == TCHAR('.'))
				{
					++Position;
					if (!IsDigitAt(Position))
					{
						return SetError(TEXT("Invalid fraction in a number"));
					}
					while (IsDigitAt(Position))
					{
						++Position;
					}
				}
				if (Position < Length && (Text[Position] == TCHAR('e') || Text[Position] == TCHAR('E')))
				{
					++Position;
					if (Position < Length && (Text[Position] == TCHAR('+') || Text[Position] == TCHAR('-')))
					{
						++Position;
					}
					if (!IsDigitAt(Position))
					{
						return SetError(TEXT("Invalid exponent in a number"));
					}
					while (IsDigitAt(Position))
					{
						++Position;
					}
				}
				TArray<char> Ascii;
				Ascii.Reserve(Position - Start);
				for (int32 Index = Start; Index < Position; ++Index)
				{
					Ascii.Add(static_cast<char>(Text[Index]));
				}
				if (!TextToNumber(Ascii.GetData(), Ascii.GetData() + Ascii.Num(), OutNumber))
				{
					Position = Start;
					return SetError(TEXT("Number out of range"));
				}
				return true;
			}

			const TCHAR* Text;
			int32 Length;
			int32 Position = 0;
			FString Error;
		};
	}

	bool ParseText(const FString& Text, TSharedPtr<FJsonValue>& OutValue, FString& OutError)
	{
		OutValue.Reset();
		FJsonTextParser Parser(*Text, Text.Len());
		return Parser.ParseRoot(OutValue, OutError);
	}
}
