/*
 * Gives the fake-service tests their HTTP client and sign-in steps. The form helpers build a body,
 * post it through SendToFake and return what the client received, while SignIn chains authorize
 * and exchange. SendToFake runs frames until the request completes, so the calls look synchronous
 * to a test. Requests, form encoding and the challenge come from the plugin's own code, which
 * these tests therefore exercise too.
 */
#include "FakeServiceTestSupport.h"

#include "GenericPlatform/GenericPlatformHttp.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Service/KolvexHttp.h"
#include "Platform/KolvexCrypto.h"
#include "Standin/StandinFrame.h"
#include "Tests/KolvexFakeServer.h"

#include <gtest/gtest.h>

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what lets the other tests link to it.
const TCHAR* const TestVerifier = TEXT("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");

namespace
{
	/** Enough for a 16 MiB slice on a loaded machine; far below the checks' own waits. */
	constexpr double RequestTimeoutSeconds = 20.0;
}

FFakeAnswer SendToFake(const FString& Verb, const FString& Url, const FTestHeaders& Headers, const FString& Body)
{
	// The answer and the flag are shared with the callback, so a completion that arrives after
	// this function has given up still writes to live memory.
	const TSharedRef<FFakeAnswer> Answer = MakeShared<FFakeAnswer>();
	const TSharedRef<bool> bDone = MakeShared<bool>(false);

	// Set up as the plugin sets up its own requests, with a time-out of the tests' own.
	TMap<FString, FString> HeaderMap;
	// The map keeps one value per name, so a repeated header name leaves only its last value.
	for (const TPair<FString, FString>& Header : Headers)
	{
		HeaderMap.Add(Header.Key, Header.Value);
	}
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = KolvexHttp::CreateRequest(Verb, Url, HeaderMap, Body);
	Request->SetTimeout(static_cast<float>(RequestTimeoutSeconds));
	Request->OnProcessRequestComplete().BindLambda(
		[Answer, bDone](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			*bDone = true;
			// Without a response the other fields keep their defaults, so a failed connection
			// shows as Code 0.
			Answer->bConnected = bConnected && Response.IsValid();
			if (Answer->bConnected)
			{
				Answer->Code = Response->GetResponseCode();
				Answer->Text = Response->GetContentAsString();
				Answer->Bytes = Response->GetContent();
				Answer->ContentType = Response->GetContentType();
				Answer->ContentRange = Response->GetHeader(TEXT("Content-Range"));
				Answer->ETag = Response->GetHeader(TEXT("ETag"));
			}
		});
	Request->ProcessRequest();
	// Waits 25 seconds, five more than the request's own time-out, so that a timed-out request can
	// still report its completion.
	const bool bCompleted = StandinFrame::RunUntil([bDone]() { return *bDone; }, RequestTimeoutSeconds + 5.0);
	// A fatal ASSERT needs a function returning void, so a missing completion is recorded here and
	// the default answer is returned.
	EXPECT_TRUE(bCompleted) << "no completion for " << ToStd(Verb) << " " << ToStd(Url);
	return *Answer;
}

FString FormBody(const FTestHeaders& Fields)
{
	return KolvexHttp::EncodeForm(Fields);
}

FAuthorizeFields DefaultAuthorizeFields()
{
	FAuthorizeFields Fields;
	Fields.CodeChallenge = KolvexCrypto::PkceChallenge(TestVerifier);
	return Fields;
}

// The challenge goes in unencoded, as base64url characters need no escaping; a test that puts
// other characters there must encode them itself.
FString AuthorizeUrl(const FKolvexFakeServer& Fake, const FAuthorizeFields& Fields)
{
	return Fake.BaseUrl() + TEXT("/oauth/plugin/authorize/?response_type=") + FGenericPlatformHttp::UrlEncode(Fields.ResponseType)
		+ TEXT("&client_id=") + FGenericPlatformHttp::UrlEncode(Fields.ClientId)
		+ TEXT("&redirect_uri=") + FGenericPlatformHttp::UrlEncode(Fields.RedirectUri)
		+ TEXT("&code_challenge=") + Fields.CodeChallenge
		+ TEXT("&code_challenge_method=") + FGenericPlatformHttp::UrlEncode(Fields.CodeChallengeMethod)
		+ TEXT("&state=") + FGenericPlatformHttp::UrlEncode(Fields.State);
}

FFakeAnswer ExchangeCode(const FKolvexFakeServer& Fake, const FString& Code, const FString& Verifier, const FString& RedirectUri)
{
	const FString Body = FormBody({
		{ TEXT("grant_type"), TEXT("authorization_code") },
		{ TEXT("code"), Code },
		{ TEXT("code_verifier"), Verifier },
		{ TEXT("redirect_uri"), RedirectUri },
		{ TEXT("client_id"), TEXT("kolvex") },
	});
	return SendToFake(TEXT("POST"), Fake.BaseUrl() + TEXT("/api/plugin/oauth/token"),
		{ { TEXT("Content-Type"), TEXT("application/x-www-form-urlencoded") } }, Body);
}

FFakeAnswer Refresh(const FKolvexFakeServer& Fake, const FString& RefreshToken)
{
	const FString Body = FormBody({
		{ TEXT("grant_type"), TEXT("refresh_token") },
		{ TEXT("refresh_token"), RefreshToken },
		{ TEXT("client_id"), TEXT("kolvex") },
	});
	return SendToFake(TEXT("POST"), Fake.BaseUrl() + TEXT("/api/plugin/oauth/token"),
		{ { TEXT("Content-Type"), TEXT("application/x-www-form-urlencoded") } }, Body);
}

FFakeAnswer SignIn(FKolvexFakeServer& Fake)
{
	const FAuthorizeFields Fields = DefaultAuthorizeFields();
	const FString Redirect = Fake.Authorize(AuthorizeUrl(Fake, Fields));
	FString Query;
	// From "...?code=code-1&state=state-1" the first split leaves "code-1&state=state-1" and the
	// second "code-1". If Authorize refuses, both splits fail and an empty code is posted, so
	// callers should check the answer's Code.
	Redirect.Split(TEXT("?code="), nullptr, &Query);
	FString Code;
	Query.Split(TEXT("&"), &Code, nullptr);
	return ExchangeCode(Fake, Code, TestVerifier, Fields.RedirectUri);
}
