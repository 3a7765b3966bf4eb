#pragma once

#include "CoreMinimal.h"

class FSocket;
class FHttpConnection;
class FHttpRouter;

/** One port: its listening socket on 127.0.0.1, its router and its open connections. Game thread only. */
class FHttpListener
{
public:
	explicit FHttpListener(uint32 InPort);
	~FHttpListener();

	/**
	 * Creates the socket, binds 127.0.0.1:Port (SO_REUSEADDR, never SO_REUSEPORT) and listens (backlog 64,
	 * non-blocking), so the port is held exclusively from here on. False when the port cannot be taken.
	 */
	bool Bind();

	/** Binds again if needed, then serves the connections the socket accepts from the next Tick. Idempotent. */
	bool StartListening();

	/** Closes the listening socket and every connection; the router stays. */
	void StopListening();

	/** Accepts pending connections and moves every connection on. */
	void Tick();

	uint32 GetPort() const
	{
		return Port;
	}

	bool IsListening() const
	{
		return bListening;
	}

	const TSharedRef<FHttpRouter>& GetRouter() const
	{
		return Router;
	}

private:
	uint32 Port;
	FSocket* ListenSocket;
	bool bListening;
	TSharedRef<FHttpRouter> Router;
	TArray<TSharedPtr<FHttpConnection>> Connections;
};
