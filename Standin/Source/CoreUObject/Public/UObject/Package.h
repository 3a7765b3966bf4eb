#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** A package: the outermost object of everything in it. Its name is its path ("/Engine/Transient", "/Script/Kolvex"). */
class COREUOBJECT_API UPackage : public UObject
{
public:
	UPackage();
	UPackage(const FObjectInitializer& ObjectInitializer);
};
