#pragma once

#include "CoreMinimal.h"
#include "IHttpRouter.h"

/** The routes of one port, matched segment by segment. Game thread only. */
class FHttpRouter : public IHttpRouter
{
public:
	//~ Begin IHttpRouter Interface
	virtual FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) override;
	virtual void UnbindRoute(const FHttpRouteHandle& RouteHandle) override;
	//~ End IHttpRouter Interface

	/**
	 * The route for a verb and a request's decoded path segments, or null. Fills OutPathParams with the values of
	 * the route's ":name" segments. Among matches a literal segment beats a parameter at the first place they differ.
	 */
	FHttpRouteHandle FindRoute(EHttpServerRequestVerbs Verb, const TArray<FString>& Segments, TMap<FString, FString>& OutPathParams) const;

private:
	struct FRoute
	{
		FHttpRouteHandle Handle;
		TArray<FString> Segments;
	};

	static bool IsParameter(const FString& Segment);
	static bool SameShape(const TArray<FString>& A, const TArray<FString>& B);

	TArray<FRoute> Routes;
};
