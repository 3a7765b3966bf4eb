#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <new>
#include <type_traits>
#include <utility>

/** A value that may be absent. GetValue() asserts when it is. Not thread-safe. */
template <typename OptionalType>
class TOptional
{
public:
	/** An unset optional. */
	TOptional() = default;

	/** A set optional holding a copy of Value. */
	TOptional(const OptionalType& Value)
	{
		new (&Storage) OptionalType(Value);
		bIsSet = true;
	}

	TOptional(OptionalType&& Value)
	{
		new (&Storage) OptionalType(std::move(Value));
		bIsSet = true;
	}

	TOptional(const TOptional& Other)
	{
		if (Other.bIsSet)
		{
			new (&Storage) OptionalType(Other.GetValueRef());
			bIsSet = true;
		}
	}

	TOptional(TOptional&& Other)
	{
		if (Other.bIsSet)
		{
			new (&Storage) OptionalType(std::move(Other.GetValueRef()));
			bIsSet = true;
		}
	}

	~TOptional()
	{
		Reset();
	}

	TOptional& operator=(const TOptional& Other)
	{
		if (&Other != this)
		{
			if (Other.bIsSet)
			{
				Emplace(Other.GetValueRef());
			}
			else
			{
				Reset();
			}
		}
		return *this;
	}

	TOptional& operator=(TOptional&& Other)
	{
		if (&Other != this)
		{
			if (Other.bIsSet)
			{
				Emplace(std::move(Other.GetValueRef()));
			}
			else
			{
				Reset();
			}
		}
		return *this;
	}

	TOptional& operator=(const OptionalType& Value)
	{
		if (&Value != GetPtr())
		{
			Emplace(Value);
		}
		return *this;
	}

	TOptional& operator=(OptionalType&& Value)
	{
		if (&Value != GetPtr())
		{
			Emplace(std::move(Value));
		}
		return *this;
	}

	/** Destroys any held value and builds a new one from Args; returns it. */
	template <typename... ArgTypes>
	OptionalType& Emplace(ArgTypes&&... Args)
	{
		Reset();
		new (&Storage) OptionalType(std::forward<ArgTypes>(Args)...);
		bIsSet = true;
		return GetValueRef();
	}

	/** Destroys any held value; the optional becomes unset. */
	void Reset()
	{
		if (bIsSet)
		{
			bIsSet = false;
			GetValueRef().~OptionalType();
		}
	}

	/** True when a value is held. */
	bool IsSet() const { return bIsSet; }
	explicit operator bool() const { return bIsSet; }

	/** The held value; asserts when unset. */
	OptionalType& GetValue()
	{
		check(IsSet());
		return GetValueRef();
	}

	const OptionalType& GetValue() const
	{
		check(IsSet());
		return GetValueRef();
	}

	OptionalType* operator->() { return &GetValue(); }
	const OptionalType* operator->() const { return &GetValue(); }
	OptionalType& operator*() { return GetValue(); }
	const OptionalType& operator*() const { return GetValue(); }

	/** The held value, or DefaultValue when unset. */
	const OptionalType& Get(const OptionalType& DefaultValue) const
	{
		return bIsSet ? GetValueRef() : DefaultValue;
	}

	friend bool operator==(const TOptional& A, const TOptional& B)
	{
		if (A.bIsSet != B.bIsSet)
		{
			return false;
		}
		return !A.bIsSet || A.GetValueRef() == B.GetValueRef();
	}

	friend bool operator!=(const TOptional& A, const TOptional& B)
	{
		return !(A == B);
	}

private:
	OptionalType* GetPtr() { return bIsSet ? &GetValueRef() : nullptr; }
	OptionalType& GetValueRef() { return *reinterpret_cast<OptionalType*>(&Storage); }
	const OptionalType& GetValueRef() const { return *reinterpret_cast<const OptionalType*>(&Storage); }

	alignas(OptionalType) unsigned char Storage[sizeof(OptionalType)];
	bool bIsSet = false;
};

/** Hash of the value, or 0 when unset. */
template <typename OptionalType>
FORCEINLINE uint32 GetTypeHash(const TOptional<OptionalType>& Optional)
{
	return Optional.IsSet() ? GetTypeHash(Optional.GetValue()) : 0;
}
