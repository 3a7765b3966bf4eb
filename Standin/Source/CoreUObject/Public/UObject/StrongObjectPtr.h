#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/**
 * Keeps an object from garbage collection in the engine. The stand-in has no collector, so this is a plain holder;
 * it exists so the code reads as it does in the engine. Copyable and movable.
 */
template <typename ObjectType>
class TStrongObjectPtr
{
public:
	TStrongObjectPtr() = default;

	explicit TStrongObjectPtr(ObjectType* InObject)
		: Object(InObject)
	{
	}

	template <typename OtherObjectType, typename = typename std::enable_if<std::is_convertible<OtherObjectType*, ObjectType*>::value>::type>
	TStrongObjectPtr(const TStrongObjectPtr<OtherObjectType>& Other)
		: Object(Other.Get())
	{
	}

	TStrongObjectPtr(const TStrongObjectPtr&) = default;
	TStrongObjectPtr(TStrongObjectPtr&& Other)
		: Object(Other.Object)
	{
		Other.Object = nullptr;
	}

	TStrongObjectPtr& operator=(const TStrongObjectPtr&) = default;
	TStrongObjectPtr& operator=(TStrongObjectPtr&& Other)
	{
		if (this != &Other)
		{
			Object = Other.Object;
			Other.Object = nullptr;
		}
		return *this;
	}

	/** The held object, or null. */
	ObjectType* Get() const
	{
		return Object;
	}

	ObjectType& operator*() const
	{
		check(Object != nullptr);
		return *Object;
	}

	ObjectType* operator->() const
	{
		check(Object != nullptr);
		return Object;
	}

	/** True when an object is held. */
	bool IsValid() const
	{
		return Object != nullptr;
	}

	explicit operator bool() const
	{
		return Object != nullptr;
	}

	/** Holds NewObject instead (null lets go). */
	void Reset(ObjectType* NewObject = nullptr)
	{
		Object = NewObject;
	}

	friend bool operator==(const TStrongObjectPtr& Lhs, const TStrongObjectPtr& Rhs)
	{
		return Lhs.Object == Rhs.Object;
	}

	friend bool operator!=(const TStrongObjectPtr& Lhs, const TStrongObjectPtr& Rhs)
	{
		return Lhs.Object != Rhs.Object;
	}

	friend uint32 GetTypeHash(const TStrongObjectPtr& Ptr)
	{
		return GetTypeHash(Ptr.Object);
	}

private:
	ObjectType* Object = nullptr;
};
