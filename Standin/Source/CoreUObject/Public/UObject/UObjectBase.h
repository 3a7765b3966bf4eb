#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UObject;

/**
 * The identity every object carries: its name, its outer and its flags. Name and outer are set before the
 * constructor body of the most derived class runs (NewObject and the default objects arrange that).
 */
class COREUOBJECT_API UObjectBase
{
public:
	/** The object's name; NAME_None once another object took its name in the same outer. */
	FName GetFName() const
	{
		return NamePrivate;
	}

	/** The object this one lives in; null only for packages. */
	UObject* GetOuter() const
	{
		return OuterPrivate;
	}

	/** The object's flags. */
	EObjectFlags GetFlags() const
	{
		return ObjectFlags;
	}

	/** Adds flags. */
	void SetFlags(EObjectFlags NewFlags)
	{
		ObjectFlags |= NewFlags;
	}

	/** Removes flags. */
	void ClearFlags(EObjectFlags NewFlags)
	{
		ObjectFlags &= ~NewFlags;
	}

protected:
	UObjectBase();
	virtual ~UObjectBase();

	UObjectBase(const UObjectBase&) = delete;
	UObjectBase& operator=(const UObjectBase&) = delete;

private:
	friend struct FStandinObjectRegistry;

	FName NamePrivate;
	UObject* OuterPrivate;
	EObjectFlags ObjectFlags;

protected:
	bool bPendingKill;
};
