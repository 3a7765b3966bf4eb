#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** Stands where an object used to be and points to where it is now. */
class COREUOBJECT_API UObjectRedirector : public UObject
{
public:
	UObjectRedirector();
	UObjectRedirector(const FObjectInitializer& ObjectInitializer);

	/** The object this redirector leads to. */
	UObject* DestinationObject = nullptr;
};
