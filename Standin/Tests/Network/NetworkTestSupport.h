#pragma once

#include "CoreMinimal.h"
#include "HttpModule.h"
#include "IHttpRouter.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

/** Runs frames until Condition holds or Seconds of real time pass. */
bool RunFramesUntil(TFunctionRef<bool()> Condition, double Seconds = 10.0);

/** Runs Count frames (with their sleeps): time for anything late (a second completion) to show. */
void RunFrames(int32 Count);

/** A UTF-8 std::string of an FString, for gtest messages and byte comparisons. */
std::string ToStd(const FString& Text);

/** An FString from a byte array (UTF-8). */
FString BytesToFString(const TArray<uint8>& Bytes);

/** What a request's completion delegate saw. */
struct FCompletionRecord
{
	int32 Calls = 0;
	bool bSucceeded = false;
	bool bOnGameThread = true;
	bool bRequestMatched = true;
	EHttpRequestStatus::Type StatusSeen = EHttpRequestStatus::NotStarted;
	FHttpResponsePtr Response;
};

/** Binds a completion delegate that records into the returned record (it holds no reference to the request). */
TSharedRef<FCompletionRecord> RecordCompletion(IHttpRequest& Request);

/** A stand-in HTTP server on a free loopback port, listening once constructed. Game thread. */
class FTestHttpServer
{
public:
	FTestHttpServer();

	/** "http://127.0.0.1:<port>" + Path. */
	FString Url(const FString& Path) const;

	uint32 GetPort() const
	{
		return Port;
	}

	IHttpRouter& Router() const
	{
		return *RouterPtr;
	}

private:
	uint32 Port;
	TSharedPtr<IHttpRouter> RouterPtr;
};

/** A loopback TCP port with a bound socket that does not listen: connections to it are refused. */
class FRefusingPort
{
public:
	FRefusingPort();
	~FRefusingPort();

	int32 GetPort() const
	{
		return Port;
	}

private:
	int Descriptor;
	int32 Port;
};

/**
 * A scripted loopback peer on its own thread, written with plain sockets so it depends on nothing under test. For
 * each connection it reads a request head (and a body of the declared length), records it, then answers with the
 * canned bytes, or holds the connection without answering, or answers with the canned bytes and then holds it open
 * (an answer that stops half-way through its body), or sends the canned bytes in ten pieces 120 ms apart (an answer
 * that keeps coming for about a second).
 */
class FRawHttpPeer
{
public:
	enum class EMode
	{
		Answer,
		Stall,
		AnswerThenHold,
		Trickle,
	};

	FRawHttpPeer(EMode InMode, std::string InAnswer = std::string());
	~FRawHttpPeer();

	int32 GetPort() const
	{
		return Port;
	}

	FString Url(const FString& Path) const;

	/** The requests received so far: head and body bytes, each as received. */
	std::string GetRequest(int32 Index) const;
	int32 GetRequestCount() const;

private:
	void Run();
	/** Reads one request and sends the answer; closes its side afterwards unless bHoldOpen. */
	void Serve(int Connection, bool bHoldOpen);

	EMode Mode;
	std::string Answer;
	int ListenDescriptor;
	int StopPipe[2];
	int32 Port;
	std::thread Thread;
	mutable std::mutex Mutex;
	TArray<std::string> Requests;
};

/** A raw client connection to a loopback port, for feeding the server exactly the bytes a test wants. */
class FRawClient
{
public:
	explicit FRawClient(int32 Port);
	~FRawClient();

	bool IsConnected() const
	{
		return Descriptor >= 0;
	}

	/** Sends everything (blocking); false when the peer refused it. */
	bool SendAll(const std::string& Bytes);

	/** Reads what is waiting without blocking; returns whether the peer has closed its side. */
	bool Pump();

	/** Everything read so far. */
	const std::string& Received() const
	{
		return Buffer;
	}

	/** Whether the peer has closed (or reset) the connection. */
	bool IsClosedByPeer() const
	{
		return bPeerClosed;
	}

private:
	int Descriptor;
	std::string Buffer;
	bool bPeerClosed;
};
