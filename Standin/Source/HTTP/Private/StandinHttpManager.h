#pragma once

#include "CoreMinimal.h"

#include <mutex>

class FCurlHttpRequest;
class FCurlHttpWorker;

/**
 * Keeps every processed request alive until its completion has been delivered, owns the HTTP worker, and delivers
 * progress and completions in the frame's HTTP step on the game thread.
 */
class FStandinHttpManager : public TSharedFromThis<FStandinHttpManager, ESPMode::ThreadSafe>
{
public:
	FStandinHttpManager();
	~FStandinHttpManager();

	/** Starts the worker and registers the frame step. Game thread (module start-up). False when libcurl fails. */
	bool Startup();

	/**
	 * Removes the frame step, cancels what is in flight, stops and joins the worker, and releases every request
	 * without calling its delegates (their owners are gone). Game thread (module shut-down); idempotent.
	 */
	void Shutdown();

	/** Whether requests can still start. Any thread. */
	bool IsRunning() const;

	/** The proxy new requests use. Any thread. */
	void SetProxyAddress(const FString& InProxyAddress);
	FString GetProxyAddress() const;

	/** Any thread: keeps the request alive and hands it to the worker. False once shut down. */
	bool StartRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);

	/**
	 * Any thread but the game thread: a request that ends without a transfer (refused start, cancel before
	 * processing), delivered in the next HTTP step. On the game thread the request completes by itself at once.
	 */
	void EndWithoutTransfer(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request, struct FCurlTransferOutcome&& Outcome);

	/** Any thread: asks the worker to stop a request in flight. */
	void CancelRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);

	/**
	 * Worker (or EndWithoutTransfer): the request has ended; its completion is due in the next frame's HTTP step. The
	 * frame loop is not woken for it. The worker calls it without holding its own lock (lock order: manager, then
	 * worker).
	 */
	void NotifyEnded(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request);

	/**
	 * Any thread (the worker): takes references to requests for release on the game thread, in the next HTTP step or
	 * at shut-down, so that a request and what its delegates hold are destroyed where they were made.
	 */
	void ReleaseOnGameThread(TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>>&& Requests);

	/** The HTTP frame step. Game thread. */
	void Tick();

private:
	mutable std::mutex Mutex;
	bool bRunning;
	FString ProxyAddress;

	/** Processed requests whose completion has not been delivered, in the order they started. */
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> Active;

	/** Requests that ended and wait for delivery, in the order they ended. */
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> Ended;

	/** References handed over by the worker, dropped on the game thread. */
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> ToRelease;

	TUniquePtr<FCurlHttpWorker> Worker;
	int32 FrameStepHandle;
};
