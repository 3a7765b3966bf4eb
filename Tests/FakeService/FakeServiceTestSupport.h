#pragma once

#include "CoreMinimal.h"
#include "KolvexTestSupport.h"

using KolvexTestUtil::ToStd;

class FKolvexFakeServer;

/** One request's header lines, in the order they are set. */
typedef TArray<TPair<FString, FString>> FTestHeaders;

/** What the HTTP client received for one request to a fake service. */
struct FFakeAnswer
{
	bool bConnected = false;
	int32 Code = 0;
	FString Text;
	TArray<uint8> Bytes;
	FString ContentType;
	FString ContentRange;
	FString ETag;
};

/**
 * Sends one request through the engine's HTTP client and runs frames until it completes (the fake answers in the
 * frame's server step, so the test thread must keep the frame loop going). Game thread.
 */
FFakeAnswer SendToFake(const FString& Verb, const FString& Url, const FTestHeaders& Headers = FTestHeaders(),
	const FString& Body = FString());

/** A form body as the production sign-in writes it: URL-encoded names and values joined by "=" and "&". */
FString FormBody(const FTestHeaders& Fields);

/** The authorize address's query fields, as the production sign-in would send them. */
struct FAuthorizeFields
{
	FString ClientId = TEXT("kolvex");
	FString ResponseType = TEXT("code");
	FString RedirectUri = TEXT("http://127.0.0.1:40999/callback");
	FString CodeChallenge;
	FString CodeChallengeMethod = TEXT("S256");
	FString State = TEXT("state-1");
};

/** The verifier that the sign-in tests use; its challenge is what FAuthorizeFields gets by default. */
extern const TCHAR* const TestVerifier;

/** Authorize fields with the challenge of TestVerifier. */
FAuthorizeFields DefaultAuthorizeFields();

/** The authorize address of a fake with the given query fields, encoded as the production sign-in encodes it. */
FString AuthorizeUrl(const FKolvexFakeServer& Fake, const FAuthorizeFields& Fields);

/** Posts the code exchange for Code with the given verifier and redirect address. */
FFakeAnswer ExchangeCode(const FKolvexFakeServer& Fake, const FString& Code, const FString& Verifier,
	const FString& RedirectUri);

/** Posts a refresh grant. */
FFakeAnswer Refresh(const FKolvexFakeServer& Fake, const FString& RefreshToken);

/** A complete sign-in on the fake (authorize, then exchange); returns the token answer. */
FFakeAnswer SignIn(FKolvexFakeServer& Fake);
