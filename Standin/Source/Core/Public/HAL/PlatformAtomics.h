#pragma once

#include "CoreTypes.h"

// One set of overloads per signed integer width, as the engine declares them, so that an int literal argument
// converts to the pointed-to type instead of failing deduction.
#define STANDIN_PLATFORM_ATOMICS_FOR(Type) \
	/** Adds one; returns the new value. */ \
	static FORCEINLINE Type InterlockedIncrement(volatile Type* Value) { return __atomic_add_fetch(Value, Type(1), __ATOMIC_SEQ_CST); } \
	/** Subtracts one; returns the new value. */ \
	static FORCEINLINE Type InterlockedDecrement(volatile Type* Value) { return __atomic_sub_fetch(Value, Type(1), __ATOMIC_SEQ_CST); } \
	/** Adds Amount; returns the previous value. */ \
	static FORCEINLINE Type InterlockedAdd(volatile Type* Value, Type Amount) { return __atomic_fetch_add(Value, Amount, __ATOMIC_SEQ_CST); } \
	/** Stores Exchange; returns the previous value. */ \
	static FORCEINLINE Type InterlockedExchange(volatile Type* Value, Type Exchange) { return __atomic_exchange_n(Value, Exchange, __ATOMIC_SEQ_CST); } \
	/** Stores Exchange when the value equals Comparand; returns the previous value either way. */ \
	static FORCEINLINE Type InterlockedCompareExchange(volatile Type* Dest, Type Exchange, Type Comparand) \
	{ \
		Type Expected = Comparand; \
		__atomic_compare_exchange_n(Dest, &Expected, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST); \
		return Expected; \
	} \
	/** Bitwise and, or, xor; each returns the previous value. */ \
	static FORCEINLINE Type InterlockedAnd(volatile Type* Value, const Type AndValue) { return __atomic_fetch_and(Value, AndValue, __ATOMIC_SEQ_CST); } \
	static FORCEINLINE Type InterlockedOr(volatile Type* Value, const Type OrValue) { return __atomic_fetch_or(Value, OrValue, __ATOMIC_SEQ_CST); } \
	static FORCEINLINE Type InterlockedXor(volatile Type* Value, const Type XorValue) { return __atomic_fetch_xor(Value, XorValue, __ATOMIC_SEQ_CST); } \
	/** Reads with a full barrier. */ \
	static FORCEINLINE Type AtomicRead(volatile const Type* Src) { return __atomic_load_n(Src, __ATOMIC_SEQ_CST); } \
	/** Reads without ordering (still untorn). */ \
	static FORCEINLINE Type AtomicRead_Relaxed(volatile const Type* Src) { return __atomic_load_n(Src, __ATOMIC_RELAXED); } \
	/** Writes with a full barrier. */ \
	static FORCEINLINE void AtomicStore(volatile Type* Src, Type Val) { __atomic_store_n(Src, Val, __ATOMIC_SEQ_CST); } \
	/** Writes without ordering (still untorn). */ \
	static FORCEINLINE void AtomicStore_Relaxed(volatile Type* Src, Type Val) { __atomic_store_n(Src, Val, __ATOMIC_RELAXED); }

/**
 * Atomic operations on naturally aligned integers and pointers; every one is a full barrier (sequentially
 * consistent) unless its name says Relaxed. Callable from any thread.
 */
struct FPlatformAtomics
{
	STANDIN_PLATFORM_ATOMICS_FOR(int8)
	STANDIN_PLATFORM_ATOMICS_FOR(int16)
	STANDIN_PLATFORM_ATOMICS_FOR(int32)
	STANDIN_PLATFORM_ATOMICS_FOR(int64)

	/** Stores Exchange in a pointer; returns the previous pointer. */
	static FORCEINLINE void* InterlockedExchangePtr(void* volatile* Dest, void* Exchange)
	{
		return __atomic_exchange_n(Dest, Exchange, __ATOMIC_SEQ_CST);
	}

	/** Stores Exchange in a pointer when it equals Comparand; returns the previous pointer either way. */
	static FORCEINLINE void* InterlockedCompareExchangePointer(void* volatile* Dest, void* Exchange, void* Comparand)
	{
		void* Expected = Comparand;
		__atomic_compare_exchange_n(Dest, &Expected, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
		return Expected;
	}
};

#undef STANDIN_PLATFORM_ATOMICS_FOR

typedef FPlatformAtomics FGenericPlatformAtomics;
