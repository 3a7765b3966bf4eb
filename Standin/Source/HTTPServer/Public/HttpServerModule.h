#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class IHttpRouter;
class FHttpListener;

/**
 * A small HTTP/1.1 server for loopback use. Listens on 127.0.0.1 only and serves from the game thread's frame,
 * with non-blocking sockets: one request per connection, answered with "Connection: close".
 */
class HTTPSERVER_API FHttpServerModule : public IModuleInterface
{
public:
	FHttpServerModule();
	virtual ~FHttpServerModule() override;

	/** The module, loaded on first use. Game thread. */
	static FHttpServerModule& Get();

	/**
	 * The router of a port. A port that already has a router in this process gets that router; otherwise a socket
	 * is bound to 127.0.0.1:Port and put into listening at once, so no other socket or process can take the port
	 * from then on, and a new router returned; null when the port cannot be taken (port 0, a port held by another
	 * socket or process). Connections that arrive before StartAllListeners wait to be served. Game thread.
	 */
	TSharedPtr<IHttpRouter> GetHttpRouter(uint32 Port);

	/**
	 * Starts serving every bound listener that is not yet serving (a listener closed by StopAllListeners binds
	 * again). When it returns, connections are accepted by the system and served from the next frame. Idempotent.
	 * Game thread.
	 */
	void StartAllListeners();

	/** Closes every listening socket and connection; routers and their routes stay. Game thread. */
	void StopAllListeners();

	/** Whether a bound listener is not yet listening. */
	bool HasPendingListeners() const;

	//~ Begin IModuleInterface Interface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

private:
	void Tick();

	TArray<TSharedPtr<FHttpListener>> Listeners;
	int32 FrameStepHandle;
};
