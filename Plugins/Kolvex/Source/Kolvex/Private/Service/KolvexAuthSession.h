#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "Delegates/IDelegateInstance.h"
#include "Service/KolvexAuthConfig.h"
#include "Misc/DateTime.h"
#include "Templates/UniquePtr.h"

class FKolvexLoopbackServer;
class IKolvexSecretStore;
struct FKolvexHttpResult;

/** Fired when a stored sign-in is dropped without the user asking (a refused refresh, a local sign-out). */
DECLARE_MULTICAST_DELEGATE(FKolvexOnSignedOut);

/**
 * Signs the user in to the service and keeps the sign-in between editor runs: OAuth 2.0 authorization code with PKCE
 * (S256) for a public client, completed through the system browser and a loopback listener on 127.0.0.1. The refresh
 * token lives in the token store, the access token in this object's memory only, with its own expiry; one refresh
 * request serves every caller that asks while it is in flight, and every refresh rotates the stored refresh token.
 *
 * Made as a shared object (MakeShared); every callback it registers holds it weakly and does nothing once it is gone.
 * Game thread only, no locks. Nothing of a token is ever logged.
 */
class FKolvexAuthSession : public TSharedFromThis<FKolvexAuthSession>
{
public:
	/** Shows an address to the user (by default in the system browser). */
	typedef TFunction<void(const FString&)> FUrlOpener;

	/** Copies the configuration and keeps the store (must be set) and the opener (must be set). Starts nothing. */
	FKolvexAuthSession(const FKolvexAuthConfig& Config, const TSharedPtr<IKolvexSecretStore>& InStore, FUrlOpener InOpenUrl);

	/** Ends a sign-in in progress with false and gives every refresh waiter "" at once; later answers are dropped. */
	~FKolvexAuthSession();

	FKolvexAuthSession(const FKolvexAuthSession&) = delete;
	FKolvexAuthSession& operator=(const FKolvexAuthSession&) = delete;

	/**
	 * Starts a sign-in and answers whether the user ends up signed in. A sign-in still in progress ends first, with
	 * false. The authorize page is opened once, before this returns, unless the site address is not an http or https
	 * address or the loopback listener cannot start: then the answer is false at once. The sign-in fails after the
	 * configured time-out, on a callback with another state, without a code or with an error (no token request is
	 * made then), and when the code exchange or the saving of the refresh token fails. Game thread.
	 */
	TFuture<bool> StartLogin();

	/**
	 * A valid access token, at once while the current one has not expired; otherwise the outcome of a refresh with the
	 * stored refresh token, shared by every caller that asks while it is in flight. "" when nothing is stored, when the
	 * refresh fails, or when the sign-in the refresh was sent for ended meanwhile. A refresh answered 400 or 401 signs
	 * out (see OnSignedOut); other failures forget nothing. Game thread; the future is fulfilled on the game thread.
	 */
	TFuture<FString> GetAccessToken();

	/** Forgets the access token only: the next GetAccessToken refreshes. Game thread. */
	void DropAccessToken();

	/**
	 * Forgets the access token and the stored refresh token without telling the service; a refresh in flight is
	 * dropped and its waiters get "". Fires OnSignedOut when there was anything to forget. Game thread.
	 */
	void SignOutLocally();

	/**
	 * Forgets both tokens (no OnSignedOut), then asks the service to revoke the refresh token that was stored. The
	 * future is ready when the service has answered, whatever it said, or at once when nothing was stored. A refresh
	 * in flight is dropped and its waiters get "". A sign-in in progress goes on. Game thread.
	 */
	TFuture<void> Logout();

	/** Whether the store holds a non-empty refresh token now; the service is not asked. Game thread. */
	bool HasSavedSession() const;

	/** Broadcast on the game thread when a stored sign-in is dropped without the user asking. */
	FKolvexOnSignedOut OnSignedOut;

private:
	/** The loopback listener's handler: checks the callback and exchanges its code. */
	void HandleCallback(const TMap<FString, FString>& Query);

	/** The answer to the code exchange of the sign-in still in progress. */
	void OnCodeExchanged(const FKolvexHttpResult& Result);

	/** Takes a token answer: stores the refresh token, then keeps the access token and its expiry. False changes nothing. */
	bool ApplyTokenResponse(const FKolvexHttpResult& Result);

	/** Ends the sign-in in progress, if any, with bOutcome; stops the listener and forgets verifier and state. */
	void FinishLogin(bool bOutcome);

	/** The one-shot time-out of a sign-in. */
	void OnLoginTimeout();

	/** The answer to the refresh sent while SignInGeneration was Generation. */
	void OnRefreshed(const FKolvexHttpResult& Result, uint32 Generation);

	/**
	 * The stored sign-in is replaced or dropped: a refresh in flight no longer belongs to it. Its answer will be
	 * dropped unread; its waiters are handed back for the caller to give "" once its own state is settled.
	 */
	TArray<TSharedPtr<TPromise<FString>>> BeginNewSignInGeneration();

	/** The token endpoint: the site address followed by "/api/plugin/oauth/token". */
	FString TokenUrl() const;

	FString SiteBaseUrl;
	FString ClientId;
	float LoginTimeoutSeconds = 300.0f;
	TSharedPtr<IKolvexSecretStore> Store;
	FUrlOpener OpenUrl;
	TUniquePtr<FKolvexLoopbackServer> Server;
	TSharedPtr<TPromise<bool>> PendingLogin;
	FDelegateHandle LoginTimeoutTicker;
	FString CodeVerifier;
	FString State;
	FString RedirectUri;
	FString AccessToken;
	FDateTime AccessTokenExpiry;
	bool bRefreshing = false;
	TArray<TSharedPtr<TPromise<FString>>> RefreshWaiters;

	/** Changes whenever the stored sign-in is replaced or dropped; a refresh remembers the value it was sent under. */
	uint32 SignInGeneration = 0;
};
