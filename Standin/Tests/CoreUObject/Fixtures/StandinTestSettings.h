#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "StandinTestSettings.generated.h"

/** A config class shaped like a plugin's settings: read from the StandinTest config files. */
UCLASS(config = StandinTest, defaultconfig, meta = (DisplayName = "Stand-in test (settings)"))
class UStandinTestSettings : public UObject
{
	GENERATED_BODY()

public:
	UStandinTestSettings(const FObjectInitializer& ObjectInitializer)
		: UObject(ObjectInitializer)
	{
	}

	UPROPERTY(Config, EditAnywhere, Category = "Service", meta = (ToolTip = "Where; the service { lives }"))
	FString SiteBaseUrl = TEXT("https://default.example");

	UPROPERTY(config, EditAnywhere)
	bool bAutoCheck = true;

	UPROPERTY(Config)
	bool bVerbose = false;

	UPROPERTY(Config)
	int32 Retries{3};

	UPROPERTY(GlobalConfig)
	float Ratio = 1.5f;

	UPROPERTY(EditAnywhere)
	FString NotConfig = TEXT("constructor");

	/** The private Config member, read through the accessor. */
	const FString& GetLanguage() const
	{
		return Language;
	}

private:
	UPROPERTY(Config)
	FString Language = TEXT("auto");
};

/** A reflected class without config, made with its default constructor. */
UCLASS()
class UStandinTestBridge : public UObject
{
	GENERATED_BODY()

public:
	UStandinTestBridge()
		: bConstructed(true)
	{
	}

	bool bConstructed;
};

/** Never seen by the scanner's registration of names: objects of it are named "Object_<n>". */
class UStandinUnregistered : public UObject
{
};
