/*
 * Implements a fixed-size list of values in three forms: a general one wrapping std::tuple, an
 * empty one, and a two-element one that holds its values as plain members. A CRTP base gives all
 * three the Apply functions, which expand an index sequence and call the derived form's own Get
 * for each index. Code that works through Get, such as the hashing, therefore does not care how
 * elements are stored, and a new form needs its own Get unless it is empty. Construction goes
 * through perfect-forwarding constructors, used directly or by MakeTuple, which picks the form
 * from the argument count.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

template <typename... Types>
struct TTuple;

namespace UE4Tuple_Private
{
	/* Going through std::invoke lets Func be a member function pointer, with the object as the
	   first of Args. Forwarding Tuple once per index is fine because each Get touches a different
	   element. For a tuple (1, 2), ApplyAfter(F, 9) ends up here as F(9, 1, 2), while
	   ApplyBefore(F, 9) gives F(1, 2, 9). */
	template <typename TupleType, typename FuncType, std::size_t... Indices, typename... ArgTypes>
	decltype(auto) ApplyAfterImpl(TupleType&& Tuple, FuncType&& Func, std::index_sequence<Indices...>, ArgTypes&&... Args)
	{
		return std::invoke(std::forward<FuncType>(Func), std::forward<ArgTypes>(Args)..., std::forward<TupleType>(Tuple).template Get<Indices>()...);
	}

	template <typename TupleType, typename FuncType, std::size_t... Indices, typename... ArgTypes>
	decltype(auto) ApplyBeforeImpl(TupleType&& Tuple, FuncType&& Func, std::index_sequence<Indices...>, ArgTypes&&... Args)
	{
		return std::invoke(std::forward<FuncType>(Func), std::forward<TupleType>(Tuple).template Get<Indices>()..., std::forward<ArgTypes>(Args)...);
	}

	/** The members every tuple shares: Get, ApplyAfter, ApplyBefore. */
	template <typename Derived, typename... Types>
	struct TTupleApply
	{
		/** Calls Func with Args first, then the tuple's elements. */
		template <typename FuncType, typename... ArgTypes>
		decltype(auto) ApplyAfter(FuncType&& Func, ArgTypes&&... Args) &
		{
			/* The cast is valid because Derived inherits from this base. With no elements the
			   index sequence is empty, so Get is never named and Func receives just Args. */
			return ApplyAfterImpl(static_cast<Derived&>(*this), std::forward<FuncType>(Func), std::index_sequence_for<Types...>(), std::forward<ArgTypes>(Args)...);
		}

		/* There is no rvalue overload, so a call on a temporary tuple binds here and Func sees the
		   elements as const lvalues, not as values it can move from. */
		template <typename FuncType, typename... ArgTypes>
		decltype(auto) ApplyAfter(FuncType&& Func, ArgTypes&&... Args) const&
		{
			return ApplyAfterImpl(static_cast<const Derived&>(*this), std::forward<FuncType>(Func), std::index_sequence_for<Types...>(), std::forward<ArgTypes>(Args)...);
		}

		/** Calls Func with the tuple's elements first, then Args. */
		template <typename FuncType, typename... ArgTypes>
		decltype(auto) ApplyBefore(FuncType&& Func, ArgTypes&&... Args) &
		{
			return ApplyBeforeImpl(static_cast<Derived&>(*this), std::forward<FuncType>(Func), std::index_sequence_for<Types...>(), std::forward<ArgTypes>(Args)...);
		}

		template <typename FuncType, typename... ArgTypes>
		decltype(auto) ApplyBefore(FuncType&& Func, ArgTypes&&... Args) const&
		{
			return ApplyBeforeImpl(static_cast<const Derived&>(*this), std::forward<FuncType>(Func), std::index_sequence_for<Types...>(), std::forward<ArgTypes>(Args)...);
		}
	};
}

/**
 * A fixed list of values of any types. Elements are read with Get<Index>(); the two-element form is TPair, whose
 * elements are also reachable as .Key and .Value (TMap's element type).
 */
template <typename... Types>
struct TTuple : public UE4Tuple_Private::TTupleApply<TTuple<Types...>, Types...>
{
	TTuple() = default;

	/* The count must match exactly, and the non-zero test keeps this from competing with the
	   default constructor. Checking constructibility here makes a bad argument list drop out of
	   overload resolution instead of failing inside the body. */
	template <typename... ArgTypes,
		typename std::enable_if<sizeof...(ArgTypes) == sizeof...(Types) && (sizeof...(Types) > 0) && std::is_constructible<std::tuple<Types...>, ArgTypes&&...>::value, int>::type = 0>
	explicit TTuple(ArgTypes&&... Args)
		: Storage(std::forward<ArgTypes>(Args)...)
	{
	}

	template <std::size_t Index> decltype(auto) Get() & { return std::get<Index>(Storage); }
	template <std::size_t Index> decltype(auto) Get() const& { return std::get<Index>(Storage); }
	/* Moving Storage is only a cast: the chosen element comes back as an rvalue and the others
	   keep their values. */
	template <std::size_t Index> decltype(auto) Get() && { return std::get<Index>(std::move(Storage)); }

	/** Number of elements. */
	static constexpr uint32 Num() { return sizeof...(Types); }

	friend bool operator==(const TTuple& A, const TTuple& B) { return A.Storage == B.Storage; }
	friend bool operator!=(const TTuple& A, const TTuple& B) { return !(A.Storage == B.Storage); }
	friend bool operator<(const TTuple& A, const TTuple& B) { return A.Storage < B.Storage; }

	std::tuple<Types...> Storage;
};

template <>
struct TTuple<> : public UE4Tuple_Private::TTupleApply<TTuple<>>
{
	static constexpr uint32 Num() { return 0; }
	friend bool operator==(const TTuple&, const TTuple&) { return true; }
	friend bool operator!=(const TTuple&, const TTuple&) { return false; }
};

/** The key/value pair: the element type of TMap. */
template <typename KeyType, typename ValueType>
struct TTuple<KeyType, ValueType> : public UE4Tuple_Private::TTupleApply<TTuple<KeyType, ValueType>, KeyType, ValueType>
{
	/* Unlike the general form, whose std::tuple value-initialises its elements, a pair of plain
	   types declared without braces has indeterminate values. TPair<int32, int32> P{} zeroes both. */
	TTuple() = default;

	/* Not explicit, so a braced {Key, Value} converts to a pair where one is expected. */
	template <typename KeyArgType, typename ValueArgType,
		typename std::enable_if<std::is_constructible<KeyType, KeyArgType&&>::value && std::is_constructible<ValueType, ValueArgType&&>::value, int>::type = 0>
	TTuple(KeyArgType&& InKey, ValueArgType&& InValue)
		: Key(std::forward<KeyArgType>(InKey))
		, Value(std::forward<ValueArgType>(InValue))
	{
	}

	/** Converting copy from a pair of other types. */
	template <typename OtherKeyType, typename OtherValueType,
		typename std::enable_if<!std::is_same<TTuple<OtherKeyType, OtherValueType>, TTuple>::value && std::is_constructible<KeyType, const OtherKeyType&>::value && std::is_constructible<ValueType, const OtherValueType&>::value, int>::type = 0>
	TTuple(const TTuple<OtherKeyType, OtherValueType>& Other)
		: Key(Other.Key)
		, Value(Other.Value)
	{
	}

	template <std::size_t Index>
	decltype(auto) Get() &
	{
		static_assert(Index < 2, "TPair has two elements");
		/* The parentheses matter: with decltype(auto), return (Key) yields a reference to the
		   member, while return Key would yield a copy. */
		if constexpr (Index == 0) { return (Key); } else { return (Value); }
	}

	template <std::size_t Index>
	decltype(auto) Get() const&
	{
		static_assert(Index < 2, "TPair has two elements");
		if constexpr (Index == 0) { return (Key); } else { return (Value); }
	}

	template <std::size_t Index>
	decltype(auto) Get() &&
	{
		static_assert(Index < 2, "TPair has two elements");
		/* Forwarding by the declared type gives an rvalue for a value member but leaves an lvalue
		   reference member as an lvalue, matching std::get on an rvalue tuple. */
		if constexpr (Index == 0) { return std::forward<KeyType>(Key); } else { return std::forward<ValueType>(Value); }
	}

	static constexpr uint32 Num() { return 2; }

	friend bool operator==(const TTuple& A, const TTuple& B) { return A.Key == B.Key && A.Value == B.Value; }
	friend bool operator!=(const TTuple& A, const TTuple& B) { return !(A == B); }
	friend bool operator<(const TTuple& A, const TTuple& B)
	{
		/* Orders by key, then value, using just operator<. (1, 9) is less than (2, 0) on the key
		   alone; for (2, 3) and (2, 5) neither key is smaller, so the values decide. */
		if (A.Key < B.Key) { return true; }
		if (B.Key < A.Key) { return false; }
		return A.Value < B.Value;
	}

	KeyType Key;
	ValueType Value;
};

template <typename KeyType, typename ValueType>
using TPair = TTuple<KeyType, ValueType>;

/** Builds a tuple of decayed copies of the arguments. */
template <typename... Types>
FORCEINLINE TTuple<std::decay_t<Types>...> MakeTuple(Types&&... Args)
{
	/* Decay drops references and const and turns arrays into pointers, so a string literal is
	   stored as a pointer, not as its characters. */
	return TTuple<std::decay_t<Types>...>(std::forward<Types>(Args)...);
}

namespace UE4Tuple_Private
{
	template <typename TupleType, std::size_t... Indices>
	uint32 HashTuple(const TupleType& Tuple, std::index_sequence<Indices...>)
	{
		/* The comma fold runs left to right, each step mixing one element's hash into the running
		   value, so element order affects the result. A nested tuple finds its GetTypeHash,
		   declared further down, through argument-dependent lookup at instantiation. */
		uint32 Hash = 0;
		((Hash = HashCombine(Hash, GetTypeHash(Tuple.template Get<Indices>()))), ...);
		return Hash;
	}
}

/** Hash of every element in order. */
template <typename... Types>
FORCEINLINE uint32 GetTypeHash(const TTuple<Types...>& Tuple)
{
	return UE4Tuple_Private::HashTuple(Tuple, std::index_sequence_for<Types...>());
}

/* Being a non-template, this overload wins over the variadic one for the empty tuple. */
FORCEINLINE uint32 GetTypeHash(const TTuple<>&)
{
	return 0;
}
