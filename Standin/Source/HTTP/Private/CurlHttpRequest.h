#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpRequest.h"
#include "CurlHttpResponse.h"

#include <atomic>
#include <cstddef>

class FStandinHttpManager;
class FCurlHttpWorker;

typedef void CURL;
struct curl_slist;

/** How a transfer ended, written once by whoever ended it and read by the game thread when delivering. */
struct FCurlTransferOutcome
{
	/** A complete HTTP answer arrived (any status). */
	bool bAnswered = false;

	/** A connection to the server (or proxy) was made. */
	bool bConnected = false;

	/** Whether a failure is worth a warning (a cancel or a refused start by the caller's own choice is not). */
	bool bLogFailure = true;

	/** Why it failed, in words that never carry the address's path, a header value or a body. */
	FString FailureReason;

	/**
	 * What arrived of the answer, handed to the completion: the whole answer; what came before a failure that
	 * followed the status line (headers and a partial body); or, for a request cancelled once processed, whatever had
	 * arrived, possibly nothing. Null when no answer began or the request never reached the worker.
	 */
	TSharedPtr<FCurlHttpResponse, ESPMode::ThreadSafe> Response;

	/** The status the response reports once delivered (a cancelled request's reports 0 whatever arrived). */
	int32 ResponseCode = 0;
};

/**
 * A request over libcurl. Three parties touch it:
 * - its owner (any thread) sets it up and calls ProcessRequest / CancelRequest;
 * - the HTTP worker runs the transfer through the fields it owns (WorkerState) once the request was processed, by
 *   which time the set-up is frozen;
 * - the game thread delivers progress and the completion.
 * Shared flags are atomics; the outcome is handed over under the manager's lock.
 */
class FCurlHttpRequest : public IHttpRequest
{
public:
	explicit FCurlHttpRequest(const TWeakPtr<FStandinHttpManager, ESPMode::ThreadSafe>& InManager);
	virtual ~FCurlHttpRequest() override;

	//~ Begin IHttpBase Interface
	virtual FString GetURL() const override;
	virtual FString GetURLParameter(const FString& ParameterName) const override;
	virtual FString GetHeader(const FString& HeaderName) const override;
	virtual TArray<FString> GetAllHeaders() const override;
	virtual FString GetContentType() const override;
	virtual int32 GetContentLength() const override;
	virtual const TArray<uint8>& GetContent() const override;
	//~ End IHttpBase Interface

	//~ Begin IHttpRequest Interface
	virtual FString GetVerb() const override;
	virtual void SetVerb(const FString& InVerb) override;
	virtual void SetURL(const FString& InURL) override;
	virtual void SetContent(const TArray<uint8>& ContentPayload) override;
	virtual void SetContentAsString(const FString& ContentString) override;
	virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) override;
	virtual void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) override;
	virtual void SetTimeout(float InTimeoutSecs) override;
	virtual void ClearTimeout() override;
	virtual TOptional<float> GetTimeout() const override;
	virtual bool ProcessRequest() override;
	virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() override;
	virtual FHttpRequestProgressDelegate& OnRequestProgress() override;
	virtual void CancelRequest() override;
	virtual EHttpRequestStatus::Type GetStatus() const override;
	virtual const FHttpResponsePtr GetResponse() const override;
	virtual float GetElapsedTime() const override;
	//~ End IHttpRequest Interface

	/** Game thread: a progress call is due (counts changed, not cancelled, not completed); gives the counts. */
	bool TakeProgress(int32& OutBytesSent, int32& OutBytesReceived);

	/** Game thread: settles status and response from the outcome, logs a failure, and calls the completion. */
	void DeliverCompletion();

	/** Whoever ends the request (worker, refusing or cancelling thread), before handing it to the manager. */
	void SetOutcome(FCurlTransferOutcome&& InOutcome)
	{
		Outcome = MoveTemp(InOutcome);
	}

	/** Claims the single "ended" hand-over; true for the first caller only. */
	bool MarkEnded()
	{
		return !bEnded.exchange(true);
	}

	/** Whether a cancel was asked for. */
	bool IsCancelRequested() const
	{
		return bCancelRequested.load();
	}

private:
	friend class FCurlHttpWorker;
	friend struct FCurlCallbacks;

	/**
	 * Ends a request that never reached the worker (a refused start, a cancel before processing): on the game thread
	 * its completion runs at once, inside the caller's call; on any other thread the next HTTP step delivers it.
	 */
	void EndWithoutTransfer(FStandinHttpManager& InManager, FCurlTransferOutcome&& InOutcome);

	/** Why the frozen set-up cannot start, or "" when it can. */
	FString ValidateForStart() const;

	/** Whether setters may still change the request (not yet processed); warns when they may not. */
	bool CanModify(const TCHAR* What) const;

	static double NowSeconds();

	// Set-up, written by the owner until ProcessRequest, then frozen.
	FString Verb;
	FString URL;
	TArray<TPair<FString, FString>> Headers;
	TArray<uint8> Content;
	TOptional<float> Timeout;
	FHttpRequestCompleteDelegate CompleteDelegate;
	FHttpRequestProgressDelegate ProgressDelegate;

	TWeakPtr<FStandinHttpManager, ESPMode::ThreadSafe> Manager;

	// Shared state.
	std::atomic<bool> bProcessed;
	std::atomic<bool> bCancelRequested;
	std::atomic<bool> bEnded;
	std::atomic<bool> bDelivered;
	std::atomic<int32> Status;
	std::atomic<double> StartTime;
	std::atomic<double> EndTime;
	std::atomic<int32> BytesSent;
	std::atomic<int32> BytesReceived;

	// The worker publishes the response once its final header block is complete (release store of the flag).
	TSharedPtr<FCurlHttpResponse, ESPMode::ThreadSafe> PublishedResponse;
	std::atomic<bool> bResponsePublished;

	// The proxy read from the module when the request started.
	FString ProxyAddress;

	FCurlTransferOutcome Outcome;

	// Game thread, delivery.
	int32 LastReportedSent;
	int32 LastReportedReceived;
	FHttpResponsePtr FinalResponse;

	/** Fields only the HTTP worker touches, while the transfer runs. */
	struct FWorkerState
	{
		CURL* EasyHandle = nullptr;
		curl_slist* HeaderList = nullptr;
		TSharedPtr<FCurlHttpResponse, ESPMode::ThreadSafe> Response;
		FString FailureOverride;
		size_t HeaderBytes = 0;
		/** Seconds without data after which the request fails; 0 for no limit. */
		double IdleLimit = 0.0;
		/** When data last moved (or the request started), on NowSeconds' clock. */
		double LastActivity = 0.0;
		/** The transfer's byte counts at the last progress call, to tell moving data from libcurl's idle calls. */
		long long LastDownloaded = 0;
		long long LastUploaded = 0;
		/** How far into the body buffer memory was already faulted in ahead of the data (see OnBody). */
		size_t PrefaultedBytes = 0;
		bool bPrefaultRefused = false;
	};
	FWorkerState WorkerState;
};
