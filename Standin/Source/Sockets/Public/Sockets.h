#pragma once

#include "CoreMinimal.h"
#include "SocketTypes.h"

class FInternetAddr;

/**
 * A socket, created and destroyed through ISocketSubsystem. The caller that created or accepted it owns it and
 * must hand it to ISocketSubsystem::DestroySocket. Not thread-safe: one thread uses a socket at a time.
 */
class SOCKETS_API FSocket
{
public:
	FSocket(ESocketType InSocketType, const FString& InSocketDescription, const FName& InSocketProtocol)
		: SocketType(InSocketType)
		, SocketDescription(InSocketDescription)
		, SocketProtocol(InSocketProtocol)
	{
	}

	virtual ~FSocket() = default;

	/** Shuts one or both directions of a connection down (the peer then reads the end of the stream). */
	virtual bool Shutdown(ESocketShutdownMode Mode) = 0;

	/** Closes the socket; further calls fail. True when it was open and is now closed. */
	virtual bool Close() = 0;

	/** Binds to a local address and port; false when the system refuses (port in use, address not local). */
	virtual bool Bind(const FInternetAddr& Addr) = 0;

	/** Starts connecting; on a non-blocking socket true means "connected or in progress". */
	virtual bool Connect(const FInternetAddr& Addr) = 0;

	/** Puts a bound socket into listening mode. */
	virtual bool Listen(int32 MaxBacklog) = 0;

	/**
	 * Polls a listening socket without waiting. Returns whether the query worked; bHasPendingConnection tells
	 * whether Accept would return a connection now.
	 */
	virtual bool HasPendingConnection(bool& bHasPendingConnection) = 0;

	/** Whether bytes are waiting to be read; PendingDataSize gets their count. Never waits. */
	virtual bool HasPendingData(uint32& PendingDataSize) = 0;

	/**
	 * Accepts one pending connection, owned by the caller (close-on-exec; non-blocking when this socket is
	 * non-blocking). Null when none is pending or on error.
	 */
	virtual FSocket* Accept(const FString& InSocketDescription) = 0;

	/** As Accept, also giving the peer's address. */
	virtual FSocket* Accept(FInternetAddr& OutAddr, const FString& InSocketDescription) = 0;

	/**
	 * Sends up to Count bytes, never raising SIGPIPE. True with the count actually sent (possibly fewer than
	 * asked); false with 0 on would-block or on error.
	 */
	virtual bool Send(const uint8* Data, int32 Count, int32& BytesSent) = 0;

	/**
	 * Receives up to BufferSize bytes. True with BytesRead >= 1 when bytes came; true with 0 when nothing is
	 * waiting on a non-blocking socket; false with 0 when the peer has closed or on error.
	 */
	virtual bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) = 0;

	/** Connected, not (yet) connected, or in error; a zero-time poll, never waits. */
	virtual ESocketConnectionState GetConnectionState() = 0;

	/** The local address the socket is bound to. */
	virtual void GetAddress(FInternetAddr& OutAddr) = 0;

	/** The connected peer's address; false when not connected. */
	virtual bool GetPeerAddress(FInternetAddr& OutAddr) = 0;

	/** Switches non-blocking mode on or off. */
	virtual bool SetNonBlocking(bool bIsNonBlocking = true) = 0;

	/** SO_REUSEADDR: lets a listener bind over connections left in TIME_WAIT (never shares an active port). */
	virtual bool SetReuseAddr(bool bAllowReuse = true) = 0;

	/** TCP_NODELAY. */
	virtual bool SetNoDelay(bool bIsNoDelay = true) = 0;

	/** The bound port read back from the system (the port it chose after binding port 0); 0 when unbound. */
	virtual int32 GetPortNo() = 0;

	/** The kind of socket. */
	ESocketType GetSocketType() const
	{
		return SocketType;
	}

	/** The description given at creation, for log lines. */
	const FString& GetDescription() const
	{
		return SocketDescription;
	}

	/** The protocol the socket was created for. */
	FName GetProtocol() const
	{
		return SocketProtocol;
	}

protected:
	const ESocketType SocketType;
	FString SocketDescription;
	FName SocketProtocol;
};
