#include "HttpRouter.h"

FString FHttpRouter::MakeKey(const FHttpPath& Path)
{
	// Requests reach the router with empty segments dropped, so bound paths are kept the same way.
	TArray<FString> Segments;
	Path.ParsePathTokens(Segments);
	return TEXT("/") + FString::Join(Segments, TEXT("/"));
}

FHttpRouteHandle FHttpRouter::BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler)
{
	// As in the engine, a path the router cannot route is a programming error that stops the process.
	checkf(HttpPath.IsValidPath(), TEXT("Invalid route path '%s'"), *HttpPath.GetPath());
	if (HttpVerbs == EHttpServerRequestVerbs::VERB_NONE || !Handler)
	{
		return nullptr;
	}
	FRoute Route;
	Route.Key = MakeKey(HttpPath);
	for (const FRoute& Existing : Routes)
	{
		// One route per path whatever its verbs; FString equality ignores case, so "/A" and "/a" are one path.
		if (Existing.Key == Route.Key)
		{
			return nullptr;
		}
	}
	Route.Handle = MakeShared<const FHttpRouteHandleInternal>(HttpPath, HttpVerbs, Handler);
	FHttpRouteHandle Handle = Route.Handle;
	Routes.Add(MoveTemp(Route));
	return Handle;
}

void FHttpRouter::UnbindRoute(const FHttpRouteHandle& RouteHandle)
{
	Routes.RemoveAll([&RouteHandle](const FRoute& Route)
	{
		return Route.Handle == RouteHandle;
	});
}

TArray<FHttpRouter::FMatch> FHttpRouter::FindRoutes(EHttpServerRequestVerbs Verb, const FString& Path) const
{
	TArray<FMatch> Matches;
	FString Prefix = Path.IsEmpty() ? FString(TEXT("/")) : Path;
	for (;;)
	{
		const bool bRoot = Prefix == TEXT("/");
		for (const FRoute& Route : Routes)
		{
			if (!EnumHasAnyFlags(Route.Handle->Verbs, Verb) || Route.Key != Prefix)
			{
				continue;
			}
			FMatch& Match = Matches.AddDefaulted_GetRef();
			Match.Handle = Route.Handle;
			// Cuts fall on a "/", so the rest starts with one; the whole path matched leaves the root.
			const FString Rest = bRoot ? Path : Path.RightChop(Prefix.Len());
			Match.RelativePath = FHttpPath(Rest.IsEmpty() ? FString(TEXT("/")) : Rest);
		}
		if (bRoot)
		{
			break;
		}
		int32 LastSlash = INDEX_NONE;
		Prefix.FindLastChar(TEXT('/'), LastSlash);
		Prefix = LastSlash > 0 ? Prefix.Left(LastSlash) : FString(TEXT("/"));
	}
	return Matches;
}
