#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/ContainerAllocationPolicies.h"
#include "Containers/Set.h"
#include "Misc/AssertionMacros.h"
#include "Templates/Tuple.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <utility>

/** How a map hashes and compares its keys: GetTypeHash and operator== of the key. */
template <typename KeyType, typename ValueType, bool bInAllowDuplicateKeys = false>
struct TDefaultMapKeyFuncs
{
	typedef KeyType KeyInitTypeRaw;
	typedef const KeyType& KeyInitType;
	typedef const TPair<KeyType, ValueType>& ElementInitType;

	enum { bAllowDuplicateKeys = bInAllowDuplicateKeys };

	static FORCEINLINE KeyInitType GetSetKey(ElementInitType Element) { return Element.Key; }
	static FORCEINLINE bool Matches(KeyInitType A, KeyInitType B) { return A == B; }
	static FORCEINLINE uint32 GetKeyHash(KeyInitType Key) { return GetTypeHash(Key); }
};

template <typename KeyType, typename ValueType, bool bInAllowDuplicateKeys = false>
struct TDefaultMapHashableKeyFuncs : TDefaultMapKeyFuncs<KeyType, ValueType, bInAllowDuplicateKeys>
{
};

/**
 * Keys mapped to values, iterated in the order of insertion: removing a key leaves the order of the others alone,
 * a key added later goes to the end, and adding a key already present replaces its pair in place. Keys hash with
 * GetTypeHash and compare with operator==, so FString and FName keys ignore case. Value pointers and references
 * stay valid until the next addition. Not thread-safe.
 */
template <typename InKeyType, typename InValueType, typename SetAllocator = FDefaultSetAllocator, typename KeyFuncs = TDefaultMapHashableKeyFuncs<InKeyType, InValueType, false>>
class TMap
{
public:
	typedef InKeyType KeyType;
	typedef InValueType ValueType;
	typedef TPair<KeyType, ValueType> ElementType;
	typedef const KeyType& KeyConstPointerType;
	typedef const KeyType& KeyInitType;
	typedef const ValueType& ValueInitType;

private:
	typedef TSet<ElementType, KeyFuncs, SetAllocator> ElementSetType;

public:
	TMap() = default;
	TMap(const TMap&) = default;
	TMap(TMap&&) = default;
	TMap& operator=(const TMap&) = default;
	TMap& operator=(TMap&&) = default;

	TMap(std::initializer_list<ElementType> InitList)
	{
		Reserve(int32(InitList.size()));
		for (const ElementType& Element : InitList)
		{
			Add(Element.Key, Element.Value);
		}
	}

	/** Number of pairs. */
	int32 Num() const { return Pairs.Num(); }

	/** Removes every pair; keeps room for ExpectedNumElements. */
	void Empty(int32 ExpectedNumElements = 0) { Pairs.Empty(ExpectedNumElements); }

	/** Removes every pair; keeps the allocation. */
	void Reset() { Pairs.Reset(); }

	/** Frees room left by removals; keeps the order. */
	void Shrink() { Pairs.Shrink(); }
	void Compact() { Pairs.Compact(); }
	void CompactStable() { Pairs.CompactStable(); }

	/** Makes room for Number pairs in total. */
	void Reserve(int32 Number) { Pairs.Reserve(Number); }

	/**
	 * Sets the value of a key: a new key goes to the end of the order; an existing one keeps its place and takes
	 * the new pair (its value, and its spelling where equal keys can differ, as FString case). Returns the value.
	 */
	ValueType& Add(const KeyType& InKey, const ValueType& InValue) { return Emplace(InKey, InValue); }
	ValueType& Add(const KeyType& InKey, ValueType&& InValue) { return Emplace(InKey, std::move(InValue)); }
	ValueType& Add(KeyType&& InKey, const ValueType& InValue) { return Emplace(std::move(InKey), InValue); }
	ValueType& Add(KeyType&& InKey, ValueType&& InValue) { return Emplace(std::move(InKey), std::move(InValue)); }

	/** Sets a key to a default-constructed value. */
	ValueType& Add(const KeyType& InKey) { return Emplace(InKey); }
	ValueType& Add(KeyType&& InKey) { return Emplace(std::move(InKey)); }

	/** Adds a copy of a pair. */
	ValueType& Add(const TPair<KeyType, ValueType>& InKeyValue) { return Emplace(InKeyValue.Key, InKeyValue.Value); }
	ValueType& Add(TPair<KeyType, ValueType>&& InKeyValue) { return Emplace(std::move(InKeyValue.Key), std::move(InKeyValue.Value)); }

	/** Builds the key and value from the arguments and adds them as Add does. */
	template <typename InitKeyType, typename InitValueType>
	ValueType& Emplace(InitKeyType&& InKey, InitValueType&& InValue)
	{
		const FSetElementId Id = Pairs.Emplace(ElementType(std::forward<InitKeyType>(InKey), std::forward<InitValueType>(InValue)));
		return Pairs[Id].Value;
	}

	template <typename InitKeyType>
	ValueType& Emplace(InitKeyType&& InKey)
	{
		const FSetElementId Id = Pairs.Emplace(ElementType(std::forward<InitKeyType>(InKey), ValueType()));
		return Pairs[Id].Value;
	}

	/** The value of Key; a missing key is first added with a default value. */
	ValueType& FindOrAdd(const KeyType& Key)
	{
		if (ValueType* Found = Find(Key))
		{
			return *Found;
		}
		return Emplace(Key);
	}

	ValueType& FindOrAdd(KeyType&& Key)
	{
		if (ValueType* Found = Find(Key))
		{
			return *Found;
		}
		return Emplace(std::move(Key));
	}

	/** The value of Key; a missing key is first added with Value. */
	template <typename InitValueType>
	ValueType& FindOrAdd(const KeyType& Key, InitValueType&& Value)
	{
		if (ValueType* Found = Find(Key))
		{
			return *Found;
		}
		return Emplace(Key, std::forward<InitValueType>(Value));
	}

	/** The value of Key, or null. */
	ValueType* Find(KeyConstPointerType Key)
	{
		ElementType* Pair = Pairs.Find(Key);
		return Pair ? &Pair->Value : nullptr;
	}

	const ValueType* Find(KeyConstPointerType Key) const
	{
		return const_cast<TMap*>(this)->Find(Key);
	}

	/** A copy of the value of Key, or a default-constructed value. */
	ValueType FindRef(KeyConstPointerType Key) const
	{
		const ValueType* Found = Find(Key);
		return Found ? *Found : ValueType();
	}

	/** The value of Key; asserts when the key is missing. */
	ValueType& FindChecked(KeyConstPointerType Key)
	{
		ValueType* Found = Find(Key);
		check(Found != nullptr);
		return *Found;
	}

	const ValueType& FindChecked(KeyConstPointerType Key) const
	{
		return const_cast<TMap*>(this)->FindChecked(Key);
	}

	ValueType& operator[](KeyConstPointerType Key) { return FindChecked(Key); }
	const ValueType& operator[](KeyConstPointerType Key) const { return FindChecked(Key); }

	/** The first key (in iteration order) whose value equals Value, or null. */
	const KeyType* FindKey(ValueInitType Value) const
	{
		for (const ElementType& Pair : Pairs)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}

	/** True when Key is present. */
	bool Contains(KeyConstPointerType Key) const { return Pairs.Contains(Key); }

	/** Removes Key; returns 1, or 0 when it was missing. The others keep their order. */
	int32 Remove(KeyConstPointerType Key) { return Pairs.Remove(Key); }

	/** Moves the value of Key to OutRemovedValue and removes the key; false when it was missing. */
	bool RemoveAndCopyValue(KeyInitType Key, ValueType& OutRemovedValue)
	{
		const FSetElementId Id = Pairs.FindId(Key);
		if (!Id.IsValidId())
		{
			return false;
		}
		OutRemovedValue = std::move(Pairs[Id].Value);
		Pairs.Remove(Id);
		return true;
	}

	/** Removes Key and returns its value; asserts when it was missing. */
	ValueType FindAndRemoveChecked(KeyConstPointerType Key)
	{
		const FSetElementId Id = Pairs.FindId(Key);
		check(Id.IsValidId());
		ValueType Result = std::move(Pairs[Id].Value);
		Pairs.Remove(Id);
		return Result;
	}

	/** Replaces OutKeys with the keys, in iteration order; returns their number. */
	template <typename Allocator>
	int32 GetKeys(TArray<KeyType, Allocator>& OutKeys) const
	{
		OutKeys.Reset(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}

	/** Replaces OutArray with the keys, in iteration order. */
	template <typename Allocator>
	void GenerateKeyArray(TArray<KeyType, Allocator>& OutArray) const
	{
		OutArray.Empty(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutArray.Add(Pair.Key);
		}
	}

	/** Replaces OutArray with the values, in iteration order. */
	template <typename Allocator>
	void GenerateValueArray(TArray<ValueType, Allocator>& OutArray) const
	{
		OutArray.Empty(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutArray.Add(Pair.Value);
		}
	}

	/** Reorders the pairs by Predicate(KeyA, KeyB) ("A goes before B"); the new order is kept from then on. */
	template <typename PredicateType>
	void KeySort(const PredicateType& Predicate)
	{
		Pairs.Sort([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A.Key, B.Key); });
	}

	template <typename PredicateType>
	void KeyStableSort(const PredicateType& Predicate)
	{
		KeySort(Predicate);
	}

	/** Reorders the pairs by Predicate(ValueA, ValueB). */
	template <typename PredicateType>
	void ValueSort(const PredicateType& Predicate)
	{
		Pairs.Sort([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A.Value, B.Value); });
	}

	template <typename PredicateType>
	void ValueStableSort(const PredicateType& Predicate)
	{
		ValueSort(Predicate);
	}

	/** Adds (or replaces) every pair of another map, in its order. */
	void Append(const TMap& OtherMap)
	{
		Reserve(Num() + OtherMap.Num());
		for (const ElementType& Pair : OtherMap)
		{
			Add(Pair.Key, Pair.Value);
		}
	}

	/** Moves every pair of another map in; OtherMap ends empty. */
	void Append(TMap&& OtherMap)
	{
		Reserve(Num() + OtherMap.Num());
		for (ElementType& Pair : OtherMap)
		{
			Add(std::move(Pair.Key), std::move(Pair.Value));
		}
		OtherMap.Reset();
	}

	/** A map of the pairs for which Pred(Pair) holds, in order. */
	template <typename Predicate>
	TMap FilterByPredicate(Predicate Pred) const
	{
		TMap Result;
		for (const ElementType& Pair : Pairs)
		{
			if (Pred(Pair))
			{
				Result.Add(Pair.Key, Pair.Value);
			}
		}
		return Result;
	}

	/** True when both maps hold the same keys with equal values, whatever their order. */
	bool OrderIndependentCompareEqual(const TMap& Other) const
	{
		if (Num() != Other.Num())
		{
			return false;
		}
		for (const ElementType& Pair : Pairs)
		{
			const ValueType* OtherValue = Other.Find(Pair.Key);
			if (!OtherValue || !(*OtherValue == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

	SIZE_T GetAllocatedSize() const { return Pairs.GetAllocatedSize(); }

	/** Iterator over the pairs; RemoveCurrent removes the current pair and the iteration goes on with the next. */
	template <bool bConst>
	class TBaseIterator
	{
		typedef typename std::conditional<bConst, typename ElementSetType::TConstIterator, typename ElementSetType::TIterator>::type SetItType;
		typedef typename std::conditional<bConst, const ElementType, ElementType>::type ItElementType;
		typedef typename std::conditional<bConst, const KeyType, KeyType>::type ItKeyType;
		typedef typename std::conditional<bConst, const ValueType, ValueType>::type ItValueType;

	public:
		explicit TBaseIterator(const SetItType& InSetIt)
			: SetIt(InSetIt)
		{
		}

		TBaseIterator& operator++()
		{
			++SetIt;
			return *this;
		}

		explicit operator bool() const { return (bool)SetIt; }

		ItKeyType& Key() const { return SetIt->Key; }
		ItValueType& Value() const { return SetIt->Value; }
		ItElementType& operator*() const { return *SetIt; }
		ItElementType* operator->() const { return &*SetIt; }

		friend bool operator==(const TBaseIterator& A, const TBaseIterator& B) { return A.SetIt == B.SetIt; }
		friend bool operator!=(const TBaseIterator& A, const TBaseIterator& B) { return !(A.SetIt == B.SetIt); }

	protected:
		SetItType SetIt;
	};

	class TIterator : public TBaseIterator<false>
	{
	public:
		explicit TIterator(TMap& InMap)
			: TBaseIterator<false>(InMap.Pairs.CreateIterator())
		{
		}

		/** Removes the current pair; the next ++ moves to the pair that followed it. */
		void RemoveCurrent()
		{
			this->SetIt.RemoveCurrent();
		}
	};

	class TConstIterator : public TBaseIterator<true>
	{
	public:
		explicit TConstIterator(const TMap& InMap)
			: TBaseIterator<true>(InMap.Pairs.CreateConstIterator())
		{
		}
	};

	TIterator CreateIterator() { return TIterator(*this); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

	// Range-for over the pairs (.Key and .Value). Changing the map's size inside the loop is reported, as in the
	// engine; use CreateIterator and RemoveCurrent to remove while iterating.
	typename ElementSetType::TRangedForIterator begin() { return Pairs.begin(); }
	typename ElementSetType::TRangedForConstIterator begin() const { return Pairs.begin(); }
	typename ElementSetType::TRangedForIterator end() { return Pairs.end(); }
	typename ElementSetType::TRangedForConstIterator end() const { return Pairs.end(); }

private:
	ElementSetType Pairs;
};
