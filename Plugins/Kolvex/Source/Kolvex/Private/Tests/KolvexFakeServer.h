#pragma once

#include "CoreMinimal.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "HttpResultCallback.h"
#include "HttpRouteHandle.h"
#include "HttpServerConstants.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"

class FAutomationTestBase;
class IHttpRouter;

namespace KolvexTest
{
	/**
	 * Queues a latent step that calls Step once, at its turn: after RunTest has returned and every step queued before
	 * it is done. Nothing runs now. Game thread.
	 */
	void RunLatent(TFunction<void()> Step);

	/**
	 * Queues a latent wait that is done once Condition holds. Condition is asked at every update, the first included,
	 * before the clock; the TimeoutSeconds count from the wait's first update, not from this call. When they have
	 * passed and Condition still does not hold, Check gets the error "timed out waiting for <Description>" and the
	 * steps queued after the wait run all the same. Check is not owned and must outlive the wait. Game thread.
	 */
	void WaitUntil(FAutomationTestBase* Check, const FString& Description, TFunction<bool()> Condition,
		double TimeoutSeconds);

	/** The request's body bytes decoded as UTF-8; an empty body gives the empty text. */
	FString BodyToString(const FHttpServerRequest& Request);

	/**
	 * The first value of the request's header named Name (compared ignoring case), or the empty text when the request
	 * has no such header or the header carries no value.
	 */
	FString GetHeader(const FHttpServerRequest& Request, const FString& Name);

	/** A new response with Text as its body, the content type "application/json" and the given status. */
	TUniquePtr<FHttpServerResponse> JsonResponse(int32 Status, const FString& Text);

	/**
	 * The fields of an application/x-www-form-urlencoded body or query: pieces split at "&" (empty ones dropped), each
	 * split at its first "=" (none: the empty value); "+" in a value becomes a space before the value is URL-decoded,
	 * a key is URL-decoded only. A key met again replaces the earlier value.
	 */
	TMap<FString, FString> ParseForm(const FString& Text);

	/**
	 * Plays the user's browser on an address the production code had opened or a page redirected to: starts a GET of
	 * Url whose answer nobody reads, and returns at once. Game thread.
	 */
	void BrowseTo(const FString& Url);
}

/**
 * An in-process fake of the online service for the automation checks. It listens on 127.0.0.1 at a port of its own
 * and answers the service's HTTP interface (sign-in token exchange and revocation, account, install tickets, ranged
 * downloads, version check, release archive, problem reports) from fixed data. Checks steer it through the public
 * knobs and read what the production code asked through the public counters and records.
 *
 * Game thread only: the engine's HTTP server calls the routes from its frame step, between the production code's HTTP
 * completions and the checks' latent steps, so nothing here takes a lock. Make it with MakeShared and keep it for as
 * long as a check talks to it. After destruction its port keeps answering every route with 410 {"error":"gone"}.
 */
class FKolvexFakeServer
{
public:
	/** One authorization code issued by Authorize. */
	struct FAuthCode
	{
		/** The code_challenge of the authorize address. */
		FString Challenge;

		/** The redirect_uri of the authorize address; the exchange must name the same one. */
		FString RedirectUri;

		/** Set once the code has been exchanged; a used code is refused ever after. */
		bool bUsed = false;
	};

	/** A route's handler: returns the answer to one request. */
	typedef TUniquePtr<FHttpServerResponse> (FKolvexFakeServer::*FRouteHandler)(const FHttpServerRequest& Request);

	/**
	 * Builds the payload, empties the HTTP module's proxy address for the whole process, picks a port that no other
	 * fake of this process has used and that nothing holds (no other server of this process either), binds the routes and starts listening. When no port could
	 * be bound the fake logs an error and serves nothing (Port stays 0). Game thread.
	 */
	FKolvexFakeServer();

	/** Marks the fake as gone; its routes stay bound and answer 410 from now on. Game thread. */
	~FKolvexFakeServer();

	FKolvexFakeServer(const FKolvexFakeServer&) = delete;
	FKolvexFakeServer& operator=(const FKolvexFakeServer&) = delete;

	/** "http://127.0.0.1:<Port>", without a trailing slash: the site address to give the production code. */
	FString BaseUrl() const;

	/**
	 * Plays the user's browser on the authorize address the production sign-in would open: checks the address and its
	 * PKCE query, records a new code and returns the redirect the browser would follow (the loopback callback with
	 * code and state). Returns the empty text, changing nothing, when the address is refused.
	 */
	FString Authorize(const FString& AuthorizeUrl);

	/** Whether the request carries "Authorization: Bearer <token>" with an access token this fake issued. */
	bool IsAuthorized(const FHttpServerRequest& Request) const;

	/** Issues a new access token and refresh token for the grant and returns the token answer's body text. */
	FString IssueTokens(int32 GrantNumber);

	// Knobs and data. The payload is what every install ticket points to.
	TArray<uint8> Payload;
	FString PayloadSha256;
	int64 MaxBytesPerRequest = 1048576;
	int32 UsesPerTicket = 1000;
	FString TicketSha256;
	bool bPremium = false;
	FString LatestVersion = TEXT("1.0.0");
	FString MinimumVersion = TEXT("1.0.0");
	TArray<uint8> ReleaseZip;
	FString ReleaseSha256;
	TArray<FString> FeedbackBodies;
	int32 FeedbackStatus = 201;

	// Counters and records of what the production code asked.
	int32 VersionRequests = 0;
	int32 TicketRequests = 0;
	int32 RefreshGrants = 0;
	int32 MeRequests = 0;
	int32 RevokeRequests = 0;
	bool bRefreshReuseSeen = false;
	TArray<FString> DownloadRangeHeaders;
	TArray<FString> DeviceIds;
	int32 DownloadRequests = 0;

	// Serving.
	uint32 Port = 0;
	TSharedPtr<bool> Alive;
	TSharedPtr<IHttpRouter> Router;
	TArray<FHttpRouteHandle> RouteHandles;

	// Sign-in and ticket state.
	TMap<FString, FAuthCode> AuthCodes;
	TSet<FString> AccessTokens;
	TMap<FString, int32> RefreshTokens;
	TSet<FString> RotatedRefreshTokens;
	TMap<FString, int32> TicketUsesLeft;
	int32 NextId = 1;

private:
	/** What a route takes after its own path, in the request's RelativePath. */
	enum class ERouteRest : uint8
	{
		/** Nothing: the route's path is the whole path. */
		None,
		/** "/<slug>/install-ticket". */
		TicketSlug,
		/** "/<token>". */
		DownloadToken,
	};

	void RegisterRoutes();
	void Bind(const TCHAR* Path, EHttpServerRequestVerbs Verbs, FRouteHandler Handler, ERouteRest Rest = ERouteRest::None);

	/**
	 * The request handler of every bound route. A request whose path goes on beyond the route in another form than
	 * Rest is declined, so it gets the server's plain 404 as any unknown address does. Otherwise: the route's answer
	 * while the fake lives, 410 {"error":"gone"} after.
	 */
	static bool ServeIfAlive(const TSharedPtr<bool>& SharedAlive, FKolvexFakeServer* Server, FRouteHandler Handler,
		ERouteRest Rest, const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);

	/**
	 * Whether RelativePath, its escapes decoded, has the form Rest; the slug or token it names goes to OutValue
	 * (empty for None).
	 */
	static bool ReadRest(ERouteRest Rest, const FHttpPath& RelativePath, FString& OutValue);

	/** Takes the current NextId for an identifier or grant number and advances it. */
	int32 TakeNextId();

	TUniquePtr<FHttpServerResponse> HandleToken(const FHttpServerRequest& Request);
	TUniquePtr<FHttpServerResponse> HandleRevoke(const FHttpServerRequest& Request);
	TUniquePtr<FHttpServerResponse> HandleMe(const FHttpServerRequest& Request);
	TUniquePtr<FHttpServerResponse> HandleVersion(const FHttpServerRequest& Request);
	TUniquePtr<FHttpServerResponse> HandleFeedback(const FHttpServerRequest& Request);
	TUniquePtr<FHttpServerResponse> HandleRelease(const FHttpServerRequest& Request);
	TUniquePtr<FHttpServerResponse> HandleInstallTicket(const FHttpServerRequest& Request);
	TUniquePtr<FHttpServerResponse> HandleDownload(const FHttpServerRequest& Request);
};

#endif // WITH_DEV_AUTOMATION_TESTS
