// The plugin's HTTP helper: the address policy, sending a request and taking its answer as a plain result.

#include "Service/KolvexHttp.h"

#include "Containers/Ticker.h"
#include "CoreGlobals.h"
#include "GenericPlatform/GenericPlatformHttp.h"
#include "HttpModule.h"
#include "Interfaces/IHttpResponse.h"

namespace
{
	/**
	 * Seconds a request may take from start to the last byte of its answer. The HTTP module's own time-out only limits
	 * the time without data (a service that trickles its answer would never end), so this one is a deadline of our own.
	 */
	constexpr float RequestTimeoutSeconds = 30.0f;

	TMap<FString, FString> MakeTokenRequestHeaders()
	{
		TMap<FString, FString> Headers;
		Headers.Add(TEXT("Content-Type"), TEXT("application/x-www-form-urlencoded"));
		Headers.Add(TEXT("Accept"), TEXT("application/json"));
		return Headers;
	}

	/**
	 * Keeps the promise of one request and answers it "not connected" if the completion is dropped without being
	 * called: the HTTP module clears the delegates of requests still in flight when it shuts down, and a promise
	 * destroyed without a value is a broken promise whose future never becomes ready.
	 */
	struct FKolvexHttpPendingAnswer
	{
		explicit FKolvexHttpPendingAnswer(const TSharedRef<TPromise<FKolvexHttpResult>, ESPMode::ThreadSafe>& InPromise)
			: Promise(InPromise)
		{
		}

		~FKolvexHttpPendingAnswer()
		{
			StopDeadline();
			if (!bAnswered)
			{
				Promise->SetValue(FKolvexHttpResult());
			}
		}

		/** Removes the deadline's ticker. Tickers belong to the game thread; elsewhere the ticker simply finds no request. */
		void StopDeadline()
		{
			if (Deadline.IsValid() && IsInGameThread())
			{
				FTicker::GetCoreTicker().RemoveTicker(Deadline);
				Deadline.Reset();
			}
		}

		TSharedRef<TPromise<FKolvexHttpResult>, ESPMode::ThreadSafe> Promise;
		bool bAnswered = false;

		/** The ticker that cancels the request when its time is up. */
		FDelegateHandle Deadline;
	};
}

const TMap<FString, FString> KolvexHttp::TokenRequestHeaders = MakeTokenRequestHeaders();

bool KolvexHttp::IsDigits(const FString& Text)
{
	if (Text.IsEmpty())
	{
		return false;
	}
	for (const TCHAR Character : Text)
	{
		if (Character < TEXT('0') || Character > TEXT('9'))
		{
			return false;
		}
	}
	return true;
}

bool KolvexHttp::IsValidPort(const FString& Text)
{
	// At most five digits first, so a long run of digits cannot overflow the conversion into range.
	return IsDigits(Text) && Text.Len() <= 5 && FCString::Atoi(*Text) >= 1 && FCString::Atoi(*Text) <= 65535;
}

FKolvexUrlAuthority KolvexHttp::ParseAuthority(const FString& Url)
{
	FKolvexUrlAuthority Result;
	const int32 SchemeEnd = Url.Find(TEXT("://"), ESearchCase::CaseSensitive);
	if (SchemeEnd == INDEX_NONE)
	{
		return Result;
	}
	Result.bHasAuthority = true;
	Result.Scheme = Url.Left(SchemeEnd);

	const int32 AuthorityStart = SchemeEnd + 3;
	int32 AuthorityEnd = AuthorityStart;
	while (AuthorityEnd < Url.Len() && Url[AuthorityEnd] != TEXT('/') && Url[AuthorityEnd] != TEXT('?') && Url[AuthorityEnd] != TEXT('#')
		&& Url[AuthorityEnd] != TEXT('\\'))
	{
		++AuthorityEnd;
	}
	Result.Authority = Url.Mid(AuthorityStart, AuthorityEnd - AuthorityStart);
	Result.bEndsAtBackslash = AuthorityEnd < Url.Len() && Url[AuthorityEnd] == TEXT('\\');

	FString HostAndPort = Result.Authority;
	const int32 LastAt = Result.Authority.Find(TEXT("@"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	if (LastAt != INDEX_NONE)
	{
		Result.bHasUserInfo = true;
		HostAndPort = Result.Authority.Mid(LastAt + 1);
	}

	if (!HostAndPort.StartsWith(TEXT("["), ESearchCase::CaseSensitive))
	{
		Result.bHasPort = HostAndPort.Split(TEXT(":"), &Result.Host, &Result.Port, ESearchCase::CaseSensitive);
		if (!Result.bHasPort)
		{
			Result.Host = HostAndPort;
		}
		return Result;
	}

	// An IPv6 literal holds colons of its own: the host runs to the closing bracket, and only a ":" may follow it.
	Result.bIpLiteral = true;
	const int32 Close = HostAndPort.Find(TEXT("]"), ESearchCase::CaseSensitive);
	if (Close == INDEX_NONE)
	{
		Result.Host = HostAndPort;
		Result.bLiteralMalformed = true;
		return Result;
	}
	Result.Host = HostAndPort.Left(Close + 1);
	const FString Rest = HostAndPort.Mid(Close + 1);
	if (Rest.StartsWith(TEXT(":"), ESearchCase::CaseSensitive))
	{
		Result.bHasPort = true;
		Result.Port = Rest.Mid(1);
	}
	else if (!Rest.IsEmpty())
	{
		Result.bLiteralMalformed = true;
	}
	return Result;
}

bool KolvexHttp::IsAllowedUrl(const FString& Url)
{
	// Whitespace and control characters never belong in an address; a transport or a log line may read them
	// differently from this parser.
	for (const TCHAR Character : Url)
	{
		if (Character <= TEXT(' ') || Character == 0x7F)
		{
			return false;
		}
	}

	const FKolvexUrlAuthority Parsed = ParseAuthority(Url);
	if (!Parsed.bHasAuthority)
	{
		return false;
	}
	const bool bHttps = Parsed.Scheme.Equals(TEXT("https"), ESearchCase::IgnoreCase);
	const bool bHttp = Parsed.Scheme.Equals(TEXT("http"), ESearchCase::IgnoreCase);
	if (!bHttps && !bHttp)
	{
		return false;
	}

	// User information would let "http://127.0.0.1:1@elsewhere/" pass a prefix test and reach another host; a
	// backslash is read as a path separator by some parsers and as part of the authority by others.
	if (Parsed.bHasUserInfo || Parsed.bEndsAtBackslash || Parsed.bLiteralMalformed)
	{
		return false;
	}
	if (Parsed.Host.IsEmpty() || (Parsed.bHasPort && !IsValidPort(Parsed.Port)))
	{
		return false;
	}

	if (bHttps)
	{
		return true;
	}
	// Plain http only to this machine, and only to a port named explicitly (the loopback sign-in and test servers).
	const bool bLoopbackHost = Parsed.Host.Equals(TEXT("127.0.0.1"), ESearchCase::IgnoreCase) || Parsed.Host.Equals(TEXT("localhost"), ESearchCase::IgnoreCase);
	return bLoopbackHost && Parsed.bHasPort;
}

FString KolvexHttp::EncodeForm(const TArray<TPair<FString, FString>>& Pairs)
{
	FString Body;
	for (const TPair<FString, FString>& Pair : Pairs)
	{
		if (!Body.IsEmpty())
		{
			Body += TEXT("&");
		}
		Body += FGenericPlatformHttp::UrlEncode(Pair.Key);
		Body += TEXT("=");
		Body += FGenericPlatformHttp::UrlEncode(Pair.Value);
	}
	return Body;
}

TFuture<FKolvexHttpResult> KolvexHttp::Send(const FString& Verb, const FString& Url, const TMap<FString, FString>& Headers, const FString& Body)
{
	const TSharedRef<TPromise<FKolvexHttpResult>, ESPMode::ThreadSafe> Promise = MakeShared<TPromise<FKolvexHttpResult>, ESPMode::ThreadSafe>();
	TFuture<FKolvexHttpResult> Future = Promise->GetFuture();

	if (!IsAllowedUrl(Url))
	{
		// Refused addresses are not logged: they may carry a token or come from outside.
		Promise->SetValue(FKolvexHttpResult());
		return Future;
	}

	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = CreateRequest(Verb, Url, Headers, Body);
	const TSharedRef<FKolvexHttpPendingAnswer, ESPMode::ThreadSafe> Pending = MakeShared<FKolvexHttpPendingAnswer, ESPMode::ThreadSafe>(Promise);
	Request->OnProcessRequestComplete().BindLambda(
		[Pending](FHttpRequestPtr CompletedRequest, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{
			Pending->bAnswered = true;
			Pending->StopDeadline();
			OnRequestComplete(CompletedRequest, Response, bConnectedSuccessfully, Pending->Promise);
		});
	Request->ProcessRequest();
	if (!Pending->bAnswered)
	{
		// A request cancelled at its deadline completes like any failed one: not connected. The ticker holds the
		// request weakly; the HTTP module keeps it alive until its completion.
		const TWeakPtr<IHttpRequest, ESPMode::ThreadSafe> WeakRequest = Request;
		const FTickerDelegate CancelAtDeadline = FTickerDelegate::CreateLambda([WeakRequest](float)
			{
				if (const TSharedPtr<IHttpRequest, ESPMode::ThreadSafe> Pinned = WeakRequest.Pin())
				{
					Pinned->CancelRequest();
				}
				return false;
			});
		Pending->Deadline = FTicker::GetCoreTicker().AddTicker(CancelAtDeadline, RequestTimeoutSeconds);
	}
	return Future;
}

TSharedRef<IHttpRequest, ESPMode::ThreadSafe> KolvexHttp::CreateRequest(const FString& Verb, const FString& Url, const TMap<FString, FString>& Headers, const FString& Body)
{
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(Verb);
	Request->SetURL(Url);
	for (const TPair<FString, FString>& Header : Headers)
	{
		Request->SetHeader(Header.Key, Header.Value);
	}
	if (!Body.IsEmpty())
	{
		Request->SetContentAsString(Body);
	}
	return Request;
}

void KolvexHttp::OnRequestComplete(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully, const TSharedRef<TPromise<FKolvexHttpResult>, ESPMode::ThreadSafe>& Promise)
{
	FKolvexHttpResult Result;
	if (bConnectedSuccessfully && Response.IsValid())
	{
		Result.bConnected = true;
		Result.Code = Response->GetResponseCode();
		Result.Content = Response->GetContentAsString();
	}
	Promise->SetValue(MoveTemp(Result));
}
