#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** A sound asset, made by importing audio. The stand-in keeps no data: imports and packages only need the class and the object. */
class ENGINE_API USoundWave : public UObject
{
public:
	USoundWave();
	USoundWave(const FObjectInitializer& ObjectInitializer);
};
