#pragma once

#include "CoreMinimal.h"

/** What a sign-in session needs to know of the service; copied by the session's constructor. */
struct FKolvexAuthConfig
{
	/** The service's site address without a trailing slash; every sign-in address is built on it. */
	FString SiteBaseUrl;

	/** The OAuth client id of this public client (no secret); the controller passes "kolvex". */
	FString ClientId;

	/** Seconds from the start of a sign-in after which it fails; the controller passes 300. */
	float LoginTimeoutSeconds = 300.0f;
};
