#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "Service/KolvexApiResult.h"
#include "Service/KolvexInstallTicket.h"

class FKolvexAuthSession;
struct FKolvexHttpResult;

/**
 * The plugin's client of the service's REST interface under "/api/plugin/". Every request carries "Accept" and
 * "X-Kolvex-Version"; authorised calls get their access token from the sign-in session, are never sent without one,
 * are sent once more with a fresh token after a 401, and sign the user out locally after a second 401. Every answer
 * becomes one FKolvexApiResult.
 *
 * Made as a shared object; request completions hold it weakly and still complete their future when it is gone.
 * Game thread only; futures are fulfilled on the game thread. Nothing is shown or logged here.
 */
class FKolvexApiClient : public TSharedFromThis<FKolvexApiClient>
{
public:
	/** InBaseUrl: the site address without a trailing slash. InSession must be set. */
	FKolvexApiClient(const FString& InBaseUrl, const TSharedPtr<FKolvexAuthSession>& InSession, const FString& InPluginVersion);

	/** Request without extra headers. */
	TFuture<FKolvexApiResult> Request(const FString& Verb, const FString& Path, const FString& Body, bool bAuthorized);

	/**
	 * Sends Verb to the base address followed by Path, with Body (none when empty) and the extra headers in their
	 * order, after the plugin's own. Authorised: without an access token nothing is sent and the result is
	 * NotLoggedIn, 401, "not_logged_in"; a 401 answer drops the access token and sends once more, and a second 401
	 * signs out locally. At most two requests per call.
	 */
	TFuture<FKolvexApiResult> RequestWithHeaders(const FString& Verb, const FString& Path, const FString& Body, bool bAuthorized, const TMap<FString, FString>& ExtraHeaders);

	/** The signed-in account: authorised GET "/api/plugin/me". */
	TFuture<FKolvexApiResult> GetMe();

	/** One resource: authorised GET "/api/plugin/resources/<id>". */
	TFuture<FKolvexApiResult> GetResource(const FString& ResourceId);

	/** The plugin's releases for an engine ("<major>.<minor>"): GET "/api/plugin/version?engine=<value>", not authorised. */
	TFuture<FKolvexApiResult> GetVersion(const FString& EngineValue);

	/** The resources: authorised GET "/api/plugin/resources", with "?" and QueryText as given when it is not empty. */
	TFuture<FKolvexApiResult> ListResources(const FString& QueryText);

	/** A problem report: POST "/api/plugin/feedback" with JsonText, authorised only while a sign-in is stored. */
	TFuture<FKolvexApiResult> SendFeedback(const FString& JsonText);

	/**
	 * An install ticket for ResourceId: POST "/api/plugin/resources/<id>/install-ticket" with "{}", the engine's
	 * "<major>.<minor>" in "X-Kolvex-Engine" (unless the engine reports major version 0) and DeviceKey in
	 * "X-Brinmar-Device" when not empty; authorised only while a sign-in is stored.
	 */
	TFuture<FKolvexTicketResult> RequestInstallTicket(const FString& ResourceId, const FString& DeviceKey);

	/**
	 * Reads a ticket answer. Not ok, with the result's error code ("server" when it has none), unless the result is Ok
	 * with a "ticket" object; then ok only with a non-empty "url" and a "size" of at least 1 that is a finite number
	 * within the 64-bit range (a fraction is dropped), else "server". The SHA-256 arrives in lower case.
	 */
	static FKolvexTicketResult ParseInstallTicket(const FKolvexApiResult& Result);

	/**
	 * Maps one HTTP exchange: no answer is Network "network"; 2xx Ok; 401 NotLoggedIn "not_logged_in"; 426
	 * PluginOutdated "plugin_outdated"; other 4xx ClientError with the service's "error" ("rate_limited" for a 429
	 * without one); anything else ServerError with the service's "error" or "server". Json is the parsed body always.
	 */
	static FKolvexApiResult ToApiResult(const FKolvexHttpResult& Result);

private:
	/** One call's request, kept for its second attempt. */
	struct FApiRequest
	{
		FString Verb;
		FString Path;
		FString Body;
		TMap<FString, FString> ExtraHeaders;
	};

	typedef TSharedPtr<TPromise<FKolvexApiResult>> FResultPromise;

	/** Attempt 1 or 2 of an authorised call: asks the session for a token first. */
	void SendAuthorized(const TSharedRef<const FApiRequest>& ApiRequest, const FResultPromise& Promise, int32 Attempt);

	/** The token for an attempt has arrived (never empty here). */
	void OnAccessToken(const FString& AccessToken, const TSharedRef<const FApiRequest>& ApiRequest, const FResultPromise& Promise, int32 Attempt);

	/** The answer to an authorised attempt. */
	void OnAuthorizedResponse(const FKolvexApiResult& Result, const TSharedRef<const FApiRequest>& ApiRequest, const FResultPromise& Promise, int32 Attempt);

	/** Sends one request with the plugin's headers (and the bearer token when not empty) and maps its answer. */
	TFuture<FKolvexApiResult> Send(const FApiRequest& ApiRequest, const FString& AccessToken) const;

	FString BaseUrl;
	TSharedPtr<FKolvexAuthSession> Session;
	FString PluginVersion;
};
