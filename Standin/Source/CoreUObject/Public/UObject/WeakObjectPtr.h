#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/**
 * A pointer that does not keep its object alive and reads as null once the object is pending kill. Objects are never
 * freed before process end in the stand-in, so the address itself stays safe to compare.
 */
struct COREUOBJECT_API FWeakObjectPtr
{
	FWeakObjectPtr() = default;

	FWeakObjectPtr(const UObject* InObject)
		: Object(const_cast<UObject*>(InObject))
	{
	}

	/** The object, or null when none is held or it is pending kill (unless bEvenIfPendingKill). */
	UObject* Get(bool bEvenIfPendingKill = false) const
	{
		return (Object != nullptr && (bEvenIfPendingKill || !Object->IsPendingKill())) ? Object : nullptr;
	}

	/** True when the object is held and not pending kill. */
	bool IsValid() const
	{
		return Get() != nullptr;
	}

	/** True when an object was held that is now pending kill. */
	bool IsStale() const
	{
		return Object != nullptr && Object->IsPendingKill();
	}

	/** True when nothing was ever set (or it was reset). */
	bool IsExplicitlyNull() const
	{
		return Object == nullptr;
	}

	void Reset()
	{
		Object = nullptr;
	}

	bool operator==(const FWeakObjectPtr& Other) const
	{
		return Object == Other.Object;
	}

	bool operator!=(const FWeakObjectPtr& Other) const
	{
		return Object != Other.Object;
	}

	friend uint32 GetTypeHash(const FWeakObjectPtr& Ptr)
	{
		return GetTypeHash(static_cast<const void*>(Ptr.Object));
	}

private:
	UObject* Object = nullptr;
};

#include "UObject/WeakObjectPtrTemplates.h"
