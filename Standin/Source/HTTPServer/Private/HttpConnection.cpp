#include "HttpConnection.h"

#include "HttpRequestParser.h"
#include "HttpRouter.h"
#include "HttpServerLog.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

#include <chrono>
#include <cstring>

namespace
{
	/** A connection that has not delivered a complete request by then is closed without an answer. */
	constexpr double RequestDeadlineSeconds = 30.0;

	/** A client that takes nothing of its answer for this long is dropped. */
	constexpr double WriteStallSeconds = 30.0;

	/** After the answer, how long the client may take to close its side before the server closes anyway. */
	constexpr double DrainSeconds = 5.0;

	/** Bytes read per call; also the most drained per frame from a client that keeps sending after its answer. */
	constexpr int32 ReadChunkBytes = 64 * 1024;

	/** Bodies up to this size go out in the same send as the head. */
	constexpr int32 InlineBodyBytes = 64 * 1024;

	/** Bytes per send call; the socket takes what it can. */
	constexpr int64 SendChunkBytes = 16 * 1024 * 1024;

	/**
	 * A real host's bandwidth, per connection: over loopback the socket would otherwise take a large answer within a
	 * frame or two, and a client would never see it in flight. The budget grows with the time between frames (a
	 * frame loop woken early gets less) up to at most one frame's worth.
	 */
	constexpr double SendBytesPerSecond = 100.0 * 1024 * 1024;
	constexpr int64 MaxSendBytesPerFrame = 1024 * 1024;

	const TCHAR* ReasonPhrase(int32 Code)
	{
		switch (Code)
		{
		case 100: return TEXT("Continue");
		case 101: return TEXT("Switching Protocols");
		case 200: return TEXT("OK");
		case 201: return TEXT("Created");
		case 202: return TEXT("Accepted");
		case 203: return TEXT("Non-Authoritative Information");
		case 204: return TEXT("No Content");
		case 205: return TEXT("Reset Content");
		case 206: return TEXT("Partial Content");
		case 300: return TEXT("Multiple Choices");
		case 301: return TEXT("Moved Permanently");
		case 302: return TEXT("Found");
		case 303: return TEXT("See Other");
		case 304: return TEXT("Not Modified");
		case 305: return TEXT("Use Proxy");
		case 307: return TEXT("Temporary Redirect");
		case 308: return TEXT("Permanent Redirect");
		case 400: return TEXT("Bad Request");
		case 401: return TEXT("Unauthorized");
		case 402: return TEXT("Payment Required");
		case 403: return TEXT("Forbidden");
		case 404: return TEXT("Not Found");
		case 405: return TEXT("Method Not Allowed");
		case 406: return TEXT("Not Acceptable");
		case 407: return TEXT("Proxy Authentication Required");
		case 408: return TEXT("Request Timeout");
		case 409: return TEXT("Conflict");
		case 410: return TEXT("Gone");
		case 411: return TEXT("Length Required");
		case 412: return TEXT("Precondition Failed");
		case 413: return TEXT("Payload Too Large");
		case 414: return TEXT("URI Too Long");
		case 415: return TEXT("Unsupported Media Type");
		case 416: return TEXT("Range Not Satisfiable");
		case 417: return TEXT("Expectation Failed");
		case 422: return TEXT("Unprocessable Entity");
		case 426: return TEXT("Upgrade Required");
		case 428: return TEXT("Precondition Required");
		case 429: return TEXT("Too Many Requests");
		case 431: return TEXT("Request Header Fields Too Large");
		case 500: return TEXT("Internal Server Error");
		case 501: return TEXT("Not Implemented");
		case 502: return TEXT("Bad Gateway");
		case 503: return TEXT("Service Unavailable");
		case 504: return TEXT("Gateway Timeout");
		case 505: return TEXT("HTTP Version Not Supported");
		default: return TEXT("Status");
		}
	}

	bool IsSafeHeaderText(const FString& Text)
	{
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char == TEXT('\r') || Char == TEXT('\n') || Char == 0)
			{
				return false;
			}
		}
		return true;
	}

	bool IsSafeHeaderName(const FString& Name)
	{
		if (Name.IsEmpty())
		{
			return false;
		}
		for (int32 Index = 0; Index < Name.Len(); ++Index)
		{
			const TCHAR Char = Name[Index];
			if (Char <= TEXT(' ') || Char >= 0x7F || Char == TEXT(':'))
			{
				return false;
			}
		}
		return true;
	}

	int32 FindHeadEnd(const TArray<uint8>& Buffer, int32 SearchFrom)
	{
		const uint8* Data = Buffer.GetData();
		for (int32 Index = SearchFrom < 0 ? 0 : SearchFrom; Index + 3 < Buffer.Num(); ++Index)
		{
			if (Data[Index] == '\r' && Data[Index + 1] == '\n' && Data[Index + 2] == '\r' && Data[Index + 3] == '\n')
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
}

FHttpConnection::FHttpConnection(FSocket* InSocket, const TSharedRef<FHttpRouter>& InRouter)
	: Socket(InSocket)
	, Router(InRouter)
	, State(EState::ReadingHead)
	, AcceptTime(Now())
	, LastWriteProgress(0.0)
	, DrainStart(0.0)
	, BodyReceived(0)
	, InterimSent(0)
	, ResponseHeadSent(0)
	, ResponseBodySent(0)
	, SendBudget(MaxSendBytesPerFrame)
	, SendBudgetTime(AcceptTime)
{
}

FHttpConnection::~FHttpConnection()
{
	Close();
}

double FHttpConnection::Now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void FHttpConnection::Close()
{
	if (Socket)
	{
		ISocketSubsystem::Get(NAME_None)->DestroySocket(Socket);
		Socket = nullptr;
	}
	State = EState::Closed;
	HeadBuffer.Empty();
	Request.Body.Empty();
	Response.Reset();
	ResponseHead.Empty();
	Interim.Empty();
}

void FHttpConnection::Tick()
{
	// An answer queued between ticks draws on what this frame left, so a frame never sends more than one budget.
	const double Time = Now();
	const double Refill = (Time - SendBudgetTime) * SendBytesPerSecond;
	SendBudget = Refill >= static_cast<double>(MaxSendBytesPerFrame) ? MaxSendBytesPerFrame
		: FMath::Min(MaxSendBytesPerFrame, SendBudget + static_cast<int64>(Refill));
	SendBudgetTime = Time;
	if (State == EState::ReadingHead)
	{
		ReadHead();
	}
	else if (State == EState::ReadingBody)
	{
		ReadBody();
	}

	if (State == EState::ReadingHead || State == EState::ReadingBody)
	{
		if (InterimSent < Interim.Num())
		{
			WritePending();
		}
		if (State != EState::Closed && Now() - AcceptTime > RequestDeadlineSeconds)
		{
			Close();
		}
	}
	if (State == EState::Writing)
	{
		WritePending();
	}
	if (State == EState::Draining)
	{
		Drain();
	}
}

void FHttpConnection::ReadHead()
{
	uint8 Chunk[16 * 1024];
	for (;;)
	{
		int32 Read = 0;
		if (!Socket->Recv(Chunk, sizeof(Chunk), Read))
		{
			// The client closed (or failed) before a complete request: there is nobody to answer.
			Close();
			return;
		}
		if (Read == 0)
		{
			return;
		}
		const int32 PreviousNum = HeadBuffer.Num();
		HeadBuffer.Append(Chunk, Read);
		const int32 HeadEnd = FindHeadEnd(HeadBuffer, PreviousNum - 3);
		if (HeadEnd != INDEX_NONE && HeadEnd <= HttpServerLimits::MaxHeadBytes)
		{
			OnHeadComplete(HeadEnd);
			return;
		}
		if (HeadBuffer.Num() > HttpServerLimits::MaxHeadBytes + 4)
		{
			QueueError(EHttpServerResponseCodes::BadRequest);
			return;
		}
	}
}

void FHttpConnection::OnHeadComplete(int32 HeadLength)
{
	FHttpRequestHead Head;
	const EHttpServerResponseCodes ParseResult = HttpRequestParser::ParseHead(HeadBuffer.GetData(), HeadLength, Head);
	if (ParseResult != EHttpServerResponseCodes::Ok)
	{
		QueueError(ParseResult);
		return;
	}
	if (!HttpRequestParser::ParseTarget(Head.Target, RequestPath, Request.QueryParams))
	{
		QueueError(EHttpServerResponseCodes::BadRequest);
		return;
	}
	Request.Verb = HttpRequestParser::VerbFromString(Head.Verb);
	if (Request.Verb == EHttpServerRequestVerbs::VERB_NONE)
	{
		QueueError(EHttpServerResponseCodes::BadMethod);
		return;
	}
	Request.HttpVersion = Head.Version;
	Request.Headers = MoveTemp(Head.Headers);

	// The body is read straight into a buffer of its declared size.
	const int32 BodyLength = static_cast<int32>(Head.ContentLength);
	const int32 Leftover = HeadBuffer.Num() - (HeadLength + 4);
	const int32 FromHead = Leftover < BodyLength ? Leftover : BodyLength;
	Request.Body.SetNumUninitialized(BodyLength);
	if (FromHead > 0)
	{
		std::memcpy(Request.Body.GetData(), HeadBuffer.GetData() + HeadLength + 4, FromHead);
	}
	BodyReceived = FromHead;
	HeadBuffer.Empty();

	if (BodyReceived < BodyLength)
	{
		if (Head.bExpectContinue && BodyReceived == 0)
		{
			static const char Continue[] = "HTTP/1.1 100 Continue\r\n\r\n";
			Interim.Append(reinterpret_cast<const uint8*>(Continue), static_cast<int32>(sizeof(Continue) - 1));
		}
		State = EState::ReadingBody;
		ReadBody();
		return;
	}
	Dispatch();
}

void FHttpConnection::ReadBody()
{
	const int64 BodyLength = Request.Body.Num();
	while (BodyReceived < BodyLength)
	{
		const int64 Remaining = BodyLength - BodyReceived;
		const int32 Want = Remaining < ReadChunkBytes * 16 ? static_cast<int32>(Remaining) : ReadChunkBytes * 16;
		int32 Read = 0;
		if (!Socket->Recv(Request.Body.GetData() + BodyReceived, Want, Read))
		{
			Close();
			return;
		}
		if (Read == 0)
		{
			return;
		}
		BodyReceived += Read;
	}
	Dispatch();
}

void FHttpConnection::Dispatch()
{
	State = EState::AwaitingResponse;

	// The callback may outlive the connection (a handler that answers later); only its first call counts.
	TWeakPtr<FHttpConnection> WeakThis = AsShared();
	TSharedRef<bool> bAnswered = MakeShared<bool>(false);
	const FHttpResultCallback OnComplete = [WeakThis, bAnswered](TUniquePtr<FHttpServerResponse>&& Answer)
	{
		if (*bAnswered)
		{
			return;
		}
		*bAnswered = true;
		if (TSharedPtr<FHttpConnection> Pinned = WeakThis.Pin())
		{
			Pinned->QueueResponse(MoveTemp(Answer));
		}
	};
	// A route that declines passes the request on to the route at the next shorter prefix. A handler may stop the
	// listeners, which drops this connection; it stays alive until the loop is done.
	const TSharedRef<FHttpConnection> KeepAlive = AsShared();
	for (const FHttpRouter::FMatch& Match : Router->FindRoutes(Request.Verb, RequestPath.GetPath()))
	{
		Request.RelativePath = Match.RelativePath;
		if (Match.Handle->Handler(Request, OnComplete) || *bAnswered)
		{
			return;
		}
	}
	*bAnswered = true;
	QueueError(EHttpServerResponseCodes::NotFound);
}

void FHttpConnection::QueueError(EHttpServerResponseCodes Code)
{
	if (State == EState::Closed)
	{
		return;
	}
	if (InterimSent == 0)
	{
		Interim.Empty();
	}
	State = EState::AwaitingResponse;
	TUniquePtr<FHttpServerResponse> Answer = MakeUnique<FHttpServerResponse>();
	Answer->Code = Code;
	QueueResponse(MoveTemp(Answer));
}

void FHttpConnection::QueueResponse(TUniquePtr<FHttpServerResponse>&& Answer)
{
	if (State != EState::AwaitingResponse)
	{
		return;
	}
	if (!Answer.IsValid())
	{
		Answer = MakeUnique<FHttpServerResponse>();
		Answer->Code = EHttpServerResponseCodes::ServerError;
	}
	int32 Code = static_cast<int32>(Answer->Code);
	if (Code < 100 || Code > 599)
	{
		Code = 500;
	}

	FString Head = FString::Printf(TEXT("HTTP/1.1 %d %s\r\n"), Code, ReasonPhrase(Code));
	for (const TPair<FString, TArray<FString>>& Header : Answer->Headers)
	{
		// The server owns framing: its own length and "Connection: close" replace a handler's.
		if (Header.Key == TEXT("Content-Length") || Header.Key == TEXT("Connection") || Header.Key == TEXT("Transfer-Encoding"))
		{
			continue;
		}
		const FString Value = FString::Join(Header.Value, TEXT(", "));
		if (!IsSafeHeaderName(Header.Key) || !IsSafeHeaderText(Value))
		{
			UE_LOG(LogHttpServer, Warning, TEXT("A response header with a line break or an invalid name was dropped"));
			continue;
		}
		Head += Header.Key;
		Head += TEXT(": ");
		Head += Value;
		Head += TEXT("\r\n");
	}
	Head += FString::Printf(TEXT("Content-Length: %lld\r\nConnection: close\r\n\r\n"), static_cast<long long>(Answer->Body.Num()));

	const FTCHARToUTF8 HeadUtf8(*Head, Head.Len());
	ResponseHead.Reset();
	ResponseHead.Append(reinterpret_cast<const uint8*>(HeadUtf8.Get()), HeadUtf8.Length());
	ResponseHeadSent = 0;
	ResponseBodySent = 0;
	Response = MoveTemp(Answer);
	if (Response->Body.Num() <= InlineBodyBytes)
	{
		// One send for a small answer.
		ResponseHead.Append(Response->Body.GetData(), Response->Body.Num());
		ResponseBodySent = Response->Body.Num();
	}
	State = EState::Writing;
	LastWriteProgress = Now();
	WritePending();
}

bool FHttpConnection::SendSome(const uint8* Data, int64 Count, int64& InOutSent, bool& bOutWouldBlock)
{
	bOutWouldBlock = false;
	while (InOutSent < Count)
	{
		if (SendBudget <= 0)
		{
			// The rest goes out in the next frames.
			bOutWouldBlock = true;
			return false;
		}
		const int64 Remaining = FMath::Min(Count - InOutSent, SendBudget);
		const int32 Want = static_cast<int32>(Remaining < SendChunkBytes ? Remaining : SendChunkBytes);
		int32 Sent = 0;
		if (!Socket->Send(Data + InOutSent, Want, Sent))
		{
			if (ISocketSubsystem::Get(NAME_None)->GetLastErrorCode() == SE_EWOULDBLOCK)
			{
				bOutWouldBlock = true;
			}
			else
			{
				Close();
			}
			return false;
		}
		if (Sent <= 0)
		{
			bOutWouldBlock = true;
			return false;
		}
		InOutSent += Sent;
		SendBudget -= Sent;
		LastWriteProgress = Now();
	}
	return true;
}

void FHttpConnection::WritePending()
{
	bool bWouldBlock = false;
	if (InterimSent < Interim.Num() && !SendSome(Interim.GetData(), Interim.Num(), InterimSent, bWouldBlock))
	{
		return;
	}
	if (State != EState::Writing)
	{
		return;
	}
	if (!SendSome(ResponseHead.GetData(), ResponseHead.Num(), ResponseHeadSent, bWouldBlock)
		|| !SendSome(Response->Body.GetData(), Response->Body.Num(), ResponseBodySent, bWouldBlock))
	{
		if (State == EState::Writing && Now() - LastWriteProgress > WriteStallSeconds)
		{
			Close();
		}
		return;
	}

	// All written: half-close so the client reads the end of the answer, then wait for it to close its side
	// (closing with unread input would reset the connection and could cut the answer short).
	Socket->Shutdown(ESocketShutdownMode::Write);
	Response.Reset();
	ResponseHead.Empty();
	State = EState::Draining;
	DrainStart = Now();
	Drain();
}

void FHttpConnection::Drain()
{
	uint8 Scratch[16 * 1024];
	int32 DrainedThisFrame = 0;
	while (DrainedThisFrame < ReadChunkBytes * 16)
	{
		int32 Read = 0;
		if (!Socket->Recv(Scratch, sizeof(Scratch), Read))
		{
			Close();
			return;
		}
		if (Read == 0)
		{
			break;
		}
		DrainedThisFrame += Read;
	}
	if (Now() - DrainStart > DrainSeconds)
	{
		Close();
	}
}
