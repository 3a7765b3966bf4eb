#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <cstddef>
#include <type_traits>
#include <utility>

/** Deletes a single object or an array, as TUniquePtr's default deleter. */
template <typename T>
struct TDefaultDelete
{
	TDefaultDelete() = default;

	template <typename U, typename std::enable_if<std::is_convertible<U*, T*>::value, int>::type = 0>
	TDefaultDelete(const TDefaultDelete<U>&) {}

	void operator()(T* Ptr) const
	{
		static_assert(sizeof(T) > 0, "TUniquePtr of an incomplete type");
		delete Ptr;
	}
};

template <typename T>
struct TDefaultDelete<T[]>
{
	void operator()(T* Ptr) const
	{
		delete[] Ptr;
	}
};

/** Sole owner of one object: move-only, destroys the object when it goes. Not thread-safe. */
template <typename T, typename Deleter = TDefaultDelete<T>>
class TUniquePtr : private Deleter
{
public:
	TUniquePtr() = default;
	TUniquePtr(std::nullptr_t) {}

	/** Takes ownership of Ptr. */
	explicit TUniquePtr(T* InPtr)
		: Ptr(InPtr)
	{
	}

	TUniquePtr(T* InPtr, Deleter&& InDeleter)
		: Deleter(std::move(InDeleter))
		, Ptr(InPtr)
	{
	}

	TUniquePtr(TUniquePtr&& Other) noexcept
		: Deleter(std::move(Other.GetDeleter()))
		, Ptr(Other.Ptr)
	{
		Other.Ptr = nullptr;
	}

	/** Takes ownership from a unique pointer to a derived type. */
	template <typename OtherT, typename OtherDeleter, typename std::enable_if<!std::is_array<OtherT>::value && std::is_convertible<OtherT*, T*>::value, int>::type = 0>
	TUniquePtr(TUniquePtr<OtherT, OtherDeleter>&& Other)
		: Deleter(std::move(Other.GetDeleter()))
		, Ptr(Other.Release())
	{
	}

	TUniquePtr(const TUniquePtr&) = delete;
	TUniquePtr& operator=(const TUniquePtr&) = delete;

	~TUniquePtr()
	{
		Reset();
	}

	TUniquePtr& operator=(TUniquePtr&& Other) noexcept
	{
		if (this != &Other)
		{
			Reset(Other.Release());
			GetDeleter() = std::move(Other.GetDeleter());
		}
		return *this;
	}

	template <typename OtherT, typename OtherDeleter, typename std::enable_if<!std::is_array<OtherT>::value && std::is_convertible<OtherT*, T*>::value, int>::type = 0>
	TUniquePtr& operator=(TUniquePtr<OtherT, OtherDeleter>&& Other)
	{
		Reset(Other.Release());
		GetDeleter() = std::move(Other.GetDeleter());
		return *this;
	}

	TUniquePtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	/** True when an object is owned. */
	bool IsValid() const { return Ptr != nullptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	bool operator!() const { return Ptr == nullptr; }

	T* operator->() const { return Ptr; }
	T& operator*() const { return *Ptr; }

	/** The owned object, or null; ownership is kept. */
	T* Get() const { return Ptr; }

	/** Gives up ownership without destroying; the caller now owns the returned object. */
	T* Release()
	{
		T* Result = Ptr;
		Ptr = nullptr;
		return Result;
	}

	/** Destroys the owned object (if any) and takes ownership of InPtr. */
	void Reset(T* InPtr = nullptr)
	{
		T* OldPtr = Ptr;
		Ptr = InPtr;
		if (OldPtr)
		{
			GetDeleter()(OldPtr);
		}
	}

	Deleter& GetDeleter() { return static_cast<Deleter&>(*this); }
	const Deleter& GetDeleter() const { return static_cast<const Deleter&>(*this); }

private:
	T* Ptr = nullptr;
};

/** Sole owner of an array allocated with new[]. */
template <typename T, typename Deleter>
class TUniquePtr<T[], Deleter> : private Deleter
{
public:
	TUniquePtr() = default;
	TUniquePtr(std::nullptr_t) {}

	explicit TUniquePtr(T* InPtr)
		: Ptr(InPtr)
	{
	}

	TUniquePtr(TUniquePtr&& Other) noexcept
		: Ptr(Other.Ptr)
	{
		Other.Ptr = nullptr;
	}

	TUniquePtr(const TUniquePtr&) = delete;
	TUniquePtr& operator=(const TUniquePtr&) = delete;

	~TUniquePtr()
	{
		Reset();
	}

	TUniquePtr& operator=(TUniquePtr&& Other) noexcept
	{
		if (this != &Other)
		{
			Reset(Other.Release());
		}
		return *this;
	}

	TUniquePtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	bool IsValid() const { return Ptr != nullptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	bool operator!() const { return Ptr == nullptr; }

	T& operator[](SIZE_T Index) const { return Ptr[Index]; }

	T* Get() const { return Ptr; }

	T* Release()
	{
		T* Result = Ptr;
		Ptr = nullptr;
		return Result;
	}

	void Reset(T* InPtr = nullptr)
	{
		T* OldPtr = Ptr;
		Ptr = InPtr;
		if (OldPtr)
		{
			static_cast<Deleter&>(*this)(OldPtr);
		}
	}

private:
	T* Ptr = nullptr;
};

template <typename T, typename D1, typename U, typename D2>
FORCEINLINE bool operator==(const TUniquePtr<T, D1>& A, const TUniquePtr<U, D2>& B) { return A.Get() == B.Get(); }
template <typename T, typename D1, typename U, typename D2>
FORCEINLINE bool operator!=(const TUniquePtr<T, D1>& A, const TUniquePtr<U, D2>& B) { return A.Get() != B.Get(); }
template <typename T, typename D>
FORCEINLINE bool operator==(const TUniquePtr<T, D>& A, std::nullptr_t) { return !A.IsValid(); }
template <typename T, typename D>
FORCEINLINE bool operator==(std::nullptr_t, const TUniquePtr<T, D>& A) { return !A.IsValid(); }
template <typename T, typename D>
FORCEINLINE bool operator!=(const TUniquePtr<T, D>& A, std::nullptr_t) { return A.IsValid(); }
template <typename T, typename D>
FORCEINLINE bool operator!=(std::nullptr_t, const TUniquePtr<T, D>& A) { return A.IsValid(); }

/** Hashes the owned object's address. */
template <typename T, typename D>
FORCEINLINE uint32 GetTypeHash(const TUniquePtr<T, D>& Ptr)
{
	return PointerHash(Ptr.Get());
}

/** Creates an object owned by a new TUniquePtr. */
template <typename T, typename... ArgTypes, typename std::enable_if<!std::is_array<T>::value, int>::type = 0>
FORCEINLINE TUniquePtr<T> MakeUnique(ArgTypes&&... Args)
{
	return TUniquePtr<T>(new T(std::forward<ArgTypes>(Args)...));
}

/** Creates a value-initialised array of Size elements owned by a new TUniquePtr. */
template <typename T, typename std::enable_if<std::is_array<T>::value && std::extent<T>::value == 0, int>::type = 0>
FORCEINLINE TUniquePtr<T> MakeUnique(SIZE_T Size)
{
	typedef std::remove_extent_t<T> ElementType;
	return TUniquePtr<T>(new ElementType[Size]());
}
