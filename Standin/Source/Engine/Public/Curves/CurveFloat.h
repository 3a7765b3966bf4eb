#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** A float curve asset. The stand-in keeps no keys: packages only need the class and the object. */
class ENGINE_API UCurveFloat : public UObject
{
public:
	UCurveFloat();
	UCurveFloat(const FObjectInitializer& ObjectInitializer);
};
