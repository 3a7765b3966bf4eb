#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "StandinUnsupportedConfig.generated.h"

// Not compiled: the scanner must refuse it, because the config system reads no arrays.
UCLASS(config = StandinTest)
class UStandinUnsupportedConfig : public UObject
{
	GENERATED_BODY()

public:
	UPROPERTY(Config)
	TArray<FString> Paths;
};
