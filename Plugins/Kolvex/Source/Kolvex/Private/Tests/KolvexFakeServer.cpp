// The fake in-process service that the automation checks talk to.

#include "Tests/KolvexFakeServer.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "GenericPlatform/GenericPlatformHttp.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "HttpPath.h"
#include "HttpServerModule.h"
#include "IHttpRouter.h"
#include "IPAddress.h"
#include "Interfaces/IHttpRequest.h"
#include "KolvexLog.h"
#include "Common/KolvexServiceHost.h"
#include "Math/RandomStream.h"
#include "Misc/AutomationTest.h"
#include "Platform/KolvexCrypto.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

#include <cstdlib>

namespace
{
	/** 3 MiB and 4,321 bytes: a download in 1 MiB slices takes four requests, the last one short. */
	constexpr int32 PayloadSize = 3150049;
	constexpr int32 PayloadSeed = 1234;
	constexpr int32 MaxPortTries = 20;

	/** Draws beyond the bind tries, so a run of ports already taken by earlier fakes cannot loop for ever. */
	constexpr int32 MaxPortDraws = 1000;

	/**
	 * Ports that a fake of this process has listened on. The HTTP server keeps a port's router, and the routes of the
	 * fake that bound it, for the whole process: a later fake on the same port would get that router back, find its
	 * routes taken and be answered by the old fake's "gone" handlers. So such a port is never drawn again.
	 */
	TSet<uint32>& PortsTakenByFakes()
	{
		static TSet<uint32> Ports;
		return Ports;
	}

	/**
	 * Whether nothing holds the loopback port at this moment, in this process or another. The HTTP server hands out
	 * the router it already keeps for a port, so a port that another server of this process listens on would give
	 * the fake that server's router and mix the two. The probe asks for address reuse as the server's listener does, so
	 * connections of earlier fakes still closing on the port do not count, while a socket listening on it does; it is
	 * closed again before the fake's own listener binds.
	 */
	bool IsPortFree(uint32 Candidate)
	{
		ISocketSubsystem* const SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
		if (SocketSubsystem == nullptr)
		{
			return false;
		}
		FSocket* const Probe = SocketSubsystem->CreateSocket(NAME_Stream, TEXT("Kolvex fake port probe"), FNetworkProtocolTypes::IPv4);
		if (Probe == nullptr)
		{
			return false;
		}
		const TSharedRef<FInternetAddr> Address = SocketSubsystem->CreateInternetAddr(FNetworkProtocolTypes::IPv4);
		Address->SetLoopbackAddress();
		Address->SetPort(static_cast<int32>(Candidate));
		const bool bFree = Probe->SetReuseAddr(true) && Probe->Bind(*Address);
		SocketSubsystem->DestroySocket(Probe);
		return bFree;
	}

	/** A port from 20000 to 40000, both included, from the C library's generator. */
	uint32 DrawPort()
	{
		const int32 Offset = FMath::Min(20000, static_cast<int32>((std::rand() & 0x7FFF) * 0.61040074));
		return static_cast<uint32>(20000 + Offset);
	}

	/**
	 * Reads a whole number as the C library reads a 64-bit integer from wide text: leading white space skipped, an
	 * optional sign, then decimal digits; 0 when there are none, the nearest limit when the value does not fit.
	 */
	int64 ReadInt64(const FString& Text)
	{
		const TCHAR* Cursor = *Text;
		while (*Cursor == TEXT(' ') || (*Cursor >= TEXT('\t') && *Cursor <= TEXT('\r')))
		{
			++Cursor;
		}
		bool bNegative = false;
		if (*Cursor == TEXT('+') || *Cursor == TEXT('-'))
		{
			bNegative = *Cursor == TEXT('-');
			++Cursor;
		}
		const uint64 Limit = bNegative ? static_cast<uint64>(MAX_int64) + 1 : static_cast<uint64>(MAX_int64);
		uint64 Magnitude = 0;
		for (; *Cursor >= TEXT('0') && *Cursor <= TEXT('9'); ++Cursor)
		{
			const uint64 Digit = static_cast<uint64>(*Cursor - TEXT('0'));
			Magnitude = Magnitude > (Limit - Digit) / 10 ? Limit : Magnitude * 10 + Digit;
		}
		if (!bNegative)
		{
			return static_cast<int64>(Magnitude);
		}
		return Magnitude == Limit ? MIN_int64 : -static_cast<int64>(Magnitude);
	}

	/** The service's store page for an engine, on the same host as the plugin's default site address. */
	FString ReleasePageUrl(const FString& Engine)
	{
		return FString(TEXT("https://")) + KolvexServiceHost::GetHost() + TEXT("/unreal-plugin/?engine=") + Engine;
	}
}

FString KolvexTest::BodyToString(const FHttpServerRequest& Request)
{
	if (Request.Body.Num() == 0)
	{
		return FString();
	}
	const FUTF8ToTCHAR Converter(reinterpret_cast<const ANSICHAR*>(Request.Body.GetData()), Request.Body.Num());
	return FString(Converter.Length(), Converter.Get());
}

FString KolvexTest::GetHeader(const FHttpServerRequest& Request, const FString& Name)
{
	for (const TPair<FString, TArray<FString>>& Header : Request.Headers)
	{
		if (Header.Key.Equals(Name, ESearchCase::IgnoreCase) && Header.Value.Num() > 0)
		{
			return Header.Value[0];
		}
	}
	return FString();
}

TUniquePtr<FHttpServerResponse> KolvexTest::JsonResponse(int32 Status, const FString& Text)
{
	TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(Text, TEXT("application/json"));
	Response->Code = static_cast<EHttpServerResponseCodes>(Status);
	return Response;
}

TMap<FString, FString> KolvexTest::ParseForm(const FString& Text)
{
	TMap<FString, FString> Fields;
	TArray<FString> Pieces;
	Text.ParseIntoArray(Pieces, TEXT("&"), true);
	for (const FString& Piece : Pieces)
	{
		FString Key = Piece;
		FString Value;
		Piece.Split(TEXT("="), &Key, &Value);
		// Forms write a space as "+", which URL decoding keeps; a "+" in a key is left alone.
		Value.ReplaceInline(TEXT("+"), TEXT(" "), ESearchCase::CaseSensitive);
		Fields.Add(FGenericPlatformHttp::UrlDecode(Key), FGenericPlatformHttp::UrlDecode(Value));
	}
	return Fields;
}

void KolvexTest::BrowseTo(const FString& Url)
{
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(TEXT("GET"));
	Request->SetURL(Url);
	Request->ProcessRequest();
}

FKolvexFakeServer::FKolvexFakeServer()
	: Alive(MakeShared<bool>(true))
{
	// The routes, the port bookkeeping and the counters are all game-thread state.
	check(IsInGameThread());

	FRandomStream Stream(PayloadSeed);
	Payload.SetNumUninitialized(PayloadSize);
	for (int32 Index = 0; Index < PayloadSize; ++Index)
	{
		Payload[Index] = static_cast<uint8>(static_cast<int32>(Stream.GetFraction() * 256.0f));
	}
	PayloadSha256 = KolvexCrypto::Sha256Hex(Payload);

	// The checks run with a proxy in the environment that points nowhere; the fake is reached directly.
	FHttpModule::Get().SetProxyAddress(FString());

	FHttpServerModule& ServerModule = FHttpServerModule::Get();
	TSet<uint32>& TakenPorts = PortsTakenByFakes();
	TSet<uint32> RefusedPorts;
	int32 Tries = 0;
	for (int32 Draw = 0; Draw < MaxPortDraws && Tries < MaxPortTries && !Router.IsValid(); ++Draw)
	{
		const uint32 Candidate = DrawPort();
		if (TakenPorts.Contains(Candidate) || RefusedPorts.Contains(Candidate))
		{
			continue;
		}
		++Tries;
		Router = IsPortFree(Candidate) ? ServerModule.GetHttpRouter(Candidate) : nullptr;
		if (Router.IsValid())
		{
			Port = Candidate;
			TakenPorts.Add(Candidate);
		}
		else
		{
			// Held by another server of this process, by another process or by an outgoing connection.
			RefusedPorts.Add(Candidate);
		}
	}
	if (!Router.IsValid())
	{
		UE_LOG(LogKolvex, Error, TEXT("The fake service could not bind a port after %d tries; it will not answer."), Tries);
		return;
	}

	RegisterRoutes();
	ServerModule.StartAllListeners();
}

FKolvexFakeServer::~FKolvexFakeServer()
{
	*Alive = false;
}

FString FKolvexFakeServer::BaseUrl() const
{
	return FString::Printf(TEXT("http://127.0.0.1:%u"), Port);
}

void FKolvexFakeServer::RegisterRoutes()
{
	Bind(TEXT("/api/plugin/oauth/token"), EHttpServerRequestVerbs::VERB_POST, &FKolvexFakeServer::HandleToken);
	Bind(TEXT("/api/plugin/oauth/revoke"), EHttpServerRequestVerbs::VERB_POST, &FKolvexFakeServer::HandleRevoke);
	Bind(TEXT("/api/plugin/me"), EHttpServerRequestVerbs::VERB_GET, &FKolvexFakeServer::HandleMe);
	Bind(TEXT("/api/plugin/version"), EHttpServerRequestVerbs::VERB_GET, &FKolvexFakeServer::HandleVersion);
	Bind(TEXT("/api/plugin/feedback"), EHttpServerRequestVerbs::VERB_POST, &FKolvexFakeServer::HandleFeedback);
	Bind(TEXT("/files/release"), EHttpServerRequestVerbs::VERB_GET, &FKolvexFakeServer::HandleRelease);
	// The server routes by path prefix, so these two take the slug or token from the rest of the path.
	Bind(TEXT("/api/plugin/resources"), EHttpServerRequestVerbs::VERB_POST, &FKolvexFakeServer::HandleInstallTicket, ERouteRest::TicketSlug);
	Bind(TEXT("/d"), EHttpServerRequestVerbs::VERB_GET, &FKolvexFakeServer::HandleDownload, ERouteRest::DownloadToken);
}

void FKolvexFakeServer::Bind(const TCHAR* Path, EHttpServerRequestVerbs Verbs, FRouteHandler Handler, ERouteRest Rest)
{
	// The route outlives this object (the router keeps it for the process); the shared flag tells it when to stop
	// touching the plain pointer.
	const TSharedPtr<bool> SharedAlive = Alive;
	FKolvexFakeServer* const Server = this;
	const FHttpRouteHandle Handle = Router->BindRoute(FHttpPath(Path), Verbs,
		[SharedAlive, Server, Handler, Rest](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			return ServeIfAlive(SharedAlive, Server, Handler, Rest, Request, OnComplete);
		});
	ensureMsgf(Handle.IsValid(), TEXT("The fake service could not bind one of its routes."));
	RouteHandles.Add(Handle);
}

bool FKolvexFakeServer::ServeIfAlive(const TSharedPtr<bool>& SharedAlive, FKolvexFakeServer* Server, FRouteHandler Handler,
	ERouteRest Rest, const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString Value;
	if (!ReadRest(Rest, Request.RelativePath, Value))
	{
		return false;
	}
	TUniquePtr<FHttpServerResponse> Response = *SharedAlive
		? (Server->*Handler)(Request)
		: KolvexTest::JsonResponse(410, TEXT("{\"error\":\"gone\"}"));
	OnComplete(MoveTemp(Response));
	return true;
}

bool FKolvexFakeServer::ReadRest(ERouteRest Rest, const FHttpPath& RelativePath, FString& OutValue)
{
	OutValue.Reset();
	// The server hands the path on as sent. A client may escape the slug or token, so both are read as the text the
	// escapes stand for; an escaped "/" is then a "/" like any other, and no slug or token holds one.
	const FString Path = FGenericPlatformHttp::UrlDecode(RelativePath.GetPath());
	if (Rest == ERouteRest::None)
	{
		return Path == TEXT("/");
	}
	if (!Path.StartsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		return false;
	}
	FString Value = Path.RightChop(1);
	if (Rest == ERouteRest::TicketSlug)
	{
		// The literal part of an address matches ignoring case, as the server's own path matching does.
		const FString Suffix = TEXT("/install-ticket");
		if (!Value.EndsWith(Suffix, ESearchCase::IgnoreCase))
		{
			return false;
		}
		Value.LeftChopInline(Suffix.Len());
	}
	int32 Slash = INDEX_NONE;
	if (Value.IsEmpty() || Value.FindChar(TEXT('/'), Slash))
	{
		return false;
	}
	OutValue = MoveTemp(Value);
	return true;
}

int32 FKolvexFakeServer::TakeNextId()
{
	return NextId++;
}

FString FKolvexFakeServer::Authorize(const FString& AuthorizeUrl)
{
	FString Address;
	FString Query;
	if (!AuthorizeUrl.Split(TEXT("?"), &Address, &Query))
	{
		return FString();
	}
	if (!Address.Equals(BaseUrl() + TEXT("/oauth/plugin/authorize/"), ESearchCase::CaseSensitive))
	{
		return FString();
	}

	const TMap<FString, FString> Fields = KolvexTest::ParseForm(Query);
	const auto Field = [&Fields](const TCHAR* Name)
	{
		const FString* Value = Fields.Find(Name);
		return Value ? *Value : FString();
	};
	const FString Challenge = Field(TEXT("code_challenge"));
	const FString RedirectUri = Field(TEXT("redirect_uri"));
	const FString State = Field(TEXT("state"));
	const bool bAccepted = Field(TEXT("client_id")).Equals(TEXT("kolvex"), ESearchCase::CaseSensitive)
		&& Field(TEXT("response_type")).Equals(TEXT("code"), ESearchCase::CaseSensitive)
		&& Field(TEXT("code_challenge_method")).Equals(TEXT("S256"), ESearchCase::CaseSensitive)
		&& Challenge.Len() == 43
		&& RedirectUri.StartsWith(TEXT("http://127.0.0.1:"), ESearchCase::IgnoreCase)
		&& RedirectUri.EndsWith(TEXT("/callback"), ESearchCase::IgnoreCase)
		&& !State.IsEmpty();
	if (!bAccepted)
	{
		return FString();
	}

	const FString Code = FString::Printf(TEXT("code-%d"), TakeNextId());
	FAuthCode& Entry = AuthCodes.Add(Code);
	Entry.Challenge = Challenge;
	Entry.RedirectUri = RedirectUri;
	Entry.bUsed = false;
	return RedirectUri + TEXT("?code=") + Code + TEXT("&state=") + FGenericPlatformHttp::UrlEncode(State);
}

bool FKolvexFakeServer::IsAuthorized(const FHttpServerRequest& Request) const
{
	const FString Header = KolvexTest::GetHeader(Request, TEXT("Authorization"));
	if (!Header.StartsWith(TEXT("Bearer "), ESearchCase::IgnoreCase))
	{
		return false;
	}
	return AccessTokens.Contains(Header.RightChop(7));
}

FString FKolvexFakeServer::IssueTokens(int32 GrantNumber)
{
	const FString AccessToken = FString::Printf(TEXT("at-%d"), TakeNextId());
	const FString RefreshToken = FString::Printf(TEXT("rt-%d"), TakeNextId());
	AccessTokens.Add(AccessToken);
	RefreshTokens.Add(RefreshToken, GrantNumber);
	return FString::Printf(TEXT("{\"access_token\":\"%s\",\"token_type\":\"Bearer\",\"expires_in\":900,\"refresh_token\":\"%s\"}"),
		*AccessToken, *RefreshToken);
}

TUniquePtr<FHttpServerResponse> FKolvexFakeServer::HandleToken(const FHttpServerRequest& Request)
{
	const TMap<FString, FString> Fields = KolvexTest::ParseForm(KolvexTest::BodyToString(Request));
	const auto Field = [&Fields](const TCHAR* Name)
	{
		const FString* Value = Fields.Find(Name);
		return Value ? *Value : FString();
	};
	const TCHAR* const InvalidGrant = TEXT("{\"error\":\"invalid_grant\"}");

	if (!Field(TEXT("client_id")).Equals(TEXT("kolvex"), ESearchCase::CaseSensitive))
	{
		return KolvexTest::JsonResponse(400, TEXT("{\"error\":\"invalid_client\"}"));
	}

	const FString GrantType = Field(TEXT("grant_type"));
	if (GrantType.Equals(TEXT("authorization_code"), ESearchCase::CaseSensitive))
	{
		FAuthCode* Entry = AuthCodes.Find(Field(TEXT("code")));
		if (!Entry || Entry->bUsed)
		{
			return KolvexTest::JsonResponse(400, InvalidGrant);
		}
		if (!Field(TEXT("redirect_uri")).Equals(Entry->RedirectUri, ESearchCase::CaseSensitive))
		{
			return KolvexTest::JsonResponse(400, InvalidGrant);
		}
		// Base64url is case-sensitive: the challenge must match exactly.
		if (!KolvexCrypto::PkceChallenge(Field(TEXT("code_verifier"))).Equals(Entry->Challenge, ESearchCase::CaseSensitive))
		{
			return KolvexTest::JsonResponse(400, InvalidGrant);
		}
		Entry->bUsed = true;
		const int32 GrantNumber = TakeNextId();
		return KolvexTest::JsonResponse(200, IssueTokens(GrantNumber));
	}

	if (GrantType.Equals(TEXT("refresh_token"), ESearchCase::CaseSensitive))
	{
		++RefreshGrants;
		const FString Presented = Field(TEXT("refresh_token"));
		if (RotatedRefreshTokens.Contains(Presented))
		{
			bRefreshReuseSeen = true;
		}
		const int32* GrantNumber = RefreshTokens.Find(Presented);
		if (!GrantNumber)
		{
			return KolvexTest::JsonResponse(400, InvalidGrant);
		}
		const int32 Grant = *GrantNumber;
		RefreshTokens.Remove(Presented);
		RotatedRefreshTokens.Add(Presented);
		return KolvexTest::JsonResponse(200, IssueTokens(Grant));
	}

	return KolvexTest::JsonResponse(400, TEXT("{\"error\":\"unsupported_grant_type\"}"));
}

TUniquePtr<FHttpServerResponse> FKolvexFakeServer::HandleRevoke(const FHttpServerRequest& Request)
{
	const TMap<FString, FString> Fields = KolvexTest::ParseForm(KolvexTest::BodyToString(Request));
	const FString* Token = Fields.Find(TEXT("token"));
	if (Token && RefreshTokens.Remove(*Token) > 0)
	{
		++RevokeRequests;
	}
	return KolvexTest::JsonResponse(200, TEXT("{}"));
}

TUniquePtr<FHttpServerResponse> FKolvexFakeServer::HandleMe(const FHttpServerRequest& Request)
{
	++MeRequests;
	if (!IsAuthorized(Request))
	{
		return KolvexTest::JsonResponse(401, TEXT("{\"error\":\"not_logged_in\"}"));
	}
	// clang-format off
	return KolvexTest::JsonResponse(200, FString::Printf(
		TEXT("{\"account\":{\"id\":\"acct-1\",\"displayName\":\"Tester\"},\"membership\":{\"active\":%s,\"tier\":\"%s\"},")
		TEXT("\"free\":{\"usedToday\":0,\"dailyLimit\":3,\"maxBytes\":2147483648}}"),
		bPremium ? TEXT("true") : TEXT("false"),
		bPremium ? TEXT("premium") : TEXT("free")));
	// clang-format on
}

TUniquePtr<FHttpServerResponse> FKolvexFakeServer::HandleVersion(const FHttpServerRequest& Request)
{
	++VersionRequests;
	const FString* EngineParam = Request.QueryParams.Find(TEXT("engine"));
	const FString Engine = EngineParam ? *EngineParam : FString();

	FString Files;
	if (ReleaseZip.Num() > 0)
	{
		const FString Sha256 = ReleaseSha256.IsEmpty() ? KolvexCrypto::Sha256Hex(ReleaseZip) : ReleaseSha256;
		for (const TCHAR* Platform : { TEXT("Win64"), TEXT("Mac"), TEXT("Linux") })
		{
			Files += FString::Printf(TEXT("%s{\"engine\":\"%s\",\"platform\":\"%s\",\"url\":\"%s/files/release\",\"sha256\":\"%s\"}"),
				Files.IsEmpty() ? TEXT("") : TEXT(","), *Engine, Platform, *BaseUrl(), *Sha256);
		}
	}
	// clang-format off
	return KolvexTest::JsonResponse(200, FString::Printf(
		TEXT("{\"latest\":\"%s\",\"minimum\":\"%s\",\"downloadUrl\":\"%s\",\"files\":[%s]}"),
		*LatestVersion, *MinimumVersion, *ReleasePageUrl(Engine), *Files));
	// clang-format on
}

TUniquePtr<FHttpServerResponse> FKolvexFakeServer::HandleRelease(const FHttpServerRequest& Request)
{
	TArray<uint8> Bytes = ReleaseZip;
	return FHttpServerResponse::Create(MoveTemp(Bytes), TEXT("application/zip"));
}

TUniquePtr<FHttpServerResponse> FKolvexFakeServer::HandleFeedback(const FHttpServerRequest& Request)
{
	if (FeedbackStatus != 201)
	{
		return KolvexTest::JsonResponse(FeedbackStatus, TEXT("{\"error\":\"rate_limited\"}"));
	}
	FeedbackBodies.Add(KolvexTest::BodyToString(Request));
	return KolvexTest::JsonResponse(201, FString::Printf(TEXT("{\"id\":\"%d\"}"), FeedbackBodies.Num()));
}

TUniquePtr<FHttpServerResponse> FKolvexFakeServer::HandleInstallTicket(const FHttpServerRequest& Request)
{
	const FString DeviceId = KolvexTest::GetHeader(Request, TEXT("X-Brinmar-Device"));
	if (!DeviceId.IsEmpty())
	{
		DeviceIds.Add(DeviceId);
	}
	// A cloud device is served on its own word, as the service does for device-bound installs.
	if (DeviceId.IsEmpty() && !IsAuthorized(Request))
	{
		return KolvexTest::JsonResponse(401, TEXT("{\"error\":\"not_logged_in\"}"));
	}

	const TCHAR* const Tier = bPremium || !DeviceId.IsEmpty() ? TEXT("premium") : TEXT("free");
	const FString Token = FString::Printf(TEXT("tk-%d"), TakeNextId());
	TicketUsesLeft.Add(Token, UsesPerTicket);
	++TicketRequests;

	const FString& Sha256 = TicketSha256.IsEmpty() ? PayloadSha256 : TicketSha256;
	FString Slug;
	ReadRest(ERouteRest::TicketSlug, Request.RelativePath, Slug);
	// clang-format off
	return KolvexTest::JsonResponse(200, FString::Printf(
		TEXT("{\"ticket\":{\"url\":\"%s/d/%s\",\"tier\":\"%s\",\"size\":%d,\"sha256\":\"%s\",\"filename\":\"pack.zip\"},")
		TEXT("\"resource\":{\"slug\":\"%s\",\"title\":\"Pack\",\"version\":\"2026-10-01T00:00:00Z\"}}"),
		*BaseUrl(), *Token, Tier, Payload.Num(), *Sha256, *Slug));
	// clang-format on
}

TUniquePtr<FHttpServerResponse> FKolvexFakeServer::HandleDownload(const FHttpServerRequest& Request)
{
	++DownloadRequests;

	FString Token;
	ReadRest(ERouteRest::DownloadToken, Request.RelativePath, Token);
	int32* UsesLeft = TicketUsesLeft.Find(Token);
	if (!UsesLeft || *UsesLeft <= 0)
	{
		return KolvexTest::JsonResponse(410, TEXT("{\"error\":\"ticket_expired\"}"));
	}
	// Every request spends a use, whatever it asks for and whether it can be served.
	--*UsesLeft;

	const FString RangeHeader = KolvexTest::GetHeader(Request, TEXT("Range"));
	DownloadRangeHeaders.Add(RangeHeader);

	const int64 Size = Payload.Num();
	int64 First = 0;
	int64 Last = Size - 1;
	if (RangeHeader.StartsWith(TEXT("bytes="), ESearchCase::IgnoreCase))
	{
		FString Start;
		FString End;
		if (RangeHeader.RightChop(6).Split(TEXT("-"), &Start, &End))
		{
			First = ReadInt64(Start);
			if (!End.IsEmpty())
			{
				Last = ReadInt64(End);
			}
		}
	}
	// A range that starts past the end, or ends before it starts, cannot be served.
	if (First >= Size || Last < First)
	{
		return KolvexTest::JsonResponse(416, TEXT("{}"));
	}

	// Both differences below are of non-negative values, so nothing overflows whatever the client or the knob says.
	Last = FMath::Min(Last, Size - 1);
	const int64 SliceLimit = FMath::Max<int64>(MaxBytesPerRequest, 1);
	if (Last - First >= SliceLimit)
	{
		Last = First + SliceLimit - 1;
	}

	TArray<uint8> Slice;
	Slice.Append(Payload.GetData() + First, static_cast<int32>(Last - First + 1));
	TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(MoveTemp(Slice), TEXT("application/octet-stream"));
	Response->Code = EHttpServerResponseCodes::PartialContent;
	Response->Headers.Add(TEXT("Content-Range"), TArray<FString>{ FString::Printf(TEXT("bytes %lld-%lld/%d"), First, Last, Payload.Num()) });
	Response->Headers.Add(TEXT("ETag"), TArray<FString>{ TEXT("\"blob-1\"") });
	return Response;
}

void KolvexTest::RunLatent(TFunction<void()> Step)
{
	FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>(
		[Step = MoveTemp(Step)]()
		{
			Step();
			return true;
		}));
}

void KolvexTest::WaitUntil(FAutomationTestBase* Check, const FString& Description, TFunction<bool()> Condition,
	double TimeoutSeconds)
{
	// Shared so that every copy of the command's function sees the one deadline; 0.0 means "not started yet", so the
	// time-out counts from the frame in which the framework reaches this wait, not from the call that queued it.
	const TSharedPtr<double> Deadline = MakeShared<double>(0.0);
	FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>(
		[Check, Description, Condition = MoveTemp(Condition), TimeoutSeconds, Deadline]()
		{
			if (*Deadline == 0.0)
			{
				*Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
			}
			// The condition comes before the clock: a late success is still a success.
			if (Condition())
			{
				return true;
			}
			if (FPlatformTime::Seconds() > *Deadline)
			{
				Check->AddError(TEXT("timed out waiting for ") + Description, 0);
				return true;
			}
			return false;
		}));
}

#endif // WITH_DEV_AUTOMATION_TESTS
