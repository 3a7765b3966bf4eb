#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpServerConstants.h"
#include "HttpServerHttpVersion.h"

/** A parsed request, as route handlers receive it. */
struct FHttpServerRequest : public TSharedFromThis<FHttpServerRequest, ESPMode::ThreadSafe>
{
public:
	/**
	 * The path relative to the route that handles the request, as sent (percent escapes are not decoded): what
	 * follows the route's own path, starting with "/" ("/tk-1" for "/d/tk-1" served by "/d"); "/" when the route's
	 * path is the whole path.
	 */
	FHttpPath RelativePath;

	/** The verb. */
	EHttpServerRequestVerbs Verb = EHttpServerRequestVerbs::VERB_NONE;

	/** The version of the request line. */
	HttpVersion::EHttpServerHttpVersion HttpVersion = HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_UNKNOWN;

	/**
	 * Headers by lower-case name; each line's value trimmed and split at "," into its non-empty pieces (the pieces
	 * keep their own blanks), in arrival order. A repeated header adds its pieces to the same name.
	 */
	TMap<FString, TArray<FString>> Headers;

	/**
	 * The query's parameters, names and values URL-decoded ("+" stays "+"); a piece without "=" is dropped, and a
	 * repeated name keeps the last value.
	 */
	TMap<FString, FString> QueryParams;

	/** Exactly Content-Length bytes of body (none without that header). */
	TArray<uint8> Body;
};
