#include "Serialization/Archive.h"

#include "Containers/UnrealString.h"

#include <algorithm>
#include <vector>

namespace
{
	/** The package file version 4.26 writes. */
	constexpr int32 StandinPackageFileUE4Version = 522;

	/** Characters per chunk when an FString is written, so saving never copies a whole long string at once. */
	constexpr int32 StringChunkUnits = 4096;

	bool IsPureAscii(const FString& Value)
	{
		const TCHAR* Text = *Value;
		for (int32 Index = 0; Index < Value.Len(); ++Index)
		{
			if (Text[Index] >= 128)
			{
				return false;
			}
		}
		return true;
	}

	void SaveString(FArchive& Ar, const FString& Value)
	{
		const int32 Len = Value.Len();
		if (Len == 0)
		{
			int32 SaveNum = 0;
			Ar << SaveNum;
			return;
		}
		const TCHAR* Text = *Value;
		const bool bAnsi = IsPureAscii(Value);
		int32 SaveNum = bAnsi ? Len + 1 : -(Len + 1);
		Ar << SaveNum;
		if (bAnsi)
		{
			ANSICHAR Chunk[StringChunkUnits];
			for (int32 Start = 0; Start <= Len; Start += StringChunkUnits)
			{
				// The terminating zero of the text is written with the last chunk.
				const int32 Count = std::min(StringChunkUnits, Len + 1 - Start);
				for (int32 Index = 0; Index < Count; ++Index)
				{
					Chunk[Index] = ANSICHAR(Text[Start + Index]);
				}
				Ar.Serialize(Chunk, Count);
			}
			return;
		}
		for (int32 Index = 0; Index <= Len; ++Index)
		{
			WIDECHAR Unit = Text[Index];
			Ar << Unit;
		}
	}

	void LoadString(FArchive& Ar, FString& Value)
	{
		int32 SaveNum = 0;
		Ar << SaveNum;
		Value = FString();
		if (Ar.IsError() || SaveNum == 0)
		{
			return;
		}
		if (SaveNum == MIN_int32)
		{
			Ar.SetError();
			return;
		}
		const bool bWide = SaveNum < 0;
		const int64 Units = bWide ? -int64(SaveNum) : int64(SaveNum);
		if (!StandinArchive::CanLoadElements(Ar, Units, bWide ? 2 : 1))
		{
			return;
		}
		std::vector<TCHAR> Chars(static_cast<size_t>(Units));
		if (bWide)
		{
			for (TCHAR& Char : Chars)
			{
				WIDECHAR Unit = 0;
				Ar << Unit;
				Char = Unit;
			}
		}
		else
		{
			std::vector<uint8> Bytes(static_cast<size_t>(Units));
			Ar.Serialize(Bytes.data(), Units);
			// 8-bit text is Latin-1: each byte is one character.
			std::copy(Bytes.begin(), Bytes.end(), Chars.begin());
		}
		if (Ar.IsError())
		{
			return;
		}
		// The stored text ends with a zero; anything after an early zero is not part of the string.
		const size_t Length = size_t(std::find(Chars.begin(), Chars.end(), TCHAR(0)) - Chars.begin());
		Value = FString(int32(Length), Chars.data());
	}
}

FArchive::FArchive()
	: ArUE4Ver(StandinPackageFileUE4Version)
{
}

FArchive::~FArchive()
{
}

void FArchive::Serialize(void* Data, int64 Length)
{
}

int64 FArchive::Tell()
{
	return INDEX_NONE;
}

int64 FArchive::TotalSize()
{
	return INDEX_NONE;
}

bool FArchive::AtEnd()
{
	const int64 Pos = Tell();
	return Pos == INDEX_NONE || Pos >= TotalSize();
}

void FArchive::Seek(int64 InPos)
{
}

void FArchive::Flush()
{
}

bool FArchive::Close()
{
	return !bArIsError;
}

FString FArchive::GetArchiveName() const
{
	return FString(TEXT("FArchive"));
}

FArchive& FArchive::ByteOrderSerialize(void* Data, int32 Length)
{
	if (!bArIsByteSwapping || Length <= 1)
	{
		Serialize(Data, Length);
		return *this;
	}
	check(Length <= 16);
	uint8* Bytes = static_cast<uint8*>(Data);
	if (IsLoading())
	{
		Serialize(Bytes, Length);
		std::reverse(Bytes, Bytes + Length);
	}
	else
	{
		// Saving must leave the caller's value as it was.
		uint8 Swapped[16];
		std::reverse_copy(Bytes, Bytes + Length, Swapped);
		Serialize(Swapped, Length);
	}
	return *this;
}

FArchive& operator<<(FArchive& Ar, bool& Value)
{
	uint32 Stored = Value ? 1 : 0;
	Ar << Stored;
	if (Ar.IsLoading())
	{
		if (Stored > 1)
		{
			Ar.SetError();
		}
		Value = Stored != 0;
	}
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FString& Value)
{
	if (Ar.IsLoading())
	{
		LoadString(Ar, Value);
	}
	else
	{
		SaveString(Ar, Value);
	}
	return Ar;
}

namespace StandinArchive
{
	bool CanLoadElements(FArchive& Ar, int64 Count, int64 MinElementBytes)
	{
		if (!Ar.IsLoading())
		{
			return true;
		}
		if (Count < 0)
		{
			Ar.SetError();
			return false;
		}
		const int64 Total = Ar.TotalSize();
		const int64 Pos = Ar.Tell();
		if (Total == INDEX_NONE || Pos == INDEX_NONE)
		{
			return true;
		}
		const int64 Remaining = Total - Pos;
		if (MinElementBytes > 0 && Count > Remaining / MinElementBytes)
		{
			Ar.SetError();
			return false;
		}
		return true;
	}
}
