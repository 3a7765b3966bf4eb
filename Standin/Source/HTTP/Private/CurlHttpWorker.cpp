#include "CurlHttpWorker.h"

#include "CurlHttpRequest.h"
#include "CurlHttpResponse.h"
#include "HttpLog.h"
#include "StandinHttpManager.h"

#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
	/** The response headers of one transfer, all sets together, beyond which the answer is refused. */
	constexpr size_t MaxHeaderBytes = 1024 * 1024;

	/** The idle limit of a request without a time-out of its own, as the engine's default. */
	constexpr double DefaultIdleLimitSeconds = 180.0;

	/** libcurl's receive buffer: large reads keep a big body's callbacks few. */
	constexpr long ReceiveBufferBytes = 512 * 1024;

	/**
	 * The most of an answer's announced Content-Length that is reserved for its body before the bytes arrive. The
	 * length is the peer's word: believed whole, a hostile or broken header would take gigabytes of address space
	 * (and the prefetch window's pages) for a body that never comes. Beyond this the body grows as bytes arrive.
	 */
	constexpr curl_off_t MaxReservedBodyBytes = 16 * 1024 * 1024;

	std::once_flag GCurlGlobalInitOnce;
	bool GCurlGlobalInitOk = false;

	FString BytesToString(const char* Bytes, size_t Length)
	{
		if (Length == 0)
		{
			return FString();
		}
		const FUTF8ToTCHAR Converted(Bytes, static_cast<int32>(Length));
		return FString(Converted.Length(), Converted.Get());
	}

	bool IsBlank(char Char)
	{
		return Char == ' ' || Char == '\t';
	}

	/**
	 * A large body buffer is faulted in ahead of the data, a window at a time: taking a fresh buffer's pages in one
	 * call costs clearly less than one page fault per 4 KiB page inside the copy, and a window (rather than the whole
	 * announced length at once) keeps the memory in use close to what has arrived when a server stalls.
	 */
	constexpr size_t PrefaultMinBodyBytes = 4 * 1024 * 1024;
	constexpr size_t PrefaultWindowBytes = 32 * 1024 * 1024;

	/**
	 * Faults in the body buffer's pages up to the window ahead of NeededBytes (Linux 5.14's MADV_POPULATE_WRITE,
	 * which never changes the buffer's contents). Advice only: once the kernel refuses, the pages are simply faulted
	 * in by the copy as before.
	 */
	void PrefaultBody(uint8* Data, size_t CapacityBytes, size_t NeededBytes, size_t& InOutPrefaulted, bool& bInOutRefused)
	{
		if (bInOutRefused || CapacityBytes < PrefaultMinBodyBytes || NeededBytes <= InOutPrefaulted)
		{
			return;
		}
		static const uintptr_t PageBytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
		const size_t Target = NeededBytes + PrefaultWindowBytes < CapacityBytes ? NeededBytes + PrefaultWindowBytes : CapacityBytes;
		// Whole pages only: the first may start before the buffer (its allocator's header), the last ends inside it.
		const uintptr_t Begin = reinterpret_cast<uintptr_t>(Data + InOutPrefaulted) & ~(PageBytes - 1);
		const uintptr_t End = reinterpret_cast<uintptr_t>(Data + Target) & ~(PageBytes - 1);
		if (End > Begin && madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_POPULATE_WRITE) != 0)
		{
			bInOutRefused = true;
		}
		InOutPrefaulted = Target;
	}
}

// The callbacks reach the request's private worker state; they are static members in spirit, kept together here.
struct FCurlCallbacks
{
	/** Publishes the response: from now on its code and headers are final and other threads may read them. */
	static bool Publish(FCurlHttpRequest& Request, CURL* Easy)
	{
		auto& State = Request.WorkerState;
		curl_off_t Declared = -1;
		curl_easy_getinfo(Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Declared);
		if (Declared > MAX_int32)
		{
			State.FailureOverride = TEXT("response body too large");
			return false;
		}
		if (Declared > 0)
		{
			// One allocation of the announced size instead of a buffer grown piece by piece, up to the cap.
			const curl_off_t Reserved = Declared < MaxReservedBodyBytes ? Declared : MaxReservedBodyBytes;
			State.Response->GetMutableContent().Reserve(static_cast<int32>(Reserved));
		}
		Request.PublishedResponse = State.Response;
		Request.bResponsePublished.store(true, std::memory_order_release);
		return true;
	}

	static size_t OnHeader(char* Buffer, size_t Size, size_t Count, void* UserData)
	{
		FCurlHttpRequest& Request = *static_cast<FCurlHttpRequest*>(UserData);
		auto& State = Request.WorkerState;
		const size_t Length = Size * Count;
		State.LastActivity = FCurlHttpRequest::NowSeconds();
		if (Request.bResponsePublished.load(std::memory_order_relaxed))
		{
			// Trailers after the body: the published headers stay as they are.
			return Length;
		}
		State.HeaderBytes += Length;
		if (State.HeaderBytes > MaxHeaderBytes)
		{
			State.FailureOverride = TEXT("response header block too large");
			return 0;
		}

		size_t End = Length;
		while (End > 0 && (Buffer[End - 1] == '\r' || Buffer[End - 1] == '\n'))
		{
			--End;
		}
		if (End == 0)
		{
			return Length;
		}
		if (End >= 5 && std::memcmp(Buffer, "HTTP/", 5) == 0)
		{
			// A status line starts a new header set: a redirect's or an interim answer's headers are dropped. Its code is
			// read from libcurl when the transfer ends.
			State.Response->BeginHeaderSet();
			return Length;
		}
		if (IsBlank(Buffer[0]))
		{
			size_t Start = 0;
			while (Start < End && IsBlank(Buffer[Start]))
			{
				++Start;
			}
			State.Response->ContinueLastHeader(BytesToString(Buffer + Start, End - Start));
			return Length;
		}
		size_t Colon = 0;
		while (Colon < End && Buffer[Colon] != ':')
		{
			++Colon;
		}
		if (Colon == End)
		{
			return Length;
		}
		size_t ValueStart = Colon + 1;
		while (ValueStart < End && IsBlank(Buffer[ValueStart]))
		{
			++ValueStart;
		}
		size_t ValueEnd = End;
		while (ValueEnd > ValueStart && IsBlank(Buffer[ValueEnd - 1]))
		{
			--ValueEnd;
		}
		State.Response->AddHeader(BytesToString(Buffer, Colon), BytesToString(Buffer + ValueStart, ValueEnd - ValueStart));
		return Length;
	}

	static size_t OnBody(char* Buffer, size_t Size, size_t Count, void* UserData)
	{
		FCurlHttpRequest& Request = *static_cast<FCurlHttpRequest*>(UserData);
		auto& State = Request.WorkerState;
		const size_t Length = Size * Count;
		if (!Request.bResponsePublished.load(std::memory_order_relaxed) && !Publish(Request, State.EasyHandle))
		{
			return 0;
		}
		TArray<uint8>& Body = State.Response->GetMutableContent();
		if (Length > static_cast<size_t>(MAX_int32 - Body.Num()))
		{
			State.FailureOverride = TEXT("response body too large");
			return 0;
		}
		PrefaultBody(Body.GetData(), static_cast<size_t>(Body.Max()), static_cast<size_t>(Body.Num()) + Length, State.PrefaultedBytes, State.bPrefaultRefused);
		Body.Append(reinterpret_cast<const uint8*>(Buffer), static_cast<int32>(Length));
		Request.BytesReceived.store(Body.Num(), std::memory_order_relaxed);
		return Length;
	}

	static int OnProgress(void* UserData, curl_off_t DownloadTotal, curl_off_t DownloadNow, curl_off_t UploadTotal, curl_off_t UploadNow)
	{
		FCurlHttpRequest& Request = *static_cast<FCurlHttpRequest*>(UserData);
		auto& State = Request.WorkerState;
		if (DownloadNow != State.LastDownloaded || UploadNow != State.LastUploaded)
		{
			// libcurl also calls this while nothing moves; only a changed count is activity.
			State.LastDownloaded = DownloadNow;
			State.LastUploaded = UploadNow;
			State.LastActivity = FCurlHttpRequest::NowSeconds();
		}
		const curl_off_t Sent = UploadNow < MAX_int32 ? UploadNow : MAX_int32;
		Request.BytesSent.store(static_cast<int32>(Sent), std::memory_order_relaxed);
		return 0;
	}
};

FCurlHttpWorker::FCurlHttpWorker(FStandinHttpManager& InManager)
	: Manager(InManager)
	, Multi(nullptr)
	, bStopRequested(false)
{
}

FCurlHttpWorker::~FCurlHttpWorker()
{
	Stop();
}

bool FCurlHttpWorker::Start()
{
	std::call_once(GCurlGlobalInitOnce, []()
	{
		GCurlGlobalInitOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
	});
	if (!GCurlGlobalInitOk)
	{
		return false;
	}
	Multi = curl_multi_init();
	if (!Multi)
	{
		return false;
	}
	Thread = std::thread([this]()
	{
		Run();
	});
	return true;
}

void FCurlHttpWorker::Stop()
{
	if (!Thread.joinable())
	{
		if (Multi)
		{
			curl_multi_cleanup(Multi);
			Multi = nullptr;
		}
		return;
	}
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bStopRequested = true;
	}
	curl_multi_wakeup(Multi);
	Thread.join();
	curl_multi_cleanup(Multi);
	Multi = nullptr;
}

void FCurlHttpWorker::AddRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Commands.Add(FCommand{ Request, false });
	}
	curl_multi_wakeup(Multi);
}

void FCurlHttpWorker::CancelRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Commands.Add(FCommand{ Request, true });
	}
	curl_multi_wakeup(Multi);
}

void FCurlHttpWorker::Run()
{
	for (;;)
	{
		TArray<FCommand> Pending;
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			if (bStopRequested)
			{
				break;
			}
			Pending = MoveTemp(Commands);
			Commands.Reset();
		}
		for (const FCommand& Command : Pending)
		{
			if (Command.bCancel)
			{
				CancelTransfer(Command.Request);
			}
			else
			{
				BeginTransfer(Command.Request);
			}
			Retired.Add(Command.Request);
		}
		Pending.Reset();

		int StillRunning = 0;
		curl_multi_perform(Multi, &StillRunning);

		int MessagesLeft = 0;
		while (CURLMsg* Message = curl_multi_info_read(Multi, &MessagesLeft))
		{
			if (Message->msg == CURLMSG_DONE)
			{
				FCurlHttpRequest* Request = nullptr;
				curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&Request));
				const CURLcode Result = Message->data.result;
				FinishTransfer(Request, static_cast<int32>(Result));
			}
		}

		const long WaitMs = EndIdleTransfers(1000);
		HandOverRetired();

		// Waits for socket activity, libcurl's own next time-out, the nearest idle limit, or curl_multi_wakeup.
		curl_multi_poll(Multi, nullptr, 0, static_cast<int>(WaitMs), nullptr);
	}

	// Shut-down: the owners are gone, so transfers are released without a completion.
	for (const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request : Running)
	{
		ReleaseHandle(Request.Get());
	}
	Retired.Append(Running);
	Running.Reset();
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		for (const FCommand& Command : Commands)
		{
			Retired.Add(Command.Request);
		}
		Commands.Reset();
	}
	HandOverRetired();
}

long FCurlHttpWorker::EndIdleTransfers(long CapMs)
{
	const double Now = FCurlHttpRequest::NowSeconds();
	double Nearest = static_cast<double>(CapMs) / 1000.0;
	TArray<FCurlHttpRequest*> Idle;
	for (const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request : Running)
	{
		const auto& State = Request->WorkerState;
		if (State.IdleLimit <= 0.0)
		{
			continue;
		}
		const double Left = State.LastActivity + State.IdleLimit - Now;
		if (Left <= 0.0)
		{
			Idle.Add(&Request.Get());
		}
		else if (Left < Nearest)
		{
			Nearest = Left;
		}
	}
	for (FCurlHttpRequest* Request : Idle)
	{
		Request->WorkerState.FailureOverride = TEXT("no data within the time-out");
		FinishTransfer(Request, static_cast<int32>(CURLE_OPERATION_TIMEDOUT));
	}
	// Whole milliseconds, rounded up, so the next check never comes before the limit.
	return FMath::Max(1L, static_cast<long>(Nearest * 1000.0) + 1L);
}

void FCurlHttpWorker::HandOverRetired()
{
	if (Retired.Num() > 0)
	{
		Manager.ReleaseOnGameThread(MoveTemp(Retired));
		Retired.Reset();
	}
}

int32 FCurlHttpWorker::FindRunning(const FCurlHttpRequest* Request) const
{
	return Running.IndexOfByPredicate([Request](const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Item)
	{
		return &Item.Get() == Request;
	});
}

void FCurlHttpWorker::BeginTransfer(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
	if (Request->IsCancelRequested())
	{
		// Processed, so it completes with a response as every cancelled request does; nothing of it arrived.
		FCurlTransferOutcome Cancelled;
		Cancelled.bLogFailure = false;
		Cancelled.FailureReason = TEXT("cancelled");
		Cancelled.Response = MakeShared<FCurlHttpResponse, ESPMode::ThreadSafe>(Request->URL);
		EndRequest(Request, MoveTemp(Cancelled));
		return;
	}
	if (!ConfigureTransfer(Request.Get()) || curl_multi_add_handle(Multi, Request->WorkerState.EasyHandle) != CURLM_OK)
	{
		ReleaseHandle(Request.Get());
		FCurlTransferOutcome Failed;
		Failed.FailureReason = TEXT("the transfer could not be set up");
		EndRequest(Request, MoveTemp(Failed));
		return;
	}
	Running.Add(Request);
}

bool FCurlHttpWorker::ConfigureTransfer(FCurlHttpRequest& Request)
{
	auto& State = Request.WorkerState;
	CURL* Easy = curl_easy_init();
	if (!Easy)
	{
		return false;
	}
	State.EasyHandle = Easy;
	State.Response = MakeShared<FCurlHttpResponse, ESPMode::ThreadSafe>(Request.URL);

	bool bOk = true;
	auto Set = [&bOk](CURLcode Code)
	{
		bOk = bOk && Code == CURLE_OK;
	};

	Set(curl_easy_setopt(Easy, CURLOPT_URL, TCHAR_TO_UTF8(*Request.URL)));
	Set(curl_easy_setopt(Easy, CURLOPT_PRIVATE, &Request));
	Set(curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L));
	Set(curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https"));
	Set(curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
	Set(curl_easy_setopt(Easy, CURLOPT_BUFFERSIZE, ReceiveBufferBytes));

	// As in the engine, redirects are followed without a count limit and to any protocol the transfer speaks (here
	// http and https, so an https address may be sent on to plain http). Callers check what they receive.
	Set(curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 1L));
	Set(curl_easy_setopt(Easy, CURLOPT_MAXREDIRS, -1L));
	Set(curl_easy_setopt(Easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));

	// Without a proxy of the module's own nothing is set, as in the engine: libcurl then takes one from the
	// environment (http_proxy, https_proxy, ALL_PROXY, and no_proxy for the exceptions).
	if (!Request.ProxyAddress.IsEmpty())
	{
		Set(curl_easy_setopt(Easy, CURLOPT_PROXY, TCHAR_TO_UTF8(*Request.ProxyAddress)));
		Set(curl_easy_setopt(Easy, CURLOPT_NOPROXY, ""));
		Set(curl_easy_setopt(Easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
	}

	// The time-out is an idle limit, as in the engine: counted from ProcessRequest (time queued for the worker counts)
	// and from then on since data last moved. A long answer that keeps coming is never cut.
	const TOptional<float> Timeout = Request.Timeout;
	State.IdleLimit = Timeout.IsSet() ? FMath::Max(static_cast<double>(Timeout.GetValue()), 0.0) : DefaultIdleLimitSeconds;
	State.LastActivity = Request.StartTime.load();

	const FString UpperVerb = Request.Verb.ToUpper();
	const bool bIsHead = UpperVerb == TEXT("HEAD");
	const bool bSendsBody = !bIsHead
		&& (Request.Content.Num() > 0 || UpperVerb == TEXT("POST") || UpperVerb == TEXT("PUT") || UpperVerb == TEXT("PATCH"));

	bool bHasContentType = false;
	bool bHasExpect = false;
	curl_slist* HeaderList = nullptr;
	auto AppendHeader = [&HeaderList, &bOk](const FString& Line)
	{
		curl_slist* Appended = curl_slist_append(HeaderList, TCHAR_TO_UTF8(*Line));
		if (!Appended)
		{
			bOk = false;
			return;
		}
		HeaderList = Appended;
	};
	for (const TPair<FString, FString>& Header : Request.Headers)
	{
		// libcurl writes the body's exact length itself; a second, different one would corrupt the exchange.
		if (Header.Key == TEXT("Content-Length"))
		{
			continue;
		}
		bHasContentType |= Header.Key == TEXT("Content-Type");
		bHasExpect |= Header.Key == TEXT("Expect");
		// "Name;" is libcurl's spelling for a header sent with an empty value ("Name:" would remove it).
		AppendHeader(Header.Value.IsEmpty() ? Header.Key + TEXT(";") : Header.Key + TEXT(": ") + Header.Value);
	}
	if (!bHasExpect)
	{
		AppendHeader(TEXT("Expect:"));
	}
	if (bSendsBody && !bHasContentType)
	{
		AppendHeader(TEXT("Content-Type:"));
	}
	State.HeaderList = HeaderList;
	Set(curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, HeaderList));

	static const char EmptyBody[] = "";
	const char* BodyData = Request.Content.Num() > 0 ? reinterpret_cast<const char*>(Request.Content.GetData()) : EmptyBody;
	if (UpperVerb == TEXT("GET") && !bSendsBody)
	{
		Set(curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L));
	}
	else if (bIsHead)
	{
		Set(curl_easy_setopt(Easy, CURLOPT_NOBODY, 1L));
	}
	else
	{
		if (UpperVerb != TEXT("POST"))
		{
			Set(curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, TCHAR_TO_UTF8(*Request.Verb)));
		}
		if (bSendsBody)
		{
			// The body is frozen once the request is processed and the request outlives its handle, so libcurl
			// can read it in place instead of copying it.
			Set(curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Request.Content.Num())));
			Set(curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, BodyData));
		}
	}

	Set(curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &FCurlCallbacks::OnHeader));
	Set(curl_easy_setopt(Easy, CURLOPT_HEADERDATA, &Request));
	Set(curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &FCurlCallbacks::OnBody));
	Set(curl_easy_setopt(Easy, CURLOPT_WRITEDATA, &Request));
	Set(curl_easy_setopt(Easy, CURLOPT_XFERINFOFUNCTION, &FCurlCallbacks::OnProgress));
	Set(curl_easy_setopt(Easy, CURLOPT_XFERINFODATA, &Request));
	Set(curl_easy_setopt(Easy, CURLOPT_NOPROGRESS, 0L));
	return bOk;
}

void FCurlHttpWorker::FinishTransfer(FCurlHttpRequest* RequestPtr, int32 ResultCode)
{
	const int32 Index = FindRunning(RequestPtr);
	if (Index == INDEX_NONE)
	{
		return;
	}
	TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe> Request = Running[Index];
	Running.RemoveAt(Index);

	auto& State = Request->WorkerState;
	CURL* Easy = State.EasyHandle;
	const CURLcode Result = static_cast<CURLcode>(ResultCode);
	FCurlTransferOutcome Outcome;
	long Code = 0;
	curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &Code);
	Outcome.ResponseCode = static_cast<int32>(Code);
	if (Result == CURLE_OK)
	{
		if (!Request->bResponsePublished.load(std::memory_order_relaxed))
		{
			// An answer without a body: its headers were never published by a first body byte.
			Request->PublishedResponse = State.Response;
			Request->bResponsePublished.store(true, std::memory_order_release);
		}
		Outcome.Response = State.Response;
		Outcome.bAnswered = true;
		Outcome.bConnected = true;
	}
	else
	{
		Outcome.FailureReason = State.FailureOverride.IsEmpty() ? FString(UTF8_TO_TCHAR(curl_easy_strerror(Result))) : State.FailureOverride;
		if (Code > 0)
		{
			// The status line had come: the completion gets that code with the headers and the part of the body.
			Outcome.Response = State.Response;
		}
		switch (Result)
		{
		case CURLE_COULDNT_RESOLVE_PROXY:
		case CURLE_COULDNT_RESOLVE_HOST:
		case CURLE_COULDNT_CONNECT:
		case CURLE_SSL_CONNECT_ERROR:
		case CURLE_PEER_FAILED_VERIFICATION:
		case CURLE_URL_MALFORMAT:
			Outcome.bConnected = false;
			break;
		default:
		{
			curl_off_t ConnectTime = 0;
			curl_easy_getinfo(Easy, CURLINFO_CONNECT_TIME_T, &ConnectTime);
			Outcome.bConnected = ConnectTime > 0 || Request->bResponsePublished.load(std::memory_order_relaxed);
			break;
		}
		}
	}
	ReleaseHandle(Request.Get());
	EndRequest(Request, MoveTemp(Outcome));
	Retired.Add(Request);
}

void FCurlHttpWorker::CancelTransfer(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
	const int32 Index = FindRunning(&Request.Get());
	if (Index == INDEX_NONE)
	{
		// Already ended, or never started because the cancel came first.
		return;
	}
	Running.RemoveAt(Index);
	// The completion keeps what had arrived: the headers (complete or not) and any body.
	FCurlTransferOutcome Cancelled;
	Cancelled.Response = Request->WorkerState.Response;
	ReleaseHandle(Request.Get());
	Cancelled.bLogFailure = false;
	Cancelled.bConnected = true;
	Cancelled.FailureReason = TEXT("cancelled");
	EndRequest(Request, MoveTemp(Cancelled));
}

void FCurlHttpWorker::ReleaseHandle(FCurlHttpRequest& Request)
{
	auto& State = Request.WorkerState;
	if (State.EasyHandle)
	{
		curl_multi_remove_handle(Multi, State.EasyHandle);
		curl_easy_cleanup(State.EasyHandle);
		State.EasyHandle = nullptr;
	}
	if (State.HeaderList)
	{
		curl_slist_free_all(State.HeaderList);
		State.HeaderList = nullptr;
	}
	State.Response.Reset();
}

void FCurlHttpWorker::EndRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request, FCurlTransferOutcome&& Outcome)
{
	if (Request->MarkEnded())
	{
		Request->SetOutcome(MoveTemp(Outcome));
		Manager.NotifyEnded(Request);
	}
}
