#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

/** Base for objects that count their own references with AddRef and Release (atomic); deleted at zero. */
class FRefCountBase
{
public:
	FRefCountBase() = default;
	virtual ~FRefCountBase() = default;

	FRefCountBase(const FRefCountBase&) = delete;
	FRefCountBase& operator=(const FRefCountBase&) = delete;

	/** Adds a reference; returns the new count. Any thread. */
	uint32 AddRef() const
	{
		return uint32(NumRefs.fetch_add(1, std::memory_order_relaxed) + 1);
	}

	/** Drops a reference, deleting the object at zero; returns the new count. Any thread. */
	uint32 Release() const
	{
		const int32 Refs = NumRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
		check(Refs >= 0);
		if (Refs == 0)
		{
			delete this;
		}
		return uint32(Refs);
	}

	uint32 GetRefCount() const
	{
		return uint32(NumRefs.load(std::memory_order_acquire));
	}

private:
	mutable std::atomic<int32> NumRefs{0};
};

/** The engine's plain reference-counted base; in the stand-in its count is atomic as well. */
class FRefCountedObject : public FRefCountBase
{
};

/** The engine's explicitly thread-safe variant; every stand-in count is atomic already. */
class FThreadSafeRefCountedObject : public FRefCountBase
{
};

/**
 * A smart pointer to an object that counts its own references (AddRef/Release/GetRefCount members). Copies and
 * releases are as thread-safe as the object's counting.
 */
template <typename ReferencedType>
class TRefCountPtr
{
	typedef ReferencedType* ReferenceType;

public:
	TRefCountPtr() = default;

	/** Refers to Reference, adding a reference when it is not null. */
	TRefCountPtr(ReferencedType* InReference, bool bAddRef = true)
		: Reference(InReference)
	{
		if (Reference && bAddRef)
		{
			Reference->AddRef();
		}
	}

	TRefCountPtr(const TRefCountPtr& Copy)
		: Reference(Copy.Reference)
	{
		if (Reference)
		{
			Reference->AddRef();
		}
	}

	template <typename CopyReferencedType, typename std::enable_if<std::is_convertible<CopyReferencedType*, ReferencedType*>::value, int>::type = 0>
	TRefCountPtr(const TRefCountPtr<CopyReferencedType>& Copy)
		: Reference(Copy.GetReference())
	{
		if (Reference)
		{
			Reference->AddRef();
		}
	}

	TRefCountPtr(TRefCountPtr&& Move) noexcept
		: Reference(Move.Reference)
	{
		Move.Reference = nullptr;
	}

	~TRefCountPtr()
	{
		if (Reference)
		{
			Reference->Release();
		}
	}

	TRefCountPtr& operator=(ReferencedType* InReference)
	{
		// Add the new reference before dropping the old one, in case they are the same object.
		ReferencedType* OldReference = Reference;
		Reference = InReference;
		if (Reference)
		{
			Reference->AddRef();
		}
		if (OldReference)
		{
			OldReference->Release();
		}
		return *this;
	}

	TRefCountPtr& operator=(const TRefCountPtr& InPtr)
	{
		return *this = InPtr.Reference;
	}

	TRefCountPtr& operator=(TRefCountPtr&& InPtr) noexcept
	{
		if (this != &InPtr)
		{
			ReferencedType* OldReference = Reference;
			Reference = InPtr.Reference;
			InPtr.Reference = nullptr;
			if (OldReference)
			{
				OldReference->Release();
			}
		}
		return *this;
	}

	ReferencedType* operator->() const { return Reference; }
	operator ReferenceType() const { return Reference; }

	/** The object, or null. */
	ReferencedType* GetReference() const { return Reference; }

	bool IsValid() const { return Reference != nullptr; }

	/** Drops the reference; the pointer becomes null. */
	void SafeRelease()
	{
		*this = nullptr;
	}

	uint32 GetRefCount()
	{
		return Reference ? Reference->GetRefCount() : 0;
	}

	void Swap(TRefCountPtr& InPtr)
	{
		std::swap(Reference, InPtr.Reference);
	}

	friend bool operator==(const TRefCountPtr& A, const TRefCountPtr& B) { return A.Reference == B.Reference; }
	friend bool operator!=(const TRefCountPtr& A, const TRefCountPtr& B) { return A.Reference != B.Reference; }
	friend bool operator==(const TRefCountPtr& A, ReferencedType* B) { return A.Reference == B; }
	friend bool operator==(ReferencedType* A, const TRefCountPtr& B) { return A == B.Reference; }

	friend uint32 GetTypeHash(const TRefCountPtr& InPtr)
	{
		return PointerHash(InPtr.Reference);
	}

private:
	ReferencedType* Reference = nullptr;
};

/** Creates an object and returns the first counted reference to it. */
template <typename T, typename... ArgTypes>
FORCEINLINE TRefCountPtr<T> MakeRefCount(ArgTypes&&... Args)
{
	return TRefCountPtr<T>(new T(std::forward<ArgTypes>(Args)...));
}
