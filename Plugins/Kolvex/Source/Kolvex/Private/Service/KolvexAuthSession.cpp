// The sign-in session: OAuth with PKCE through the loopback server, token refresh and sign-out.

#include "Service/KolvexAuthSession.h"

#include "Containers/Ticker.h"
#include "Dom/JsonObject.h"
#include "GenericPlatform/GenericPlatformHttp.h"
#include "Service/KolvexHttp.h"
#include "Common/KolvexJson.h"
#include "Service/KolvexLoopbackServer.h"
#include "Service/KolvexPlatform.h"
#include "Service/KolvexSecretStore.h"
#include "Misc/Timespan.h"
#include "Platform/KolvexCrypto.h"

namespace KolvexAuth
{
	/** Random bytes behind the PKCE verifier (43 characters) and the OAuth state (22 characters). */
	constexpr int32 VerifierBytes = 32;
	constexpr int32 StateBytes = 16;

	/** Longest access-token lifetime kept, whatever the service says: keeps the expiry arithmetic in range. */
	constexpr double MaxTokenLifetimeSeconds = 365.0 * 24.0 * 3600.0;

	/** Only a web address may be handed to the system browser, which would run anything else it is given. */
	bool IsWebAddress(const FString& Url)
	{
		return Url.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase) || Url.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase);
	}

	void GiveEveryWaiter(const TArray<TSharedPtr<TPromise<FString>>>& Waiters, const FString& Value)
	{
		for (const TSharedPtr<TPromise<FString>>& Waiter : Waiters)
		{
			Waiter->SetValue(Value);
		}
	}
}

FKolvexAuthSession::FKolvexAuthSession(const FKolvexAuthConfig& Config, const TSharedPtr<IKolvexSecretStore>& InStore, FUrlOpener InOpenUrl)
	: SiteBaseUrl(Config.SiteBaseUrl)
	, ClientId(Config.ClientId)
	, LoginTimeoutSeconds(Config.LoginTimeoutSeconds)
	, Store(InStore)
	, OpenUrl(MoveTemp(InOpenUrl))
{
	check(Store.IsValid());
	check(OpenUrl);
}

FKolvexAuthSession::~FKolvexAuthSession()
{
	if (LoginTimeoutTicker.IsValid())
	{
		FTicker::GetCoreTicker().RemoveTicker(LoginTimeoutTicker);
		LoginTimeoutTicker.Reset();
	}

	TSharedPtr<TPromise<bool>> Login = MoveTemp(PendingLogin);
	PendingLogin.Reset();
	if (Login.IsValid())
	{
		Login->SetValue(false);
	}

	TArray<TSharedPtr<TPromise<FString>>> Waiters = MoveTemp(RefreshWaiters);
	RefreshWaiters.Reset();
	KolvexAuth::GiveEveryWaiter(Waiters, FString());

	Server.Reset();
}

TFuture<bool> FKolvexAuthSession::StartLogin()
{
	FinishLogin(false);

	PendingLogin = MakeShared<TPromise<bool>>();
	TFuture<bool> Result = PendingLogin->GetFuture();

	if (!KolvexAuth::IsWebAddress(SiteBaseUrl))
	{
		FinishLogin(false);
		return Result;
	}

	CodeVerifier = KolvexCrypto::RandomBase64Url(KolvexAuth::VerifierBytes);
	State = KolvexCrypto::RandomBase64Url(KolvexAuth::StateBytes);

	const TWeakPtr<FKolvexAuthSession> WeakThis = AsShared();
	Server = MakeUnique<FKolvexLoopbackServer>();
	const bool bListening = Server->Start(
		[WeakThis](const TMap<FString, FString>& Query)
		{
			if (const TSharedPtr<FKolvexAuthSession> This = WeakThis.Pin())
			{
				This->HandleCallback(Query);
			}
		});
	if (!bListening)
	{
		FinishLogin(false);
		return Result;
	}

	RedirectUri = FString::Printf(TEXT("http://127.0.0.1:%d/callback"), Server->GetPort());
	LoginTimeoutTicker = FTicker::GetCoreTicker().AddTicker(
		FTickerDelegate::CreateLambda(
			[WeakThis](float)
			{
				if (const TSharedPtr<FKolvexAuthSession> This = WeakThis.Pin())
				{
					This->OnLoginTimeout();
				}
				return false;
			}),
		LoginTimeoutSeconds);

	const FString AuthorizeUrl = SiteBaseUrl
		+ TEXT("/oauth/plugin/authorize/?response_type=code&client_id=") + FGenericPlatformHttp::UrlEncode(ClientId)
		+ TEXT("&redirect_uri=") + FGenericPlatformHttp::UrlEncode(RedirectUri)
		+ TEXT("&code_challenge=") + KolvexCrypto::PkceChallenge(CodeVerifier)
		+ TEXT("&code_challenge_method=S256&state=") + FGenericPlatformHttp::UrlEncode(State);
	// The site address comes from the project's settings as written; whatever it holds, the address handed to the
	// browser carries no blank, quote or control character.
	OpenUrl(KolvexPlatform::EncodeForLaunch(AuthorizeUrl));
	return Result;
}

void FKolvexAuthSession::HandleCallback(const TMap<FString, FString>& Query)
{
	const FString* const CodeValue = Query.Find(TEXT("code"));
	const FString Code = CodeValue != nullptr ? *CodeValue : FString();

	if (!PendingLogin.IsValid())
	{
		FinishLogin(false);
		return;
	}

	const FString* const StateValue = Query.Find(TEXT("state"));
	const FString ReturnedState = StateValue != nullptr ? *StateValue : FString();
	if (!ReturnedState.Equals(State, ESearchCase::IgnoreCase) || Code.IsEmpty() || Query.Contains(TEXT("error")))
	{
		FinishLogin(false);
		return;
	}

	TArray<TPair<FString, FString>> Form;
	Form.Emplace(FString(TEXT("grant_type")), FString(TEXT("authorization_code")));
	Form.Emplace(FString(TEXT("code")), Code);
	Form.Emplace(FString(TEXT("code_verifier")), CodeVerifier);
	Form.Emplace(FString(TEXT("redirect_uri")), RedirectUri);
	Form.Emplace(FString(TEXT("client_id")), ClientId);

	// The answer counts only for this sign-in: a time-out or a newer sign-in replaces PendingLogin.
	const TWeakPtr<FKolvexAuthSession> WeakThis = AsShared();
	const TSharedPtr<TPromise<bool>> ThisLogin = PendingLogin;
	KolvexHttp::Send(TEXT("POST"), TokenUrl(), KolvexHttp::TokenRequestHeaders, KolvexHttp::EncodeForm(Form))
		.Next(
			[WeakThis, ThisLogin](const FKolvexHttpResult& Answer)
			{
				const TSharedPtr<FKolvexAuthSession> This = WeakThis.Pin();
				if (This.IsValid() && This->PendingLogin == ThisLogin)
				{
					This->OnCodeExchanged(Answer);
				}
			});
}

void FKolvexAuthSession::OnCodeExchanged(const FKolvexHttpResult& Result)
{
	const bool bSignedIn = ApplyTokenResponse(Result);
	TArray<TSharedPtr<TPromise<FString>>> StaleWaiters;
	if (bSignedIn)
	{
		// A refresh still in flight belongs to the sign-in just replaced; its answer must not overwrite this one.
		StaleWaiters = BeginNewSignInGeneration();
	}
	FinishLogin(bSignedIn);
	KolvexAuth::GiveEveryWaiter(StaleWaiters, FString());
}

bool FKolvexAuthSession::ApplyTokenResponse(const FKolvexHttpResult& Result)
{
	if (!Result.bConnected || Result.Code != 200)
	{
		return false;
	}
	const TSharedPtr<FJsonObject> Json = KolvexJson::Parse(Result.Content);
	if (!Json.IsValid())
	{
		return false;
	}

	FString NewAccessToken;
	FString NewRefreshToken;
	double ExpiresIn = 0.0;
	if (!Json->TryGetStringField(TEXT("access_token"), NewAccessToken)
		|| !Json->TryGetStringField(TEXT("refresh_token"), NewRefreshToken)
		|| !Json->TryGetNumberField(TEXT("expires_in"), ExpiresIn))
	{
		return false;
	}
	if (NewAccessToken.IsEmpty() || NewRefreshToken.IsEmpty())
	{
		return false;
	}

	// No access token is kept without the refresh token that renews it.
	if (!Store->Save(NewRefreshToken))
	{
		return false;
	}

	// Renew a minute early; short lifetimes are halved instead, so a token is never used right at its end.
	double LifetimeSeconds = ExpiresIn > 120.0 ? ExpiresIn - 60.0 : ExpiresIn * 0.5;
	if (!(LifetimeSeconds > 0.0))
	{
		LifetimeSeconds = 0.0;
	}
	else if (LifetimeSeconds > KolvexAuth::MaxTokenLifetimeSeconds)
	{
		LifetimeSeconds = KolvexAuth::MaxTokenLifetimeSeconds;
	}
	const int64 LifetimeTicks = static_cast<int64>(LifetimeSeconds * static_cast<double>(ETimespan::TicksPerSecond) + 0.5);

	AccessToken = NewAccessToken;
	AccessTokenExpiry = FDateTime::UtcNow() + FTimespan(LifetimeTicks);
	return true;
}

void FKolvexAuthSession::FinishLogin(bool bOutcome)
{
	if (LoginTimeoutTicker.IsValid())
	{
		FTicker::GetCoreTicker().RemoveTicker(LoginTimeoutTicker);
		LoginTimeoutTicker.Reset();
	}
	if (Server.IsValid())
	{
		Server->Stop();
	}
	CodeVerifier.Empty();
	State.Empty();

	TSharedPtr<TPromise<bool>> Login = MoveTemp(PendingLogin);
	PendingLogin.Reset();
	if (Login.IsValid())
	{
		Login->SetValue(bOutcome);
	}
}

void FKolvexAuthSession::OnLoginTimeout()
{
	LoginTimeoutTicker.Reset();
	FinishLogin(false);
}

TFuture<FString> FKolvexAuthSession::GetAccessToken()
{
	if (!AccessToken.IsEmpty() && FDateTime::UtcNow() < AccessTokenExpiry)
	{
		return MakeFulfilledPromise<FString>(AccessToken).GetFuture();
	}

	FString RefreshToken;
	if (!Store->Load(RefreshToken))
	{
		return MakeFulfilledPromise<FString>().GetFuture();
	}

	const TSharedPtr<TPromise<FString>> Waiter = MakeShared<TPromise<FString>>();
	RefreshWaiters.Add(Waiter);
	TFuture<FString> Result = Waiter->GetFuture();
	if (bRefreshing)
	{
		return Result;
	}
	bRefreshing = true;

	TArray<TPair<FString, FString>> Form;
	Form.Emplace(FString(TEXT("grant_type")), FString(TEXT("refresh_token")));
	Form.Emplace(FString(TEXT("refresh_token")), RefreshToken);
	Form.Emplace(FString(TEXT("client_id")), ClientId);

	const TWeakPtr<FKolvexAuthSession> WeakThis = AsShared();
	const uint32 Generation = SignInGeneration;
	KolvexHttp::Send(TEXT("POST"), TokenUrl(), KolvexHttp::TokenRequestHeaders, KolvexHttp::EncodeForm(Form))
		.Next(
			[WeakThis, Generation](const FKolvexHttpResult& Answer)
			{
				if (const TSharedPtr<FKolvexAuthSession> This = WeakThis.Pin())
				{
					This->OnRefreshed(Answer, Generation);
				}
			});
	return Result;
}

void FKolvexAuthSession::OnRefreshed(const FKolvexHttpResult& Result, uint32 Generation)
{
	if (Generation != SignInGeneration)
	{
		// Sent for a sign-in that has since been replaced or dropped: storing its tokens would undo that.
		return;
	}

	bRefreshing = false;
	TArray<TSharedPtr<TPromise<FString>>> Waiters = MoveTemp(RefreshWaiters);
	RefreshWaiters.Reset();

	FString Value;
	if (ApplyTokenResponse(Result))
	{
		Value = AccessToken;
	}
	else if (Result.bConnected && (Result.Code == 400 || Result.Code == 401))
	{
		// The service no longer honours the stored refresh token: the sign-in is void.
		const bool bWasSignedIn = HasSavedSession() || !AccessToken.IsEmpty();
		AccessToken.Empty();
		Store->Delete();
		++SignInGeneration;
		if (bWasSignedIn)
		{
			OnSignedOut.Broadcast();
		}
	}

	KolvexAuth::GiveEveryWaiter(Waiters, Value);
}

void FKolvexAuthSession::DropAccessToken()
{
	AccessToken.Empty();
}

void FKolvexAuthSession::SignOutLocally()
{
	const bool bWasSignedIn = HasSavedSession() || !AccessToken.IsEmpty();
	AccessToken.Empty();
	Store->Delete();
	const TArray<TSharedPtr<TPromise<FString>>> StaleWaiters = BeginNewSignInGeneration();
	if (bWasSignedIn)
	{
		OnSignedOut.Broadcast();
	}
	KolvexAuth::GiveEveryWaiter(StaleWaiters, FString());
}

TFuture<void> FKolvexAuthSession::Logout()
{
	FString RefreshToken;
	const bool bHadRefreshToken = Store->Load(RefreshToken);
	AccessToken.Empty();
	Store->Delete();
	const TArray<TSharedPtr<TPromise<FString>>> StaleWaiters = BeginNewSignInGeneration();
	KolvexAuth::GiveEveryWaiter(StaleWaiters, FString());

	if (!bHadRefreshToken)
	{
		return MakeFulfilledPromise<void>().GetFuture();
	}

	TArray<TPair<FString, FString>> Form;
	Form.Emplace(FString(TEXT("token")), RefreshToken);
	Form.Emplace(FString(TEXT("token_type_hint")), FString(TEXT("refresh_token")));
	Form.Emplace(FString(TEXT("client_id")), ClientId);
	return KolvexHttp::Send(TEXT("POST"), SiteBaseUrl + TEXT("/api/plugin/oauth/revoke"), KolvexHttp::TokenRequestHeaders, KolvexHttp::EncodeForm(Form))
		.Next([](const FKolvexHttpResult&) {});
}

bool FKolvexAuthSession::HasSavedSession() const
{
	FString RefreshToken;
	return Store->Load(RefreshToken);
}

TArray<TSharedPtr<TPromise<FString>>> FKolvexAuthSession::BeginNewSignInGeneration()
{
	++SignInGeneration;
	bRefreshing = false;
	TArray<TSharedPtr<TPromise<FString>>> Waiters = MoveTemp(RefreshWaiters);
	RefreshWaiters.Reset();
	return Waiters;
}

FString FKolvexAuthSession::TokenUrl() const
{
	return SiteBaseUrl + TEXT("/api/plugin/oauth/token");
}
