#pragma once

#include "CoreMinimal.h"
#include "HttpServerConstants.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"

class FSocket;
class FHttpRouter;

/**
 * One accepted connection: reads one request, calls its route's handler, writes the answer across frames as fast
 * as the socket and a host's bandwidth allow, then half-closes and closes. Game thread only; never waits on the
 * socket.
 */
class FHttpConnection : public TSharedFromThis<FHttpConnection>
{
public:
	/** Takes ownership of the accepted socket. */
	FHttpConnection(FSocket* InSocket, const TSharedRef<FHttpRouter>& InRouter);
	~FHttpConnection();

	/** Moves the connection on as far as the socket allows right now. */
	void Tick();

	/** Closes the socket at once; the connection is then finished. */
	void Close();

	/** Whether the connection has finished and can be dropped. */
	bool IsClosed() const
	{
		return State == EState::Closed;
	}

private:
	enum class EState
	{
		ReadingHead,
		ReadingBody,
		AwaitingResponse,
		Writing,
		Draining,
		Closed,
	};

	void ReadHead();
	void ReadBody();
	void OnHeadComplete(int32 HeadLength);
	void Dispatch();
	void QueueResponse(TUniquePtr<FHttpServerResponse>&& Response);
	void QueueError(EHttpServerResponseCodes Code);
	void WritePending();
	void Drain();
	bool SendSome(const uint8* Data, int64 Count, int64& InOutSent, bool& bOutWouldBlock);

	static double Now();

	FSocket* Socket;
	TSharedRef<FHttpRouter> Router;
	EState State;
	double AcceptTime;
	double LastWriteProgress;
	double DrainStart;

	TArray<uint8> HeadBuffer;
	FHttpServerRequest Request;
	/** The request's whole decoded path; the handler sees it relative to its route. */
	FHttpPath RequestPath;
	int64 BodyReceived;

	/** Bytes owed before the answer's head: an interim "100 Continue". */
	TArray<uint8> Interim;
	int64 InterimSent;

	TArray<uint8> ResponseHead;
	int64 ResponseHeadSent;
	TUniquePtr<FHttpServerResponse> Response;
	int64 ResponseBodySent;

	/** What this connection may still send in the current frame, and when it was last topped up. */
	int64 SendBudget;
	double SendBudgetTime;
};
