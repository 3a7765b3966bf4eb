#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpRequestHandler.h"
#include "HttpServerConstants.h"

/** One bound route: its path, verbs and handler. */
struct HTTPSERVER_API FHttpRouteHandleInternal
{
	FHttpRouteHandleInternal(const FHttpPath& InPath, EHttpServerRequestVerbs InVerbs, const FHttpRequestHandler& InHandler)
		: Path(InPath)
		, Verbs(InVerbs)
		, Handler(InHandler)
	{
	}

	const FHttpPath Path;
	const EHttpServerRequestVerbs Verbs;
	const FHttpRequestHandler Handler;
};

/** A bound route; null means "not bound". */
typedef TSharedPtr<const FHttpRouteHandleInternal> FHttpRouteHandle;
