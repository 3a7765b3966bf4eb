#include "KolvexScriptedService.h"

#include "HttpModule.h"
#include "HttpPath.h"
#include "HttpServerModule.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "Interfaces/IHttpRequest.h"
#include "Math/RandomStream.h"
#include "Tests/KolvexFakeServer.h"

#include <ctime>

namespace
{
	const TCHAR* const ProbeRoute = TEXT("/probe");
}

const TCHAR* const FKolvexScriptedService::TokenRoute = TEXT("/api/plugin/oauth/token");
const TCHAR* const FKolvexScriptedService::RevokeRoute = TEXT("/api/plugin/oauth/revoke");
const TCHAR* const FKolvexScriptedService::MeRoute = TEXT("/api/plugin/me");
const TCHAR* const FKolvexScriptedService::TicketRoute = TEXT("/api/plugin/resources/<id>/install-ticket");
const TCHAR* const FKolvexScriptedService::FeedbackRoute = TEXT("/api/plugin/feedback");
const TCHAR* const FKolvexScriptedService::VersionRoute = TEXT("/api/plugin/version");
const TCHAR* const FKolvexScriptedService::ResourcesRoute = TEXT("/api/plugin/resources");
const TCHAR* const FKolvexScriptedService::ResourceRoute = TEXT("/api/plugin/resources/<id>");

FString FKolvexScriptedRequest::FormField(const FString& Name) const
{
	return KolvexTest::ParseForm(Body).FindRef(Name);
}

struct FKolvexScriptedService::FState
{
	struct FAnswer
	{
		int32 Status = 200;
		FString Body;
		bool bHold = false;
	};

	struct FHeldAnswer
	{
		FAnswer Answer;
		FHttpResultCallback OnComplete;
	};

	TMap<FString, TArray<FAnswer>> Scripts;
	TArray<FHeldAnswer> Held;
	TArray<FKolvexScriptedRequest> Requests;
};

FKolvexScriptedService::FKolvexScriptedService()
	: State(MakeShared<FState>())
{
	// Ports above the fake service's 20000-40000, so neither ever gets the other's router.
	// A port's routes stay bound for the rest of the process, so a port drawn once is never drawn again.
	static FRandomStream Random(static_cast<int32>(time(nullptr)));
	static TSet<int32> DrawnPorts;
	for (int32 Attempt = 0; Attempt < 50 && !Router.IsValid(); ++Attempt)
	{
		Port = Random.RandRange(41000, 59999);
		if (!DrawnPorts.Contains(Port))
		{
			DrawnPorts.Add(Port);
			Router = FHttpServerModule::Get().GetHttpRouter(static_cast<uint32>(Port));
		}
	}
	check(Router.IsValid());

	const TWeakPtr<FState> WeakState = State;
	// The server routes by path prefix: the resources prefix also takes one resource and its install ticket, told
	// apart by the rest of the path; every other prefix takes its whole path only.
	const TCHAR* const Prefixes[] = { TokenRoute, RevokeRoute, MeRoute, FeedbackRoute, VersionRoute, ResourcesRoute, ProbeRoute };
	for (const TCHAR* const Prefix : Prefixes)
	{
		const FString BoundPath = Prefix;
		const FHttpRouteHandle Handle = Router->BindRoute(FHttpPath(BoundPath), EHttpServerRequestVerbs::VERB_GET | EHttpServerRequestVerbs::VERB_POST,
			[WeakState, BoundPath](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
				const FString& Rest = Request.RelativePath.GetPath();
				const FString TicketSuffix = TEXT("/install-ticket");
				FString RouteName = BoundPath;
				if (Rest != TEXT("/"))
				{
					if (BoundPath != ResourcesRoute)
					{
						return false;
					}
					RouteName = Rest.EndsWith(TicketSuffix) && Rest.Len() > TicketSuffix.Len() + 1 ? TicketRoute : ResourceRoute;
				}

				const TSharedPtr<FState> Service = WeakState.Pin();
				if (!Service.IsValid())
				{
					OnComplete(KolvexTest::JsonResponse(410, TEXT("{\"error\":\"gone\"}")));
					return true;
				}
				if (RouteName == ProbeRoute)
				{
					OnComplete(KolvexTest::JsonResponse(200, TEXT("{}")));
					return true;
				}

				FKolvexScriptedRequest& Seen = Service->Requests.Emplace_GetRef();
				Seen.Route = RouteName;
				Seen.Verb = Request.Verb == EHttpServerRequestVerbs::VERB_POST ? TEXT("POST") : TEXT("GET");
				Seen.Path = Rest == TEXT("/") ? BoundPath : BoundPath + Rest;
				Seen.Query = Request.QueryParams;
				for (const TPair<FString, TArray<FString>>& Header : Request.Headers)
				{
					Seen.HeaderNames.Add(Header.Key);
					Seen.Headers.Add(Header.Key, FString::Join(Header.Value, TEXT(", ")));
				}
				Seen.Body = KolvexTest::BodyToString(Request);

				FState::FAnswer Answer;
				Answer.Status = 500;
				Answer.Body = TEXT("{\"error\":\"unscripted\"}");
				TArray<FState::FAnswer>* Queue = Service->Scripts.Find(RouteName);
				if (Queue != nullptr && Queue->Num() > 0)
				{
					Answer = (*Queue)[0];
					Queue->RemoveAt(0);
				}
				if (Answer.bHold)
				{
					Service->Held.Add(FState::FHeldAnswer{ Answer, OnComplete });
					return true;
				}
				OnComplete(KolvexTest::JsonResponse(Answer.Status, Answer.Body));
				return true;
			});
		check(Handle.IsValid());
	}
	FHttpServerModule::Get().StartAllListeners();
}

FKolvexScriptedService::~FKolvexScriptedService()
{
	// Held answers still go out, so no client waits for its time-out after the test.
	ReleaseHeld();
	State.Reset();
}

FString FKolvexScriptedService::BaseUrl() const
{
	return FString::Printf(TEXT("http://127.0.0.1:%d"), Port);
}

FString FKolvexScriptedService::ProbeUrl() const
{
	return BaseUrl() + ProbeRoute;
}

void FKolvexScriptedService::Script(const TCHAR* Route, int32 Status, const FString& Body)
{
	State->Scripts.FindOrAdd(Route).Add(FState::FAnswer{ Status, Body, false });
}

void FKolvexScriptedService::ScriptHeld(const TCHAR* Route, int32 Status, const FString& Body)
{
	State->Scripts.FindOrAdd(Route).Add(FState::FAnswer{ Status, Body, true });
}

int32 FKolvexScriptedService::ReleaseHeld()
{
	TArray<FState::FHeldAnswer> Held = MoveTemp(State->Held);
	State->Held.Reset();
	for (FState::FHeldAnswer& Entry : Held)
	{
		Entry.OnComplete(KolvexTest::JsonResponse(Entry.Answer.Status, Entry.Answer.Body));
	}
	return Held.Num();
}

int32 FKolvexScriptedService::NumHeld() const
{
	return State->Held.Num();
}

TArray<FKolvexScriptedRequest> FKolvexScriptedService::RequestsTo(const TCHAR* Route) const
{
	TArray<FKolvexScriptedRequest> Matching;
	for (const FKolvexScriptedRequest& Request : State->Requests)
	{
		if (Request.Route.Equals(Route, ESearchCase::CaseSensitive))
		{
			Matching.Add(Request);
		}
	}
	return Matching;
}

const TArray<FKolvexScriptedRequest>& FKolvexScriptedService::GetRequests() const
{
	return State->Requests;
}

FString FKolvexScriptedService::TokenAnswer(const FString& AccessToken, const FString& RefreshToken, int32 ExpiresIn)
{
	return FString::Printf(TEXT("{\"access_token\":\"%s\",\"token_type\":\"Bearer\",\"expires_in\":%d,\"refresh_token\":\"%s\"}"), *AccessToken, ExpiresIn, *RefreshToken);
}

void KolvexTestUtil::Settle(const FString& Url)
{
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	const TSharedRef<bool> bDone = MakeShared<bool>(false);
	Request->SetVerb(TEXT("GET"));
	Request->SetURL(Url);
	Request->OnProcessRequestComplete().BindLambda([bDone](FHttpRequestPtr, FHttpResponsePtr, bool) { *bDone = true; });
	Request->ProcessRequest();
	EXPECT_TRUE(WaitUntil([bDone]() { return *bDone; }));
	// One more frame for anything delivered in the same step as the probe.
	StandinFrame::RunOneFrame();
}

FString KolvexTestUtil::QueryParameter(const FString& Url, const FString& Name)
{
	FString Query;
	if (!Url.Split(TEXT("?"), nullptr, &Query))
	{
		return FString();
	}
	return KolvexTest::ParseForm(Query).FindRef(Name);
}
