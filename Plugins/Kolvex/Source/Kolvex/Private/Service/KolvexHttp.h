#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "Interfaces/IHttpRequest.h"

/** The outcome of one HTTP exchange made through KolvexHttp::Send. */
struct FKolvexHttpResult
{
	/** An HTTP answer arrived, whatever its status; false when refused by the URL policy or on any transport failure. */
	bool bConnected = false;

	/** The answer's HTTP status; 0 when not connected. */
	int32 Code = 0;

	/** The answer's body decoded as UTF-8; empty when not connected. */
	FString Content;
};

/**
 * An address's authority as KolvexHttp::ParseAuthority reads it: the pieces as written (no case folding, no decoding)
 * and the marks that each reader of addresses judges for itself. Every field but bHasAuthority stays empty without a "://".
 */
struct FKolvexUrlAuthority
{
	/** The address has a "://"; without one it has no authority at all. */
	bool bHasAuthority = false;

	/** The text before the first "://". */
	FString Scheme;

	/** From after that "://" to the first "/", "?", "#" or backslash. */
	FString Authority;

	/**
	 * The authority ends at a backslash. Browsers read it as a slash in http and https addresses, other readers keep
	 * it in the authority, so an address with one means a different host to each of them.
	 */
	bool bEndsAtBackslash = false;

	/** The authority holds an "@": what comes before the last one is user information, not the host. */
	bool bHasUserInfo = false;

	/** The host after any user information: a bracketed literal with its brackets, or the text before the first ":". */
	FString Host;

	/** The host starts with "[" (an IPv6 literal). */
	bool bIpLiteral = false;

	/** A literal's "]" is missing, or something other than ":" follows it. */
	bool bLiteralMalformed = false;

	/** A ":" follows the host. */
	bool bHasPort = false;

	/** Everything after that ":", unchecked: it may be empty or hold more than digits. */
	FString Port;
};

/** Requests to the service, the address policy that every request and every address from the service must pass. */
namespace KolvexHttp
{
	/** Headers of every OAuth form request, in this order: Content-Type (form encoded), then Accept (JSON). */
	extern const TMap<FString, FString> TokenRequestHeaders;

	/**
	 * Sends one request (Verb "GET" or "POST") with the headers in the map's order, the body as UTF-8 text when not
	 * empty, and a total time-out of 30 seconds: a deadline on the core ticker that cancels the request (the HTTP
	 * module's own time-out limits only the time without data). No retry; status codes are the caller's to interpret.
	 * An address that fails IsAllowedUrl makes no request: the future is ready on return with bConnected false.
	 * Otherwise the future is fulfilled on the game thread, where its continuations then run. Call on the game thread.
	 */
	TFuture<FKolvexHttpResult> Send(const FString& Verb, const FString& Url, const TMap<FString, FString>& Headers, const FString& Body);

	/**
	 * A request set up exactly as Send sets one up (verb, address, the headers in the map's order, the body as UTF-8
	 * text when not empty), neither bound nor started, and with no address check: the caller decides what to check,
	 * bind and when to start it. Send's 30-second deadline is Send's own, not the request's. Game thread.
	 */
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> CreateRequest(const FString& Verb, const FString& Url, const TMap<FString, FString>& Headers, const FString& Body);

	/**
	 * The address policy: https to any host; plain http only to exactly 127.0.0.1 or localhost with an explicit
	 * numeric port; never an address with user information ("@" in the authority), control characters or spaces.
	 * Scheme and host compare ignoring case. Any thread.
	 */
	bool IsAllowedUrl(const FString& Url);

	/**
	 * Url's scheme, authority, host and port, split once for every reader of addresses; each reader judges the record
	 * itself. Nothing is refused here. Any thread.
	 */
	FKolvexUrlAuthority ParseAuthority(const FString& Url);

	/** Whether Text is a port as written after a host: 1 to 65535 in at most five decimal digits, nothing else. Any thread. */
	bool IsValidPort(const FString& Text);

	/** Whether Text is one or more ASCII decimal digits and nothing else (no sign, blank or fraction). Any thread. */
	bool IsDigits(const FString& Text);

	/** The pairs as an application/x-www-form-urlencoded body: "name=value" joined by "&", UTF-8 percent-encoded. */
	FString EncodeForm(const TArray<TPair<FString, FString>>& Pairs);

	/** Completion of a request made by Send: fulfils the promise with the answer, or with "not connected". */
	void OnRequestComplete(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully, const TSharedRef<TPromise<FKolvexHttpResult>, ESPMode::ThreadSafe>& Promise);
}
