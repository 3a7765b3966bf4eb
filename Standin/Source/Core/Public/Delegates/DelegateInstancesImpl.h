#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Delegates/DelegateInstanceInterface.h"

#include <tuple>
#include <type_traits>
#include <utility>

// The concrete kinds of binding. Payload values are stored at binding time and passed, as const values, after the
// call's own arguments.

/** Holds the handle every kind of binding carries; copies keep it. */
template <typename FuncType>
class TCommonDelegateInstanceState : public IBaseDelegateInstance<FuncType>
{
public:
	TCommonDelegateInstanceState()
		: Handle(FDelegateHandle::GenerateNewHandle)
	{
	}

	virtual FDelegateHandle GetHandle() const override
	{
		return Handle;
	}

private:
	FDelegateHandle Handle;
};

/** A lambda or other functor, copied into the binding. Tracks no object. */
template <typename FuncType, typename FunctorType, typename... VarTypes>
class TFunctorDelegateInstance;

template <typename RetValType, typename... ParamTypes, typename FunctorType, typename... VarTypes>
class TFunctorDelegateInstance<RetValType(ParamTypes...), FunctorType, VarTypes...> final
	: public TCommonDelegateInstanceState<RetValType(ParamTypes...)>
{
public:
	template <typename InFunctorType>
	explicit TFunctorDelegateInstance(InFunctorType&& InFunctor, VarTypes... Vars)
		: Functor(std::forward<InFunctorType>(InFunctor))
		, Payload(std::move(Vars)...)
	{
	}

	virtual IBaseDelegateInstance<RetValType(ParamTypes...)>* Clone() const override
	{
		return new TFunctorDelegateInstance(*this);
	}

	virtual bool IsSafeToExecute() const override
	{
		return true;
	}

	virtual bool HasSameObject(const void* InUserObject) const override
	{
		return false;
	}

	virtual RetValType Execute(ParamTypes... Params) const override
	{
		return Call(std::index_sequence_for<VarTypes...>(), std::forward<ParamTypes>(Params)...);
	}

	virtual bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		Execute(std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	template <std::size_t... Indices>
	RetValType Call(std::index_sequence<Indices...>, ParamTypes... Params) const
	{
		return Functor(std::forward<ParamTypes>(Params)..., std::get<Indices>(Payload)...);
	}

	// Mutable: a mutable lambda may change its own captures when called, as in the engine.
	mutable FunctorType Functor;
	std::tuple<VarTypes...> Payload;
};

/** A free or static function. */
template <typename FuncType, typename... VarTypes>
class TStaticDelegateInstance;

template <typename RetValType, typename... ParamTypes, typename... VarTypes>
class TStaticDelegateInstance<RetValType(ParamTypes...), VarTypes...> final
	: public TCommonDelegateInstanceState<RetValType(ParamTypes...)>
{
public:
	typedef RetValType (*FFuncPtr)(ParamTypes..., VarTypes...);

	explicit TStaticDelegateInstance(FFuncPtr InFunc, VarTypes... Vars)
		: Func(InFunc)
		, Payload(std::move(Vars)...)
	{
		check(Func != nullptr);
	}

	virtual IBaseDelegateInstance<RetValType(ParamTypes...)>* Clone() const override
	{
		return new TStaticDelegateInstance(*this);
	}

	virtual bool IsSafeToExecute() const override
	{
		return true;
	}

	virtual bool HasSameObject(const void* InUserObject) const override
	{
		return false;
	}

	virtual RetValType Execute(ParamTypes... Params) const override
	{
		return Call(std::index_sequence_for<VarTypes...>(), std::forward<ParamTypes>(Params)...);
	}

	virtual bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		Execute(std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	template <std::size_t... Indices>
	RetValType Call(std::index_sequence<Indices...>, ParamTypes... Params) const
	{
		return Func(std::forward<ParamTypes>(Params)..., std::get<Indices>(Payload)...);
	}

	FFuncPtr Func;
	std::tuple<VarTypes...> Payload;
};

/**
 * A method on an object held by a plain pointer. Used for Raw bindings (the user unbinds in time) and for UObject
 * bindings (the object system keeps the objects alive while bound).
 */
template <bool bConst, typename UserClass, typename FuncType, typename... VarTypes>
class TRawMethodDelegateInstance;

template <bool bConst, typename UserClass, typename RetValType, typename... ParamTypes, typename... VarTypes>
class TRawMethodDelegateInstance<bConst, UserClass, RetValType(ParamTypes...), VarTypes...> final
	: public TCommonDelegateInstanceState<RetValType(ParamTypes...)>
{
public:
	typedef typename StandinDelegatePrivate::TMemFunPtrType<bConst, UserClass, RetValType(ParamTypes..., VarTypes...)>::Type FMethodPtr;
	typedef std::conditional_t<bConst, const UserClass, UserClass> FObjectType;

	TRawMethodDelegateInstance(FObjectType* InUserObject, FMethodPtr InMethodPtr, VarTypes... Vars)
		: UserObject(InUserObject)
		, MethodPtr(InMethodPtr)
		, Payload(std::move(Vars)...)
	{
		check(UserObject != nullptr && MethodPtr != nullptr);
	}

	virtual IBaseDelegateInstance<RetValType(ParamTypes...)>* Clone() const override
	{
		return new TRawMethodDelegateInstance(*this);
	}

	virtual bool IsSafeToExecute() const override
	{
		return true;
	}

	virtual bool HasSameObject(const void* InUserObject) const override
	{
		return static_cast<const void*>(UserObject) == InUserObject;
	}

	virtual RetValType Execute(ParamTypes... Params) const override
	{
		return Call(std::index_sequence_for<VarTypes...>(), std::forward<ParamTypes>(Params)...);
	}

	virtual bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		Execute(std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	template <std::size_t... Indices>
	RetValType Call(std::index_sequence<Indices...>, ParamTypes... Params) const
	{
		return (UserObject->*MethodPtr)(std::forward<ParamTypes>(Params)..., std::get<Indices>(Payload)...);
	}

	FObjectType* UserObject;
	FMethodPtr MethodPtr;
	std::tuple<VarTypes...> Payload;
};

/**
 * A method on an object owned by shared pointers, held weakly: the binding never keeps the object alive, reports
 * itself unsafe once the object is gone, and pins the object for the length of each call.
 */
template <bool bConst, typename UserClass, typename WeakPtrType, typename FuncType, typename... VarTypes>
class TSPMethodDelegateInstance;

template <bool bConst, typename UserClass, typename WeakPtrType, typename RetValType, typename... ParamTypes, typename... VarTypes>
class TSPMethodDelegateInstance<bConst, UserClass, WeakPtrType, RetValType(ParamTypes...), VarTypes...> final
	: public TCommonDelegateInstanceState<RetValType(ParamTypes...)>
{
public:
	typedef typename StandinDelegatePrivate::TMemFunPtrType<bConst, UserClass, RetValType(ParamTypes..., VarTypes...)>::Type FMethodPtr;
	typedef std::conditional_t<bConst, const UserClass, UserClass> FObjectType;

	/** InWeakObject tracks the lifetime of InUserObject (it may point at a base class of it). */
	TSPMethodDelegateInstance(WeakPtrType InWeakObject, FObjectType* InUserObject, FMethodPtr InMethodPtr, VarTypes... Vars)
		: WeakObject(std::move(InWeakObject))
		, UserObject(InUserObject)
		, MethodPtr(InMethodPtr)
		, Payload(std::move(Vars)...)
	{
		check(UserObject != nullptr && MethodPtr != nullptr);
	}

	virtual IBaseDelegateInstance<RetValType(ParamTypes...)>* Clone() const override
	{
		return new TSPMethodDelegateInstance(*this);
	}

	virtual bool IsSafeToExecute() const override
	{
		return WeakObject.IsValid();
	}

	virtual bool HasSameObject(const void* InUserObject) const override
	{
		return static_cast<const void*>(UserObject) == InUserObject;
	}

	virtual RetValType Execute(ParamTypes... Params) const override
	{
		const auto Pinned = WeakObject.Pin();
		check(Pinned.IsValid());
		return Call(std::index_sequence_for<VarTypes...>(), std::forward<ParamTypes>(Params)...);
	}

	virtual bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		const auto Pinned = WeakObject.Pin();
		if (!Pinned.IsValid())
		{
			return false;
		}
		Call(std::index_sequence_for<VarTypes...>(), std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	template <std::size_t... Indices>
	RetValType Call(std::index_sequence<Indices...>, ParamTypes... Params) const
	{
		return (UserObject->*MethodPtr)(std::forward<ParamTypes>(Params)..., std::get<Indices>(Payload)...);
	}

	WeakPtrType WeakObject;
	FObjectType* UserObject;
	FMethodPtr MethodPtr;
	std::tuple<VarTypes...> Payload;
};
