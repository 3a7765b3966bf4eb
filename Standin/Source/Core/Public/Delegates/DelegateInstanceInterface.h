#pragma once

#include "CoreTypes.h"
#include "Delegates/IDelegateInstance.h"

namespace StandinDelegatePrivate
{
	/** The member function pointer type of Class for a signature, const-qualified when bConst. */
	template <bool bConst, typename Class, typename FuncType>
	struct TMemFunPtrType;

	template <typename Class, typename RetType, typename... ArgTypes>
	struct TMemFunPtrType<false, Class, RetType(ArgTypes...)>
	{
		typedef RetType (Class::*Type)(ArgTypes...);
	};

	template <typename Class, typename RetType, typename... ArgTypes>
	struct TMemFunPtrType<true, Class, RetType(ArgTypes...)>
	{
		typedef RetType (Class::*Type)(ArgTypes...) const;
	};

	/**
	 * Puts a parameter into a non-deduced context: the payload types are taken from the payload arguments only, and
	 * the bound function must then match the delegate's parameters followed by exactly those types, as in the engine.
	 */
	template <typename T>
	struct TIdentity
	{
		typedef T Type;
	};
}

/** The signature-specific face of a bound delegate instance. Instances are immutable once made, except for the state
 * of a mutable functor. */
template <typename FuncType>
class IBaseDelegateInstance;

template <typename RetValType, typename... ParamTypes>
class IBaseDelegateInstance<RetValType(ParamTypes...)> : public IDelegateInstance
{
public:
	/** A new copy of this binding that keeps its handle. The caller owns it. */
	virtual IBaseDelegateInstance* Clone() const = 0;

	/** Calls the bound function. Asserts when a weakly held object is gone. */
	virtual RetValType Execute(ParamTypes... Params) const = 0;

	/** Calls the bound function if its object is still there (kept alive for the call); returns whether it ran. */
	virtual bool ExecuteIfSafe(ParamTypes... Params) const = 0;
};
