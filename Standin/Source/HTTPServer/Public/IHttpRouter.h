#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpRequestHandler.h"
#include "HttpRouteHandle.h"
#include "HttpServerConstants.h"

/**
 * The routes of one listening port. Game thread only. Segments of a bound path that start with ":" match any one
 * non-empty segment and hand it to the handler in PathParams; literal segments match ignoring case, and a route
 * with a literal segment is preferred to one with a parameter in its place.
 */
class IHttpRouter
{
public:
	virtual ~IHttpRouter() = default;

	/**
	 * Binds a handler; null for an invalid path, VERB_NONE, or a path already bound on this router for one of the
	 * verbs. The route lives as long as the router (for the process) unless unbound.
	 */
	virtual FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) = 0;

	/** Removes a route bound on this router; other handles are ignored. */
	virtual void UnbindRoute(const FHttpRouteHandle& RouteHandle) = 0;
};
