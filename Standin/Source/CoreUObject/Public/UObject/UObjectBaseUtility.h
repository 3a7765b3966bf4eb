#pragma once

#include "CoreMinimal.h"
#include "UObject/UObjectBase.h"

class UPackage;

/** Convenience functions on every object. */
class COREUOBJECT_API UObjectBaseUtility : public UObjectBase
{
public:
	/** The object's name as a string ("None" when it has none). */
	FString GetName() const
	{
		return GetFName().ToString();
	}

	/** The package at the top of the outer chain; a package is its own outermost. */
	UPackage* GetOutermost() const;

	/** True when any of the flags is set. */
	bool HasAnyFlags(EObjectFlags FlagsToCheck) const
	{
		return (GetFlags() & FlagsToCheck) != RF_NoFlags;
	}

	/** True when all of the flags are set. */
	bool HasAllFlags(EObjectFlags FlagsToCheck) const
	{
		return (GetFlags() & FlagsToCheck) == FlagsToCheck;
	}

	/** Marks the object as destroyed. There is no collector: the object itself stays in memory until process end. */
	void MarkPendingKill()
	{
		bPendingKill = true;
	}

	/** True once MarkPendingKill was called. */
	bool IsPendingKill() const
	{
		return bPendingKill;
	}

protected:
	UObjectBaseUtility() = default;
};
