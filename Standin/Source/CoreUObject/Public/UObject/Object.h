#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectBaseUtility.h"

class FObjectInitializer;

/**
 * The base of every object. Not copyable. There is no garbage collector: objects live until the process ends and
 * their destructors do not run before then. Created and flagged on the game thread; reading fields of an existing
 * object from a worker is plain memory access.
 */
class COREUOBJECT_API UObject : public UObjectBaseUtility
{
public:
	/** The default constructor; NewObject and the default objects have set name, outer and flags already. */
	UObject();

	/** The constructor form that takes the initializer (the stand-in's initializer carries nothing to read). */
	UObject(const FObjectInitializer& ObjectInitializer);

	virtual ~UObject();
};

/** True when Test is not null and not pending kill. */
COREUOBJECT_API bool IsValid(const UObject* Test);

#include "UObject/UObjectGlobals.h"
