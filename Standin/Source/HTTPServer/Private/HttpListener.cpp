#include "HttpListener.h"

#include "HttpConnection.h"
#include "HttpRouter.h"
#include "HttpServerLog.h"
#include "IPAddress.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

namespace
{
	constexpr int32 ListenBacklog = 64;

	/** Connections accepted per frame, so a flood cannot hold the frame; the rest wait in the backlog. */
	constexpr int32 MaxAcceptsPerTick = 64;
}

FHttpListener::FHttpListener(uint32 InPort)
	: Port(InPort)
	, ListenSocket(nullptr)
	, bListening(false)
	, Router(MakeShared<FHttpRouter>())
{
}

FHttpListener::~FHttpListener()
{
	StopListening();
}

bool FHttpListener::Bind()
{
	if (ListenSocket)
	{
		return true;
	}
	ISocketSubsystem* Subsystem = ISocketSubsystem::Get(NAME_None);
	FSocket* Socket = Subsystem->CreateSocket(NAME_Stream, TEXT("HTTP listener"), FNetworkProtocolTypes::IPv4);
	if (!Socket)
	{
		return false;
	}
	TSharedRef<FInternetAddr> Address = Subsystem->CreateInternetAddr();
	// Loopback only: the server answers whoever connects, so nothing beyond this machine may reach it.
	Address->SetLoopbackAddress();
	Address->SetPort(static_cast<int32>(Port));
	// Listening at once is what makes the port ours: on Linux two sockets with SO_REUSEADDR may both bind a port
	// while neither listens, so a bind alone would let two processes draw the same port and only one find out,
	// later, when its listen fails and its clients talk to the other's server. Connections that arrive before
	// StartListening wait in the backlog and are served from the first frame after it.
	if (!Socket->SetReuseAddr(true) || !Socket->Bind(*Address) || !Socket->SetNonBlocking(true)
		|| !Socket->Listen(ListenBacklog))
	{
		Subsystem->DestroySocket(Socket);
		return false;
	}
	ListenSocket = Socket;
	return true;
}

bool FHttpListener::StartListening()
{
	if (bListening)
	{
		return true;
	}
	if (!Bind())
	{
		UE_LOG(LogHttpServer, Warning, TEXT("Port %u could not be bound again"), Port);
		return false;
	}
	bListening = true;
	return true;
}

void FHttpListener::StopListening()
{
	for (const TSharedPtr<FHttpConnection>& Connection : Connections)
	{
		Connection->Close();
	}
	Connections.Reset();
	if (ListenSocket)
	{
		ISocketSubsystem::Get(NAME_None)->DestroySocket(ListenSocket);
		ListenSocket = nullptr;
	}
	bListening = false;
}

void FHttpListener::Tick()
{
	if (bListening && ListenSocket)
	{
		for (int32 Accepted = 0; Accepted < MaxAcceptsPerTick; ++Accepted)
		{
			// Accepted from a non-blocking listener, the connection is non-blocking and close-on-exec.
			FSocket* Socket = ListenSocket->Accept(TEXT("HTTP connection"));
			if (!Socket)
			{
				break;
			}
			Socket->SetNonBlocking(true);
			Socket->SetNoDelay(true);
			Connections.Add(MakeShared<FHttpConnection>(Socket, Router));
		}
	}

	// A copy: a handler may stop the listeners (or start new ones) while connections are being served.
	const TArray<TSharedPtr<FHttpConnection>> Snapshot = Connections;
	for (const TSharedPtr<FHttpConnection>& Connection : Snapshot)
	{
		Connection->Tick();
	}
	Connections.RemoveAll([](const TSharedPtr<FHttpConnection>& Connection)
	{
		return Connection->IsClosed();
	});
}
