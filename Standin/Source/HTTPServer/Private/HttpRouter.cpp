#include "HttpRouter.h"

bool FHttpRouter::IsParameter(const FString& Segment)
{
	return Segment.Len() > 1 && Segment[0] == TEXT(':');
}

bool FHttpRouter::SameShape(const TArray<FString>& A, const TArray<FString>& B)
{
	if (A.Num() != B.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < A.Num(); ++Index)
	{
		const bool bParamA = IsParameter(A[Index]);
		const bool bParamB = IsParameter(B[Index]);
		if (bParamA != bParamB || (!bParamA && A[Index] != B[Index]))
		{
			return false;
		}
	}
	return true;
}

FHttpRouteHandle FHttpRouter::BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler)
{
	if (!HttpPath.IsValidPath() || HttpVerbs == EHttpServerRequestVerbs::VERB_NONE || !Handler)
	{
		return nullptr;
	}
	FRoute Route;
	HttpPath.ParsePathTokens(Route.Segments);
	for (const FString& Segment : Route.Segments)
	{
		if (Segment == TEXT(":"))
		{
			return nullptr;
		}
	}
	for (const FRoute& Existing : Routes)
	{
		if (EnumHasAnyFlags(Existing.Handle->Verbs, HttpVerbs) && SameShape(Existing.Segments, Route.Segments))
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

FHttpRouteHandle FHttpRouter::FindRoute(EHttpServerRequestVerbs Verb, const TArray<FString>& Segments, TMap<FString, FString>& OutPathParams) const
{
	const FRoute* Best = nullptr;
	for (const FRoute& Route : Routes)
	{
		if (!EnumHasAnyFlags(Route.Handle->Verbs, Verb) || Route.Segments.Num() != Segments.Num())
		{
			continue;
		}
		bool bMatches = true;
		for (int32 Index = 0; Index < Segments.Num() && bMatches; ++Index)
		{
			// FString equality ignores case: literal segments match whatever the case of the request.
			bMatches = IsParameter(Route.Segments[Index]) ? !Segments[Index].IsEmpty() : Route.Segments[Index] == Segments[Index];
		}
		if (!bMatches)
		{
			continue;
		}
		if (!Best)
		{
			Best = &Route;
			continue;
		}
		for (int32 Index = 0; Index < Segments.Num(); ++Index)
		{
			const bool bBestIsParameter = IsParameter(Best->Segments[Index]);
			const bool bRouteIsParameter = IsParameter(Route.Segments[Index]);
			if (bBestIsParameter != bRouteIsParameter)
			{
				if (bBestIsParameter)
				{
					Best = &Route;
				}
				break;
			}
		}
	}
	OutPathParams.Reset();
	if (!Best)
	{
		return nullptr;
	}
	for (int32 Index = 0; Index < Segments.Num(); ++Index)
	{
		if (IsParameter(Best->Segments[Index]))
		{
			OutPathParams.Add(Best->Segments[Index].RightChop(1), Segments[Index]);
		}
	}
	return Best->Handle;
}
