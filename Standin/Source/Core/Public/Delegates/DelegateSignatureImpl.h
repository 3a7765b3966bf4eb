#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/SharedPointer.h"
#include "Delegates/DelegateInstancesImpl.h"

#include <memory>
#include <type_traits>
#include <utility>

template <typename DelegateSignature>
class TMulticastDelegate;

namespace StandinDelegatePrivate
{
	/** The weak pointer type that tracks what a shared reference points at. */
	template <typename SharedRefType>
	struct TWeakOfSharedRef;

	template <typename ObjectType, ESPMode Mode>
	struct TWeakOfSharedRef<TSharedRef<ObjectType, Mode>>
	{
		typedef TWeakPtr<ObjectType, Mode> Type;
		static constexpr ESPMode SPMode = Mode;
	};
}

/**
 * A single-cast delegate: empty, or bound to one function (lambda, static, raw method, weakly held shared-pointer
 * method, object method) with optional payload values. Copies copy the binding (and keep its handle). Not
 * thread-safe: bind and call a delegate on one thread at a time.
 */
template <typename DelegateSignature>
class TDelegate;

template <typename InRetValType, typename... ParamTypes>
class TDelegate<InRetValType(ParamTypes...)>
{
	typedef InRetValType FuncType(ParamTypes...);
	typedef IBaseDelegateInstance<FuncType> FDelegateInstanceInterface;

	template <bool bConst, typename UserClass, typename... VarTypes>
	using TMethodPtr = typename StandinDelegatePrivate::TMemFunPtrType<bConst, UserClass, InRetValType(ParamTypes..., VarTypes...)>::Type;

	template <typename... VarTypes>
	using TFuncPtr = typename StandinDelegatePrivate::TIdentity<InRetValType (*)(ParamTypes..., VarTypes...)>::Type;

public:
	typedef InRetValType RetValType;

	/** An unbound delegate. */
	TDelegate() = default;

	/** An unbound delegate (lets "= nullptr" clear one). */
	TDelegate(std::nullptr_t)
	{
	}

	TDelegate(const TDelegate& Other)
		: Instance(Other.CloneInstance())
	{
	}

	TDelegate(TDelegate&& Other) = default;

	TDelegate& operator=(const TDelegate& Other)
	{
		if (this != &Other)
		{
			Instance = Other.CloneInstance();
		}
		return *this;
	}

	TDelegate& operator=(TDelegate&& Other) = default;

	// Creation. Payload values (Vars) follow the function and are passed after the call's arguments.

	/** Binds a free or static function. */
	template <typename... VarTypes>
	static TDelegate CreateStatic(TFuncPtr<VarTypes...> InFunc, VarTypes... Vars)
	{
		return TDelegate(new TStaticDelegateInstance<FuncType, VarTypes...>(InFunc, std::move(Vars)...));
	}

	/** Binds a copy of a lambda or other functor. Nothing is tracked: captured pointers must outlive the binding. */
	template <typename FunctorType, typename... VarTypes>
	static TDelegate CreateLambda(FunctorType&& InFunctor, VarTypes... Vars)
	{
		typedef std::decay_t<FunctorType> FStoredFunctor;
		return TDelegate(new TFunctorDelegateInstance<FuncType, FStoredFunctor, VarTypes...>(std::forward<FunctorType>(InFunctor), std::move(Vars)...));
	}

	/** Binds a method on a plain pointer; nothing is tracked, so the user must unbind before the object dies. */
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateRaw(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return TDelegate(new TRawMethodDelegateInstance<false, UserClass, FuncType, VarTypes...>(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateRaw(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return TDelegate(new TRawMethodDelegateInstance<true, UserClass, FuncType, VarTypes...>(InUserObject, InFunc, std::move(Vars)...));
	}

	/** Binds a method on a shared object, held weakly: the call is skipped (or asserts, for Execute) once it is gone. */
	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	static TDelegate CreateSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		typedef TWeakPtr<UserClass, Mode> FWeak;
		return TDelegate(new TSPMethodDelegateInstance<false, UserClass, FWeak, FuncType, VarTypes...>(FWeak(InUserObjectRef), &InUserObjectRef.Get(), InFunc, std::move(Vars)...));
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	static TDelegate CreateSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		typedef TWeakPtr<UserClass, Mode> FWeak;
		return TDelegate(new TSPMethodDelegateInstance<true, UserClass, FWeak, FuncType, VarTypes...>(FWeak(InUserObjectRef), &InUserObjectRef.Get(), InFunc, std::move(Vars)...));
	}

	/** As above, for an object deriving from TSharedFromThis (usually "this"); asserts if no shared reference exists yet. */
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateSP(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return MakeSPFromThis<false>(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateSP(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return MakeSPFromThis<true>(InUserObject, InFunc, std::move(Vars)...);
	}

	/** CreateSP restricted to thread-safe shared objects. */
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateThreadSafeSP(const TSharedRef<UserClass, ESPMode::ThreadSafe>& InUserObjectRef, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return CreateSP(InUserObjectRef, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateThreadSafeSP(const TSharedRef<UserClass, ESPMode::ThreadSafe>& InUserObjectRef, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return CreateSP(InUserObjectRef, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateThreadSafeSP(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		static_assert(StandinDelegatePrivate::TWeakOfSharedRef<decltype(InUserObject->AsShared())>::SPMode == ESPMode::ThreadSafe, "CreateThreadSafeSP needs a thread-safe TSharedFromThis");
		return MakeSPFromThis<false>(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateThreadSafeSP(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		static_assert(StandinDelegatePrivate::TWeakOfSharedRef<decltype(InUserObject->AsShared())>::SPMode == ESPMode::ThreadSafe, "CreateThreadSafeSP needs a thread-safe TSharedFromThis");
		return MakeSPFromThis<true>(InUserObject, InFunc, std::move(Vars)...);
	}

	/** Binds a method on an engine object (UObject). The object system keeps bound objects alive here. */
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateUObject(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return TDelegate(new TRawMethodDelegateInstance<false, UserClass, FuncType, VarTypes...>(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateUObject(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return TDelegate(new TRawMethodDelegateInstance<true, UserClass, FuncType, VarTypes...>(InUserObject, InFunc, std::move(Vars)...));
	}

	// Binding an existing delegate: the same as assigning the matching Create... result.

	template <typename... VarTypes>
	void BindStatic(TFuncPtr<VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateStatic(InFunc, std::move(Vars)...);
	}

	template <typename FunctorType, typename... VarTypes>
	void BindLambda(FunctorType&& InFunctor, VarTypes... Vars)
	{
		*this = CreateLambda(std::forward<FunctorType>(InFunctor), std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindRaw(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateRaw(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindRaw(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateRaw(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	void BindSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateSP(InUserObjectRef, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	void BindSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateSP(InUserObjectRef, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindSP(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateSP(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindSP(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateSP(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindThreadSafeSP(const TSharedRef<UserClass, ESPMode::ThreadSafe>& InUserObjectRef, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateThreadSafeSP(InUserObjectRef, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindThreadSafeSP(const TSharedRef<UserClass, ESPMode::ThreadSafe>& InUserObjectRef, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateThreadSafeSP(InUserObjectRef, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindThreadSafeSP(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateThreadSafeSP(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindThreadSafeSP(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateThreadSafeSP(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindUObject(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateUObject(InUserObject, InFunc, std::move(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindUObject(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		*this = CreateUObject(InUserObject, InFunc, std::move(Vars)...);
	}

	// Calling.

	/**
	 * Calls the bound function and returns its result. Asserts when unbound or when a weakly bound object is gone.
	 * The binding stays alive for the call even if the function unbinds or rebinds this delegate.
	 */
	RetValType Execute(ParamTypes... Params) const
	{
		const std::shared_ptr<FDelegateInstanceInterface> Running = Instance;
		check(Running != nullptr);
		return Running->Execute(std::forward<ParamTypes>(Params)...);
	}

	/** For delegates without a return value: calls the function if bound and its object still exists; returns whether it ran. */
	template <typename R = RetValType, std::enable_if_t<std::is_void<R>::value, int> = 0>
	bool ExecuteIfBound(ParamTypes... Params) const
	{
		const std::shared_ptr<FDelegateInstanceInterface> Running = Instance;
		return Running != nullptr && Running->ExecuteIfSafe(std::forward<ParamTypes>(Params)...);
	}

	// State.

	/** True when bound and, for a weak binding, the object still exists. */
	bool IsBound() const
	{
		return Instance != nullptr && Instance->IsSafeToExecute();
	}

	/** Whether the binding is a method on (or was made for) exactly this object. */
	bool IsBoundToObject(const void* InUserObject) const
	{
		return Instance != nullptr && InUserObject != nullptr && Instance->HasSameObject(InUserObject);
	}

	/** Drops the binding (and its payload). */
	void Unbind()
	{
		Instance.reset();
	}

	/** The handle of the current binding, or an unset handle when unbound. */
	FDelegateHandle GetHandle() const
	{
		return Instance != nullptr ? Instance->GetHandle() : FDelegateHandle();
	}

private:
	template <typename>
	friend class TMulticastDelegate;

	explicit TDelegate(FDelegateInstanceInterface* InInstance)
		: Instance(InInstance)
	{
	}

	std::shared_ptr<FDelegateInstanceInterface> CloneInstance() const
	{
		return Instance != nullptr ? std::shared_ptr<FDelegateInstanceInterface>(Instance->Clone()) : nullptr;
	}

	/** Tracks the object through its own TSharedFromThis base: the weak pointer may be typed as that base. */
	template <bool bConst, typename ObjectType, typename MethodPtrType, typename... VarTypes>
	static TDelegate MakeSPFromThis(ObjectType* InUserObject, MethodPtrType InFunc, VarTypes... Vars)
	{
		check(InUserObject != nullptr);
		typedef std::remove_const_t<ObjectType> FUserClass;
		const auto SharedBase = InUserObject->AsShared();
		typedef typename StandinDelegatePrivate::TWeakOfSharedRef<std::remove_const_t<decltype(SharedBase)>>::Type FWeak;
		return TDelegate(new TSPMethodDelegateInstance<bConst, FUserClass, FWeak, FuncType, VarTypes...>(FWeak(SharedBase), InUserObject, InFunc, std::move(Vars)...));
	}

	// Shared so that a call in progress keeps its binding alive while the callee unbinds or rebinds the delegate.
	std::shared_ptr<FDelegateInstanceInterface> Instance;
};
