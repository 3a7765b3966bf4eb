#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpServerConstants.h"

/** A parsed request, as route handlers receive it. */
struct FHttpServerRequest : public TSharedFromThis<FHttpServerRequest, ESPMode::ThreadSafe>
{
public:
	/** The verb. */
	EHttpServerRequestVerbs Verb = EHttpServerRequestVerbs::VERB_NONE;

	/** The path, its segments URL-decoded. */
	FHttpPath RelativePath;

	/** Headers by name as sent (look-up ignores case through FString); values in arrival order, trimmed. */
	TMap<FString, TArray<FString>> Headers;

	/** The query's parameters, names and values URL-decoded ("+" stays "+"); a repeated name keeps the last value. */
	TMap<FString, FString> QueryParams;

	/** Values of the route's ":name" segments, decoded, case kept. */
	TMap<FString, FString> PathParams;

	/** Exactly Content-Length bytes of body (none without that header). */
	TArray<uint8> Body;
};
