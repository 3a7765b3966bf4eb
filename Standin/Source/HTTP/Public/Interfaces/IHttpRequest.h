#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpBase.h"

class IHttpRequest;
class IHttpResponse;

/** Where a request stands. */
namespace EHttpRequestStatus
{
	enum Type
	{
		/** Not processed yet. */
		NotStarted,
		/** Processed and in flight. */
		Processing,
		/** Ended without a complete answer after a connection was made, or cancelled. */
		Failed,
		/** Ended without ever connecting (refused start, name look-up, refused connection). */
		Failed_ConnectionError,
		/** A complete answer arrived, whatever its status code. */
		Succeeded,
	};

	inline const TCHAR* ToString(const EHttpRequestStatus::Type& EnumVal)
	{
		switch (EnumVal)
		{
		case NotStarted: return TEXT("NotStarted");
		case Processing: return TEXT("Processing");
		case Failed: return TEXT("Failed");
		case Failed_ConnectionError: return TEXT("ConnectionError");
		case Succeeded: return TEXT("Succeeded");
		}
		return TEXT("Unknown");
	}
}

typedef TSharedPtr<IHttpRequest, ESPMode::ThreadSafe> FHttpRequestPtr;
typedef TSharedPtr<IHttpResponse, ESPMode::ThreadSafe> FHttpResponsePtr;

/** Called once per processed request on the game thread: the request, its response (null on failure), success. */
DECLARE_DELEGATE_ThreeParams(FHttpRequestCompleteDelegate, FHttpRequestPtr /*Request*/, FHttpResponsePtr /*Response*/, bool /*bConnectedSuccessfully*/);

/** Called on the game thread while a request moves: request body bytes sent and answer body bytes received so far. */
DECLARE_DELEGATE_ThreeParams(FHttpRequestProgressDelegate, FHttpRequestPtr /*Request*/, int32 /*BytesSent*/, int32 /*BytesReceived*/);

/**
 * One HTTP exchange. Created by FHttpModule::CreateRequest; set up, then processed once. Any thread may set up,
 * process and cancel a request; its delegates are always called on the game thread, in the frame's HTTP step, never
 * from inside a setter. Two cases complete inside the call itself, as in the engine, when it is made on the game
 * thread: a start refused by ProcessRequest and a cancel of a request never processed; callers must be ready for a
 * completion that runs before the call returns. Every processed request gets exactly one completion while frames
 * run, and is kept alive until then even if the caller drops every reference.
 */
class IHttpRequest : public IHttpBase, public TSharedFromThis<IHttpRequest, ESPMode::ThreadSafe>
{
public:
	/** The verb; "GET" unless set. */
	virtual FString GetVerb() const = 0;

	/** Sets the verb ("GET", "POST", "PUT", "DELETE", ...). Ignored once the request was processed. */
	virtual void SetVerb(const FString& Verb) = 0;

	/** Sets the address, used as given. Ignored once the request was processed. */
	virtual void SetURL(const FString& URL) = 0;

	/** Sets the body to these bytes. Without a call the request sends no body at all. */
	virtual void SetContent(const TArray<uint8>& ContentPayload) = 0;

	/** Sets the body to the UTF-8 bytes of the text (no terminator, no byte-order mark). */
	virtual void SetContentAsString(const FString& ContentString) = 0;

	/** Sets a header: a name already set (ignoring case) gets the new value in its place, otherwise it is added last. */
	virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) = 0;

	/** Adds ", " and the value to an existing header, or sets it. */
	virtual void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) = 0;

	/**
	 * An idle limit, as in the engine: the request fails once this many seconds pass without any data moving (from
	 * the start, or since the last bytes sent or received). An answer that keeps arriving is never cut, however long
	 * it takes. Zero or less sets no limit at all.
	 */
	virtual void SetTimeout(float InTimeoutSecs) = 0;

	/** Goes back to the module's default idle limit of 180 seconds. */
	virtual void ClearTimeout() = 0;

	/** The limit set with SetTimeout, if any. */
	virtual TOptional<float> GetTimeout() const = 0;

	/**
	 * Starts the request: hands it to the HTTP worker and returns at once. False for an empty address, a scheme other
	 * than http or https, an invalid verb, header or address, or a request already processed. A refused start (all but
	 * the last) still gets its failed completion with a null response: inside this call on the game thread, in a
	 * later frame's HTTP step when called on another thread.
	 */
	virtual bool ProcessRequest() = 0;

	/** The completion delegate, by reference, for binding. */
	virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() = 0;

	/** The progress delegate, by reference, for binding. */
	virtual FHttpRequestProgressDelegate& OnRequestProgress() = 0;

	/**
	 * Stops the request. Its completion (false) follows in a later frame's HTTP step, with a response whose code is 0
	 * and which holds whatever had arrived; for a request never processed it runs inside this call on the game thread
	 * (on another thread, in a later frame), with a null response. Cancelling again, or after the completion, does
	 * nothing.
	 */
	virtual void CancelRequest() = 0;

	/** Where the request stands; shows the outcome before the completion delegate runs. */
	virtual EHttpRequestStatus::Type GetStatus() const = 0;

	/**
	 * The response: null until the final answer's header block arrived. Its headers are final once it is returned;
	 * its code reads 0 until the completion and its content may be read after it. After a failed completion it is
	 * null unless the answer had begun (or the request was cancelled once processed).
	 */
	virtual const FHttpResponsePtr GetResponse() const = 0;

	/** Seconds since ProcessRequest, frozen at the completion. */
	virtual float GetElapsedTime() const = 0;
};
