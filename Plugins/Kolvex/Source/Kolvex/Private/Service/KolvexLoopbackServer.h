#pragma once

#include "CoreMinimal.h"
#include "Delegates/IDelegateInstance.h"

class FSocket;

/**
 * The one-shot HTTP/1.1 listener behind the sign-in's redirect address. It listens on 127.0.0.1 at a port the system
 * chooses, polls its non-blocking sockets from the core ticker every 0.02 s, answers the first GET of "/callback"
 * with a short bilingual page, hands that request's query to its owner exactly once and stops. Anything else gets
 * "404 Not Found" while listening goes on; a client that sends no complete request head within 10 s, or 16 KiB
 * without one, is dropped unanswered. No threads of its own: everything runs on the game thread and never waits.
 */
class FKolvexLoopbackServer
{
public:
	/** Receives the callback's query parameters (names compare ignoring case; values URL-decoded). */
	typedef TUniqueFunction<void(const TMap<FString, FString>&)> FCallbackHandler;

	FKolvexLoopbackServer() = default;

	/** Stops the server. */
	~FKolvexLoopbackServer();

	FKolvexLoopbackServer(const FKolvexLoopbackServer&) = delete;
	FKolvexLoopbackServer& operator=(const FKolvexLoopbackServer&) = delete;

	/**
	 * Stops whatever runs, then listens on 127.0.0.1 at a system-chosen port. True when listening (GetPort then names
	 * the port); false when no socket could be made, bound or put to listening, and the handler is not kept. The
	 * handler is called at most once, on the game thread, after the server has stopped; it may destroy the server.
	 * Game thread.
	 */
	bool Start(FCallbackHandler InHandler);

	/** Stops listening, drops every connection unanswered and forgets the handler. Safe when stopped. Game thread. */
	void Stop();

	/** The port bound by the latest successful Start. */
	int32 GetPort() const
	{
		return Port;
	}

	/** Whether the server listens now. */
	bool IsListening() const
	{
		return ListenSocket != nullptr;
	}

private:
	/** One accepted connection and what it has sent so far. */
	struct FConnection
	{
		FSocket* Socket = nullptr;
		TArray<uint8> Received;
		double AcceptedAt = 0.0;
	};

	/** One core-ticker call: accepts, reads, answers. False once the callback has been delivered. */
	bool Poll(float DeltaTime);

	/** Answers a complete request head; true (with the query) when it was the callback. */
	static bool AnswerRequest(FSocket& Socket, const FString& Text, TMap<FString, FString>& OutQuery);

	/** Sends the answer head for Status and Body's bytes, then the body; failed sends are not retried. */
	static void SendAnswer(FSocket& Socket, const TCHAR* Status, const TArray<uint8>& Body);

	/** Closes and destroys a socket. */
	static void DestroySocket(FSocket* Socket);

	FSocket* ListenSocket = nullptr;
	TArray<FConnection> Connections;
	FDelegateHandle TickHandle;
	FCallbackHandler Handler;
	int32 Port = 0;
};
