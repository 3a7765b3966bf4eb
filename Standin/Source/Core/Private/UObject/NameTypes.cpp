#include "UObject/NameTypes.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

/** One spelling of a name; lives until the process ends. */
struct FNameEntry
{
	FString Spelling;
	/** Shared by every spelling that folds to the same text; 0 is None. */
	uint32 ComparisonId = 0;
};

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

FName::FName(EName Name)
	: Entry(nullptr)
{
	const TCHAR* Spelling = HardcodedSpelling(Name);
	if (Spelling)
	{
		Entry = FNameTable::Get().FindOrAdd(Spelling);
	}
}

FName::FName(const TCHAR* Name)
	: Entry(nullptr)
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
	return Entry ? Entry->Spelling : FString(TEXT("None"));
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
	return ToString();
}

int32 FName::Compare(const FName& Other) const
{
	if (*this == Other)
	{
		return 0;
	}
	return FCString::Stricmp(*ToString(), *Other.ToString());
}

bool FName::operator==(const TCHAR* Other) const
{
	if (Other == nullptr || *Other == 0)
	{
		return IsNone();
	}
	return FNameTable::Get().FindComparisonId(Other) == GetComparisonId();
}
