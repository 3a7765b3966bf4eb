/*
 * Converts counted text between UTF-16 TCHAR units and UTF-8, wide characters or single-byte text.
 * Leaving UTF-16 for UTF-8 or wide text goes through ReadUTF16, which joins surrogate pairs;
 * coming back, values above ASCII go through AppendUTF16, which splits them again. The single-byte
 * pair works unit by unit without these helpers. Each converter clears Out first and goes by
 * Length alone, so a zero inside the input is converted like any other unit. Bad input does not
 * stop a conversion: it becomes '?' when leaving UTF-16 and U+FFFD when entering it.
 */
#include "Containers/StringConv.h"

namespace
{
	constexpr char32_t ReplacementCharacter = 0xFFFD;

	bool IsHighSurrogate(uint32 Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
	bool IsLowSurrogate(uint32 Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }

	void AppendUTF16(std::u16string& Out, char32_t CodePoint)
	{
		// Example: U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D and lower ten bits
		// 0x200 give the pair D83D DE00.
		if (CodePoint >= 0x10000)
		{
			CodePoint -= 0x10000;
			Out.push_back(char16_t(0xD800 + (CodePoint >> 10)));
			Out.push_back(char16_t(0xDC00 + (CodePoint & 0x3FF)));
		}
		else
		{
			Out.push_back(char16_t(CodePoint));
		}
	}

	/** Reads one code point from UTF-16 at Index and advances it; an unpaired surrogate gives Unpaired. */
	char32_t ReadUTF16(const TCHAR* Source, int32 Length, int32& Index, char32_t Unpaired)
	{
		const uint32 Unit = uint32(Source[Index++]);
		if (IsHighSurrogate(Unit))
		{
			// The second unit is consumed only if it completes the pair; otherwise it stays unread
			// and the next call takes it on its own. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
			// 0x1F600.
			if (Index < Length && IsLowSurrogate(uint32(Source[Index])))
			{
				const uint32 Low = uint32(Source[Index++]);
				return char32_t(0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00));
			}
			return Unpaired;
		}
		if (IsLowSurrogate(Unit))
		{
			return Unpaired;
		}
		return char32_t(Unit);
	}
}

namespace StandinStringConv
{
	void TCHARToUTF8(const TCHAR* Source, int32 Length, std::string& Out)
	{
		Out.clear();
		Out.reserve(SIZE_T(Length) + SIZE_T(Length) / 2);
		for (int32 Index = 0; Index < Length;)
		{
			const char32_t CodePoint = ReadUTF16(Source, Length, Index, U'?');
			if (CodePoint < 0x80)
			{
				Out.push_back(char(CodePoint));
			}
			else if (CodePoint < 0x800)
			{
				Out.push_back(char(0xC0 | (CodePoint >> 6)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
			else if (CodePoint < 0x10000)
			{
				Out.push_back(char(0xE0 | (CodePoint >> 12)));
				Out.push_back(char(0x80 | ((CodePoint >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
			else
			{
				Out.push_back(char(0xF0 | (CodePoint >> 18)));
				Out.push_back(char(0x80 | ((CodePoint >> 12) & 0x3F)));
				Out.push_back(char(0x80 | ((CodePoint >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
		}
	}

	void UTF8ToTCHAR(const ANSICHAR* Source, int32 Length, std::u16string& Out)
	{
		Out.clear();
		Out.reserve(SIZE_T(Length));
		const uint8* Bytes = reinterpret_cast<const uint8*>(Source);
		int32 Index = 0;
		while (Index < Length)
		{
			const uint8 Lead = Bytes[Index];
			if (Lead < 0x80)
			{
				Out.push_back(char16_t(Lead));
				++Index;
				continue;
			}

			// The ranges of the second byte exclude overlong forms, encoded surrogates and values above U+10FFFF.
			int32 Continuations = 0;
			uint8 SecondLow = 0x80;
			uint8 SecondHigh = 0xBF;
			char32_t CodePoint = 0;
			// 0xC0 and 0xC1 are left to the last branch, since they could only encode values below
			// 0x80 in two bytes.
			if (Lead >= 0xC2 && Lead <= 0xDF)
			{
				Continuations = 1;
				CodePoint = Lead & 0x1F;
			}
			else if (Lead >= 0xE0 && Lead <= 0xEF)
			{
				Continuations = 2;
				CodePoint = Lead & 0x0F;
				// E0 A0 80 is U+0800, the first value that needs three bytes; ED 9F BF is U+D7FF,
				// the last one before the surrogates.
				SecondLow = Lead == 0xE0 ? 0xA0 : 0x80;
				SecondHigh = Lead == 0xED ? 0x9F : 0xBF;
			}
			else if (Lead >= 0xF0 && Lead <= 0xF4)
			{
				Continuations = 3;
				CodePoint = Lead & 0x07;
				SecondLow = Lead == 0xF0 ? 0x90 : 0x80;
				SecondHigh = Lead == 0xF4 ? 0x8F : 0xBF;
			}
			else
			{
				Out.push_back(char16_t(ReplacementCharacter));
				++Index;
				continue;
			}

			// A cut-short or broken sequence yields one U+FFFD for the bytes that were valid so far (the maximal
			// subpart); the offending byte is read again as the start of what follows.
			int32 Next = Index + 1;
			bool bValid = true;
			for (int32 Step = 0; Step < Continuations; ++Step, ++Next)
			{
				const uint8 Low = Step == 0 ? SecondLow : uint8(0x80);
				const uint8 High = Step == 0 ? SecondHigh : uint8(0xBF);
				if (Next >= Length || Bytes[Next] < Low || Bytes[Next] > High)
				{
					bValid = false;
					break;
				}
				CodePoint = (CodePoint << 6) | (Bytes[Next] & 0x3F);
			}
			AppendUTF16(Out, bValid ? CodePoint : ReplacementCharacter);
			// Next is at least Index + 1, so the loop moves on even after a failure: E2 82 41
			// gives one U+FFFD and then 'A'.
			Index = Next;
		}
	}

	void TCHARToWChar(const TCHAR* Source, int32 Length, std::wstring& Out)
	{
		Out.clear();
		Out.reserve(SIZE_T(Length));
		for (int32 Index = 0; Index < Length;)
		{
			// A surrogate pair becomes a single wchar_t, so Out can end up shorter than Length.
			Out.push_back(wchar_t(ReadUTF16(Source, Length, Index, U'?')));
		}
	}

	void WCharToTCHAR(const wchar_t* Source, int32 Length, std::u16string& Out)
	{
		Out.clear();
		Out.reserve(SIZE_T(Length));
		for (int32 Index = 0; Index < Length; ++Index)
		{
			const uint32 CodePoint = uint32(Source[Index]);
			const bool bValid = CodePoint <= 0x10FFFF && !(CodePoint >= 0xD800 && CodePoint <= 0xDFFF);
			AppendUTF16(Out, bValid ? char32_t(CodePoint) : ReplacementCharacter);
		}
	}

	void TCHARToAnsi(const TCHAR* Source, int32 Length, std::string& Out)
	{
		Out.clear();
		Out.reserve(SIZE_T(Length));
		for (int32 Index = 0; Index < Length; ++Index)
		{
			const uint32 Unit = uint32(Source[Index]);
			// This works on units, not code points, so a surrogate pair turns into two question
			// marks.
			Out.push_back(Unit > 0xFF ? '?' : char(uint8(Unit)));
		}
	}

	void AnsiToTCHAR(const ANSICHAR* Source, int32 Length, std::u16string& Out)
	{
		Out.clear();
		Out.reserve(SIZE_T(Length));
		for (int32 Index = 0; Index < Length; ++Index)
		{
			// Without the uint8 step a signed char holding 0xE9 would widen to 0xFFE9.
			Out.push_back(char16_t(uint8(Source[Index])));
		}
	}
}
