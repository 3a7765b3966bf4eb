#pragma once

#include "CoreTypes.h"

/**
 * Identifies one binding of a delegate: returned by a multicast delegate's Add and by the ticker's AddTicker, and
 * accepted by their Remove. Unset by default. Every new binding gets a value that no other binding in the process
 * had (a global atomic counter); a copied delegate keeps the handle of the binding it copies.
 */
class FDelegateHandle
{
public:
	enum EGenerateNewHandleType
	{
		GenerateNewHandle
	};

	/** An unset handle: IsValid() is false. */
	FDelegateHandle()
		: ID(0)
	{
	}

	/** A new handle, distinct from every other handle made in this process. Thread-safe. */
	explicit FDelegateHandle(EGenerateNewHandleType)
		: ID(GenerateNewID())
	{
	}

	/** Whether this handle names a binding (it may have been removed since). */
	bool IsValid() const
	{
		return ID != 0;
	}

	/** Makes the handle unset again. */
	void Reset()
	{
		ID = 0;
	}

	friend bool operator==(const FDelegateHandle& Lhs, const FDelegateHandle& Rhs)
	{
		return Lhs.ID == Rhs.ID;
	}

	friend bool operator!=(const FDelegateHandle& Lhs, const FDelegateHandle& Rhs)
	{
		return Lhs.ID != Rhs.ID;
	}

	friend uint32 GetTypeHash(const FDelegateHandle& Key)
	{
		return (uint32)Key.ID ^ (uint32)(Key.ID >> 32);
	}

private:
	static CORE_API uint64 GenerateNewID();

	uint64 ID;
};

/**
 * What every bound delegate instance answers, whatever its signature: its handle, whether it can run now (false once
 * a weakly held object is gone) and whether it is bound to a given user object (for RemoveAll).
 */
class IDelegateInstance
{
public:
	virtual ~IDelegateInstance() = default;

	/** The handle given to this binding when it was made. */
	virtual FDelegateHandle GetHandle() const = 0;

	/** False once the object this binding holds weakly has been destroyed. */
	virtual bool IsSafeToExecute() const = 0;

	/** Whether the binding calls a method on (or was bound for) exactly this object. Lambdas and statics never are. */
	virtual bool HasSameObject(const void* InUserObject) const = 0;
};
