#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtr.h"

#include <type_traits>

/** The typed weak object pointer. Converts from pointers and weak pointers of derived classes. */
template <class T = UObject>
struct TWeakObjectPtr
{
	TWeakObjectPtr() = default;

	TWeakObjectPtr(std::nullptr_t)
	{
	}

	template <class U, typename = typename std::enable_if<std::is_convertible<U*, T*>::value>::type>
	TWeakObjectPtr(U* InObject)
		: Weak(static_cast<const UObject*>(static_cast<const T*>(InObject)))
	{
	}

	template <class U, typename = typename std::enable_if<std::is_convertible<U*, T*>::value>::type>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other)
		: Weak(Other.GetWeakPtr())
	{
	}

	template <class U, typename = typename std::enable_if<std::is_convertible<U*, T*>::value>::type>
	TWeakObjectPtr& operator=(U* InObject)
	{
		Weak = FWeakObjectPtr(static_cast<const UObject*>(static_cast<const T*>(InObject)));
		return *this;
	}

	/** The object, or null when none is held or it is pending kill. */
	T* Get(bool bEvenIfPendingKill = false) const
	{
		return static_cast<T*>(Weak.Get(bEvenIfPendingKill));
	}

	T& operator*() const
	{
		T* Object = Get();
		check(Object != nullptr);
		return *Object;
	}

	T* operator->() const
	{
		T* Object = Get();
		check(Object != nullptr);
		return Object;
	}

	bool IsValid() const
	{
		return Weak.IsValid();
	}

	bool IsStale() const
	{
		return Weak.IsStale();
	}

	bool IsExplicitlyNull() const
	{
		return Weak.IsExplicitlyNull();
	}

	explicit operator bool() const
	{
		return IsValid();
	}

	void Reset()
	{
		Weak.Reset();
	}

	/** The untyped pointer (for conversions between weak pointer types). */
	const FWeakObjectPtr& GetWeakPtr() const
	{
		return Weak;
	}

	template <class U>
	bool operator==(const TWeakObjectPtr<U>& Other) const
	{
		return Weak == Other.GetWeakPtr();
	}

	template <class U>
	bool operator!=(const TWeakObjectPtr<U>& Other) const
	{
		return Weak != Other.GetWeakPtr();
	}

	friend uint32 GetTypeHash(const TWeakObjectPtr& Ptr)
	{
		return GetTypeHash(Ptr.Weak);
	}

private:
	FWeakObjectPtr Weak;
};
