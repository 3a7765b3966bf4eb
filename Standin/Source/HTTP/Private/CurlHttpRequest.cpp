#include "CurlHttpRequest.h"

#include "CoreGlobals.h"
#include "HttpLog.h"
#include "StandinHttpManager.h"

#include <chrono>
#include <curl/curl.h>

namespace
{
	bool IsTokenChar(TCHAR Char)
	{
		if ((Char >= TEXT('A') && Char <= TEXT('Z')) || (Char >= TEXT('a') && Char <= TEXT('z')) || (Char >= TEXT('0') && Char <= TEXT('9')))
		{
			return true;
		}
		switch (Char)
		{
		case TEXT('!'): case TEXT('#'): case TEXT('$'): case TEXT('%'): case TEXT('&'): case TEXT('\''): case TEXT('*'):
		case TEXT('+'): case TEXT('-'): case TEXT('.'): case TEXT('^'): case TEXT('_'): case TEXT('`'): case TEXT('|'): case TEXT('~'):
			return true;
		default:
			return false;
		}
	}

	bool IsToken(const FString& Text)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			if (!IsTokenChar(Text[Index]))
			{
				return false;
			}
		}
		return true;
	}

	bool HasLineBreakOrNul(const FString& Text)
	{
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char == TEXT('\r') || Char == TEXT('\n') || Char == 0)
			{
				return true;
			}
		}
		return false;
	}

	/** "<scheme>://<host>[:<port>]" of an address: never its user, path, query or fragment. */
	FString DescribeOrigin(const FString& URL)
	{
		FString Origin = TEXT("(unparsable address)");
		CURLU* Parsed = curl_url();
		if (!Parsed)
		{
			return Origin;
		}
		if (curl_url_set(Parsed, CURLUPART_URL, TCHAR_TO_UTF8(*URL), 0) == CURLUE_OK)
		{
			char* Scheme = nullptr;
			char* Host = nullptr;
			char* Port = nullptr;
			curl_url_get(Parsed, CURLUPART_SCHEME, &Scheme, 0);
			curl_url_get(Parsed, CURLUPART_HOST, &Host, 0);
			curl_url_get(Parsed, CURLUPART_PORT, &Port, 0);
			if (Scheme && Host)
			{
				Origin = FString(UTF8_TO_TCHAR(Scheme)) + TEXT("://") + FString(UTF8_TO_TCHAR(Host));
				if (Port)
				{
					Origin += TEXT(":") + FString(UTF8_TO_TCHAR(Port));
				}
			}
			curl_free(Scheme);
			curl_free(Host);
			curl_free(Port);
		}
		curl_url_cleanup(Parsed);
		return Origin;
	}
}

FCurlHttpRequest::FCurlHttpRequest(const TWeakPtr<FStandinHttpManager, ESPMode::ThreadSafe>& InManager)
	: Verb(TEXT("GET"))
	, Manager(InManager)
	, bProcessed(false)
	, bCancelRequested(false)
	, bEnded(false)
	, bDelivered(false)
	, Status(EHttpRequestStatus::NotStarted)
	, StartTime(0.0)
	, EndTime(0.0)
	, BytesSent(0)
	, BytesReceived(0)
	, bResponsePublished(false)
	, LastReportedSent(0)
	, LastReportedReceived(0)
{
}

FCurlHttpRequest::~FCurlHttpRequest()
{
	// The worker releases its handles before it lets go of the request; nothing of libcurl is left here.
	check(WorkerState.EasyHandle == nullptr);
}

double FCurlHttpRequest::NowSeconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool FCurlHttpRequest::CanModify(const TCHAR* What) const
{
	if (bProcessed.load())
	{
		UE_LOG(LogHttp, Warning, TEXT("%s ignored: the request was already processed"), What);
		return false;
	}
	return true;
}

FString FCurlHttpRequest::GetURL() const
{
	return URL;
}

FString FCurlHttpRequest::GetURLParameter(const FString& ParameterName) const
{
	return GetUrlParameterFromUrl(URL, ParameterName);
}

FString FCurlHttpRequest::GetHeader(const FString& HeaderName) const
{
	for (const TPair<FString, FString>& Header : Headers)
	{
		if (Header.Key == HeaderName)
		{
			return Header.Value;
		}
	}
	return FString();
}

TArray<FString> FCurlHttpRequest::GetAllHeaders() const
{
	TArray<FString> Result;
	for (const TPair<FString, FString>& Header : Headers)
	{
		Result.Add(Header.Key + TEXT(": ") + Header.Value);
	}
	return Result;
}

FString FCurlHttpRequest::GetContentType() const
{
	return GetHeader(TEXT("Content-Type"));
}

int32 FCurlHttpRequest::GetContentLength() const
{
	return Content.Num();
}

const TArray<uint8>& FCurlHttpRequest::GetContent() const
{
	return Content;
}

FString FCurlHttpRequest::GetVerb() const
{
	return Verb;
}

void FCurlHttpRequest::SetVerb(const FString& InVerb)
{
	if (CanModify(TEXT("SetVerb")))
	{
		Verb = InVerb;
	}
}

void FCurlHttpRequest::SetURL(const FString& InURL)
{
	if (CanModify(TEXT("SetURL")))
	{
		URL = InURL;
	}
}

void FCurlHttpRequest::SetContent(const TArray<uint8>& ContentPayload)
{
	if (CanModify(TEXT("SetContent")))
	{
		Content = ContentPayload;
	}
}

void FCurlHttpRequest::SetContentAsString(const FString& ContentString)
{
	if (CanModify(TEXT("SetContentAsString")))
	{
		const FTCHARToUTF8 Utf8(*ContentString, ContentString.Len());
		Content.Reset();
		Content.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	}
}

void FCurlHttpRequest::SetHeader(const FString& HeaderName, const FString& HeaderValue)
{
	if (!CanModify(TEXT("SetHeader")))
	{
		return;
	}
	for (TPair<FString, FString>& Header : Headers)
	{
		if (Header.Key == HeaderName)
		{
			Header.Value = HeaderValue;
			return;
		}
	}
	Headers.Emplace(HeaderName, HeaderValue);
}

void FCurlHttpRequest::AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue)
{
	if (!CanModify(TEXT("AppendToHeader")))
	{
		return;
	}
	for (TPair<FString, FString>& Header : Headers)
	{
		if (Header.Key == HeaderName)
		{
			Header.Value += TEXT(", ");
			Header.Value += AdditionalHeaderValue;
			return;
		}
	}
	Headers.Emplace(HeaderName, AdditionalHeaderValue);
}

void FCurlHttpRequest::SetTimeout(float InTimeoutSecs)
{
	if (CanModify(TEXT("SetTimeout")))
	{
		Timeout = InTimeoutSecs;
	}
}

void FCurlHttpRequest::ClearTimeout()
{
	if (CanModify(TEXT("ClearTimeout")))
	{
		Timeout.Reset();
	}
}

TOptional<float> FCurlHttpRequest::GetTimeout() const
{
	return Timeout;
}

FString FCurlHttpRequest::ValidateForStart() const
{
	if (URL.IsEmpty())
	{
		return TEXT("empty address");
	}
	if (!URL.StartsWith(TEXT("http://")) && !URL.StartsWith(TEXT("https://")))
	{
		return TEXT("unsupported scheme");
	}
	if (!IsToken(Verb))
	{
		return TEXT("invalid verb");
	}
	for (const TPair<FString, FString>& Header : Headers)
	{
		// A line break in a header would let one header smuggle others (or a second request) onto the wire.
		if (!IsToken(Header.Key) || HasLineBreakOrNul(Header.Value))
		{
			return TEXT("invalid header");
		}
	}
	if (HasLineBreakOrNul(URL))
	{
		return TEXT("invalid address");
	}
	return FString();
}

bool FCurlHttpRequest::ProcessRequest()
{
	bool bWasProcessed = false;
	if (!bProcessed.compare_exchange_strong(bWasProcessed, true))
	{
		UE_LOG(LogHttp, Warning, TEXT("ProcessRequest ignored: a request is processed at most once"));
		return false;
	}
	StartTime.store(NowSeconds());

	TSharedPtr<FStandinHttpManager, ESPMode::ThreadSafe> PinnedManager = Manager.Pin();
	if (!PinnedManager.IsValid() || !PinnedManager->IsRunning())
	{
		// The module has shut down: no frame will ever deliver a completion.
		Status.store(EHttpRequestStatus::Failed_ConnectionError);
		UE_LOG(LogHttp, Warning, TEXT("%s request not started: the HTTP module is not running"), *Verb);
		return false;
	}

	TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe> Self = StaticCastSharedRef<FCurlHttpRequest>(AsShared());
	const FString Refusal = ValidateForStart();
	if (!Refusal.IsEmpty())
	{
		Status.store(EHttpRequestStatus::Processing);
		FCurlTransferOutcome Refused;
		Refused.FailureReason = Refusal;
		EndWithoutTransfer(*PinnedManager, MoveTemp(Refused));
		return false;
	}

	ProxyAddress = PinnedManager->GetProxyAddress();
	Status.store(EHttpRequestStatus::Processing);
	if (!PinnedManager->StartRequest(Self))
	{
		Status.store(EHttpRequestStatus::Failed_ConnectionError);
		UE_LOG(LogHttp, Warning, TEXT("%s request not started: the HTTP module is not running"), *Verb);
		return false;
	}
	return true;
}

FHttpRequestCompleteDelegate& FCurlHttpRequest::OnProcessRequestComplete()
{
	return CompleteDelegate;
}

FHttpRequestProgressDelegate& FCurlHttpRequest::OnRequestProgress()
{
	return ProgressDelegate;
}

void FCurlHttpRequest::CancelRequest()
{
	if (bDelivered.load())
	{
		return;
	}
	bool bWasCancelRequested = false;
	if (!bCancelRequested.compare_exchange_strong(bWasCancelRequested, true))
	{
		return;
	}
	TSharedPtr<FStandinHttpManager, ESPMode::ThreadSafe> PinnedManager = Manager.Pin();
	if (!PinnedManager.IsValid() || !PinnedManager->IsRunning())
	{
		return;
	}
	TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe> Self = StaticCastSharedRef<FCurlHttpRequest>(AsShared());

	bool bWasProcessed = false;
	if (bProcessed.compare_exchange_strong(bWasProcessed, true))
	{
		// Never processed: it still gets its one completion.
		StartTime.store(NowSeconds());
		Status.store(EHttpRequestStatus::Processing);
		FCurlTransferOutcome Cancelled;
		Cancelled.bLogFailure = false;
		Cancelled.FailureReason = TEXT("cancelled");
		EndWithoutTransfer(*PinnedManager, MoveTemp(Cancelled));
		return;
	}
	PinnedManager->CancelRequest(Self);
}

void FCurlHttpRequest::EndWithoutTransfer(FStandinHttpManager& InManager, FCurlTransferOutcome&& InOutcome)
{
	TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe> Self = StaticCastSharedRef<FCurlHttpRequest>(AsShared());
	if (!IsInGameThread())
	{
		// Delegates run on the game thread only: the frame's HTTP step delivers it.
		InManager.EndWithoutTransfer(Self, MoveTemp(InOutcome));
		return;
	}
	// As in the engine, the completion runs inside the caller's ProcessRequest or CancelRequest. The request never
	// reached the worker or the manager's lists, so nothing else can deliver it.
	if (MarkEnded())
	{
		SetOutcome(MoveTemp(InOutcome));
		DeliverCompletion();
	}
}

EHttpRequestStatus::Type FCurlHttpRequest::GetStatus() const
{
	return static_cast<EHttpRequestStatus::Type>(Status.load());
}

const FHttpResponsePtr FCurlHttpRequest::GetResponse() const
{
	if (bDelivered.load())
	{
		return FinalResponse;
	}
	if (bResponsePublished.load(std::memory_order_acquire))
	{
		return PublishedResponse;
	}
	return nullptr;
}

float FCurlHttpRequest::GetElapsedTime() const
{
	const double Start = StartTime.load();
	if (Start == 0.0)
	{
		return 0.0f;
	}
	const double End = EndTime.load();
	return static_cast<float>((End != 0.0 ? End : NowSeconds()) - Start);
}

bool FCurlHttpRequest::TakeProgress(int32& OutBytesSent, int32& OutBytesReceived)
{
	if (bDelivered.load() || bCancelRequested.load())
	{
		return false;
	}
	OutBytesSent = BytesSent.load();
	OutBytesReceived = BytesReceived.load();
	if (OutBytesSent == LastReportedSent && OutBytesReceived == LastReportedReceived)
	{
		return false;
	}
	LastReportedSent = OutBytesSent;
	LastReportedReceived = OutBytesReceived;
	return true;
}

void FCurlHttpRequest::DeliverCompletion()
{
	const bool bCancelled = bCancelRequested.load();
	const bool bSucceeded = Outcome.bAnswered && !bCancelled;
	// The code is settled only now, as in the engine: progress reports before this point saw 0. A cancelled request
	// keeps what had arrived (headers, part of a body) but never a code.
	FinalResponse = Outcome.Response;
	if (Outcome.Response.IsValid())
	{
		Outcome.Response->SetResponseCode(bCancelled ? 0 : Outcome.ResponseCode);
	}
	if (bSucceeded)
	{
		Status.store(EHttpRequestStatus::Succeeded);
	}
	else
	{
		const bool bConnected = Outcome.bConnected || bCancelled;
		Status.store(bConnected ? EHttpRequestStatus::Failed : EHttpRequestStatus::Failed_ConnectionError);
		if (Outcome.bLogFailure && !bCancelled)
		{
			UE_LOG(LogHttp, Warning, TEXT("%s %s failed: %s"), *Verb, *DescribeOrigin(URL), *Outcome.FailureReason);
		}
	}
	EndTime.store(NowSeconds());
	bDelivered.store(true);

	// A copy, so the delegate may rebind or unbind itself (or drop the last other reference) while it runs.
	FHttpRequestCompleteDelegate Delegate = CompleteDelegate;
	Delegate.ExecuteIfBound(AsShared(), FinalResponse, bSucceeded);
}
