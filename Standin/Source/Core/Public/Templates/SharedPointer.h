#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

/**
 * Thread-safety mode of a shared pointer; part of its type, so pointers of different modes never convert into one
 * another. As in the engine, only ThreadSafe counts references atomically: the default (fast) mode counts with plain
 * arithmetic, so a default-mode pointer copied or released on two threads at once is a data race (ThreadSanitizer
 * reports it). A pointer that crosses threads must be of the ThreadSafe kind.
 */
enum class ESPMode
{
	NotThreadSafe = 0,
	Fast = 0,
	ThreadSafe = 1
};

template <class ObjectType, ESPMode Mode = ESPMode::Fast> class TSharedRef;
template <class ObjectType, ESPMode Mode = ESPMode::Fast> class TSharedPtr;
template <class ObjectType, ESPMode Mode = ESPMode::Fast> class TWeakPtr;
template <class ObjectType, ESPMode Mode = ESPMode::Fast> class TSharedFromThis;

template <class CastToType, class CastFromType, ESPMode Mode>
TSharedRef<CastToType, Mode> StaticCastSharedRef(const TSharedRef<CastFromType, Mode>& InSharedRef);

namespace SharedPointerInternals
{
	/**
	 * Counts shared and weak references to one object. The weak count carries one extra reference for as long as
	 * any shared reference exists, so the controller outlives the object's destruction. The shared count reaches
	 * zero before the object is destroyed: a weak pointer pinned from inside the destructor is already expired.
	 * The counts are plain integers; FReferenceControllerOps of the owner's mode decides how they are changed.
	 */
	class FReferenceControllerBase
	{
	public:
		FReferenceControllerBase() = default;
		FReferenceControllerBase(const FReferenceControllerBase&) = delete;
		FReferenceControllerBase& operator=(const FReferenceControllerBase&) = delete;

		virtual void DestroyObject() = 0;
		virtual ~FReferenceControllerBase() = default;

		int32 SharedReferenceCount = 1;
		int32 WeakReferenceCount = 1;
	};

	template <ESPMode Mode>
	struct FReferenceControllerOps;

	/** Atomic counting, for pointers that are copied and released on several threads. */
	template <>
	struct FReferenceControllerOps<ESPMode::ThreadSafe>
	{
		static int32 GetSharedReferenceCount(const FReferenceControllerBase* Controller)
		{
			return __atomic_load_n(&Controller->SharedReferenceCount, __ATOMIC_ACQUIRE);
		}

		static void AddSharedReference(FReferenceControllerBase* Controller)
		{
			__atomic_fetch_add(&Controller->SharedReferenceCount, 1, __ATOMIC_RELAXED);
		}

		/** Adds a shared reference unless the object is already gone; the basis of TWeakPtr::Pin. */
		static bool ConditionallyAddSharedReference(FReferenceControllerBase* Controller)
		{
			int32 Current = __atomic_load_n(&Controller->SharedReferenceCount, __ATOMIC_RELAXED);
			while (Current > 0)
			{
				if (__atomic_compare_exchange_n(&Controller->SharedReferenceCount, &Current, Current + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
				{
					return true;
				}
			}
			return false;
		}

		static void ReleaseSharedReference(FReferenceControllerBase* Controller)
		{
			if (__atomic_fetch_sub(&Controller->SharedReferenceCount, 1, __ATOMIC_ACQ_REL) == 1)
			{
				Controller->DestroyObject();
				ReleaseWeakReference(Controller);
			}
		}

		static void AddWeakReference(FReferenceControllerBase* Controller)
		{
			__atomic_fetch_add(&Controller->WeakReferenceCount, 1, __ATOMIC_RELAXED);
		}

		static void ReleaseWeakReference(FReferenceControllerBase* Controller)
		{
			if (__atomic_fetch_sub(&Controller->WeakReferenceCount, 1, __ATOMIC_ACQ_REL) == 1)
			{
				delete Controller;
			}
		}
	};

	/** Plain counting: the pointer and every copy of it stay on one thread at a time. */
	template <>
	struct FReferenceControllerOps<ESPMode::NotThreadSafe>
	{
		static int32 GetSharedReferenceCount(const FReferenceControllerBase* Controller)
		{
			return Controller->SharedReferenceCount;
		}

		static void AddSharedReference(FReferenceControllerBase* Controller)
		{
			++Controller->SharedReferenceCount;
		}

		static bool ConditionallyAddSharedReference(FReferenceControllerBase* Controller)
		{
			if (Controller->SharedReferenceCount == 0)
			{
				return false;
			}
			++Controller->SharedReferenceCount;
			return true;
		}

		static void ReleaseSharedReference(FReferenceControllerBase* Controller)
		{
			if (--Controller->SharedReferenceCount == 0)
			{
				Controller->DestroyObject();
				ReleaseWeakReference(Controller);
			}
		}

		static void AddWeakReference(FReferenceControllerBase* Controller)
		{
			++Controller->WeakReferenceCount;
		}

		static void ReleaseWeakReference(FReferenceControllerBase* Controller)
		{
			if (--Controller->WeakReferenceCount == 0)
			{
				delete Controller;
			}
		}
	};

	/** Controller for an object allocated separately (MakeShareable, raw-pointer constructors). */
	template <typename ObjectType, typename DeleterType>
	class TReferenceControllerWithDeleter final : public FReferenceControllerBase
	{
	public:
		TReferenceControllerWithDeleter(ObjectType* InObject, DeleterType&& InDeleter)
			: Object(InObject)
			, Deleter(std::move(InDeleter))
		{
		}

		void DestroyObject() override
		{
			Deleter(Object);
		}

	private:
		ObjectType* Object;
		DeleterType Deleter;
	};

	/** Controller that holds the object in the same allocation (MakeShared). */
	template <typename ObjectType>
	class TIntrusiveReferenceController final : public FReferenceControllerBase
	{
	public:
		template <typename... ArgTypes>
		explicit TIntrusiveReferenceController(ArgTypes&&... Args)
		{
			new (static_cast<void*>(&Storage)) ObjectType(std::forward<ArgTypes>(Args)...);
		}

		ObjectType* GetObjectPtr()
		{
			return reinterpret_cast<ObjectType*>(&Storage);
		}

		void DestroyObject() override
		{
			GetObjectPtr()->~ObjectType();
		}

	private:
		alignas(ObjectType) unsigned char Storage[sizeof(ObjectType)];
	};

	template <typename ObjectType>
	struct DefaultDeleter
	{
		void operator()(ObjectType* Object) const
		{
			delete Object;
		}
	};

	template <typename ObjectType>
	FReferenceControllerBase* NewDefaultReferenceController(ObjectType* Object)
	{
		return new TReferenceControllerWithDeleter<ObjectType, DefaultDeleter<ObjectType>>(Object, DefaultDeleter<ObjectType>());
	}

	template <typename ObjectType, typename DeleterType>
	FReferenceControllerBase* NewCustomReferenceController(ObjectType* Object, DeleterType&& Deleter)
	{
		return new TReferenceControllerWithDeleter<ObjectType, std::decay_t<DeleterType>>(Object, std::decay_t<DeleterType>(std::forward<DeleterType>(Deleter)));
	}

	/** The result of MakeShareable: converts to a shared pointer or reference of any mode. */
	template <typename ObjectType>
	struct TRawPtrProxy
	{
		ObjectType* Object;
		FReferenceControllerBase* Controller;

		explicit TRawPtrProxy(ObjectType* InObject)
			: Object(InObject)
			, Controller(InObject ? NewDefaultReferenceController(InObject) : nullptr)
		{
		}

		template <typename DeleterType>
		TRawPtrProxy(ObjectType* InObject, DeleterType&& Deleter)
			: Object(InObject)
			, Controller(InObject ? NewCustomReferenceController(InObject, std::forward<DeleterType>(Deleter)) : nullptr)
		{
		}
	};

	/** Tag for the constructors that adopt an already counted reference. */
	struct FAdoptTag {};

	/**
	 * Sets the weak self-reference of a TSharedFromThis object when its first shared owner is made. Overload
	 * resolution picks this form only for objects that derive from TSharedFromThis of the owner's mode; as in the
	 * engine, an object of the other mode is left alone (its AsShared() then asserts).
	 */
	template <ESPMode Mode, class OtherType>
	FORCEINLINE void EnableSharedFromThis(FReferenceControllerBase* Controller, const TSharedFromThis<OtherType, Mode>* Base)
	{
		if (Base && Controller)
		{
			Base->UpdateWeakReferenceInternal(Controller);
		}
	}

	template <ESPMode Mode>
	FORCEINLINE void EnableSharedFromThis(FReferenceControllerBase*, ...)
	{
	}
}

/**
 * A non-null shared reference. Building one from null asserts. In ThreadSafe mode copies may be made and released
 * on any thread; the referenced object itself is not made thread-safe.
 */
template <class ObjectType, ESPMode Mode>
class TSharedRef
{
public:
	/** Takes ownership of a new object; asserts when it is null. */
	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	explicit TSharedRef(OtherType* InObject)
		: Object(InObject)
		, Controller(SharedPointerInternals::NewDefaultReferenceController(InObject))
	{
		check(InObject != nullptr);
		SharedPointerInternals::EnableSharedFromThis<Mode>(Controller, InObject);
	}

	/** Takes ownership of a new object with a custom deleter; asserts when it is null. */
	template <typename OtherType, typename DeleterType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TSharedRef(OtherType* InObject, DeleterType&& Deleter)
		: Object(InObject)
		, Controller(SharedPointerInternals::NewCustomReferenceController(InObject, std::forward<DeleterType>(Deleter)))
	{
		check(InObject != nullptr);
		SharedPointerInternals::EnableSharedFromThis<Mode>(Controller, InObject);
	}

	/** Adopts MakeShareable's result; asserts when it is null. */
	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TSharedRef(const SharedPointerInternals::TRawPtrProxy<OtherType>& Proxy)
		: Object(Proxy.Object)
		, Controller(Proxy.Controller)
	{
		check(Proxy.Object != nullptr);
		SharedPointerInternals::EnableSharedFromThis<Mode>(Controller, Proxy.Object);
	}

	TSharedRef(const TSharedRef& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
	}

	/** Moving copies: a shared reference is never null, not even after a move. */
	TSharedRef(TSharedRef&& Other)
		: TSharedRef(static_cast<const TSharedRef&>(Other))
	{
	}

	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
	}

	/** Aliasing: shares Other's ownership while pointing at InObject (a member of it, usually). */
	template <typename OtherType>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other, ObjectType* InObject)
		: Object(InObject)
		, Controller(Other.Controller)
	{
		check(InObject != nullptr);
		SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
	}

	~TSharedRef()
	{
		SharedPointerInternals::FReferenceControllerOps<Mode>::ReleaseSharedReference(Controller);
	}

	TSharedRef& operator=(const TSharedRef& Other)
	{
		TSharedRef Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	TSharedRef& operator=(TSharedRef&& Other)
	{
		return *this = static_cast<const TSharedRef&>(Other);
	}

	template <typename OtherType>
	TSharedRef& operator=(const SharedPointerInternals::TRawPtrProxy<OtherType>& Proxy)
	{
		TSharedRef Temp(Proxy);
		SwapWith(Temp);
		return *this;
	}

	/** The referenced object; never null. */
	ObjectType& Get() const { return *Object; }
	ObjectType& operator*() const { return *Object; }
	ObjectType* operator->() const { return Object; }

	/** Always true: a shared reference is never null. */
	bool IsValid() const { return true; }

	/** Number of shared owners; for diagnostics only, as it can change at any moment on other threads. */
	int32 GetSharedReferenceCount() const { return SharedPointerInternals::FReferenceControllerOps<Mode>::GetSharedReferenceCount(Controller); }

	/** True when this is the only shared owner. */
	bool IsUnique() const { return GetSharedReferenceCount() == 1; }

private:
	template <class, ESPMode> friend class TSharedRef;
	template <class, ESPMode> friend class TSharedPtr;
	template <class, ESPMode> friend class TWeakPtr;
	template <class, ESPMode> friend class TSharedFromThis;
	/** Adopts a reference already counted for this owner. */
	TSharedRef(ObjectType* InObject, SharedPointerInternals::FReferenceControllerBase* InController, SharedPointerInternals::FAdoptTag)
		: Object(InObject)
		, Controller(InController)
	{
	}

	void SwapWith(TSharedRef& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Controller, Other.Controller);
	}

public:
	/** Stand-in internals: adopt an already counted reference. Not part of the engine's API; never call it. */
	static TSharedRef StandinAdopt(ObjectType* InObject, SharedPointerInternals::FReferenceControllerBase* InController)
	{
		return TSharedRef(InObject, InController, SharedPointerInternals::FAdoptTag());
	}

	/** Stand-in internals: the reference controller. Not part of the engine's API. */
	SharedPointerInternals::FReferenceControllerBase* StandinGetController() const { return Controller; }

private:
	ObjectType* Object;
	SharedPointerInternals::FReferenceControllerBase* Controller;
};

/**
 * A shared pointer that may be null. In ThreadSafe mode copies may be made and released on any thread; one
 * TSharedPtr object must not be assigned on one thread while another reads it.
 */
template <class ObjectType, ESPMode Mode>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}

	/** Takes ownership of a new object (null gives an empty pointer). */
	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	explicit TSharedPtr(OtherType* InObject)
		: Object(InObject)
		, Controller(InObject ? SharedPointerInternals::NewDefaultReferenceController(InObject) : nullptr)
	{
		SharedPointerInternals::EnableSharedFromThis<Mode>(Controller, InObject);
	}

	/** Takes ownership of a new object with a custom deleter. */
	template <typename OtherType, typename DeleterType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TSharedPtr(OtherType* InObject, DeleterType&& Deleter)
		: Object(InObject)
		, Controller(InObject ? SharedPointerInternals::NewCustomReferenceController(InObject, std::forward<DeleterType>(Deleter)) : nullptr)
	{
		SharedPointerInternals::EnableSharedFromThis<Mode>(Controller, InObject);
	}

	/** Adopts MakeShareable's result. */
	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TSharedPtr(const SharedPointerInternals::TRawPtrProxy<OtherType>& Proxy)
		: Object(Proxy.Object)
		, Controller(Proxy.Controller)
	{
		SharedPointerInternals::EnableSharedFromThis<Mode>(Controller, Proxy.Object);
	}

	TSharedPtr(const TSharedPtr& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		if (Controller)
		{
			SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
		}
	}

	TSharedPtr(TSharedPtr&& Other) noexcept
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		if (Controller)
		{
			SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
		}
	}

	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TSharedPtr(TSharedPtr<OtherType, Mode>&& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TSharedPtr(const TSharedRef<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
	}

	/** Aliasing: shares Other's ownership while pointing at InObject. */
	template <typename OtherType>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other, ObjectType* InObject)
		: Object(Other.Controller ? InObject : nullptr)
		, Controller(Other.Controller)
	{
		if (Controller)
		{
			SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
		}
	}

	template <typename OtherType>
	TSharedPtr(const TSharedRef<OtherType, Mode>& Other, ObjectType* InObject)
		: Object(InObject)
		, Controller(Other.Controller)
	{
		SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
	}

	~TSharedPtr()
	{
		if (Controller)
		{
			SharedPointerInternals::FReferenceControllerOps<Mode>::ReleaseSharedReference(Controller);
		}
	}

	TSharedPtr& operator=(const TSharedPtr& Other)
	{
		TSharedPtr Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	TSharedPtr& operator=(TSharedPtr&& Other) noexcept
	{
		if (this != &Other)
		{
			TSharedPtr Temp(std::move(Other));
			SwapWith(Temp);
		}
		return *this;
	}

	TSharedPtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	template <typename OtherType>
	TSharedPtr& operator=(const SharedPointerInternals::TRawPtrProxy<OtherType>& Proxy)
	{
		TSharedPtr Temp(Proxy);
		SwapWith(Temp);
		return *this;
	}

	/** A shared reference to the object; asserts when the pointer is null. */
	TSharedRef<ObjectType, Mode> ToSharedRef() const
	{
		check(IsValid());
		SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(Controller);
		return TSharedRef<ObjectType, Mode>::StandinAdopt(Object, Controller);
	}

	/** The object, or null. */
	ObjectType* Get() const { return Object; }

	/** True when the pointer holds an object. */
	bool IsValid() const { return Object != nullptr; }
	explicit operator bool() const { return Object != nullptr; }

	/** The object; asserts when null. */
	ObjectType& operator*() const
	{
		check(IsValid());
		return *Object;
	}

	ObjectType* operator->() const
	{
		check(IsValid());
		return Object;
	}

	/** Releases this owner's reference; the pointer becomes null. */
	void Reset()
	{
		TSharedPtr Temp;
		SwapWith(Temp);
	}

	int32 GetSharedReferenceCount() const { return Controller ? SharedPointerInternals::FReferenceControllerOps<Mode>::GetSharedReferenceCount(Controller) : 0; }
	bool IsUnique() const { return GetSharedReferenceCount() == 1; }

	/** Stand-in internals: adopt an already counted reference. Not part of the engine's API; never call it. */
	static TSharedPtr StandinAdopt(ObjectType* InObject, SharedPointerInternals::FReferenceControllerBase* InController)
	{
		TSharedPtr Result;
		Result.Object = InObject;
		Result.Controller = InController;
		return Result;
	}

	/** Stand-in internals: the reference controller. Not part of the engine's API. */
	SharedPointerInternals::FReferenceControllerBase* StandinGetController() const { return Controller; }

private:
	template <class, ESPMode> friend class TSharedRef;
	template <class, ESPMode> friend class TSharedPtr;
	template <class, ESPMode> friend class TWeakPtr;

	void SwapWith(TSharedPtr& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Controller, Other.Controller);
	}

	ObjectType* Object = nullptr;
	SharedPointerInternals::FReferenceControllerBase* Controller = nullptr;
};

/**
 * A weak reference: does not keep the object alive. Pin() gives a shared pointer, null once the last shared
 * reference is gone (also from inside the object's destructor). In ThreadSafe mode safe to copy, pin and release on
 * any thread.
 */
template <class ObjectType, ESPMode Mode>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(std::nullptr_t) {}

	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TWeakPtr(const TSharedRef<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		SharedPointerInternals::FReferenceControllerOps<Mode>::AddWeakReference(Controller);
	}

	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TWeakPtr(const TSharedPtr<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		if (Controller)
		{
			SharedPointerInternals::FReferenceControllerOps<Mode>::AddWeakReference(Controller);
		}
	}

	TWeakPtr(const TWeakPtr& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		if (Controller)
		{
			SharedPointerInternals::FReferenceControllerOps<Mode>::AddWeakReference(Controller);
		}
	}

	TWeakPtr(TWeakPtr&& Other) noexcept
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TWeakPtr(const TWeakPtr<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		if (Controller)
		{
			SharedPointerInternals::FReferenceControllerOps<Mode>::AddWeakReference(Controller);
		}
	}

	template <typename OtherType, typename std::enable_if<std::is_convertible<OtherType*, ObjectType*>::value, int>::type = 0>
	TWeakPtr(TWeakPtr<OtherType, Mode>&& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	~TWeakPtr()
	{
		if (Controller)
		{
			SharedPointerInternals::FReferenceControllerOps<Mode>::ReleaseWeakReference(Controller);
		}
	}

	TWeakPtr& operator=(const TWeakPtr& Other)
	{
		TWeakPtr Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	TWeakPtr& operator=(TWeakPtr&& Other) noexcept
	{
		if (this != &Other)
		{
			TWeakPtr Temp(std::move(Other));
			SwapWith(Temp);
		}
		return *this;
	}

	template <typename OtherType>
	TWeakPtr& operator=(const TWeakPtr<OtherType, Mode>& Other)
	{
		TWeakPtr Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	template <typename OtherType>
	TWeakPtr& operator=(const TSharedRef<OtherType, Mode>& Other)
	{
		TWeakPtr Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	template <typename OtherType>
	TWeakPtr& operator=(const TSharedPtr<OtherType, Mode>& Other)
	{
		TWeakPtr Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	TWeakPtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	/** A shared pointer to the object, or null when it is gone. */
	TSharedPtr<ObjectType, Mode> Pin() const
	{
		if (Controller && SharedPointerInternals::FReferenceControllerOps<Mode>::ConditionallyAddSharedReference(Controller))
		{
			return TSharedPtr<ObjectType, Mode>::StandinAdopt(Object, Controller);
		}
		return TSharedPtr<ObjectType, Mode>();
	}

	/** True while the object lives; may turn false at any moment when other threads hold the last references. */
	bool IsValid() const
	{
		return Object != nullptr && Controller && SharedPointerInternals::FReferenceControllerOps<Mode>::GetSharedReferenceCount(Controller) > 0;
	}

	/** Forgets the object. */
	void Reset()
	{
		TWeakPtr Temp;
		SwapWith(Temp);
	}

	/** True when this refers to the object at that address (whether or not it still lives). */
	bool HasSameObject(const void* InOtherPtr) const
	{
		return Pin().Get() == InOtherPtr;
	}

	/** Stand-in internals: the referenced address, alive or not. Used for comparisons and hashing. */
	ObjectType* StandinGetObjectAddress() const { return Object; }

private:
	template <class, ESPMode> friend class TWeakPtr;
	template <class, ESPMode> friend class TSharedFromThis;

	void SwapWith(TWeakPtr& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Controller, Other.Controller);
	}

	ObjectType* Object = nullptr;
	SharedPointerInternals::FReferenceControllerBase* Controller = nullptr;
};

/**
 * Base for objects that need a shared reference to themselves. AsShared() asserts while no shared reference exists
 * yet (inside the constructor, or for an object not owned by a shared pointer).
 */
template <class ObjectType, ESPMode Mode>
class TSharedFromThis
{
public:
	/** A shared reference to this object; asserts when none exists. */
	TSharedRef<ObjectType, Mode> AsShared()
	{
		TSharedPtr<ObjectType, Mode> SharedThis(WeakThis.Pin());
		check(SharedThis.Get() == this);
		return SharedThis.ToSharedRef();
	}

	TSharedRef<ObjectType const, Mode> AsShared() const
	{
		TSharedPtr<ObjectType const, Mode> SharedThis(WeakThis.Pin());
		check(SharedThis.Get() == this);
		return SharedThis.ToSharedRef();
	}

	/** True once a shared reference to this object has been made and while one lives. */
	bool DoesSharedInstanceExist() const
	{
		return WeakThis.IsValid();
	}

protected:
	/** A shared reference to a derived object, typed as the derived class. */
	template <class OtherType>
	static TSharedRef<OtherType, Mode> SharedThis(OtherType* ThisPtr)
	{
		return StaticCastSharedRef<OtherType>(ThisPtr->AsShared());
	}

	template <class OtherType>
	static TSharedRef<OtherType const, Mode> SharedThis(const OtherType* ThisPtr)
	{
		return StaticCastSharedRef<OtherType const>(ThisPtr->AsShared());
	}

	TSharedFromThis() = default;

	// Copying an object does not copy who owns it.
	TSharedFromThis(const TSharedFromThis&) {}
	TSharedFromThis& operator=(const TSharedFromThis&) { return *this; }

	~TSharedFromThis() = default;

public:
	/** Called when a shared owner of this object is made; records the first one. Not for plugin code. */
	void UpdateWeakReferenceInternal(SharedPointerInternals::FReferenceControllerBase* Controller) const
	{
		if (!WeakThis.IsValid())
		{
			TWeakPtr<ObjectType, Mode> NewWeakThis;
			NewWeakThis.Object = static_cast<ObjectType*>(const_cast<TSharedFromThis*>(this));
			NewWeakThis.Controller = Controller;
			SharedPointerInternals::FReferenceControllerOps<Mode>::AddWeakReference(Controller);
			WeakThis.SwapWith(NewWeakThis);
		}
	}

private:
	mutable TWeakPtr<ObjectType, Mode> WeakThis;
};

/** Creates an object and its reference counts in one allocation. Never null. */
template <typename ObjectType, ESPMode Mode = ESPMode::Fast, typename... ArgTypes>
FORCEINLINE TSharedRef<ObjectType, Mode> MakeShared(ArgTypes&&... Args)
{
	auto* Controller = new SharedPointerInternals::TIntrusiveReferenceController<ObjectType>(std::forward<ArgTypes>(Args)...);
	TSharedRef<ObjectType, Mode> Result = TSharedRef<ObjectType, Mode>::StandinAdopt(Controller->GetObjectPtr(), Controller);
	SharedPointerInternals::EnableSharedFromThis<Mode>(Controller, Controller->GetObjectPtr());
	return Result;
}

/** Hands a new object to a shared pointer or reference of any mode. */
template <typename ObjectType>
FORCEINLINE SharedPointerInternals::TRawPtrProxy<ObjectType> MakeShareable(ObjectType* InObject)
{
	return SharedPointerInternals::TRawPtrProxy<ObjectType>(InObject);
}

/** The same with a custom deleter, called with the object when the last shared reference goes. */
template <typename ObjectType, typename DeleterType>
FORCEINLINE SharedPointerInternals::TRawPtrProxy<ObjectType> MakeShareable(ObjectType* InObject, DeleterType&& Deleter)
{
	return SharedPointerInternals::TRawPtrProxy<ObjectType>(InObject, std::forward<DeleterType>(Deleter));
}

/** static_cast between shared references of one mode. */
template <class CastToType, class CastFromType, ESPMode Mode>
TSharedRef<CastToType, Mode> StaticCastSharedRef(const TSharedRef<CastFromType, Mode>& InSharedRef)
{
	SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(InSharedRef.StandinGetController());
	return TSharedRef<CastToType, Mode>::StandinAdopt(static_cast<CastToType*>(&InSharedRef.Get()), InSharedRef.StandinGetController());
}

/** static_cast between shared pointers of one mode; null stays null. */
template <class CastToType, class CastFromType, ESPMode Mode>
FORCEINLINE TSharedPtr<CastToType, Mode> StaticCastSharedPtr(const TSharedPtr<CastFromType, Mode>& InSharedPtr)
{
	if (!InSharedPtr.StandinGetController())
	{
		return TSharedPtr<CastToType, Mode>();
	}
	SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(InSharedPtr.StandinGetController());
	return TSharedPtr<CastToType, Mode>::StandinAdopt(static_cast<CastToType*>(InSharedPtr.Get()), InSharedPtr.StandinGetController());
}

/** const_cast between shared references of one mode. */
template <class CastToType, class CastFromType, ESPMode Mode>
FORCEINLINE TSharedRef<CastToType, Mode> ConstCastSharedRef(const TSharedRef<CastFromType, Mode>& InSharedRef)
{
	SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(InSharedRef.StandinGetController());
	return TSharedRef<CastToType, Mode>::StandinAdopt(const_cast<CastToType*>(&InSharedRef.Get()), InSharedRef.StandinGetController());
}

/** const_cast between shared pointers of one mode; null stays null. */
template <class CastToType, class CastFromType, ESPMode Mode>
FORCEINLINE TSharedPtr<CastToType, Mode> ConstCastSharedPtr(const TSharedPtr<CastFromType, Mode>& InSharedPtr)
{
	if (!InSharedPtr.StandinGetController())
	{
		return TSharedPtr<CastToType, Mode>();
	}
	SharedPointerInternals::FReferenceControllerOps<Mode>::AddSharedReference(InSharedPtr.StandinGetController());
	return TSharedPtr<CastToType, Mode>::StandinAdopt(const_cast<CastToType*>(InSharedPtr.Get()), InSharedPtr.StandinGetController());
}

// Comparisons compare the objects' addresses.

template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator==(const TSharedRef<A, Mode>& X, const TSharedRef<B, Mode>& Y) { return &X.Get() == &Y.Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator!=(const TSharedRef<A, Mode>& X, const TSharedRef<B, Mode>& Y) { return &X.Get() != &Y.Get(); }

template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator==(const TSharedPtr<A, Mode>& X, const TSharedPtr<B, Mode>& Y) { return X.Get() == Y.Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator!=(const TSharedPtr<A, Mode>& X, const TSharedPtr<B, Mode>& Y) { return X.Get() != Y.Get(); }

template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator==(const TSharedPtr<A, Mode>& X, const TSharedRef<B, Mode>& Y) { return X.Get() == &Y.Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator!=(const TSharedPtr<A, Mode>& X, const TSharedRef<B, Mode>& Y) { return X.Get() != &Y.Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator==(const TSharedRef<A, Mode>& X, const TSharedPtr<B, Mode>& Y) { return &X.Get() == Y.Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator!=(const TSharedRef<A, Mode>& X, const TSharedPtr<B, Mode>& Y) { return &X.Get() != Y.Get(); }

template <class A, ESPMode Mode>
FORCEINLINE bool operator==(const TSharedPtr<A, Mode>& X, std::nullptr_t) { return !X.IsValid(); }
template <class A, ESPMode Mode>
FORCEINLINE bool operator==(std::nullptr_t, const TSharedPtr<A, Mode>& X) { return !X.IsValid(); }
template <class A, ESPMode Mode>
FORCEINLINE bool operator!=(const TSharedPtr<A, Mode>& X, std::nullptr_t) { return X.IsValid(); }
template <class A, ESPMode Mode>
FORCEINLINE bool operator!=(std::nullptr_t, const TSharedPtr<A, Mode>& X) { return X.IsValid(); }

template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator==(const TWeakPtr<A, Mode>& X, const TWeakPtr<B, Mode>& Y) { return X.Pin().Get() == Y.Pin().Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator!=(const TWeakPtr<A, Mode>& X, const TWeakPtr<B, Mode>& Y) { return X.Pin().Get() != Y.Pin().Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator==(const TWeakPtr<A, Mode>& X, const TSharedPtr<B, Mode>& Y) { return X.Pin().Get() == Y.Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator!=(const TWeakPtr<A, Mode>& X, const TSharedPtr<B, Mode>& Y) { return X.Pin().Get() != Y.Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator==(const TSharedPtr<A, Mode>& X, const TWeakPtr<B, Mode>& Y) { return X.Get() == Y.Pin().Get(); }
template <class A, class B, ESPMode Mode>
FORCEINLINE bool operator!=(const TSharedPtr<A, Mode>& X, const TWeakPtr<B, Mode>& Y) { return X.Get() != Y.Pin().Get(); }
template <class A, ESPMode Mode>
FORCEINLINE bool operator==(const TWeakPtr<A, Mode>& X, std::nullptr_t) { return !X.IsValid(); }
template <class A, ESPMode Mode>
FORCEINLINE bool operator!=(const TWeakPtr<A, Mode>& X, std::nullptr_t) { return X.IsValid(); }

/** Hashes the object's address, so pointers can key a TMap or TSet. */
template <class ObjectType, ESPMode Mode>
FORCEINLINE uint32 GetTypeHash(const TSharedRef<ObjectType, Mode>& InSharedRef)
{
	return PointerHash(&InSharedRef.Get());
}

template <class ObjectType, ESPMode Mode>
FORCEINLINE uint32 GetTypeHash(const TSharedPtr<ObjectType, Mode>& InSharedPtr)
{
	return PointerHash(InSharedPtr.Get());
}

/** Hashes the address the weak pointer was made from, which stays the same after the object dies. */
template <class ObjectType, ESPMode Mode>
FORCEINLINE uint32 GetTypeHash(const TWeakPtr<ObjectType, Mode>& InWeakPtr)
{
	return PointerHash(InWeakPtr.StandinGetObjectAddress());
}
