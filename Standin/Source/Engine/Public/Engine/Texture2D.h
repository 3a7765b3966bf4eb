#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** A texture asset, made by importing an image. The stand-in keeps no data: imports and packages only need the class and the object. */
class ENGINE_API UTexture2D : public UObject
{
public:
	UTexture2D();
	UTexture2D(const FObjectInitializer& ObjectInitializer);
};
