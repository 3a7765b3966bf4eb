#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpRequestHandler.h"
#include "HttpRouteHandle.h"
#include "HttpServerConstants.h"

/**
 * The routes of one listening port. Game thread only. A request goes to the route bound at its path, taken as sent
 * (not URL-decoded); when there is none for its verb, or that route's handler declines, to the route at the next
 * shorter prefix, cut at the last "/" each time. Paths compare ignoring case; a bound path is plain text (no
 * parameter segments). The handler gets the rest of the path as the request's RelativePath.
 */
class IHttpRouter
{
public:
	virtual ~IHttpRouter() = default;

	/**
	 * Binds a handler. A path that is not valid (FHttpPath::IsValidPath: the bare root, or one of the characters the
	 * router refuses) stops the process. Null for VERB_NONE, no handler, or a path already bound on this router,
	 * whatever the verbs of either binding. The route lives as long as the router (for the process) unless unbound.
	 */
	virtual FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) = 0;

	/** Removes a route bound on this router; other handles are ignored. */
	virtual void UnbindRoute(const FHttpRouteHandle& RouteHandle) = 0;
};
