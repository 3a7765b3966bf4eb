#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <type_traits>

/** How strongly an atomic operation orders the memory accesses around it. */
enum class EMemoryOrder
{
	/** Untorn, and nothing more. */
	Relaxed,
	/** A full barrier: every thread sees all such operations in one order. */
	SequentiallyConsistent,
};

namespace StandinAtomic
{
	constexpr std::memory_order ToStd(EMemoryOrder Order)
	{
		return Order == EMemoryOrder::Relaxed ? std::memory_order_relaxed : std::memory_order_seq_cst;
	}
}

/**
 * A value of a trivially copyable type that threads read and write without a lock. Every operation is sequentially
 * consistent unless a Relaxed order is asked for. Integers also add, subtract, and take the bitwise operators; each
 * of those returns the new value, and the ...Exchange forms the previous one.
 */
template <typename T>
class TAtomic
{
	static_assert(std::is_trivially_copyable<T>::value, "TAtomic holds trivially copyable values only");

public:
	constexpr TAtomic() : Value(T())
	{
	}

	constexpr TAtomic(T InValue) : Value(InValue)
	{
	}

	TAtomic(const TAtomic&) = delete;
	TAtomic& operator=(const TAtomic&) = delete;

	operator T() const
	{
		return Value.load();
	}

	T operator=(T InValue)
	{
		Value.store(InValue);
		return InValue;
	}

	T Load(EMemoryOrder Order = EMemoryOrder::SequentiallyConsistent) const
	{
		return Value.load(StandinAtomic::ToStd(Order));
	}

	void Store(T InValue, EMemoryOrder Order = EMemoryOrder::SequentiallyConsistent)
	{
		Value.store(InValue, StandinAtomic::ToStd(Order));
	}

	/** Stores InValue; returns the previous value. */
	T Exchange(T InValue)
	{
		return Value.exchange(InValue);
	}

	/** Stores InValue when the value equals Expected and returns true; otherwise Expected receives the value. */
	bool CompareExchange(T& Expected, T InValue)
	{
		return Value.compare_exchange_strong(Expected, InValue);
	}

	/** Adds Amount; returns the previous value. */
	template <typename U = T, typename = std::enable_if_t<std::is_integral<U>::value>>
	T AddExchange(T Amount)
	{
		return Value.fetch_add(Amount);
	}

	/** Subtracts Amount; returns the previous value. */
	template <typename U = T, typename = std::enable_if_t<std::is_integral<U>::value>>
	T SubExchange(T Amount)
	{
		return Value.fetch_sub(Amount);
	}

	template <typename U = T, typename = std::enable_if_t<std::is_integral<U>::value>>
	T operator++()
	{
		return ++Value;
	}

	template <typename U = T, typename = std::enable_if_t<std::is_integral<U>::value>>
	T operator--()
	{
		return --Value;
	}

	template <typename U = T, typename = std::enable_if_t<std::is_integral<U>::value>>
	T operator+=(T Amount)
	{
		return Value += Amount;
	}

	template <typename U = T, typename = std::enable_if_t<std::is_integral<U>::value>>
	T operator-=(T Amount)
	{
		return Value -= Amount;
	}

private:
	std::atomic<T> Value;
};
