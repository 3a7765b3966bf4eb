#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "HttpResultCallback.h"
#include "KolvexTestSupport.h"
#include "Standin/StandinFrame.h"

#include <gtest/gtest.h>

class IHttpRouter;

/** What the scripted service saw of one request. */
struct FKolvexScriptedRequest
{
	/** The route it reached, by its name ("/api/plugin/resources/<id>/install-ticket"). */
	FString Route;

	/** "GET" or "POST". */
	FString Verb;

	/** The path as sent, escapes and all. */
	FString Path;

	TMap<FString, FString> Query;

	/** Header names in the order they arrived. */
	TArray<FString> HeaderNames;

	/** Each header's value (several values joined by ", "); look-up ignores case. */
	TMap<FString, FString> Headers;

	/** The body as UTF-8 text. */
	FString Body;

	/** The value of a form field of the body ("" when absent). */
	FString FormField(const FString& Name) const;
};

/**
 * A loopback stand-in for the service whose answers a test scripts route by route: each request takes the next
 * queued answer of its route (500 {"error":"unscripted"} when none is left), and an answer can be held back until
 * the test releases it, so a test decides exactly when an answer reaches the plugin. Every request is recorded.
 * Listens on 127.0.0.1 at a port outside the range the fake service draws from. Game thread only.
 */
class FKolvexScriptedService
{
public:
	/** Routes the plugin calls: the sign-in endpoints and the REST interface. */
	static const TCHAR* const TokenRoute;
	static const TCHAR* const RevokeRoute;
	static const TCHAR* const MeRoute;
	static const TCHAR* const TicketRoute;
	static const TCHAR* const FeedbackRoute;
	static const TCHAR* const VersionRoute;
	static const TCHAR* const ResourcesRoute;
	static const TCHAR* const ResourceRoute;

	FKolvexScriptedService();

	/** Marks the service gone: its routes answer 410 from now on. */
	~FKolvexScriptedService();

	/** "http://127.0.0.1:<port>". */
	FString BaseUrl() const;

	/** Queues an answer for the route's next request. */
	void Script(const TCHAR* Route, int32 Status, const FString& Body);

	/** Queues an answer that is held back until ReleaseHeld. */
	void ScriptHeld(const TCHAR* Route, int32 Status, const FString& Body);

	/** Sends every held answer whose request has arrived; returns how many. */
	int32 ReleaseHeld();

	/** Requests held back so far and not released. */
	int32 NumHeld() const;

	/** The requests that reached Route, in order. */
	TArray<FKolvexScriptedRequest> RequestsTo(const TCHAR* Route) const;

	/** Every request, in order. */
	const TArray<FKolvexScriptedRequest>& GetRequests() const;

	/** An address on this service that always answers 200 at once (for KolvexTestUtil::Settle). */
	FString ProbeUrl() const;

	/** A token answer body with the given tokens and lifetime. */
	static FString TokenAnswer(const FString& AccessToken, const FString& RefreshToken, int32 ExpiresIn = 900);

private:
	struct FState;
	TSharedPtr<FState> State;
	TSharedPtr<IHttpRouter> Router;
	int32 Port = 0;
};

/** Test helpers shared by the sign-in and API client programs. */
namespace KolvexTestUtil
{
	/** Runs frames until the future is ready (at most 20 s); false when it never was. */
	template <typename ResultType>
	bool WaitFor(const TFuture<ResultType>& Future)
	{
		return StandinFrame::RunUntil([&Future]() { return Future.IsReady(); }, 20.0);
	}

	/** Runs frames until Condition holds (at most 20 s). */
	inline bool WaitUntil(TFunctionRef<bool()> Condition)
	{
		return StandinFrame::RunUntil(Condition, 20.0);
	}

	/**
	 * Runs frames until a GET of Url, started now, has completed: answers already written by a server before this
	 * call have been delivered to their clients by then, in practice.
	 */
	void Settle(const FString& Url);

	/** The value of a query parameter of Url ("" when absent), URL-decoded. */
	FString QueryParameter(const FString& Url, const FString& Name);
}
