#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** A static mesh asset, made by importing a model. The stand-in keeps no data: imports and packages only need the class and the object. */
class ENGINE_API UStaticMesh : public UObject
{
public:
	UStaticMesh();
	UStaticMesh(const FObjectInitializer& ObjectInitializer);
};
