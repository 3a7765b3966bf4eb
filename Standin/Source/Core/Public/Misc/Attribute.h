#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"
#include "Templates/Function.h"
#include "Delegates/Delegate.h"

#include <utility>

/**
 * A value that is either set directly or produced by a bound getter. Get() calls the getter on every read, so a
 * widget attribute bound to a function always shows current state. Not thread-safe.
 */
template <typename ObjectType>
class TAttribute
{
	template <class SourceType>
	using TConstMethodPtr = typename StandinDelegatePrivate::TMemFunPtrType<true, SourceType, ObjectType()>::Type;

public:
	/** The getter's delegate type. */
	DECLARE_DELEGATE_RetVal(ObjectType, FGetter);

	/** Not set: IsSet() is false and Get() returns a default-constructed value. */
	TAttribute()
		: Value()
		, bIsSet(false)
	{
	}

	/** Set to a value (implicit, so a plain value passes where an attribute is expected). */
	template <typename OtherType>
	TAttribute(const OtherType& InInitialValue)
		: Value(InInitialValue)
		, bIsSet(true)
	{
	}

	TAttribute(ObjectType&& InInitialValue)
		: Value(std::move(InInitialValue))
		, bIsSet(true)
	{
	}

	/** Bound to a const method of a shared object, held weakly. */
	template <class SourceType>
	TAttribute(TSharedRef<SourceType> InUserObject, TConstMethodPtr<SourceType> InMethodPtr)
		: Value()
		, bIsSet(true)
		, Getter(FGetter::CreateSP(InUserObject, InMethodPtr))
	{
	}

	/** Bound to a const method of an object deriving from TSharedFromThis, held weakly. */
	template <class SourceType>
	TAttribute(SourceType* InUserObject, TConstMethodPtr<SourceType> InMethodPtr)
		: Value()
		, bIsSet(true)
		, Getter(FGetter::CreateSP(InUserObject, InMethodPtr))
	{
	}

	/** An attribute bound to this getter. */
	static TAttribute Create(const FGetter& InGetter)
	{
		TAttribute Attribute;
		Attribute.Bind(InGetter);
		return Attribute;
	}

	/** An attribute bound to a callable. */
	static TAttribute Create(TFunction<ObjectType(void)>&& InLambda)
	{
		return Create(FGetter::CreateLambda(std::move(InLambda)));
	}

	/** An attribute bound to a lambda, with optional payload values passed to it after binding. */
	template <typename LambdaType, typename... PayloadTypes>
	static TAttribute CreateLambda(LambdaType&& InCallable, PayloadTypes&&... InputPayload)
	{
		return Create(FGetter::CreateLambda(std::forward<LambdaType>(InCallable), std::forward<PayloadTypes>(InputPayload)...));
	}

	/** Replaces any binding with a value. */
	template <typename OtherType>
	void Set(const OtherType& InNewValue)
	{
		Getter.Unbind();
		Value = InNewValue;
		bIsSet = true;
	}

	/** The value: the getter's result when bound (evaluated now), else the stored value. */
	const ObjectType& Get() const
	{
		if (Getter.IsBound())
		{
			Value = Getter.Execute();
		}
		return Value;
	}

	/** As Get(), or DefaultValue when the attribute is not set. */
	const ObjectType& Get(const ObjectType& DefaultValue) const
	{
		return bIsSet ? Get() : DefaultValue;
	}

	/** Binds a getter; the attribute counts as set from then on. */
	void Bind(const FGetter& InGetter)
	{
		bIsSet = true;
		Getter = InGetter;
	}

	/** Binds a const method of a shared object, held weakly. */
	template <class SourceType>
	void Bind(TSharedRef<SourceType> InUserObject, TConstMethodPtr<SourceType> InMethodPtr)
	{
		Bind(FGetter::CreateSP(InUserObject, InMethodPtr));
	}

	/** Binds a const method of an object deriving from TSharedFromThis, held weakly. */
	template <class SourceType>
	void Bind(SourceType* InUserObject, TConstMethodPtr<SourceType> InMethodPtr)
	{
		Bind(FGetter::CreateSP(InUserObject, InMethodPtr));
	}

	/** Binds a const method of a plain object; nothing is tracked, so the object must outlive the attribute. */
	template <class SourceType>
	void BindRaw(SourceType* InUserObject, TConstMethodPtr<SourceType> InMethodPtr)
	{
		Bind(FGetter::CreateRaw(InUserObject, InMethodPtr));
	}

	/** Whether a value or a getter was given. */
	bool IsSet() const
	{
		return bIsSet;
	}

	/** Whether a getter is bound (and its weakly held object, if any, still exists). */
	bool IsBound() const
	{
		return Getter.IsBound();
	}

	/** The bound getter (unbound when the attribute holds a plain value). */
	const FGetter& GetBinding() const
	{
		return Getter;
	}

	/** Same binding (by handle) or, when neither is bound, same set state and equal values. */
	bool IdenticalTo(const TAttribute& InOther) const
	{
		const bool bIsBound = IsBound();
		if (bIsBound != InOther.IsBound())
		{
			return false;
		}
		if (bIsBound)
		{
			return Getter.GetHandle() == InOther.Getter.GetHandle();
		}
		return bIsSet == InOther.bIsSet && (!bIsSet || Value == InOther.Value);
	}

private:
	// Mutable: Get() caches the getter's latest result so it can return a reference.
	mutable ObjectType Value;
	bool bIsSet;
	FGetter Getter;
};
