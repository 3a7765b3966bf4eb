// Automation checks of sign-in, token refresh, sign-out and the token stores.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Async/Future.h"
#include "HAL/PlatformMisc.h"
#include "Service/KolvexApiClient.h"
#include "Service/KolvexAuthConfig.h"
#include "Service/KolvexAuthSession.h"
#include "Service/KolvexMemorySecretStore.h"
#include "Service/KolvexSecretStore.h"
#include "Service/KolvexSystemSecretStore.h"
#include "Misc/Guid.h"
#include "Platform/KolvexCrypto.h"
#include "Tests/KolvexFakeServer.h"

/**
 * The fixture of the sign-in checks that talk to a service: the real sign-in session and REST client, pointed at a
 * fake service of their own, with an in-memory token store and a URL opener that plays the user's browser. The opener
 * asks the fake service for the authorize page's redirect and sends it to the session's loopback listener over real
 * HTTP, so the whole protocol runs with no person involved.
 *
 * Made with MakeShared and held by every step that uses it; the opener refers to it by address, so it never moves.
 * Game thread only.
 */
struct FKolvexAuthTestEnv
{
	/** Starts the fake service and builds session and client on it; nothing is signed in yet. */
	FKolvexAuthTestEnv();

	FKolvexAuthTestEnv(const FKolvexAuthTestEnv&) = delete;
	FKolvexAuthTestEnv& operator=(const FKolvexAuthTestEnv&) = delete;

	/** The fake service of this environment, on its own port. */
	TSharedPtr<FKolvexFakeServer> Server;

	/** Where the session keeps its refresh token; starts empty. */
	TSharedPtr<IKolvexSecretStore> Store;

	/** The sign-in session under check. */
	TSharedPtr<FKolvexAuthSession> Session;

	/** The REST client under check, signed in through Session. */
	TSharedPtr<FKolvexApiClient> Client;

	/** The last address the session asked to open (the authorize page); empty until a sign-in starts. */
	FString OpenedUrl;

	/** Applied to the callback address before it is delivered; the identity unless a check replaces it. */
	TFunction<FString(const FString&)> RewriteCallbackUrl;
};

FKolvexAuthTestEnv::FKolvexAuthTestEnv()
	: Server(MakeShared<FKolvexFakeServer>())
	, Store(MakeShared<FKolvexMemorySecretStore>())
	, RewriteCallbackUrl([](const FString& Url)
		  {
			  return Url;
		  })
{
	FKolvexAuthConfig Config;
	Config.SiteBaseUrl = Server->BaseUrl();
	Config.ClientId = TEXT("kolvex");
	Config.LoginTimeoutSeconds = 300.0f;

	const TWeakPtr<FKolvexFakeServer> WeakServer = Server;
	FKolvexAuthTestEnv* const Env = this;
	Session = MakeShared<FKolvexAuthSession>(Config, Store, [Env, WeakServer](const FString& Url)
		{
			Env->OpenedUrl = Url;
			FString CallbackUrl;
			if (const TSharedPtr<FKolvexFakeServer> PinnedServer = WeakServer.Pin())
			{
				CallbackUrl = Env->RewriteCallbackUrl(PinnedServer->Authorize(Url));
			}
			if (!CallbackUrl.IsEmpty())
			{
				// The loopback listener's page is of no interest, the session's outcome is what the checks read.
				KolvexTest::BrowseTo(CallbackUrl);
			}
		});
	Client = MakeShared<FKolvexApiClient>(Server->BaseUrl(), Session, TEXT("1.0.0"));
}

namespace KolvexTest
{
	/** ERROR_NO_SUCH_LOGON_SESSION: the logon session has no credential store (a session opened over SSH). */
	static constexpr uint32 NoSuchLogonSession = 1312;

	/** Every wait of the sign-in checks gives its operation this long. */
	static constexpr double AuthWaitSeconds = 20.0;

	/** Whether a future slot holds its value, so that reading it cannot block the game thread. */
	template<typename ResultType>
	static bool HasValue(const TFuture<ResultType>& Future)
	{
		return Future.IsValid() && Future.IsReady();
	}

	/**
	 * The callback address with its state replaced by "forged": everything from the first "&state=" on is dropped.
	 * Without "&state=" the result is "&state=forged" alone, which no listener accepts either.
	 */
	static FString ForgeState(const FString& CallbackUrl)
	{
		const int32 StateAt = CallbackUrl.Find(TEXT("&state="), ESearchCase::IgnoreCase, ESearchDir::FromStart);
		const FString Kept = StateAt == INDEX_NONE ? FString() : CallbackUrl.Left(StateAt);
		return Kept + TEXT("&state=forged");
	}

	/** Records that an expectation could not be judged because the value it reads never arrived. */
	static void AddMissingValue(FAutomationTestBase& Check, const TCHAR* Description)
	{
		Check.AddError(FString::Printf(TEXT("%s: the value never arrived"), Description));
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexPkceTest, "Kolvex.Auth.Pkce",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexPkceTest::RunTest(const FString& Parameters)
{
	// RFC 7636, Appendix B.
	TestEqual(TEXT("S256 challenge"), KolvexCrypto::PkceChallenge(TEXT("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
		TEXT("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));

	const FString First = KolvexCrypto::RandomBase64Url(32);
	TestEqual(TEXT("32 random bytes are 43 characters"), First.Len(), 43);
	const FString Second = KolvexCrypto::RandomBase64Url(32);
	TestNotEqual(TEXT("random"), Second, First);
	TestFalse(TEXT("url-safe"), First.Contains(TEXT("+")) || First.Contains(TEXT("/")) || First.Contains(TEXT("=")));

	// FIPS 180-4: the digest of the empty input.
	TestEqual(TEXT("sha256 of nothing"), KolvexCrypto::Sha256Hex(TArray<uint8>()),
		TEXT("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexLoginTest, "Kolvex.Auth.Login",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexLoginTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexAuthTestEnv> EnvA = MakeShared<FKolvexAuthTestEnv>();
	const TSharedRef<TFuture<bool>> LoginA = MakeShared<TFuture<bool>>(EnvA->Session->StartLogin());
	const TSharedRef<TFuture<FString>> AccessToken = MakeShared<TFuture<FString>>();

	KolvexTest::WaitUntil(
		this, TEXT("login"), [LoginA]()
		{
			return KolvexTest::HasValue(*LoginA);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([this, EnvA, LoginA, AccessToken]()
		{
			TestTrue(TEXT("logged in"), KolvexTest::HasValue(*LoginA) && LoginA->Get());
			TestTrue(TEXT("loopback on 127.0.0.1"),
				EnvA->OpenedUrl.Contains(TEXT("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), ESearchCase::IgnoreCase));
			FString RefreshToken;
			const bool bLoaded = EnvA->Store->Load(RefreshToken);
			TestTrue(TEXT("refresh token in the secret store"),
				bLoaded && RefreshToken.StartsWith(TEXT("rt-"), ESearchCase::IgnoreCase));
			*AccessToken = EnvA->Session->GetAccessToken();
		});
	KolvexTest::WaitUntil(
		this, TEXT("access token"), [AccessToken]()
		{
			return KolvexTest::HasValue(*AccessToken);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([this, AccessToken]()
		{
			TestTrue(TEXT("access token"),
				KolvexTest::HasValue(*AccessToken) && AccessToken->Get().StartsWith(TEXT("at-"), ESearchCase::IgnoreCase));
		});

	// Started before any step runs, so both sign-ins are in flight together, each with its own service and listener.
	const TSharedRef<FKolvexAuthTestEnv> EnvB = MakeShared<FKolvexAuthTestEnv>();
	EnvB->RewriteCallbackUrl = &KolvexTest::ForgeState;
	const TSharedRef<TFuture<bool>> LoginB = MakeShared<TFuture<bool>>(EnvB->Session->StartLogin());

	KolvexTest::WaitUntil(
		this, TEXT("forged login"), [LoginB]()
		{
			return KolvexTest::HasValue(*LoginB);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([this, EnvB, LoginB]()
		{
			// A sign-in that never ended has refused nothing yet.
			TestFalse(TEXT("forged state refused"), !KolvexTest::HasValue(*LoginB) || LoginB->Get());
			FString RefreshToken;
			TestFalse(TEXT("nothing stored"), EnvB->Store->Load(RefreshToken));
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexRefreshTest, "Kolvex.Auth.Refresh",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexRefreshTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexAuthTestEnv> Env = MakeShared<FKolvexAuthTestEnv>();
	const TSharedRef<TFuture<bool>> Login = MakeShared<TFuture<bool>>(Env->Session->StartLogin());
	const TSharedRef<FString> EarlierToken = MakeShared<FString>();
	const TSharedRef<TFuture<FString>> First = MakeShared<TFuture<FString>>();
	const TSharedRef<TFuture<FString>> Second = MakeShared<TFuture<FString>>();

	KolvexTest::WaitUntil(
		this, TEXT("login"), [Login]()
		{
			return KolvexTest::HasValue(*Login);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([Env, EarlierToken, First, Second]()
		{
			Env->Store->Load(*EarlierToken);
			Env->Session->DropAccessToken();
			// Back to back: the second caller asks while the refresh the first one started is still in flight.
			*First = Env->Session->GetAccessToken();
			*Second = Env->Session->GetAccessToken();
		});
	KolvexTest::WaitUntil(
		this, TEXT("refreshed tokens"),
		[First, Second]()
		{
			return KolvexTest::HasValue(*First) && KolvexTest::HasValue(*Second);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([this, Env, EarlierToken, First, Second]()
		{
			TestEqual(TEXT("one refresh for both callers"), Env->Server->RefreshGrants, 1);
			const bool bFirst = KolvexTest::HasValue(*First);
			TestTrue(TEXT("a new access token"), bFirst && First->Get().StartsWith(TEXT("at-"), ESearchCase::IgnoreCase));
			if (bFirst && KolvexTest::HasValue(*Second))
			{
				TestEqual(TEXT("both got it"), Second->Get(), First->Get());
			}
			else
			{
				KolvexTest::AddMissingValue(*this, TEXT("both got it"));
			}
			FString CurrentToken;
			Env->Store->Load(CurrentToken);
			TestNotEqual(TEXT("the refresh token rotated"), CurrentToken, *EarlierToken);
			TestFalse(TEXT("a used refresh token was never sent again"), Env->Server->bRefreshReuseSeen);
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexReloginTest, "Kolvex.Auth.ReloginOn401",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexReloginTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexAuthTestEnv> Env = MakeShared<FKolvexAuthTestEnv>();
	const TSharedRef<int32> SignedOutNotices = MakeShared<int32>(0);
	// Bound for the session's life: every notice the UI would get is counted, however late it comes.
	Env->Session->OnSignedOut.AddLambda([SignedOutNotices]()
		{
			++*SignedOutNotices;
		});
	const TSharedRef<TFuture<bool>> Login = MakeShared<TFuture<bool>>(Env->Session->StartLogin());
	const TSharedRef<TFuture<FKolvexApiResult>> FirstAnswer = MakeShared<TFuture<FKolvexApiResult>>();
	const TSharedRef<TFuture<FKolvexApiResult>> SecondAnswer = MakeShared<TFuture<FKolvexApiResult>>();

	KolvexTest::WaitUntil(
		this, TEXT("login"), [Login]()
		{
			return KolvexTest::HasValue(*Login);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([Env, FirstAnswer]()
		{
			// The service forgets the access token while the session still holds it unexpired: the next call gets 401.
			Env->Server->AccessTokens.Empty();
			*FirstAnswer = Env->Client->GetMe();
		});
	KolvexTest::WaitUntil(
		this, TEXT("me after 401"), [FirstAnswer]()
		{
			return KolvexTest::HasValue(*FirstAnswer);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([this, Env, SignedOutNotices, FirstAnswer, SecondAnswer]()
		{
			TestTrue(TEXT("succeeded after refreshing"),
				KolvexTest::HasValue(*FirstAnswer) && FirstAnswer->Get().Status == EKolvexApiStatus::Ok);
			TestEqual(TEXT("asked twice"), Env->Server->MeRequests, 2);
			TestEqual(TEXT("still logged in"), *SignedOutNotices, 0);

			// Now the service knows neither the access token nor the session's current refresh token.
			Env->Server->AccessTokens.Empty();
			Env->Server->RefreshTokens.Empty();
			*SecondAnswer = Env->Client->GetMe();
		});
	KolvexTest::WaitUntil(
		this, TEXT("me without a session"),
		[SecondAnswer]()
		{
			return KolvexTest::HasValue(*SecondAnswer);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([this, Env, SignedOutNotices, SecondAnswer]()
		{
			TestTrue(TEXT("not logged in"),
				KolvexTest::HasValue(*SecondAnswer) && SecondAnswer->Get().Status == EKolvexApiStatus::NotLoggedIn);
			TestEqual(TEXT("told the UI once"), *SignedOutNotices, 1);
			FString RefreshToken;
			TestFalse(TEXT("dead refresh token forgotten"), Env->Store->Load(RefreshToken));
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexLogoutTest, "Kolvex.Auth.Logout",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexLogoutTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexAuthTestEnv> Env = MakeShared<FKolvexAuthTestEnv>();
	const TSharedRef<TFuture<bool>> Login = MakeShared<TFuture<bool>>(Env->Session->StartLogin());
	const TSharedRef<TFuture<void>> SignOut = MakeShared<TFuture<void>>();

	KolvexTest::WaitUntil(
		this, TEXT("login"), [Login]()
		{
			return KolvexTest::HasValue(*Login);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([Env, SignOut]()
		{
			*SignOut = Env->Session->Logout();
		});
	KolvexTest::WaitUntil(
		this, TEXT("logout"), [SignOut]()
		{
			return KolvexTest::HasValue(*SignOut);
		},
		KolvexTest::AuthWaitSeconds);
	KolvexTest::RunLatent([this, Env]()
		{
			TestEqual(TEXT("revoked on the server"), Env->Server->RevokeRequests, 1);
			FString RefreshToken;
			TestFalse(TEXT("forgotten locally"), Env->Store->Load(RefreshToken));
			TestFalse(TEXT("no session"), Env->Session->HasSavedSession());
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexSystemSecretStoreTest, "Kolvex.Auth.SystemSecretStore",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexSystemSecretStoreTest::RunTest(const FString& Parameters)
{
	// A credential of this run's own, never the plugin's real one.
	const FString TargetName = TEXT("Kolvex/test-") + FGuid::NewGuid().ToString(EGuidFormats::Digits);
	// Far longer than the fake service's tokens and ending outside ASCII: 306 UTF-16 units, 310 bytes of UTF-8.
	const FString Token = TEXT("rt-") + FString::ChrN(300, TEXT('k')) + TEXT("-令牌");

	// Every operation gets a new store that is gone before the next one: each read goes to the Credential Manager.
	if (!MakeShared<FKolvexSystemSecretStore>(TargetName)->Save(Token)
		&& FPlatformMisc::GetLastError() == KolvexTest::NoSuchLogonSession)
	{
		AddWarning(TEXT("Credential Manager is not available in this logon session (SSH); run the test in an interactive session"));
		return true;
	}

	FString Saved;
	TestTrue(TEXT("saved"), MakeShared<FKolvexSystemSecretStore>(TargetName)->Load(Saved));

	FString ReadBack;
	TestTrue(TEXT("read back by another instance (it outlives this one)"),
		MakeShared<FKolvexSystemSecretStore>(TargetName)->Load(ReadBack));
	TestEqual(TEXT("unchanged"), ReadBack, Token);

	MakeShared<FKolvexSystemSecretStore>(TargetName)->Delete();

	FString AfterDelete;
	TestFalse(TEXT("deleted"), MakeShared<FKolvexSystemSecretStore>(TargetName)->Load(AfterDelete));
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
