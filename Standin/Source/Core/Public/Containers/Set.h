#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/ContainerAllocationPolicies.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

/** Identifies an element of a set by position; valid until the set is compacted, sorted or emptied. */
class FSetElementId
{
public:
	FSetElementId() = default;

	bool IsValidId() const { return Index != INDEX_NONE; }
	int32 AsInteger() const { return Index; }
	static FSetElementId FromInteger(int32 Integer) { return FSetElementId(Integer); }

	friend bool operator==(const FSetElementId& A, const FSetElementId& B) { return A.Index == B.Index; }
	friend bool operator!=(const FSetElementId& A, const FSetElementId& B) { return A.Index != B.Index; }

private:
	explicit FSetElementId(int32 InIndex) : Index(InIndex) {}

	template <typename, typename, typename> friend class TSet;

	int32 Index = INDEX_NONE;
};

/** How a set finds the key of an element, hashes it and compares it: GetTypeHash and operator== by default. */
template <typename ElementType, bool bInAllowDuplicateKeys = false>
struct DefaultKeyFuncs
{
	typedef ElementType KeyType;
	typedef const ElementType& KeyInitType;
	typedef const ElementType& ElementInitType;

	enum { bAllowDuplicateKeys = bInAllowDuplicateKeys };

	static FORCEINLINE KeyInitType GetSetKey(ElementInitType Element) { return Element; }
	static FORCEINLINE bool Matches(KeyInitType A, KeyInitType B) { return A == B; }
	static FORCEINLINE uint32 GetKeyHash(KeyInitType Key) { return GetTypeHash(Key); }
};

/**
 * An unordered collection of unique elements, iterated in the order of insertion (a removed element leaves the
 * order of the others alone; an element added later goes to the end). Elements hash with GetTypeHash and compare
 * with operator==, so TSet<FString> ignores case. Adding an element equal to one already present replaces it in
 * place. Element pointers stay valid until the next addition. Not thread-safe.
 */
template <typename InElementType, typename KeyFuncs = DefaultKeyFuncs<InElementType>, typename Allocator = FDefaultSetAllocator>
class TSet
{
	static_assert(!KeyFuncs::bAllowDuplicateKeys, "The stand-in's TSet does not keep duplicate keys");

	typedef typename KeyFuncs::KeyInitType KeyInitType;
	typedef typename KeyFuncs::ElementInitType ElementInitType;

	struct FSlot
	{
		std::optional<InElementType> Element;
		uint32 Hash = 0;
		int32 NextInBucket = INDEX_NONE;
	};

public:
	typedef InElementType ElementType;

	TSet() = default;

	TSet(std::initializer_list<ElementType> InitList)
	{
		Append(InitList);
	}

	/** Builds a set of an array's distinct elements, in array order. */
	explicit TSet(const TArray<ElementType>& InArray)
	{
		Append(InArray);
	}

	explicit TSet(TArray<ElementType>&& InArray)
	{
		Append(std::move(InArray));
	}

	TSet(const TSet&) = default;
	TSet& operator=(const TSet&) = default;

	TSet(TSet&& Other) noexcept
		: Slots(std::move(Other.Slots))
		, Buckets(std::move(Other.Buckets))
		, NumElements(Other.NumElements)
	{
		Other.NumElements = 0;
	}

	TSet& operator=(TSet&& Other) noexcept
	{
		if (this != &Other)
		{
			Slots = std::move(Other.Slots);
			Buckets = std::move(Other.Buckets);
			NumElements = Other.NumElements;
			Other.NumElements = 0;
		}
		return *this;
	}

	TSet& operator=(std::initializer_list<ElementType> InitList)
	{
		Reset();
		Append(InitList);
		return *this;
	}

	/** Number of elements. */
	int32 Num() const { return NumElements; }

	/** Destroys every element; keeps room for ExpectedNumElements. */
	void Empty(int32 ExpectedNumElements = 0)
	{
		Slots.Empty(ExpectedNumElements);
		Buckets.Empty();
		NumElements = 0;
		if (ExpectedNumElements > 0)
		{
			Rehash(BucketCountFor(ExpectedNumElements));
		}
	}

	/** Destroys every element; keeps the allocation. */
	void Reset()
	{
		Slots.Reset();
		for (int32& Head : Buckets)
		{
			Head = INDEX_NONE;
		}
		NumElements = 0;
	}

	/** Removes the holes left by removals and frees unused room. Keeps the order. */
	void Shrink()
	{
		Compact();
		Slots.Shrink();
	}

	/** Removes the holes left by removals, keeping the order; element ids change. */
	void Compact()
	{
		if (NumElements == Slots.Num())
		{
			return;
		}
		int32 WriteIndex = 0;
		for (int32 ReadIndex = 0; ReadIndex < Slots.Num(); ++ReadIndex)
		{
			if (Slots[ReadIndex].Element.has_value())
			{
				if (WriteIndex != ReadIndex)
				{
					Slots[WriteIndex] = std::move(Slots[ReadIndex]);
				}
				++WriteIndex;
			}
		}
		Slots.SetNum(WriteIndex, false);
		Rehash(Buckets.Num());
	}

	/** The same as Compact: the stand-in's order is always the insertion order. */
	void CompactStable()
	{
		Compact();
	}

	/** Makes room for Number elements in total. */
	void Reserve(int32 Number)
	{
		if (Number > Slots.Max())
		{
			Compact();
			Slots.Reserve(Number);
		}
		if (BucketCountFor(Number) > Buckets.Num())
		{
			Rehash(BucketCountFor(Number));
		}
	}

	/**
	 * Adds an element, or replaces the equal element already present (keeping its place). Optionally reports
	 * whether one was present. Returns the element's id.
	 */
	FSetElementId Add(const ElementType& InElement, bool* bIsAlreadyInSetPtr = nullptr)
	{
		return Emplace(InElement, bIsAlreadyInSetPtr);
	}

	FSetElementId Add(ElementType&& InElement, bool* bIsAlreadyInSetPtr = nullptr)
	{
		return Emplace(std::move(InElement), bIsAlreadyInSetPtr);
	}

	/** Builds an element from Arg and adds it as Add does. */
	template <typename ArgType>
	FSetElementId Emplace(ArgType&& Arg, bool* bIsAlreadyInSetPtr = nullptr)
	{
		ElementType NewElement(std::forward<ArgType>(Arg));
		const uint32 Hash = KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(NewElement));
		const int32 Existing = FindIndexByHash(Hash, KeyFuncs::GetSetKey(NewElement));
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = Existing != INDEX_NONE;
		}
		if (Existing != INDEX_NONE)
		{
			// Replace the whole element in place, as the engine does: a key equal under operator== but spelled
			// differently (FString case) takes the new spelling, and the order is kept.
			Slots[Existing].Element.reset();
			Slots[Existing].Element.emplace(std::move(NewElement));
			return FSetElementId(Existing);
		}
		return FSetElementId(AddNew(Hash, std::move(NewElement)));
	}

	/** Adds every element of an array or list, in order. */
	void Append(const TArray<ElementType>& InElements)
	{
		Reserve(NumElements + InElements.Num());
		for (const ElementType& Element : InElements)
		{
			Add(Element);
		}
	}

	void Append(TArray<ElementType>&& InElements)
	{
		Reserve(NumElements + InElements.Num());
		for (ElementType& Element : InElements)
		{
			Add(std::move(Element));
		}
		InElements.Reset();
	}

	void Append(std::initializer_list<ElementType> InitList)
	{
		Reserve(NumElements + int32(InitList.size()));
		for (const ElementType& Element : InitList)
		{
			Add(Element);
		}
	}

	void Append(const TSet& OtherSet)
	{
		Reserve(NumElements + OtherSet.Num());
		for (const ElementType& Element : OtherSet)
		{
			Add(Element);
		}
	}

	/** The id of the element with Key, or an invalid id. */
	FSetElementId FindId(KeyInitType Key) const
	{
		return FSetElementId(FindIndex(Key));
	}

	/** The element with Key, or null. */
	ElementType* Find(KeyInitType Key)
	{
		const int32 Index = FindIndex(Key);
		return Index == INDEX_NONE ? nullptr : &*Slots[Index].Element;
	}

	const ElementType* Find(KeyInitType Key) const
	{
		return const_cast<TSet*>(this)->Find(Key);
	}

	/** The element with Key; asserts when there is none. */
	ElementType& FindChecked(KeyInitType Key)
	{
		ElementType* Element = Find(Key);
		check(Element != nullptr);
		return *Element;
	}

	const ElementType& FindChecked(KeyInitType Key) const
	{
		return const_cast<TSet*>(this)->FindChecked(Key);
	}

	/** True when an element has Key. */
	bool Contains(KeyInitType Key) const
	{
		return FindIndex(Key) != INDEX_NONE;
	}

	/** Removes the element with Key; returns 1, or 0 when there was none. The others keep their order. */
	int32 Remove(KeyInitType Key)
	{
		const int32 Index = FindIndex(Key);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAtIndex(Index);
		return 1;
	}

	/** Removes the element with this id; asserts when the id is not valid. */
	void Remove(FSetElementId ElementId)
	{
		check(IsValidId(ElementId));
		RemoveAtIndex(ElementId.Index);
	}

	/** True when the id names a present element. */
	bool IsValidId(FSetElementId Id) const
	{
		return Id.Index >= 0 && Id.Index < Slots.Num() && Slots[Id.Index].Element.has_value();
	}

	/** The element with this id; asserts when the id is not valid. */
	ElementType& operator[](FSetElementId Id)
	{
		check(IsValidId(Id));
		return *Slots[Id.Index].Element;
	}

	const ElementType& operator[](FSetElementId Id) const
	{
		check(IsValidId(Id));
		return *Slots[Id.Index].Element;
	}

	/** Copies of the elements, in iteration order. */
	TArray<ElementType> Array() const
	{
		TArray<ElementType> Result;
		Result.Reserve(NumElements);
		for (const ElementType& Element : *this)
		{
			Result.Add(Element);
		}
		return Result;
	}

	/** Elements present in both sets, in this set's order. */
	TSet Intersect(const TSet& OtherSet) const
	{
		TSet Result;
		for (const ElementType& Element : *this)
		{
			if (OtherSet.Contains(KeyFuncs::GetSetKey(Element)))
			{
				Result.Add(Element);
			}
		}
		return Result;
	}

	/** Elements of either set: this set's first, then the other's new ones. */
	TSet Union(const TSet& OtherSet) const
	{
		TSet Result(*this);
		for (const ElementType& Element : OtherSet)
		{
			if (!Result.Contains(KeyFuncs::GetSetKey(Element)))
			{
				Result.Add(Element);
			}
		}
		return Result;
	}

	/** Elements of this set that the other lacks. */
	TSet Difference(const TSet& OtherSet) const
	{
		TSet Result;
		for (const ElementType& Element : *this)
		{
			if (!OtherSet.Contains(KeyFuncs::GetSetKey(Element)))
			{
				Result.Add(Element);
			}
		}
		return Result;
	}

	/** True when every element of OtherSet is in this set. */
	bool Includes(const TSet& OtherSet) const
	{
		for (const ElementType& Element : OtherSet)
		{
			if (!Contains(KeyFuncs::GetSetKey(Element)))
			{
				return false;
			}
		}
		return true;
	}

	/** Reorders the elements by Predicate(A, B) ("A goes before B"); stable. Element ids change. */
	template <typename PredicateType>
	void Sort(const PredicateType& Predicate)
	{
		Compact();
		std::stable_sort(Slots.GetData(), Slots.GetData() + Slots.Num(), [&Predicate](const FSlot& A, const FSlot& B)
		{
			return Predicate(*A.Element, *B.Element);
		});
		Rehash(Buckets.Num());
	}

	template <typename PredicateType>
	void StableSort(const PredicateType& Predicate)
	{
		Sort(Predicate);
	}

	/** Bytes allocated. */
	SIZE_T GetAllocatedSize() const
	{
		return Slots.GetAllocatedSize() + Buckets.GetAllocatedSize();
	}

	template <bool bConst, bool bRangedFor>
	class TBaseIterator
	{
		typedef typename std::conditional<bConst, const TSet, TSet>::type SetType;
		typedef typename std::conditional<bConst, const ElementType, ElementType>::type ItElementType;

	public:
		TBaseIterator(SetType& InSet, int32 StartIndex)
			: Set(&InSet)
			, Index(StartIndex)
			, InitialNum(InSet.Num())
		{
			SkipHoles();
		}

		TBaseIterator& operator++()
		{
			++Index;
			SkipHoles();
			return *this;
		}

		ItElementType& operator*() const { return *Set->Slots[Index].Element; }
		ItElementType* operator->() const { return &*Set->Slots[Index].Element; }

		/** True while the iterator is on an element. */
		explicit operator bool() const { return Index < Set->Slots.Num(); }

		/** The current element's id. */
		FSetElementId GetId() const { return FSetElementId::FromInteger(Index); }

		friend bool operator==(const TBaseIterator& A, const TBaseIterator& B) { return A.Set == B.Set && A.Index == B.Index; }

		friend bool operator!=(const TBaseIterator& A, const TBaseIterator& B)
		{
			if constexpr (bRangedFor)
			{
				// The engine reports a set that changes size under a range-for, even by a removal; so do we.
				const bool bContainerUnchangedDuringRangedFor = A.Set->Num() == A.InitialNum;
				ensure(bContainerUnchangedDuringRangedFor);
			}
			return A.Set != B.Set || A.Index != B.Index;
		}

	protected:
		void SkipHoles()
		{
			while (Index < Set->Slots.Num() && !Set->Slots[Index].Element.has_value())
			{
				++Index;
			}
		}

		SetType* Set;
		int32 Index;
		int32 InitialNum;
	};

	/** Iterator that can remove the current element (the iteration then goes on with the next one). */
	class TIterator : public TBaseIterator<false, false>
	{
	public:
		explicit TIterator(TSet& InSet)
			: TBaseIterator<false, false>(InSet, 0)
		{
		}

		void RemoveCurrent()
		{
			this->Set->RemoveAtIndex(this->Index);
		}
	};

	class TConstIterator : public TBaseIterator<true, false>
	{
	public:
		explicit TConstIterator(const TSet& InSet)
			: TBaseIterator<true, false>(InSet, 0)
		{
		}
	};

	TIterator CreateIterator() { return TIterator(*this); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

	typedef TBaseIterator<false, true> TRangedForIterator;
	typedef TBaseIterator<true, true> TRangedForConstIterator;

	TRangedForIterator begin() { return TRangedForIterator(*this, 0); }
	TRangedForConstIterator begin() const { return TRangedForConstIterator(*this, 0); }
	TRangedForIterator end() { return TRangedForIterator(*this, Slots.Num()); }
	TRangedForConstIterator end() const { return TRangedForConstIterator(*this, Slots.Num()); }

private:
	template <typename, typename, typename, typename> friend class TMap;

	static int32 BucketCountFor(int32 NumToHold)
	{
		int32 Count = 8;
		while (Count < NumToHold)
		{
			Count *= 2;
		}
		return Count;
	}

	int32 FindIndex(KeyInitType Key) const
	{
		if (NumElements == 0)
		{
			return INDEX_NONE;
		}
		return FindIndexByHash(KeyFuncs::GetKeyHash(Key), Key);
	}

	int32 FindIndexByHash(uint32 Hash, KeyInitType Key) const
	{
		if (Buckets.Num() == 0)
		{
			return INDEX_NONE;
		}
		for (int32 Index = Buckets.GetData()[Hash & uint32(Buckets.Num() - 1)]; Index != INDEX_NONE; Index = Slots.GetData()[Index].NextInBucket)
		{
			const FSlot& Slot = Slots.GetData()[Index];
			if (Slot.Hash == Hash && KeyFuncs::Matches(KeyFuncs::GetSetKey(*Slot.Element), Key))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	/** Appends a new element at the end of the order; returns its index. */
	int32 AddNew(uint32 Hash, ElementType&& NewElement)
	{
		// Holes are squeezed out only when the slots would reallocate anyway, so removals stay cheap and removal
		// during iteration never moves elements.
		const int32 NumHoles = Slots.Num() - NumElements;
		if (NumHoles > 0 && Slots.Num() == Slots.Max() && NumHoles * 4 >= Slots.Num())
		{
			Compact();
		}
		if (NumElements + 1 > Buckets.Num())
		{
			Rehash(std::max(Buckets.Num() * 2, BucketCountFor(NumElements + 1)));
		}
		const int32 Index = Slots.AddDefaulted();
		FSlot& Slot = Slots.GetData()[Index];
		Slot.Element.emplace(std::move(NewElement));
		Slot.Hash = Hash;
		LinkIntoBucket(Index);
		++NumElements;
		return Index;
	}

	void LinkIntoBucket(int32 Index)
	{
		FSlot& Slot = Slots.GetData()[Index];
		int32& Head = Buckets.GetData()[Slot.Hash & uint32(Buckets.Num() - 1)];
		Slot.NextInBucket = Head;
		Head = Index;
	}

	void RemoveAtIndex(int32 Index)
	{
		FSlot& Slot = Slots[Index];
		check(Slot.Element.has_value());
		int32* Link = &Buckets.GetData()[Slot.Hash & uint32(Buckets.Num() - 1)];
		while (*Link != Index)
		{
			check(*Link != INDEX_NONE);
			Link = &Slots.GetData()[*Link].NextInBucket;
		}
		*Link = Slot.NextInBucket;
		Slot.NextInBucket = INDEX_NONE;
		--NumElements;
		// Destroy last: the element's destructor may look at this set.
		Slot.Element.reset();
	}

	void Rehash(int32 NewBucketCount)
	{
		if (NewBucketCount <= 0)
		{
			Buckets.Empty();
			return;
		}
		Buckets.SetNumUninitialized(NewBucketCount);
		for (int32& Head : Buckets)
		{
			Head = INDEX_NONE;
		}
		// Link in reverse so each chain lists older elements first; lookups do not depend on it.
		for (int32 Index = Slots.Num() - 1; Index >= 0; --Index)
		{
			if (Slots[Index].Element.has_value())
			{
				LinkIntoBucket(Index);
			}
		}
	}

	TArray<FSlot> Slots;
	TArray<int32> Buckets;
	int32 NumElements = 0;
};
