#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "WebJSFunction.h"
#include "StandinScriptObject.generated.h"

/** An object a page's script reaches: reflected functions of every form, and one plain member the page never sees. */
UCLASS()
class UStandinScriptObject : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION()
	void GetAccessToken(FWebJSResponse Response)
	{
	}

	UFUNCTION(meta = (Tooltip = "x"))
	FString GetProjectInfo()
	{
		return FString();
	}

	UFUNCTION()
	bool openExternal(const FString& Url);

	UFUNCTION()
	void Logout();

	/** Not reflected: no script sees it. */
	FString Install(const FString& Slug);
};
