#pragma once

#include "CoreTypes.h"

#include <atomic>

/**
 * An atomic value with sequentially consistent operations, callable from any thread. Arithmetic members exist
 * for integral types only (a template member that is never used is never compiled).
 */
template <typename T>
class TAtomic
{
public:
	TAtomic() : Element(T()) {}
	constexpr TAtomic(T Value) : Element(Value) {}

	TAtomic(const TAtomic&) = delete;
	TAtomic& operator=(const TAtomic&) = delete;

	/** Reads the value. */
	T Load() const { return Element.load(); }
	operator T() const { return Element.load(); }

	/** Writes the value. */
	void Store(T Value) { Element.store(Value); }
	T operator=(T Value) { Element.store(Value); return Value; }

	/** Writes Value; returns the previous value. */
	T Exchange(T Value) { return Element.exchange(Value); }

	/** Writes NewValue when the value equals Expected; otherwise stores the current value in Expected. */
	bool CompareExchange(T& Expected, T NewValue) { return Element.compare_exchange_strong(Expected, NewValue); }

	T operator++() { return ++Element; }
	T operator++(int) { return Element++; }
	T operator--() { return --Element; }
	T operator--(int) { return Element--; }
	T operator+=(T Value) { return Element += Value; }
	T operator-=(T Value) { return Element -= Value; }
	T operator&=(T Value) { return Element &= Value; }
	T operator|=(T Value) { return Element |= Value; }
	T operator^=(T Value) { return Element ^= Value; }

	/** Adds or subtracts; returns the previous value. */
	T AddExchange(T Value) { return Element.fetch_add(Value); }
	T SubExchange(T Value) { return Element.fetch_sub(Value); }
	T IncrementExchange() { return Element.fetch_add(1); }
	T DecrementExchange() { return Element.fetch_sub(1); }

private:
	std::atomic<T> Element;
};
