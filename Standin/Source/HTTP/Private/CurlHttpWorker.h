#pragma once

#include "CoreMinimal.h"

#include <mutex>
#include <thread>

class FCurlHttpRequest;
class FStandinHttpManager;

typedef void CURLM;

/**
 * The one HTTP worker thread. It owns libcurl's multi handle and every easy handle (libcurl handles never cross
 * threads), waits in curl_multi_poll, and is woken by curl_multi_wakeup when a request is added or cancelled.
 */
class FCurlHttpWorker
{
public:
	explicit FCurlHttpWorker(FStandinHttpManager& InManager);
	~FCurlHttpWorker();

	/** Initialises libcurl (once per process) and starts the thread. Game thread. */
	bool Start();

	/** Stops the thread and releases every transfer without reporting it. Idempotent. */
	void Stop();

	/** Any thread: queues a processed request for the worker. */
	void AddRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);

	/** Any thread: queues the cancel of a request; the worker ends it if it is still running. */
	void CancelRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);

private:
	struct FCommand
	{
		TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe> Request;
		bool bCancel;
	};

	void Run();
	void BeginTransfer(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);
	bool ConfigureTransfer(FCurlHttpRequest& Request);
	void FinishTransfer(FCurlHttpRequest* Request, int32 ResultCode);
	void CancelTransfer(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);
	void ReleaseHandle(FCurlHttpRequest& Request);
	void EndRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request, struct FCurlTransferOutcome&& Outcome);
	int32 FindRunning(const FCurlHttpRequest* Request) const;

	/** Ends every transfer whose idle limit has passed; returns milliseconds until the nearest one would (at most Cap). */
	long EndIdleTransfers(long CapMs);

	/** Gives the manager every reference in Retired, so none of them is dropped on this thread. */
	void HandOverRetired();

	FStandinHttpManager& Manager;
	CURLM* Multi;
	std::thread Thread;

	std::mutex Mutex;
	TArray<FCommand> Commands;
	bool bStopRequested;

	/** Requests whose easy handle is in the multi handle. Worker thread only. */
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> Running;

	/**
	 * References the worker is done with. Its reference may be a request's last one, and a request's delegates own
	 * whatever their callers bound (often game-thread objects of the fast pointer mode): so the worker never drops
	 * them itself but hands them to the manager, which releases them on the game thread. Worker thread only.
	 */
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> Retired;
};
