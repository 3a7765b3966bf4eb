/*
 * Checks the sign-in half of a fake service: authorizing, exchanging and refreshing tokens,
 * revoking them and reading the account. Authorize is called directly on the fake object, while
 * the token, revoke and account routes are reached over HTTP through the helpers. Each test builds
 * its own fake, whose NextId counter starts at 1 and numbers codes, grants and tokens alike. A
 * first sign-in therefore gives code-1, grant 2, at-3 and rt-4, and the literals below depend on
 * that order of calls. An extra issuing call placed earlier in a test shifts every later number.
 */
#include "FakeServiceTestSupport.h"

#include "Platform/KolvexCrypto.h"
#include "Tests/KolvexFakeServer.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
	// The tests compare the whole answer as text, so field order, spacing and the 900-second
	// lifetime must match the fake's answer exactly.
	std::string TokenAnswer(const char* AccessToken, const char* RefreshToken)
	{
		return std::string("{\"access_token\":\"") + AccessToken + "\",\"token_type\":\"Bearer\",\"expires_in\":900,\"refresh_token\":\""
			+ RefreshToken + "\"}";
	}

	// Passes the headers through as given, so a case can send a malformed Authorization header or
	// none at all.
	FFakeAnswer GetMe(const FKolvexFakeServer& Fake, const FTestHeaders& Headers)
	{
		return SendToFake(TEXT("GET"), Fake.BaseUrl() + TEXT("/api/plugin/me"), Headers);
	}

	// Posts whatever fields it gets, unlike ExchangeCode, which fills in a complete form; the
	// refusal cases need fields left out or altered.
	FFakeAnswer PostToken(const FKolvexFakeServer& Fake, const FTestHeaders& Fields)
	{
		return SendToFake(TEXT("POST"), Fake.BaseUrl() + TEXT("/api/plugin/oauth/token"),
			{ { TEXT("Content-Type"), TEXT("application/x-www-form-urlencoded") } }, FormBody(Fields));
	}

	// The hint says refresh_token whatever kind of token is passed, so an access token sent here
	// arrives under a wrong hint.
	FFakeAnswer Revoke(const FKolvexFakeServer& Fake, const FString& Token)
	{
		return SendToFake(TEXT("POST"), Fake.BaseUrl() + TEXT("/api/plugin/oauth/revoke"),
			{ { TEXT("Content-Type"), TEXT("application/x-www-form-urlencoded") } },
			FormBody({ { TEXT("token"), Token }, { TEXT("token_type_hint"), TEXT("refresh_token") }, { TEXT("client_id"), TEXT("kolvex") } }));
	}
}

// Follows one sign-in through the exchange, a refresh and a replay of the spent refresh token,
// checking the fake's records after each step.
TEST(FakeServerSignIn, SignInIssuesNumberedTokensAndRefreshRotatesThem)
{
	FKolvexFakeServer Fake;
	const FAuthorizeFields Fields = DefaultAuthorizeFields();
	const FString Redirect = Fake.Authorize(AuthorizeUrl(Fake, Fields));
	EXPECT_EQ(ToStd(Redirect), "http://127.0.0.1:40999/callback?code=code-1&state=state-1");
	// TMap's operator[] halts the program on a missing key, so the code's presence is asserted
	// before the lookup.
	ASSERT_TRUE(Fake.AuthCodes.Contains(TEXT("code-1")));
	EXPECT_EQ(ToStd(Fake.AuthCodes[TEXT("code-1")].Challenge), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

	const FFakeAnswer Exchanged = ExchangeCode(Fake, TEXT("code-1"), TestVerifier, Fields.RedirectUri);
	EXPECT_EQ(Exchanged.Code, 200);
	EXPECT_EQ(ToStd(Exchanged.Text), TokenAnswer("at-3", "rt-4"));
	EXPECT_EQ(ToStd(Exchanged.ContentType), "application/json");
	EXPECT_TRUE(Fake.AuthCodes[TEXT("code-1")].bUsed);
	// FindRef returns 0 for a missing key, so the 2 proves both that rt-4 is recorded and that it
	// carries the grant number drawn after code-1.
	EXPECT_EQ(Fake.RefreshTokens.FindRef(TEXT("rt-4")), 2);

	const FFakeAnswer Rotated = Refresh(Fake, TEXT("rt-4"));
	EXPECT_EQ(Rotated.Code, 200);
	EXPECT_EQ(ToStd(Rotated.Text), TokenAnswer("at-5", "rt-6"));
	EXPECT_EQ(Fake.RefreshGrants, 1);
	EXPECT_TRUE(Fake.RotatedRefreshTokens.Contains(TEXT("rt-4")));
	EXPECT_FALSE(Fake.RefreshTokens.Contains(TEXT("rt-4")));
	// The grant number travels with the sign-in to every refresh token that replaces the first.
	EXPECT_EQ(Fake.RefreshTokens.FindRef(TEXT("rt-6")), 2);
	EXPECT_FALSE(Fake.bRefreshReuseSeen);

	// Replaying rt-4 is refused and raises the reuse flag, yet its replacement rt-6 stays live.
	// RefreshGrants counts the refused attempt as well, hence 2.
	const FFakeAnswer Reused = Refresh(Fake, TEXT("rt-4"));
	EXPECT_EQ(Reused.Code, 400);
	EXPECT_EQ(ToStd(Reused.Text), "{\"error\":\"invalid_grant\"}");
	EXPECT_TRUE(Fake.bRefreshReuseSeen);
	EXPECT_EQ(Fake.RefreshGrants, 2);
	EXPECT_TRUE(Fake.RefreshTokens.Contains(TEXT("rt-6")));
	// Access tokens outlive the refresh token they came with.
	EXPECT_EQ(GetMe(Fake, { { TEXT("Authorization"), TEXT("Bearer at-3") } }).Code, 200);
	// Six numbers are spent: code-1, grant 2, at-3, rt-4, at-5 and rt-6. The refused replay drew
	// none, so the next is 7.
	EXPECT_EQ(Fake.NextId, 7);
}

// A refused exchange must not use up the code: all the bad forms run against the same code-1,
// which then has to work exactly once.
TEST(FakeServerSignIn, RefusedExchangesLeaveTheCodeForOneGoodExchange)
{
	FKolvexFakeServer Fake;
	const FAuthorizeFields Fields = DefaultAuthorizeFields();
	ASSERT_FALSE(Fake.Authorize(AuthorizeUrl(Fake, Fields)).IsEmpty());
	const FString Redirect = Fields.RedirectUri;

	// Every form that names a grant type of authorization_code departs from the good exchange in a
	// single field, so the expected error can be traced to that field.
	const struct
	{
		const char* Name;
		FTestHeaders Form;
		const char* Expected;
	} Cases[] = {
		{ "client id of another case", { { TEXT("grant_type"), TEXT("authorization_code") }, { TEXT("code"), TEXT("code-1") }, { TEXT("code_verifier"), TestVerifier }, { TEXT("redirect_uri"), Redirect }, { TEXT("client_id"), TEXT("Kolvex") } }, "{\"error\":\"invalid_client\"}" },
		{ "no client id", { { TEXT("grant_type"), TEXT("authorization_code") }, { TEXT("code"), TEXT("code-1") }, { TEXT("code_verifier"), TestVerifier }, { TEXT("redirect_uri"), Redirect } }, "{\"error\":\"invalid_client\"}" },
		{ "unknown code", { { TEXT("grant_type"), TEXT("authorization_code") }, { TEXT("code"), TEXT("code-99") }, { TEXT("code_verifier"), TestVerifier }, { TEXT("redirect_uri"), Redirect }, { TEXT("client_id"), TEXT("kolvex") } }, "{\"error\":\"invalid_grant\"}" },
		{ "other redirect", { { TEXT("grant_type"), TEXT("authorization_code") }, { TEXT("code"), TEXT("code-1") }, { TEXT("code_verifier"), TestVerifier }, { TEXT("redirect_uri"), TEXT("http://127.0.0.1:41000/callback") }, { TEXT("client_id"), TEXT("kolvex") } }, "{\"error\":\"invalid_grant\"}" },
		{ "wrong verifier", { { TEXT("grant_type"), TEXT("authorization_code") }, { TEXT("code"), TEXT("code-1") }, { TEXT("code_verifier"), TEXT("not-the-verifier-not-the-verifier-not-the-v") }, { TEXT("redirect_uri"), Redirect }, { TEXT("client_id"), TEXT("kolvex") } }, "{\"error\":\"invalid_grant\"}" },
		{ "no verifier", { { TEXT("grant_type"), TEXT("authorization_code") }, { TEXT("code"), TEXT("code-1") }, { TEXT("redirect_uri"), Redirect }, { TEXT("client_id"), TEXT("kolvex") } }, "{\"error\":\"invalid_grant\"}" },
		{ "other grant type", { { TEXT("grant_type"), TEXT("password") }, { TEXT("client_id"), TEXT("kolvex") } }, "{\"error\":\"unsupported_grant_type\"}" },
		{ "no grant type", { { TEXT("code"), TEXT("code-1") }, { TEXT("client_id"), TEXT("kolvex") } }, "{\"error\":\"unsupported_grant_type\"}" },
	};
	for (const auto& Case : Cases)
	{
		const FFakeAnswer Answer = PostToken(Fake, Case.Form);
		EXPECT_EQ(Answer.Code, 400) << Case.Name;
		EXPECT_EQ(ToStd(Answer.Text), Case.Expected) << Case.Name;
	}
	EXPECT_FALSE(Fake.AuthCodes[TEXT("code-1")].bUsed);
	// Only code-1 has drawn a number; a refusal that issued a grant or token would push NextId
	// past 2.
	EXPECT_EQ(Fake.NextId, 2);
	EXPECT_EQ(Fake.RefreshGrants, 0);

	EXPECT_EQ(ExchangeCode(Fake, TEXT("code-1"), TestVerifier, Redirect).Code, 200);
	// The identical form that just succeeded is now refused, because the first success marked the
	// code as used.
	const FFakeAnswer Again = ExchangeCode(Fake, TEXT("code-1"), TestVerifier, Redirect);
	EXPECT_EQ(Again.Code, 400);
	EXPECT_EQ(ToStd(Again.Text), "{\"error\":\"invalid_grant\"}");
}

TEST(FakeServerSignIn, TheChallengeIsComparedExactly)
{
	// Base64url is case-sensitive: a challenge that differs only in case belongs to another verifier.
	FKolvexFakeServer Fake;
	FAuthorizeFields Fields = DefaultAuthorizeFields();
	// Lower-casing keeps the length at 43, so Authorize still accepts the challenge and the
	// mismatch only shows at the exchange.
	Fields.CodeChallenge = Fields.CodeChallenge.ToLower();
	ASSERT_FALSE(Fake.Authorize(AuthorizeUrl(Fake, Fields)).IsEmpty());
	EXPECT_EQ(ExchangeCode(Fake, TEXT("code-1"), TestVerifier, Fields.RedirectUri).Code, 400);
}

// Each address has to give an empty redirect, and together they must leave no code behind and no
// number drawn.
TEST(FakeServerSignIn, AuthorizeRefusesMalformedAddressesAndChangesNothing)
{
	FKolvexFakeServer Fake;
	const FString Base = Fake.BaseUrl();
	// The 25 is the length of "/oauth/plugin/authorize/?", so GoodQuery starts at
	// "response_type=". The next line checks that prefix; if the path changes, the number has to
	// change with it.
	const FString GoodQuery = AuthorizeUrl(Fake, DefaultAuthorizeFields()).RightChop(Base.Len() + 25);
	ASSERT_TRUE(AuthorizeUrl(Fake, DefaultAuthorizeFields()).StartsWith(Base + TEXT("/oauth/plugin/authorize/?")));

	// Starts from fresh default fields and applies one change, so each address built this way is
	// wrong in one respect only.
	const auto With = [&Fake](TFunction<void(FAuthorizeFields&)> Change)
	{
		FAuthorizeFields Fields = DefaultAuthorizeFields();
		Change(Fields);
		return AuthorizeUrl(Fake, Fields);
	};
	// A valid challenge is 43 characters, the unpadded base64url form of a 32-byte SHA-256 digest,
	// so 42 and 44 test both sides of the limit. The last case cuts the state out of the query
	// text, because AuthorizeUrl writes that parameter even when it is empty.
	const struct
	{
		const char* Name;
		FString Url;
	} Cases[] = {
		{ "no query", Base + TEXT("/oauth/plugin/authorize/") },
		{ "no closing slash", Base + TEXT("/oauth/plugin/authorize?") + GoodQuery },
		{ "another host", TEXT("http://localhost:") + FString::Printf(TEXT("%u"), Fake.Port) + TEXT("/oauth/plugin/authorize/?") + GoodQuery },
		{ "another path", Base + TEXT("/oauth/authorize/?") + GoodQuery },
		{ "client id", With([](FAuthorizeFields& F) { F.ClientId = TEXT("other"); }) },
		{ "response type", With([](FAuthorizeFields& F) { F.ResponseType = TEXT("token"); }) },
		{ "plain method", With([](FAuthorizeFields& F) { F.CodeChallengeMethod = TEXT("plain"); }) },
		{ "challenge of 42", With([](FAuthorizeFields& F) { F.CodeChallenge = F.CodeChallenge.Left(42); }) },
		{ "challenge of 44", With([](FAuthorizeFields& F) { F.CodeChallenge += TEXT("A"); }) },
		{ "redirect on another host", With([](FAuthorizeFields& F) { F.RedirectUri = TEXT("http://127.0.0.2:40999/callback"); }) },
		{ "redirect over https", With([](FAuthorizeFields& F) { F.RedirectUri = TEXT("https://127.0.0.1:40999/callback"); }) },
		{ "redirect to another path", With([](FAuthorizeFields& F) { F.RedirectUri = TEXT("http://127.0.0.1:40999/callback/x"); }) },
		{ "empty state", With([](FAuthorizeFields& F) { F.State = TEXT(""); }) },
		{ "no state", Base + TEXT("/oauth/plugin/authorize/?") + GoodQuery.Replace(TEXT("&state=state-1"), TEXT("")) },
	};
	for (const auto& Case : Cases)
	{
		EXPECT_TRUE(Fake.Authorize(Case.Url).IsEmpty()) << Case.Name;
	}
	EXPECT_EQ(Fake.NextId, 1);
	EXPECT_EQ(Fake.AuthCodes.Num(), 0);
}

// The redirect address is matched without regard to case but is stored and returned as the client
// spelled it.
TEST(FakeServerSignIn, AuthorizeRedirectCarriesTheCodeAndTheEncodedState)
{
	FKolvexFakeServer Fake;
	FAuthorizeFields Fields = DefaultAuthorizeFields();
	Fields.RedirectUri = TEXT("HTTP://127.0.0.1:40999/CALLBACK");
	// Space, slash and plus each change under URL encoding. A plus returned bare could be read as
	// a space, so it has to come back as %2B.
	Fields.State = TEXT("a b/c+d");
	const FString Redirect = Fake.Authorize(AuthorizeUrl(Fake, Fields));
	EXPECT_EQ(ToStd(Redirect), "HTTP://127.0.0.1:40999/CALLBACK?code=code-1&state=a%20b%2Fc%2Bd");
	EXPECT_EQ(ToStd(Fake.AuthCodes[TEXT("code-1")].RedirectUri), "HTTP://127.0.0.1:40999/CALLBACK");
	EXPECT_EQ(Fake.NextId, 2);
}

// The scheme name may be in any case, but the rest of the header must be exactly one space and an
// access token the fake has issued.
TEST(FakeServerSignIn, AccountRouteAcceptsOnlyAKnownBearerToken)
{
	FKolvexFakeServer Fake;
	ASSERT_EQ(SignIn(Fake).Code, 200);

	// The rt-4 case uses a live token from the same sign-in, which shows that refresh tokens do
	// not open the account route.
	const struct
	{
		const char* Name;
		FTestHeaders Headers;
		int32 Expected;
	} Cases[] = {
		{ "bearer", { { TEXT("Authorization"), TEXT("Bearer at-3") } }, 200 },
		{ "lower-case scheme", { { TEXT("Authorization"), TEXT("bearer at-3") } }, 200 },
		{ "two spaces", { { TEXT("Authorization"), TEXT("Bearer  at-3") } }, 401 },
		{ "other scheme", { { TEXT("Authorization"), TEXT("Basic at-3") } }, 401 },
		{ "refresh token", { { TEXT("Authorization"), TEXT("Bearer rt-4") } }, 401 },
		{ "unknown token", { { TEXT("Authorization"), TEXT("Bearer at-99") } }, 401 },
		{ "no header", {}, 401 },
	};
	for (const auto& Case : Cases)
	{
		const FFakeAnswer Answer = GetMe(Fake, Case.Headers);
		EXPECT_EQ(Answer.Code, Case.Expected) << Case.Name;
		if (Case.Expected == 401)
		{
			EXPECT_EQ(ToStd(Answer.Text), "{\"error\":\"not_logged_in\"}") << Case.Name;
		}
	}
	// Refused requests count too: two accepted and five refused make seven.
	EXPECT_EQ(Fake.MeRequests, 7);

	// A check that empties the access tokens imitates a service that has forgotten the sign-in.
	Fake.AccessTokens.Empty();
	EXPECT_EQ(GetMe(Fake, { { TEXT("Authorization"), TEXT("Bearer at-3") } }).Code, 401);
}

// The knob is turned between two requests with the same token, so the fake must read it for each
// answer and not fix it at sign-in. Only the membership part changes; the free allowance stays the
// same for a premium account.
TEST(FakeServerSignIn, AccountAnswerFollowsThePremiumKnob)
{
	FKolvexFakeServer Fake;
	ASSERT_EQ(SignIn(Fake).Code, 200);
	const FTestHeaders Bearer = { { TEXT("Authorization"), TEXT("Bearer at-3") } };

	const FFakeAnswer Free = GetMe(Fake, Bearer);
	EXPECT_EQ(ToStd(Free.Text),
		"{\"account\":{\"id\":\"acct-1\",\"displayName\":\"Tester\"},\"membership\":{\"active\":false,\"tier\":\"free\"},"
		"\"free\":{\"usedToday\":0,\"dailyLimit\":3,\"maxBytes\":2147483648}}");
	EXPECT_EQ(ToStd(Free.ContentType), "application/json");

	Fake.bPremium = true;
	EXPECT_EQ(ToStd(GetMe(Fake, Bearer).Text),
		"{\"account\":{\"id\":\"acct-1\",\"displayName\":\"Tester\"},\"membership\":{\"active\":true,\"tier\":\"premium\"},"
		"\"free\":{\"usedToday\":0,\"dailyLimit\":3,\"maxBytes\":2147483648}}");
}

// Revoking answers 200 with an empty object whether or not the token exists, so only
// RevokeRequests tells a real removal from a request that did nothing.
TEST(FakeServerSignIn, RevokeRemovesOnlyLiveRefreshTokens)
{
	FKolvexFakeServer Fake;
	ASSERT_EQ(SignIn(Fake).Code, 200);

	for (const TCHAR* Token : { TEXT("rt-99"), TEXT("at-3"), TEXT("") })
	{
		const FFakeAnswer Answer = Revoke(Fake, Token);
		EXPECT_EQ(Answer.Code, 200) << ToStd(Token);
		EXPECT_EQ(ToStd(Answer.Text), "{}") << ToStd(Token);
	}
	EXPECT_EQ(Fake.RevokeRequests, 0);
	// The access token was among those posted to the revoke route, yet it still opens the account.
	EXPECT_EQ(GetMe(Fake, { { TEXT("Authorization"), TEXT("Bearer at-3") } }).Code, 200);

	EXPECT_EQ(Revoke(Fake, TEXT("rt-4")).Code, 200);
	EXPECT_EQ(Fake.RevokeRequests, 1);
	// The second revoke finds rt-4 already gone, so the count stays at 1.
	EXPECT_EQ(Revoke(Fake, TEXT("rt-4")).Code, 200);
	EXPECT_EQ(Fake.RevokeRequests, 1);

	const FFakeAnswer Refused = Refresh(Fake, TEXT("rt-4"));
	EXPECT_EQ(Refused.Code, 400);
	EXPECT_EQ(ToStd(Refused.Text), "{\"error\":\"invalid_grant\"}");
	// A revoked token was never exchanged, so its return is no reuse.
	EXPECT_FALSE(Fake.bRefreshReuseSeen);
}
