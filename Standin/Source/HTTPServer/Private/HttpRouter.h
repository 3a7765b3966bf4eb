#pragma once

#include "CoreMinimal.h"
#include "IHttpRouter.h"

/** The routes of one port, found by path and then by each shorter prefix. Game thread only. */
class FHttpRouter : public IHttpRouter
{
public:
	/** A route that may take a request, with the request's path relative to it. */
	struct FMatch
	{
		FHttpRouteHandle Handle;
		FHttpPath RelativePath;
	};

	//~ Begin IHttpRouter Interface
	virtual FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) override;
	virtual void UnbindRoute(const FHttpRouteHandle& RouteHandle) override;
	//~ End IHttpRouter Interface

	/**
	 * The routes that may take a request of Verb at Path (as sent), in the order they are offered it: the route
	 * at the whole path first, then at each shorter prefix cut at the last "/", the root "/" last. Empty when none.
	 */
	TArray<FMatch> FindRoutes(EHttpServerRequestVerbs Verb, const FString& Path) const;

private:
	struct FRoute
	{
		FHttpRouteHandle Handle;
		/** The bound path without empty segments: "/a/b" for "/a//b/", "/" for the root. */
		FString Key;
	};

	static FString MakeKey(const FHttpPath& Path);

	TArray<FRoute> Routes;
};
