#include "UObject/NameTypes.h"

#include "Serialization/Archive.h"
#include "UObject/ObjectVersion.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
	struct FU16Hash
	{
		SIZE_T operator()(const std::u16string& Text) const { return std::hash<std::u16string>()(Text); }
	};

	std::u16string Folded(const TCHAR* Text)
	{
		std::u16string Result(Text);
		for (char16_t& Char : Result)
		{
			Char = FChar::ToLower(Char);
		}
		return Result;
	}

	/** The process-wide table: spellings to entries, folded spellings to comparison ids. Only grows. */
	class FNameTable
	{
	public:
		static FNameTable& Get()
		{
			// Never destroyed: names may be read by static destructors in any order.
			static FNameTable* Table = new FNameTable();
			return *Table;
		}

		const FNameEntry* FindOrAdd(const TCHAR* Spelling)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			std::unique_ptr<FNameEntry>& Slot = Entries[std::u16string(Spelling)];
			if (!Slot)
			{
				Slot.reset(new FNameEntry());
				Slot->Spelling = Spelling;
				Slot->ComparisonId = FindOrAddComparisonId(Folded(Spelling));
			}
			return Slot.get();
		}

		/** The comparison id of Text, or MAX_uint32 when no name folds to it. */
		uint32 FindComparisonId(const TCHAR* Text)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			const auto Found = ComparisonIds.find(Folded(Text));
			return Found == ComparisonIds.end() ? MAX_uint32 : Found->second;
		}

	private:
		FNameTable()
		{
			ComparisonIds[u""] = 0;
			ComparisonIds[u"none"] = 0;
		}

		uint32 FindOrAddComparisonId(const std::u16string& FoldedText)
		{
			const auto Found = ComparisonIds.find(FoldedText);
			if (Found != ComparisonIds.end())
			{
				return Found->second;
			}
			const uint32 Id = NextComparisonId++;
			ComparisonIds.emplace(FoldedText, Id);
			return Id;
		}

		std::mutex Mutex;
		std::unordered_map<std::u16string, std::unique_ptr<FNameEntry>, FU16Hash> Entries;
		std::unordered_map<std::u16string, uint32, FU16Hash> ComparisonIds;
		uint32 NextComparisonId = 1;
	};

	/** Longest digit run that can be a name's number: MAX_int32 has ten digits. */
	constexpr int32 NameMaxNumberDigits = 10;

	/**
	 * Splits Text of Length characters into the length of its plain part and its number in stored form, as the engine
	 * does: a trailing "_<digits>" after some text, without a leading zero (unless the digits are "0") and below
	 * MAX_int32. Anything else keeps the whole text and no number.
	 */
	void SplitNameNumber(const TCHAR* Text, int32 Length, int32& OutPlainLength, int32& OutNumber)
	{
		OutPlainLength = Length;
		OutNumber = NAME_NO_NUMBER_INTERNAL;
		int32 Digits = 0;
		while (Digits < Length && Text[Length - 1 - Digits] >= '0' && Text[Length - 1 - Digits] <= '9')
		{
			++Digits;
		}
		const int32 UnderscoreIndex = Length - 1 - Digits;
		if (Digits == 0 || Digits > NameMaxNumberDigits || UnderscoreIndex < 1 || Text[UnderscoreIndex] != '_')
		{
			return;
		}
		const TCHAR* DigitText = Text + Length - Digits;
		if (Digits > 1 && DigitText[0] == '0')
		{
			return;
		}
		int64 Value = 0;
		for (int32 Index = 0; Index < Digits; ++Index)
		{
			Value = Value * 10 + (DigitText[Index] - '0');
		}
		if (Value >= MAX_int32)
		{
			return;
		}
		OutPlainLength = UnderscoreIndex;
		OutNumber = NAME_EXTERNAL_TO_INTERNAL(int32(Value));
	}

	const TCHAR* HardcodedSpelling(EName Name)
	{
		switch (Name)
		{
		case NAME_Stream: return TEXT("Stream");
		case NAME_DGram: return TEXT("DGram");
		default: return nullptr;
		}
	}
}

bool FNameEntry::IsWide() const
{
	for (int32 Index = 0; Index < Spelling.Len(); ++Index)
	{
		if ((*Spelling)[Index] >= 128)
		{
			return true;
		}
	}
	return false;
}

FName::FName(EName Name)
	: Entry(nullptr)
	, Number(NAME_NO_NUMBER_INTERNAL)
{
	const TCHAR* Spelling = HardcodedSpelling(Name);
	if (Spelling)
	{
		Entry = FNameTable::Get().FindOrAdd(Spelling);
	}
}

FName::FName(const TCHAR* Name)
	: Entry(nullptr)
	, Number(NAME_NO_NUMBER_INTERNAL)
{
	if (Name && *Name)
	{
		const FString Text(Name);
		int32 PlainLength = 0;
		SplitNameNumber(*Text, Text.Len(), PlainLength, Number);
		Entry = FNameTable::Get().FindOrAdd(PlainLength == Text.Len() ? *Text : *Text.Left(PlainLength));
	}
}

FName::FName(const TCHAR* Name, int32 InNumber)
	: Entry(nullptr)
	, Number(InNumber)
{
	if (Name && *Name)
	{
		Entry = FNameTable::Get().FindOrAdd(Name);
	}
}

FName::FName(const ANSICHAR* Name)
	: FName(Name ? *FString(Name) : nullptr)
{
}

uint32 FName::GetComparisonId() const
{
	return Entry ? Entry->ComparisonId : 0;
}

FString FName::ToString() const
{
	const FString Plain = GetPlainNameString();
	if (Number == NAME_NO_NUMBER_INTERNAL)
	{
		return Plain;
	}
	return FString::Printf(TEXT("%s_%d"), *Plain, NAME_INTERNAL_TO_EXTERNAL(Number));
}

void FName::ToString(FString& Out) const
{
	Out = ToString();
}

void FName::AppendString(FString& Out) const
{
	Out += ToString();
}

FString FName::GetPlainNameString() const
{
	return Entry ? Entry->Spelling : FString(TEXT("None"));
}

int32 FName::Compare(const FName& Other) const
{
	if (*this == Other)
	{
		return 0;
	}
	if (GetComparisonId() != Other.GetComparisonId())
	{
		return FCString::Stricmp(*GetPlainNameString(), *Other.GetPlainNameString());
	}
	return Number < Other.Number ? -1 : 1;
}

bool FName::operator==(const TCHAR* Other) const
{
	if (Other == nullptr || *Other == 0)
	{
		return IsNone();
	}
	const FString Text(Other);
	int32 PlainLength = 0;
	int32 OtherNumber = NAME_NO_NUMBER_INTERNAL;
	SplitNameNumber(*Text, Text.Len(), PlainLength, OtherNumber);
	if (OtherNumber != Number)
	{
		return false;
	}
	return FNameTable::Get().FindComparisonId(PlainLength == Text.Len() ? *Text : *Text.Left(PlainLength)) == GetComparisonId();
}

FNameEntrySerialized::FNameEntrySerialized(const FNameEntry& NameEntry)
	: bIsWide(NameEntry.IsWide())
	, SaveName(NameEntry.GetPlainNameString())
{
}

FString FNameEntrySerialized::GetPlainNameString() const
{
	if (!SaveName.IsEmpty() || Length == 0)
	{
		return SaveName;
	}
	FString Result;
	Result.GetCharArray().SetNumUninitialized(Length + 1);
	TCHAR* Out = Result.GetCharArray().GetData();
	for (int32 Index = 0; Index < Length; ++Index)
	{
		// 8-bit names are Latin-1: each byte is one character.
		Out[Index] = bIsWide ? TCHAR(WideName[Index]) : TCHAR(uint8(AnsiName[Index]));
	}
	Out[Length] = 0;
	return Result;
}

FArchive& operator<<(FArchive& Ar, FNameEntrySerialized& E)
{
	if (Ar.IsLoading())
	{
		int32 StringLen = 0;
		Ar << StringLen;
		if (!E.SaveName.IsEmpty())
		{
			E.SaveName.Empty();
		}
		E.Length = 0;
		E.WideName[0] = 0;
		E.bIsWide = StringLen < 0;
		if (Ar.IsError())
		{
			return Ar;
		}
		// As in the engine, the stored characters go into the fixed buffer as the length says; the length counts the
		// terminating zero. The engine copies a longer one past the buffer's end (and -MIN_int32 has no value), so a
		// package reader must refuse such a table before handing it to this operator: here the process stops.
		check(StringLen != MIN_int32);
		const int64 Units = E.bIsWide ? -int64(StringLen) : int64(StringLen);
		check(Units <= NAME_SIZE);
		if (E.bIsWide)
		{
			Ar.Serialize(E.WideName, Units * 2);
			if (Ar.IsByteSwapping())
			{
				for (int64 Index = 0; Index < Units; ++Index)
				{
					E.WideName[Index] = WIDECHAR((uint16(E.WideName[Index]) >> 8) | (uint16(E.WideName[Index]) << 8));
				}
			}
		}
		else
		{
			Ar.Serialize(E.AnsiName, Units);
		}
		if (Ar.IsError())
		{
			E.WideName[0] = 0;
			return Ar;
		}
		// The stored text ends with a zero; anything after an early zero is not part of the name. A name stored
		// without its zero ends where the stored characters end.
		int32 Length = 0;
		if (E.bIsWide)
		{
			while (Length < Units && E.WideName[Length] != 0)
			{
				++Length;
			}
		}
		else
		{
			const void* Zero = std::memchr(E.AnsiName, 0, size_t(Units));
			Length = Zero != nullptr ? int32(static_cast<const ANSICHAR*>(Zero) - E.AnsiName) : int32(Units);
		}
		E.Length = Length;
		// A name stored without its zero fills the buffer to the end, as in the engine; others end with it.
		if (Length < NAME_SIZE)
		{
			if (E.bIsWide)
			{
				E.WideName[Length] = 0;
			}
			else
			{
				E.AnsiName[Length] = 0;
			}
		}
	}
	else
	{
		// An entry made for saving, or one that was loaded and is written again.
		const FString Name = E.GetPlainNameString();
		const int32 Length = Name.Len();
		int32 StringLen = Length == 0 ? 0 : (E.bIsWide ? -(Length + 1) : Length + 1);
		Ar << StringLen;
		const TCHAR* Text = *Name;
		for (int32 Index = 0; Length > 0 && Index <= Length; ++Index)
		{
			if (E.bIsWide)
			{
				WIDECHAR Unit = Text[Index];
				Ar << Unit;
			}
			else
			{
				ANSICHAR Byte = ANSICHAR(Text[Index]);
				Ar << Byte;
			}
		}
	}
	if (Ar.UE4Ver() >= VER_UE4_NAME_HASHES_SERIALIZED && !Ar.IsError())
	{
		if (Ar.IsLoading())
		{
			// Both hashes in one read: this runs once per name of every table read.
			uint16 Hashes[2];
			Ar.Serialize(Hashes, sizeof(Hashes));
			const bool bSwap = Ar.IsByteSwapping();
			E.NonCasePreservingHash = bSwap ? uint16((Hashes[0] >> 8) | (Hashes[0] << 8)) : Hashes[0];
			E.CasePreservingHash = bSwap ? uint16((Hashes[1] >> 8) | (Hashes[1] << 8)) : Hashes[1];
		}
		else
		{
			Ar << E.NonCasePreservingHash;
			Ar << E.CasePreservingHash;
		}
	}
	return Ar;
}