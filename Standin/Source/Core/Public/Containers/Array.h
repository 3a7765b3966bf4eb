#pragma once

#include "CoreTypes.h"
#include "Containers/ContainerAllocationPolicies.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

template <typename InElementType> class TArrayView;
template <typename InElementType, typename InAllocator = FDefaultAllocator> class TArray;

namespace UE4Array_Private
{
	/** Whether elements can be moved with memcpy and dropped without a destructor call. */
	template <typename T>
	struct TIsBitwiseRelocatable : std::integral_constant<bool, std::is_trivially_copyable<T>::value> {};

	/**
	 * Calls a predicate on the pointed-to objects of pointer elements and on the elements themselves otherwise,
	 * as the engine's TArray::Sort does.
	 */
	template <typename T, typename PredicateType>
	struct TDereferenceWrapper
	{
		const PredicateType& Predicate;
		bool operator()(const T& A, const T& B) const { return Predicate(A, B); }
	};

	template <typename T, typename PredicateType>
	struct TDereferenceWrapper<T*, PredicateType>
	{
		const PredicateType& Predicate;
		bool operator()(T* A, T* B) const { return Predicate(*A, *B); }
	};

	/** A less-than that works for any element type (the engine's TLess<T> for T). */
	struct FLess
	{
		template <typename T>
		bool operator()(const T& A, const T& B) const { return A < B; }
	};
}

/**
 * Iterator used by range-for over a TArray. A raw pointer underneath; it reports (once per call site, as an
 * ensure) when the array's size changes during the loop, which the engine's checked iterator does as well: the
 * loop then reads freed memory in either implementation.
 */
template <typename ElementType>
class TCheckedPointerIterator
{
public:
	typedef std::random_access_iterator_tag iterator_category;
	typedef std::remove_const_t<ElementType> value_type;
	typedef std::ptrdiff_t difference_type;
	typedef ElementType* pointer;
	typedef ElementType& reference;

	TCheckedPointerIterator() = default;
	TCheckedPointerIterator(const int32* InNum, ElementType* InPtr)
		: Ptr(InPtr)
		, CurrentNum(InNum)
		, InitialNum(InNum ? *InNum : 0)
	{
	}

	ElementType& operator*() const { return *Ptr; }
	ElementType* operator->() const { return Ptr; }
	ElementType& operator[](difference_type Offset) const { return Ptr[Offset]; }

	TCheckedPointerIterator& operator++() { ++Ptr; return *this; }
	TCheckedPointerIterator operator++(int) { TCheckedPointerIterator Old = *this; ++Ptr; return Old; }
	TCheckedPointerIterator& operator--() { --Ptr; return *this; }
	TCheckedPointerIterator operator--(int) { TCheckedPointerIterator Old = *this; --Ptr; return Old; }
	TCheckedPointerIterator& operator+=(difference_type Offset) { Ptr += Offset; return *this; }
	TCheckedPointerIterator& operator-=(difference_type Offset) { Ptr -= Offset; return *this; }
	friend TCheckedPointerIterator operator+(TCheckedPointerIterator It, difference_type Offset) { It.Ptr += Offset; return It; }
	friend TCheckedPointerIterator operator+(difference_type Offset, TCheckedPointerIterator It) { It.Ptr += Offset; return It; }
	friend TCheckedPointerIterator operator-(TCheckedPointerIterator It, difference_type Offset) { It.Ptr -= Offset; return It; }
	friend difference_type operator-(const TCheckedPointerIterator& A, const TCheckedPointerIterator& B) { return A.Ptr - B.Ptr; }

	friend bool operator!=(const TCheckedPointerIterator& Lhs, const TCheckedPointerIterator& Rhs)
	{
		// Range-for calls this before every step, so one check here covers the whole loop.
		const bool bArrayUnchangedDuringRangedFor = !Lhs.CurrentNum || *Lhs.CurrentNum == Lhs.InitialNum;
		ensure(bArrayUnchangedDuringRangedFor);
		return Lhs.Ptr != Rhs.Ptr;
	}

	friend bool operator==(const TCheckedPointerIterator& Lhs, const TCheckedPointerIterator& Rhs) { return !(Lhs != Rhs); }
	friend bool operator<(const TCheckedPointerIterator& A, const TCheckedPointerIterator& B) { return A.Ptr < B.Ptr; }
	friend bool operator>(const TCheckedPointerIterator& A, const TCheckedPointerIterator& B) { return A.Ptr > B.Ptr; }
	friend bool operator<=(const TCheckedPointerIterator& A, const TCheckedPointerIterator& B) { return A.Ptr <= B.Ptr; }
	friend bool operator>=(const TCheckedPointerIterator& A, const TCheckedPointerIterator& B) { return A.Ptr >= B.Ptr; }

private:
	ElementType* Ptr = nullptr;
	const int32* CurrentNum = nullptr;
	int32 InitialNum = 0;
};

/**
 * Index-based iterator over a container (TArray::CreateIterator). RemoveCurrent removes the current element and
 * keeps the iteration on the element that followed it.
 */
template <typename ContainerType, typename ElementType, typename SizeType>
class TIndexedContainerIterator
{
public:
	explicit TIndexedContainerIterator(ContainerType& InContainer, SizeType StartIndex = 0)
		: Container(InContainer)
		, Index(StartIndex)
	{
	}

	TIndexedContainerIterator& operator++() { ++Index; return *this; }
	TIndexedContainerIterator operator++(int) { TIndexedContainerIterator Old = *this; ++Index; return Old; }
	TIndexedContainerIterator& operator--() { --Index; return *this; }
	TIndexedContainerIterator operator--(int) { TIndexedContainerIterator Old = *this; --Index; return Old; }

	ElementType& operator*() const { return Container[Index]; }
	ElementType* operator->() const { return &Container[Index]; }

	/** True while the iterator is on an element. */
	explicit operator bool() const { return Container.IsValidIndex(Index); }

	/** The current element's index. */
	SizeType GetIndex() const { return Index; }

	/** Back to the first element. */
	void Reset() { Index = 0; }

	/** Moves past the last element. */
	void SetToEnd() { Index = Container.Num(); }

	/** Removes the current element, keeping the order of the others. */
	void RemoveCurrent()
	{
		Container.RemoveAt(Index);
		--Index;
	}

	friend bool operator==(const TIndexedContainerIterator& A, const TIndexedContainerIterator& B) { return &A.Container == &B.Container && A.Index == B.Index; }
	friend bool operator!=(const TIndexedContainerIterator& A, const TIndexedContainerIterator& B) { return !(A == B); }

private:
	ContainerType& Container;
	SizeType Index;
};

/**
 * A growable array of elements stored contiguously, indexed by int32. Elements may be move-only. operator[] and
 * the other indexed accessors assert on an index out of range. Element equality is the element's operator==, so
 * FString elements compare ignoring case. Not thread-safe.
 */
template <typename InElementType, typename InAllocator>
class TArray
{
	template <typename, typename> friend class TArray;

public:
	typedef int32 SizeType;
	typedef InElementType ElementType;
	typedef InAllocator Allocator;

	typedef TIndexedContainerIterator<TArray, ElementType, SizeType> TIterator;
	typedef TIndexedContainerIterator<const TArray, const ElementType, SizeType> TConstIterator;
	typedef TCheckedPointerIterator<ElementType> RangedForIteratorType;
	typedef TCheckedPointerIterator<const ElementType> RangedForConstIteratorType;

	TArray() = default;

	/** Copies Count elements from Ptr. */
	TArray(const ElementType* Ptr, SizeType Count)
	{
		check(Count >= 0 && (Ptr != nullptr || Count == 0));
		CopyToEmpty(Ptr, Count, 0);
	}

	TArray(std::initializer_list<ElementType> InitList)
	{
		CopyToEmpty(InitList.begin(), SizeType(InitList.size()), 0);
	}

	/** Copies the elements of an array of another element type or allocator, converting each. */
	template <typename OtherElementType, typename OtherAllocator>
	explicit TArray(const TArray<OtherElementType, OtherAllocator>& Other)
	{
		CopyToEmpty(Other.GetData(), Other.Num(), 0);
	}

	/** Copies the elements of a view. */
	template <typename OtherElementType>
	explicit TArray(const TArrayView<OtherElementType>& Other)
	{
		CopyToEmpty(Other.GetData(), Other.Num(), 0);
	}

	TArray(const TArray& Other)
	{
		CopyToEmpty(Other.Data, Other.ArrayNum, 0);
	}

	/** Copies Other and reserves room for ExtraSlack more elements. */
	TArray(const TArray& Other, SizeType ExtraSlack)
	{
		CopyToEmpty(Other.Data, Other.ArrayNum, ExtraSlack);
	}

	TArray(TArray&& Other) noexcept
		: Data(Other.Data)
		, ArrayNum(Other.ArrayNum)
		, ArrayMax(Other.ArrayMax)
	{
		Other.Data = nullptr;
		Other.ArrayNum = 0;
		Other.ArrayMax = 0;
	}

	/** Takes the elements of an array with another allocator. */
	template <typename OtherAllocator>
	TArray(TArray<ElementType, OtherAllocator>&& Other) noexcept
		: Data(Other.Data)
		, ArrayNum(Other.ArrayNum)
		, ArrayMax(Other.ArrayMax)
	{
		Other.Data = nullptr;
		Other.ArrayNum = 0;
		Other.ArrayMax = 0;
	}

	~TArray()
	{
		DestructItems(0, ArrayNum);
		Free(Data);
	}

	TArray& operator=(std::initializer_list<ElementType> InitList)
	{
		TArray Temp(InitList);
		SwapContents(Temp);
		return *this;
	}

	TArray& operator=(const TArray& Other)
	{
		if (this != &Other)
		{
			DestructItems(0, ArrayNum);
			ArrayNum = 0;
			CopyToEmpty(Other.Data, Other.ArrayNum, 0);
		}
		return *this;
	}

	template <typename OtherAllocator>
	TArray& operator=(const TArray<ElementType, OtherAllocator>& Other)
	{
		DestructItems(0, ArrayNum);
		ArrayNum = 0;
		CopyToEmpty(Other.GetData(), Other.Num(), 0);
		return *this;
	}

	TArray& operator=(TArray&& Other) noexcept
	{
		if (this != &Other)
		{
			TArray Temp(std::move(Other));
			SwapContents(Temp);
		}
		return *this;
	}

	template <typename OtherAllocator>
	TArray& operator=(TArray<ElementType, OtherAllocator>&& Other)
	{
		TArray Temp(std::move(Other));
		SwapContents(Temp);
		return *this;
	}

	/** The element at Index; asserts when out of range. */
	FORCEINLINE ElementType& operator[](SizeType Index)
	{
		RangeCheck(Index);
		return Data[Index];
	}

	FORCEINLINE const ElementType& operator[](SizeType Index) const
	{
		RangeCheck(Index);
		return Data[Index];
	}

	/** Number of elements. */
	FORCEINLINE SizeType Num() const { return ArrayNum; }

	/** Number of elements the current allocation holds. */
	FORCEINLINE SizeType Max() const { return ArrayMax; }

	/** True when there are no elements. */
	FORCEINLINE bool IsEmpty() const { return ArrayNum == 0; }

	/** The first element, or null when nothing was ever allocated. Valid until the array next grows or shrinks. */
	FORCEINLINE ElementType* GetData() { return Data; }
	FORCEINLINE const ElementType* GetData() const { return Data; }

	static constexpr uint32 GetTypeSize() { return sizeof(ElementType); }

	/** Bytes allocated for elements. */
	SIZE_T GetAllocatedSize() const { return SIZE_T(ArrayMax) * sizeof(ElementType); }

	/** Room left before the next allocation. */
	SizeType GetSlack() const { return ArrayMax - ArrayNum; }

	FORCEINLINE bool IsValidIndex(SizeType Index) const { return Index >= 0 && Index < ArrayNum; }

	/** Asserts that the array's bookkeeping is sound. */
	FORCEINLINE void CheckInvariants() const
	{
		check(ArrayNum >= 0 && ArrayMax >= ArrayNum);
	}

	/** Asserts that Index is valid. */
	FORCEINLINE void RangeCheck(SizeType Index) const
	{
		// One unsigned comparison covers both negative and too-large indices.
		check(uint32(Index) < uint32(ArrayNum));
	}

	/** The element IndexFromTheEnd places from the end; asserts when there is none. */
	FORCEINLINE ElementType& Last(SizeType IndexFromTheEnd = 0)
	{
		RangeCheck(ArrayNum - IndexFromTheEnd - 1);
		return Data[ArrayNum - IndexFromTheEnd - 1];
	}

	FORCEINLINE const ElementType& Last(SizeType IndexFromTheEnd = 0) const
	{
		RangeCheck(ArrayNum - IndexFromTheEnd - 1);
		return Data[ArrayNum - IndexFromTheEnd - 1];
	}

	FORCEINLINE ElementType& Top() { return Last(); }
	FORCEINLINE const ElementType& Top() const { return Last(); }

	/** Removes and returns the last element; asserts when empty. */
	ElementType Pop(bool bAllowShrinking = true)
	{
		RangeCheck(0);
		ElementType Result(std::move(Data[ArrayNum - 1]));
		RemoveAt(ArrayNum - 1, 1, bAllowShrinking);
		return Result;
	}

	void Push(ElementType&& Item) { Add(std::move(Item)); }
	void Push(const ElementType& Item) { Add(Item); }

	/** Frees the allocation beyond the elements. */
	void Shrink()
	{
		if (ArrayMax != ArrayNum)
		{
			ResizeTo(ArrayNum);
		}
	}

	/** Finds the first element equal to Item; false and Index INDEX_NONE when there is none. */
	FORCEINLINE bool Find(const ElementType& Item, SizeType& Index) const
	{
		Index = Find(Item);
		return Index != INDEX_NONE;
	}

	/** Index of the first element equal to Item, or INDEX_NONE. */
	SizeType Find(const ElementType& Item) const
	{
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (Data[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	/** Finds the last element equal to Item. */
	FORCEINLINE bool FindLast(const ElementType& Item, SizeType& Index) const
	{
		Index = FindLast(Item);
		return Index != INDEX_NONE;
	}

	SizeType FindLast(const ElementType& Item) const
	{
		for (SizeType Index = ArrayNum - 1; Index >= 0; --Index)
		{
			if (Data[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	/** Index of the last element among the first Count for which Pred holds, or INDEX_NONE. */
	template <typename Predicate>
	SizeType FindLastByPredicate(Predicate Pred, SizeType Count) const
	{
		check(Count >= 0 && Count <= ArrayNum);
		for (SizeType Index = Count - 1; Index >= 0; --Index)
		{
			if (Pred(Data[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	template <typename Predicate>
	SizeType FindLastByPredicate(Predicate Pred) const
	{
		return FindLastByPredicate(Pred, ArrayNum);
	}

	/** Index of the first element that equals Key (element == Key), or INDEX_NONE. */
	template <typename KeyType>
	SizeType IndexOfByKey(const KeyType& Key) const
	{
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (Data[Index] == Key)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	/** Index of the first element for which Pred holds, or INDEX_NONE. */
	template <typename Predicate>
	SizeType IndexOfByPredicate(Predicate Pred) const
	{
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (Pred(Data[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	/** The first element that equals Key, or null. */
	template <typename KeyType>
	ElementType* FindByKey(const KeyType& Key)
	{
		const SizeType Index = IndexOfByKey(Key);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}

	template <typename KeyType>
	const ElementType* FindByKey(const KeyType& Key) const
	{
		return const_cast<TArray*>(this)->FindByKey(Key);
	}

	/** The first element for which Pred holds, or null. */
	template <typename Predicate>
	ElementType* FindByPredicate(Predicate Pred)
	{
		const SizeType Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}

	template <typename Predicate>
	const ElementType* FindByPredicate(Predicate Pred) const
	{
		return const_cast<TArray*>(this)->FindByPredicate(Pred);
	}

	/** Copies of the elements for which Pred holds, in order. */
	template <typename Predicate>
	TArray<std::remove_const_t<ElementType>> FilterByPredicate(Predicate Pred) const
	{
		TArray<std::remove_const_t<ElementType>> Result;
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (Pred(Data[Index]))
			{
				Result.Add(Data[Index]);
			}
		}
		return Result;
	}

	/** True when an element equals Item (element == Item). */
	template <typename ComparisonType>
	bool Contains(const ComparisonType& Item) const
	{
		return IndexOfByKey(Item) != INDEX_NONE;
	}

	/** True when Pred holds for an element. */
	template <typename Predicate>
	bool ContainsByPredicate(Predicate Pred) const
	{
		return IndexOfByPredicate(Pred) != INDEX_NONE;
	}

	/** Element-wise comparison with each element's operator==. */
	friend bool operator==(const TArray& A, const TArray& B)
	{
		if (A.ArrayNum != B.ArrayNum)
		{
			return false;
		}
		for (SizeType Index = 0; Index < A.ArrayNum; ++Index)
		{
			if (!(A.Data[Index] == B.Data[Index]))
			{
				return false;
			}
		}
		return true;
	}

	friend bool operator!=(const TArray& A, const TArray& B)
	{
		return !(A == B);
	}

	/** Adds Count elements at the end without constructing them; returns the index of the first. */
	SizeType AddUninitialized(SizeType Count = 1)
	{
		check(Count >= 0);
		const SizeType OldNum = ArrayNum;
		const SizeType NewNum = CheckedNewNum(Count);
		if (NewNum > ArrayMax)
		{
			ResizeTo(CalculateSlackGrow(NewNum));
		}
		ArrayNum = NewNum;
		return OldNum;
	}

	/** Opens Count unconstructed elements at Index, moving the later ones up. */
	void InsertUninitialized(SizeType Index, SizeType Count = 1)
	{
		check(Index >= 0 && Index <= ArrayNum && Count >= 0);
		const SizeType OldNum = ArrayNum;
		const SizeType NewNum = CheckedNewNum(Count);
		if (NewNum > ArrayMax)
		{
			const SizeType NewMax = CalculateSlackGrow(NewNum);
			ElementType* NewData = Allocate(NewMax);
			RelocateItems(NewData, Data, Index);
			RelocateItems(NewData + Index + Count, Data + Index, OldNum - Index);
			Free(Data);
			Data = NewData;
			ArrayMax = NewMax;
		}
		else
		{
			RelocateItemsBackward(Data + Index + Count, Data + Index, OldNum - Index);
		}
		ArrayNum = NewNum;
	}

	/** Inserts Count zero-filled elements at Index. */
	void InsertZeroed(SizeType Index, SizeType Count = 1)
	{
		InsertUninitialized(Index, Count);
		std::memset(static_cast<void*>(Data + Index), 0, SIZE_T(Count) * sizeof(ElementType));
	}

	/** Inserts Count value-initialised elements at Index. */
	void InsertDefaulted(SizeType Index, SizeType Count = 1)
	{
		InsertUninitialized(Index, Count);
		for (SizeType Offset = 0; Offset < Count; ++Offset)
		{
			new (Data + Index + Offset) ElementType();
		}
	}

	/** Inserts copies of a list at Index; returns Index. */
	SizeType Insert(std::initializer_list<ElementType> InitList, const SizeType InIndex)
	{
		return Insert(InitList.begin(), SizeType(InitList.size()), InIndex);
	}

	/** Inserts copies of an array's elements at Index; returns Index. */
	template <typename OtherAllocator>
	SizeType Insert(const TArray<ElementType, OtherAllocator>& Items, const SizeType InIndex)
	{
		check((const void*)this != (const void*)&Items);
		return Insert(Items.GetData(), Items.Num(), InIndex);
	}

	/** Moves an array's elements in at Index; returns Index. */
	template <typename OtherAllocator>
	SizeType Insert(TArray<ElementType, OtherAllocator>&& Items, const SizeType InIndex)
	{
		check((const void*)this != (const void*)&Items);
		const SizeType Count = Items.Num();
		InsertUninitialized(InIndex, Count);
		RelocateItems(Data + InIndex, Items.Data, Count);
		Items.ArrayNum = 0;
		return InIndex;
	}

	/** Inserts copies of Count elements from Ptr at Index; returns Index. */
	SizeType Insert(const ElementType* Ptr, SizeType Count, SizeType Index)
	{
		check(Ptr != nullptr || Count == 0);
		InsertUninitialized(Index, Count);
		CopyConstructItems(Data + Index, Ptr, Count);
		return Index;
	}

	/** Inserts Item at Index, moving the later elements up; returns Index. */
	SizeType Insert(ElementType&& Item, SizeType Index)
	{
		CheckAddress(&Item);
		InsertUninitialized(Index, 1);
		new (Data + Index) ElementType(std::move(Item));
		return Index;
	}

	SizeType Insert(const ElementType& Item, SizeType Index)
	{
		CheckAddress(&Item);
		InsertUninitialized(Index, 1);
		new (Data + Index) ElementType(Item);
		return Index;
	}

	/** Removes Count elements from Index, keeping the order of the others. */
	void RemoveAt(SizeType Index, SizeType Count = 1, bool bAllowShrinking = true)
	{
		if (Count == 0)
		{
			check(Index >= 0 && Index <= ArrayNum);
			return;
		}
		check(Count > 0 && Index >= 0 && Index + Count <= ArrayNum);
		DestructItems(Index, Count);
		RelocateItems(Data + Index, Data + Index + Count, ArrayNum - Index - Count);
		ArrayNum -= Count;
		if (bAllowShrinking)
		{
			ShrinkIfWasteful();
		}
	}

	/** Removes Count elements from Index by moving the last elements into the hole: fast, changes the order. */
	void RemoveAtSwap(SizeType Index, SizeType Count = 1, bool bAllowShrinking = true)
	{
		if (Count == 0)
		{
			check(Index >= 0 && Index <= ArrayNum);
			return;
		}
		check(Count > 0 && Index >= 0 && Index + Count <= ArrayNum);
		DestructItems(Index, Count);
		const SizeType NumAfterHole = ArrayNum - Index - Count;
		const SizeType NumToMove = std::min(Count, NumAfterHole);
		RelocateItems(Data + Index, Data + ArrayNum - NumToMove, NumToMove);
		ArrayNum -= Count;
		if (bAllowShrinking)
		{
			ShrinkIfWasteful();
		}
	}

	/** Destroys every element; keeps room for NewSize elements. */
	void Reset(SizeType NewSize = 0)
	{
		DestructItems(0, ArrayNum);
		ArrayNum = 0;
		if (NewSize > ArrayMax)
		{
			ResizeTo(NewSize);
		}
	}

	/** Destroys every element; the allocation becomes exactly Slack elements. */
	void Empty(SizeType Slack = 0)
	{
		check(Slack >= 0);
		DestructItems(0, ArrayNum);
		ArrayNum = 0;
		if (ArrayMax != Slack)
		{
			ResizeTo(Slack);
		}
	}

	/** Grows with value-initialised elements or shrinks to NewNum. */
	void SetNum(SizeType NewNum, bool bAllowShrinking = true)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddDefaulted(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
		}
	}

	/** Grows with zero-filled elements or shrinks to NewNum. */
	void SetNumZeroed(SizeType NewNum, bool bAllowShrinking = true)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddZeroed(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
		}
	}

	/** Grows without constructing (the new elements hold whatever the memory held) or shrinks to NewNum. */
	void SetNumUninitialized(SizeType NewNum, bool bAllowShrinking = true)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddUninitialized(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
		}
	}

	/** Appends copies of another array's elements, converting each. */
	template <typename OtherElementType, typename OtherAllocator>
	void Append(const TArray<OtherElementType, OtherAllocator>& Source)
	{
		check((const void*)this != (const void*)&Source);
		Append(Source.GetData(), Source.Num());
	}

	/** Moves another array's elements to the end; Source ends empty. */
	template <typename OtherAllocator>
	void Append(TArray<ElementType, OtherAllocator>&& Source)
	{
		check((const void*)this != (const void*)&Source);
		const SizeType Count = Source.Num();
		if (Count == 0)
		{
			return;
		}
		const SizeType Index = AddUninitialized(Count);
		RelocateItems(Data + Index, Source.Data, Count);
		Source.ArrayNum = 0;
	}

	/** Appends copies of Count elements from Ptr. */
	template <typename OtherElementType>
	void Append(const OtherElementType* Ptr, SizeType Count)
	{
		check(Count >= 0 && (Ptr != nullptr || Count == 0));
		if (Count == 0)
		{
			return;
		}
		const SizeType Index = AddUninitialized(Count);
		CopyConstructItems(Data + Index, Ptr, Count);
	}

	void Append(std::initializer_list<ElementType> InitList)
	{
		Append(InitList.begin(), SizeType(InitList.size()));
	}

	TArray& operator+=(TArray&& Other)
	{
		Append(std::move(Other));
		return *this;
	}

	TArray& operator+=(const TArray& Other)
	{
		Append(Other);
		return *this;
	}

	TArray& operator+=(std::initializer_list<ElementType> InitList)
	{
		Append(InitList);
		return *this;
	}

	/** Constructs an element at the end from Args; returns its index. */
	template <typename... ArgsType>
	SizeType Emplace(ArgsType&&... Args)
	{
		const SizeType Index = AddUninitialized(1);
		new (Data + Index) ElementType(std::forward<ArgsType>(Args)...);
		return Index;
	}

	/** Constructs an element at the end from Args; returns it. */
	template <typename... ArgsType>
	ElementType& Emplace_GetRef(ArgsType&&... Args)
	{
		// The index first: Data[...] would read the pointer before the call reallocates it (C++17 order).
		const SizeType Index = Emplace(std::forward<ArgsType>(Args)...);
		return Data[Index];
	}

	/** Constructs an element at Index from Args. */
	template <typename... ArgsType>
	void EmplaceAt(SizeType Index, ArgsType&&... Args)
	{
		InsertUninitialized(Index, 1);
		new (Data + Index) ElementType(std::forward<ArgsType>(Args)...);
	}

	template <typename... ArgsType>
	ElementType& EmplaceAt_GetRef(SizeType Index, ArgsType&&... Args)
	{
		EmplaceAt(Index, std::forward<ArgsType>(Args)...);
		return Data[Index];
	}

	/** Adds Item at the end; returns its index. Item must not be an element of this array. */
	FORCEINLINE SizeType Add(ElementType&& Item)
	{
		CheckAddress(&Item);
		return Emplace(std::move(Item));
	}

	FORCEINLINE SizeType Add(const ElementType& Item)
	{
		CheckAddress(&Item);
		return Emplace(Item);
	}

	FORCEINLINE ElementType& Add_GetRef(ElementType&& Item)
	{
		CheckAddress(&Item);
		return Emplace_GetRef(std::move(Item));
	}

	FORCEINLINE ElementType& Add_GetRef(const ElementType& Item)
	{
		CheckAddress(&Item);
		return Emplace_GetRef(Item);
	}

	/** Adds Count zero-filled elements; returns the index of the first. */
	SizeType AddZeroed(SizeType Count = 1)
	{
		const SizeType Index = AddUninitialized(Count);
		std::memset(static_cast<void*>(Data + Index), 0, SIZE_T(Count) * sizeof(ElementType));
		return Index;
	}

	ElementType& AddZeroed_GetRef()
	{
		const SizeType Index = AddZeroed(1);
		return Data[Index];
	}

	/** Adds Count value-initialised elements; returns the index of the first. */
	SizeType AddDefaulted(SizeType Count = 1)
	{
		const SizeType Index = AddUninitialized(Count);
		if constexpr (std::is_trivially_default_constructible<ElementType>::value)
		{
			std::memset(static_cast<void*>(Data + Index), 0, SIZE_T(Count) * sizeof(ElementType));
		}
		else
		{
			for (SizeType Offset = 0; Offset < Count; ++Offset)
			{
				new (Data + Index + Offset) ElementType();
			}
		}
		return Index;
	}

	ElementType& AddDefaulted_GetRef()
	{
		const SizeType Index = AddDefaulted(1);
		return Data[Index];
	}

	/** Adds Item unless an equal element exists; returns the index of the element equal to Item. */
	SizeType AddUnique(ElementType&& Item)
	{
		const SizeType Index = Find(Item);
		return Index != INDEX_NONE ? Index : Add(std::move(Item));
	}

	SizeType AddUnique(const ElementType& Item)
	{
		const SizeType Index = Find(Item);
		return Index != INDEX_NONE ? Index : Add(Item);
	}

	/** Makes room for Number elements in total without changing Num(). */
	void Reserve(SizeType Number)
	{
		check(Number >= 0);
		if (Number > ArrayMax)
		{
			ResizeTo(Number);
		}
	}

	/** Replaces the contents with Number copies of Element. */
	void Init(const ElementType& Element, SizeType Number)
	{
		Empty(Number);
		for (SizeType Index = 0; Index < Number; ++Index)
		{
			new (Data + Index) ElementType(Element);
		}
		ArrayNum = Number;
	}

	/** Removes the first element equal to Item, keeping order; returns 1, or 0 when none was found. */
	SizeType RemoveSingle(const ElementType& Item)
	{
		const SizeType Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index, 1, true);
		return 1;
	}

	/** Removes every element equal to Item, keeping order; returns how many went. */
	SizeType Remove(const ElementType& Item)
	{
		CheckAddress(&Item);
		return RemoveAll([&Item](const ElementType& Element) { return Element == Item; });
	}

	/** Removes every element for which Pred holds, keeping the order of the others; returns how many went. */
	template <typename Predicate>
	SizeType RemoveAll(const Predicate& Pred)
	{
		SizeType WriteIndex = 0;
		for (SizeType ReadIndex = 0; ReadIndex < ArrayNum; ++ReadIndex)
		{
			if (Pred(Data[ReadIndex]))
			{
				continue;
			}
			if (WriteIndex != ReadIndex)
			{
				Data[WriteIndex] = std::move(Data[ReadIndex]);
			}
			++WriteIndex;
		}
		const SizeType NumRemoved = ArrayNum - WriteIndex;
		DestructItems(WriteIndex, NumRemoved);
		ArrayNum = WriteIndex;
		return NumRemoved;
	}

	/** Removes every element for which Pred holds, filling holes from the end (changes the order). */
	template <typename Predicate>
	SizeType RemoveAllSwap(const Predicate& Pred, bool bAllowShrinking = true)
	{
		SizeType NumRemoved = 0;
		for (SizeType Index = 0; Index < ArrayNum;)
		{
			if (Pred(Data[Index]))
			{
				RemoveAtSwap(Index, 1, false);
				++NumRemoved;
			}
			else
			{
				++Index;
			}
		}
		if (bAllowShrinking)
		{
			ShrinkIfWasteful();
		}
		return NumRemoved;
	}

	/** Removes the first element equal to Item by swapping in the last one. */
	SizeType RemoveSingleSwap(const ElementType& Item, bool bAllowShrinking = true)
	{
		const SizeType Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAtSwap(Index, 1, bAllowShrinking);
		return 1;
	}

	/** Removes every element equal to Item by swapping in later ones. */
	SizeType RemoveSwap(const ElementType& Item, bool bAllowShrinking = true)
	{
		CheckAddress(&Item);
		return RemoveAllSwap([&Item](const ElementType& Element) { return Element == Item; }, bAllowShrinking);
	}

	/** Exchanges two elements without range checks beyond the array's allocation. */
	void SwapMemory(SizeType FirstIndexToSwap, SizeType SecondIndexToSwap)
	{
		using std::swap;
		swap(Data[FirstIndexToSwap], Data[SecondIndexToSwap]);
	}

	/** Exchanges two elements; asserts on an invalid index. */
	void Swap(SizeType FirstIndexToSwap, SizeType SecondIndexToSwap)
	{
		RangeCheck(FirstIndexToSwap);
		RangeCheck(SecondIndexToSwap);
		if (FirstIndexToSwap != SecondIndexToSwap)
		{
			SwapMemory(FirstIndexToSwap, SecondIndexToSwap);
		}
	}

	/** Sorts with operator<. For arrays of raw pointers the pointed-to objects are compared. Not stable. */
	void Sort()
	{
		Sort(UE4Array_Private::FLess());
	}

	/** Sorts with Predicate(A, B) meaning "A goes before B"; for raw pointers it receives the objects. */
	template <typename PredicateType>
	void Sort(const PredicateType& Predicate)
	{
		std::sort(Data, Data + ArrayNum, UE4Array_Private::TDereferenceWrapper<ElementType, PredicateType>{Predicate});
	}

	/** Sorts with operator<, keeping equal elements in their order. */
	void StableSort()
	{
		StableSort(UE4Array_Private::FLess());
	}

	template <typename PredicateType>
	void StableSort(const PredicateType& Predicate)
	{
		std::stable_sort(Data, Data + ArrayNum, UE4Array_Private::TDereferenceWrapper<ElementType, PredicateType>{Predicate});
	}

	/** Index iterator that can remove the current element. */
	TIterator CreateIterator() { return TIterator(*this); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

	// Range-for support; see TCheckedPointerIterator.
	FORCEINLINE RangedForIteratorType begin() { return RangedForIteratorType(&ArrayNum, Data); }
	FORCEINLINE RangedForConstIteratorType begin() const { return RangedForConstIteratorType(&ArrayNum, Data); }
	FORCEINLINE RangedForIteratorType end() { return RangedForIteratorType(&ArrayNum, Data + ArrayNum); }
	FORCEINLINE RangedForConstIteratorType end() const { return RangedForConstIteratorType(&ArrayNum, Data + ArrayNum); }

private:
	void SwapContents(TArray& Other)
	{
		std::swap(Data, Other.Data);
		std::swap(ArrayNum, Other.ArrayNum);
		std::swap(ArrayMax, Other.ArrayMax);
	}

	/** Asserts that Addr is not inside this array's allocation, which the next growth may free. */
	FORCEINLINE void CheckAddress(const ElementType* Addr) const
	{
		check(Addr < Data || Addr >= Data + ArrayMax);
	}

	SizeType CheckedNewNum(SizeType Count) const
	{
		const int64 NewNum = int64(ArrayNum) + int64(Count);
		check(NewNum <= int64(MAX_int32));
		return SizeType(NewNum);
	}

	/** Geometric growth, so a run of appends costs amortised constant time per element. */
	static SizeType CalculateSlackGrow(SizeType NewNum)
	{
		const int64 Grown = int64(NewNum) + 3 * int64(NewNum) / 8 + 16;
		return Grown > int64(MAX_int32) ? MAX_int32 : SizeType(Grown);
	}

	/** Frees memory after large removals, as the engine's shrinking policy would. */
	void ShrinkIfWasteful()
	{
		const int64 Slack = int64(ArrayMax) - ArrayNum;
		if (Slack > 64 && (3 * int64(ArrayNum) < 2 * int64(ArrayMax)))
		{
			ResizeTo(ArrayNum);
		}
	}

	static constexpr bool bOverAligned = alignof(ElementType) > alignof(std::max_align_t);

	static ElementType* Allocate(SizeType Count)
	{
		if (Count == 0)
		{
			return nullptr;
		}
		const SIZE_T Bytes = SIZE_T(Count) * sizeof(ElementType);
		void* Memory;
		if constexpr (bOverAligned)
		{
			Memory = ::operator new(Bytes, std::align_val_t(alignof(ElementType)));
		}
		else
		{
			Memory = std::malloc(Bytes);
			check(Memory != nullptr);
		}
		return static_cast<ElementType*>(Memory);
	}

	static void Free(ElementType* Memory)
	{
		if (!Memory)
		{
			return;
		}
		if constexpr (bOverAligned)
		{
			::operator delete(static_cast<void*>(Memory), std::align_val_t(alignof(ElementType)));
		}
		else
		{
			std::free(static_cast<void*>(Memory));
		}
	}

	/** Moves the elements to an allocation of exactly NewMax elements (NewMax >= ArrayNum). */
	void ResizeTo(SizeType NewMax)
	{
		check(NewMax >= ArrayNum);
		if (NewMax == ArrayMax)
		{
			return;
		}
		if constexpr (UE4Array_Private::TIsBitwiseRelocatable<ElementType>::value && !bOverAligned)
		{
			// realloc can often extend in place, which matters for byte buffers of many megabytes.
			if (NewMax == 0)
			{
				std::free(static_cast<void*>(Data));
				Data = nullptr;
			}
			else
			{
				void* NewMemory = std::realloc(static_cast<void*>(Data), SIZE_T(NewMax) * sizeof(ElementType));
				check(NewMemory != nullptr);
				Data = static_cast<ElementType*>(NewMemory);
			}
		}
		else
		{
			ElementType* NewData = Allocate(NewMax);
			RelocateItems(NewData, Data, ArrayNum);
			Free(Data);
			Data = NewData;
		}
		ArrayMax = NewMax;
	}

	/** Copies into an empty array, reserving ExtraSlack more. */
	template <typename OtherElementType>
	void CopyToEmpty(const OtherElementType* Source, SizeType Count, SizeType ExtraSlack)
	{
		check(ArrayNum == 0);
		const SizeType NewMax = Count + ExtraSlack;
		if (NewMax > ArrayMax)
		{
			ResizeTo(NewMax);
		}
		CopyConstructItems(Data, Source, Count);
		ArrayNum = Count;
	}

	template <typename OtherElementType>
	static void CopyConstructItems(ElementType* Dest, const OtherElementType* Source, SizeType Count)
	{
		if (Count <= 0)
		{
			return;
		}
		if constexpr (std::is_same<std::remove_const_t<OtherElementType>, std::remove_const_t<ElementType>>::value && std::is_trivially_copyable<ElementType>::value)
		{
			std::memcpy(static_cast<void*>(Dest), static_cast<const void*>(Source), SIZE_T(Count) * sizeof(ElementType));
		}
		else
		{
			for (SizeType Index = 0; Index < Count; ++Index)
			{
				new (Dest + Index) ElementType(Source[Index]);
			}
		}
	}

	void DestructItems(SizeType Index, SizeType Count)
	{
		if constexpr (!std::is_trivially_destructible<ElementType>::value)
		{
			for (SizeType Offset = 0; Offset < Count; ++Offset)
			{
				Data[Index + Offset].~ElementType();
			}
		}
	}

	/** Moves Count elements to uninitialised memory at Dest (Dest below Source or disjoint); the sources end destroyed. */
	static void RelocateItems(ElementType* Dest, ElementType* Source, SizeType Count)
	{
		if (Count <= 0 || Dest == Source)
		{
			return;
		}
		if constexpr (UE4Array_Private::TIsBitwiseRelocatable<ElementType>::value)
		{
			std::memmove(static_cast<void*>(Dest), static_cast<const void*>(Source), SIZE_T(Count) * sizeof(ElementType));
		}
		else
		{
			for (SizeType Index = 0; Index < Count; ++Index)
			{
				new (Dest + Index) ElementType(std::move(Source[Index]));
				Source[Index].~ElementType();
			}
		}
	}

	/** The same for Dest above Source within one allocation: moves from the last element down. */
	static void RelocateItemsBackward(ElementType* Dest, ElementType* Source, SizeType Count)
	{
		if (Count <= 0 || Dest == Source)
		{
			return;
		}
		if constexpr (UE4Array_Private::TIsBitwiseRelocatable<ElementType>::value)
		{
			std::memmove(static_cast<void*>(Dest), static_cast<const void*>(Source), SIZE_T(Count) * sizeof(ElementType));
		}
		else
		{
			for (SizeType Index = Count - 1; Index >= 0; --Index)
			{
				new (Dest + Index) ElementType(std::move(Source[Index]));
				Source[Index].~ElementType();
			}
		}
	}

	ElementType* Data = nullptr;
	SizeType ArrayNum = 0;
	SizeType ArrayMax = 0;
};

/** Traits the engine gives arrays. */
template <typename T>
struct TIsTArray : std::false_type {};

template <typename ElementType, typename Allocator>
struct TIsTArray<TArray<ElementType, Allocator>> : std::true_type {};
