#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

/** What became of one call of the service's REST interface. */
enum class EKolvexApiStatus : uint8
{
	Ok = 0,
	Network = 1,
	NotLoggedIn = 2,
	ClientError = 3,
	PluginOutdated = 4,
	ServerError = 5,
};

/** The outcome of one REST call, mapped from its HTTP answer. */
struct FKolvexApiResult
{
	/** The call's status. */
	EKolvexApiStatus Status = EKolvexApiStatus::Network;

	/** The answer's HTTP status; 0 when no answer came; 401 when no access token was at hand. */
	int32 HttpCode = 0;

	/** A short snake_case error code ("network", "not_logged_in", or the service's own); may be empty. */
	FString Error;

	/** The answer's body as a JSON object, whatever the status; null when the body is not a JSON object. */
	TSharedPtr<FJsonObject> Json;
};
