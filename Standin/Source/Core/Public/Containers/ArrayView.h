#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/AssertionMacros.h"

#include <initializer_list>
#include <type_traits>

/**
 * A non-owning view of contiguous elements: a pointer and a count. Valid only while the viewed storage lives and
 * does not reallocate. Indexing is range-checked.
 */
template <typename InElementType>
class TArrayView
{
public:
	typedef InElementType ElementType;
	typedef int32 SizeType;
	typedef TCheckedPointerIterator<ElementType> RangedForIteratorType;

	TArrayView() = default;

	/** Views Count elements at InData. */
	template <typename OtherElementType, typename std::enable_if<std::is_convertible<OtherElementType (*)[], ElementType (*)[]>::value, int>::type = 0>
	TArrayView(OtherElementType* InData, SizeType InCount)
		: DataPtr(InData)
		, ArrayNum(InCount)
	{
		check(ArrayNum >= 0 && (DataPtr != nullptr || ArrayNum == 0));
	}

	/** Views an array's elements. */
	template <typename OtherElementType, typename OtherAllocator, typename std::enable_if<std::is_convertible<OtherElementType (*)[], ElementType (*)[]>::value, int>::type = 0>
	TArrayView(TArray<OtherElementType, OtherAllocator>& Other)
		: DataPtr(Other.GetData())
		, ArrayNum(Other.Num())
	{
	}

	template <typename OtherElementType, typename OtherAllocator, typename std::enable_if<std::is_convertible<const OtherElementType (*)[], ElementType (*)[]>::value, int>::type = 0>
	TArrayView(const TArray<OtherElementType, OtherAllocator>& Other)
		: DataPtr(Other.GetData())
		, ArrayNum(Other.Num())
	{
	}

	/** Views a C array. */
	template <typename OtherElementType, size_t N, typename std::enable_if<std::is_convertible<OtherElementType (*)[], ElementType (*)[]>::value, int>::type = 0>
	TArrayView(OtherElementType (&Other)[N])
		: DataPtr(Other)
		, ArrayNum(SizeType(N))
	{
	}

	/** Views an initializer list (only for const elements; valid for the full expression). */
	template <typename OtherElementType = ElementType, typename std::enable_if<std::is_const<OtherElementType>::value, int>::type = 0>
	TArrayView(std::initializer_list<std::remove_const_t<ElementType>> List)
		: DataPtr(List.begin())
		, ArrayNum(SizeType(List.size()))
	{
	}

	/** A view of a view with convertible elements (T to const T). */
	template <typename OtherElementType, typename std::enable_if<!std::is_same<OtherElementType, ElementType>::value && std::is_convertible<OtherElementType (*)[], ElementType (*)[]>::value, int>::type = 0>
	TArrayView(const TArrayView<OtherElementType>& Other)
		: DataPtr(Other.GetData())
		, ArrayNum(Other.Num())
	{
	}

	ElementType* GetData() const { return DataPtr; }
	SizeType Num() const { return ArrayNum; }
	static constexpr uint32 GetTypeSize() { return sizeof(ElementType); }

	bool IsValidIndex(SizeType Index) const { return Index >= 0 && Index < ArrayNum; }

	void RangeCheck(SizeType Index) const
	{
		check(uint32(Index) < uint32(ArrayNum));
	}

	/** The element at Index; asserts when out of range. */
	ElementType& operator[](SizeType Index) const
	{
		RangeCheck(Index);
		return DataPtr[Index];
	}

	ElementType& Last(SizeType IndexFromTheEnd = 0) const
	{
		RangeCheck(ArrayNum - IndexFromTheEnd - 1);
		return DataPtr[ArrayNum - IndexFromTheEnd - 1];
	}

	/** A view of Count elements from Index; asserts when that leaves the view. */
	TArrayView Slice(SizeType Index, SizeType InNum) const
	{
		check(InNum >= 0 && Index >= 0 && Index + InNum <= ArrayNum);
		return TArrayView(DataPtr + Index, InNum);
	}

	/** Index of the first element equal to Item, or INDEX_NONE. */
	SizeType Find(const ElementType& Item) const
	{
		return IndexOfByKey(Item);
	}

	bool Find(const ElementType& Item, SizeType& Index) const
	{
		Index = Find(Item);
		return Index != INDEX_NONE;
	}

	template <typename KeyType>
	SizeType IndexOfByKey(const KeyType& Key) const
	{
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (DataPtr[Index] == Key)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	template <typename Predicate>
	SizeType IndexOfByPredicate(Predicate Pred) const
	{
		for (SizeType Index = 0; Index < ArrayNum; ++Index)
		{
			if (Pred(DataPtr[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	template <typename KeyType>
	ElementType* FindByKey(const KeyType& Key) const
	{
		const SizeType Index = IndexOfByKey(Key);
		return Index == INDEX_NONE ? nullptr : DataPtr + Index;
	}

	template <typename Predicate>
	ElementType* FindByPredicate(Predicate Pred) const
	{
		const SizeType Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : DataPtr + Index;
	}

	template <typename ComparisonType>
	bool Contains(const ComparisonType& Item) const
	{
		return IndexOfByKey(Item) != INDEX_NONE;
	}

	template <typename Predicate>
	bool ContainsByPredicate(Predicate Pred) const
	{
		return IndexOfByPredicate(Pred) != INDEX_NONE;
	}

	RangedForIteratorType begin() const { return RangedForIteratorType(&ArrayNum, DataPtr); }
	RangedForIteratorType end() const { return RangedForIteratorType(&ArrayNum, DataPtr + ArrayNum); }

private:
	ElementType* DataPtr = nullptr;
	SizeType ArrayNum = 0;
};

template <typename ElementType>
using TConstArrayView = TArrayView<const ElementType>;

/** A view of Count elements at Pointer. */
template <typename ElementType>
FORCEINLINE TArrayView<ElementType> MakeArrayView(ElementType* Pointer, int32 Size)
{
	return TArrayView<ElementType>(Pointer, Size);
}

/** A view of an array's elements. */
template <typename ElementType, typename Allocator>
FORCEINLINE TArrayView<ElementType> MakeArrayView(TArray<ElementType, Allocator>& Other)
{
	return TArrayView<ElementType>(Other);
}

template <typename ElementType, typename Allocator>
FORCEINLINE TArrayView<const ElementType> MakeArrayView(const TArray<ElementType, Allocator>& Other)
{
	return TArrayView<const ElementType>(Other);
}

/** A view of a C array. */
template <typename ElementType, size_t N>
FORCEINLINE TArrayView<ElementType> MakeArrayView(ElementType (&Other)[N])
{
	return TArrayView<ElementType>(Other);
}

/** A view of an initializer list, valid for the full expression. */
template <typename ElementType>
FORCEINLINE TArrayView<const ElementType> MakeArrayView(std::initializer_list<ElementType> List)
{
	return TArrayView<const ElementType>(List.begin(), int32(List.size()));
}
