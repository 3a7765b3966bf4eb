#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UObject;
class UObjectBase;

/**
 * Every object whose outer is Outer (and, with bIncludeNestedObjects, their inner objects in turn), in creation
 * order, leaving out objects with any of ExclusionFlags. Game thread.
 */
COREUOBJECT_API void GetObjectsWithOuter(const UObjectBase* Outer, TArray<UObject*>& Results,
	bool bIncludeNestedObjects = true, EObjectFlags ExclusionFlags = RF_ClassDefaultObject);
