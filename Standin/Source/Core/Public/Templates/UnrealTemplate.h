#pragma once

#include "CoreTypes.h"
#include "Templates/AreTypesEqual.h"
#include "Templates/ChooseClass.h"
#include "Templates/Decay.h"
#include "Templates/EnableIf.h"
#include "Templates/Identity.h"
#include "Templates/IsArithmetic.h"
#include "Templates/IsEnum.h"
#include "Templates/IsPointer.h"
#include "Templates/RemoveReference.h"

#include <cstring>
#include <type_traits>
#include <utility>

/**
 * Casts to an rvalue. Unlike std::move it refuses a const argument at compile time, because moving from a const
 * object silently copies.
 */
template <typename T>
FORCEINLINE typename TRemoveReference<T>::Type&& MoveTemp(T&& Obj)
{
	typedef typename TRemoveReference<T>::Type CastType;
	static_assert(std::is_lvalue_reference<T>::value, "MoveTemp called on an rvalue");
	static_assert(!std::is_same<CastType&, const CastType&>::value, "MoveTemp called on a const object");
	return (CastType&&)Obj;
}

/** Casts to an rvalue where possible; a const argument stays a const lvalue (copied by the receiver). */
template <typename T>
FORCEINLINE typename TRemoveReference<T>::Type&& MoveTempIfPossible(T&& Obj)
{
	typedef typename TRemoveReference<T>::Type CastType;
	return (CastType&&)Obj;
}

/** Perfect forwarding, as std::forward. */
template <typename T>
FORCEINLINE T&& Forward(typename TRemoveReference<T>::Type& Obj)
{
	return (T&&)Obj;
}

template <typename T>
FORCEINLINE T&& Forward(typename TRemoveReference<T>::Type&& Obj)
{
	return (T&&)Obj;
}

/** Returns a copy of the argument, which a caller can then move from. */
template <typename T>
FORCEINLINE T CopyTemp(const T& Val)
{
	return Val;
}

/** Exchanges two values by moving. */
template <typename T>
FORCEINLINE void Swap(T& A, T& B)
{
	T Temp = MoveTemp(A);
	A = MoveTemp(B);
	B = MoveTemp(Temp);
}

/** Exchanges two values; the engine's older spelling. */
template <typename T>
FORCEINLINE void Exchange(T& A, T& B)
{
	Swap(A, B);
}

/** Element count of a C array; does not compile for a pointer. */
template <typename T, uint32 N>
char (&UE_ArrayCountHelper(const T (&)[N]))[N + 1];

#define UE_ARRAY_COUNT(Array) (sizeof(UE_ArrayCountHelper(Array)) - 1)
#define ARRAY_COUNT(Array) UE_ARRAY_COUNT(Array)

/** Makes a derived class non-copyable. */
class FNoncopyable
{
protected:
	FNoncopyable() = default;
	~FNoncopyable() = default;

private:
	FNoncopyable(const FNoncopyable&) = delete;
	FNoncopyable& operator=(const FNoncopyable&) = delete;
};

/** Sets a variable for the lifetime of the guard and restores its previous value when the guard is destroyed. */
template <typename RefType, typename AssignedType = RefType>
struct TGuardValue : private FNoncopyable
{
	TGuardValue(RefType& ReferenceValue, const AssignedType& NewValue)
		: RefValue(ReferenceValue)
		, OldValue(ReferenceValue)
	{
		RefValue = NewValue;
	}

	~TGuardValue()
	{
		RefValue = OldValue;
	}

	/** The value the guarded variable had before the guard. */
	const AssignedType& operator*() const
	{
		return OldValue;
	}

private:
	RefType& RefValue;
	AssignedType OldValue;
};

/** Reinterprets the bits of one trivially copyable value as another of the same size. */
template <typename To, typename From>
FORCEINLINE To BitCast(const From& Value)
{
	static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
	To Result;
	std::memcpy(&Result, &Value, sizeof(To));
	return Result;
}

/** Aligned storage for a value of T, constructed and destroyed by its owner. */
template <typename T>
struct TTypeCompatibleBytes
{
	alignas(T) uint8 Pad[sizeof(T)];

	T* GetTypedPtr() { return reinterpret_cast<T*>(Pad); }
	const T* GetTypedPtr() const { return reinterpret_cast<const T*>(Pad); }
};

/** Default less-than comparison, as the engine's TLess. */
template <typename T = void>
struct TLess
{
	FORCEINLINE bool operator()(const T& A, const T& B) const { return A < B; }
};

template <>
struct TLess<void>
{
	template <typename T>
	FORCEINLINE bool operator()(const T& A, const T& B) const { return A < B; }
};

/** Default greater-than comparison. */
template <typename T = void>
struct TGreater
{
	FORCEINLINE bool operator()(const T& A, const T& B) const { return B < A; }
};

template <>
struct TGreater<void>
{
	template <typename T>
	FORCEINLINE bool operator()(const T& A, const T& B) const { return B < A; }
};
