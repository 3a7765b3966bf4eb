/*
 * Wraps one TCP descriptor, where -1 means closed and makes the methods fail without a system
 * call. A server calls Bind, Listen and then Accept; a client calls Connect and, when
 * non-blocking, asks GetConnectionState until the handshake ends. Calls that fail in the system
 * leave the cause in errno for the subsystem to translate. Addresses passed in are cast unchecked
 * to FInternetAddrBSD, so they must come from this subsystem.
 */
#include "SocketsBSD.h"

#include "IPAddressBSD.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

FSocketBSD::FSocketBSD(int32 InDescriptor, bool bInNonBlocking, const FString& InSocketDescription, const FName& InSocketProtocol)
	: FSocket(SOCKTYPE_Streaming, InSocketDescription, InSocketProtocol)
	, Descriptor(InDescriptor)
	, bNonBlocking(bInNonBlocking)
{
}

FSocketBSD::~FSocketBSD()
{
	Close();
}

bool FSocketBSD::Shutdown(ESocketShutdownMode Mode)
{
	if (Descriptor < 0)
	{
		return false;
	}
	int How = SHUT_RDWR;
	if (Mode == ESocketShutdownMode::Read)
	{
		How = SHUT_RD;
	}
	else if (Mode == ESocketShutdownMode::Write)
	{
		How = SHUT_WR;
	}
	// The descriptor stays open after this; Close or the destructor must still release it.
	return shutdown(Descriptor, How) == 0;
}

bool FSocketBSD::Close()
{
	if (Descriptor < 0)
	{
		return false;
	}
	// close() releases the descriptor even when it reports an error; retrying could close someone else's.
	const int Result = close(Descriptor);
	// Forgetting the number makes a second Close, or the destructor after Close, do nothing.
	// Otherwise it could close an unrelated descriptor that was given the same number.
	Descriptor = -1;
	return Result == 0;
}

bool FSocketBSD::Bind(const FInternetAddr& Addr)
{
	if (Descriptor < 0)
	{
		return false;
	}
	const sockaddr_in& SockAddr = static_cast<const FInternetAddrBSD&>(Addr).GetSockAddr();
	// With port 0 the system picks a free port, which GetPortNo can then read back.
	return bind(Descriptor, reinterpret_cast<const sockaddr*>(&SockAddr), sizeof(SockAddr)) == 0;
}

bool FSocketBSD::Connect(const FInternetAddr& Addr)
{
	if (Descriptor < 0)
	{
		return false;
	}
	const sockaddr_in& SockAddr = static_cast<const FInternetAddrBSD&>(Addr).GetSockAddr();
	int Result;
	do
	{
		Result = connect(Descriptor, reinterpret_cast<const sockaddr*>(&SockAddr), sizeof(SockAddr));
	}
	while (Result != 0 && errno == EINTR);
	// EINPROGRESS means that a non-blocking connect has started, so true does not yet mean
	// connected. errno is read only after a failure, as success does not reset it.
	return Result == 0 || errno == EINPROGRESS;
}

bool FSocketBSD::Listen(int32 MaxBacklog)
{
	return Descriptor >= 0 && listen(Descriptor, MaxBacklog) == 0;
}

bool FSocketBSD::HasPendingConnection(bool& bHasPendingConnection)
{
	bHasPendingConnection = false;
	if (Descriptor < 0)
	{
		return false;
	}
	pollfd Poll = { Descriptor, POLLIN, 0 };
	// A zero timeout makes poll answer at once, even on a blocking socket. On a listener, POLLIN
	// means that a connection is ready to accept.
	const int Result = poll(&Poll, 1, 0);
	if (Result < 0)
	{
		// A signal interrupted the check: the call succeeds with nothing pending, and the caller
		// can ask again.
		return errno == EINTR;
	}
	if (Result > 0 && (Poll.revents & (POLLERR | POLLNVAL)) != 0)
	{
		return false;
	}
	bHasPendingConnection = Result > 0 && (Poll.revents & POLLIN) != 0;
	return true;
}

bool FSocketBSD::HasPendingData(uint32& PendingDataSize)
{
	PendingDataSize = 0;
	if (Descriptor < 0)
	{
		return false;
	}
	int Available = 0;
	if (ioctl(Descriptor, FIONREAD, &Available) != 0)
	{
		return false;
	}
	PendingDataSize = Available > 0 ? static_cast<uint32>(Available) : 0;
	// False covers both an error and an empty queue, so a peer that has closed does not show here;
	// Recv reports that.
	return PendingDataSize > 0;
}

FSocket* FSocketBSD::AcceptInternal(sockaddr_in* OutPeer, const FString& InSocketDescription)
{
	if (Descriptor < 0)
	{
		return nullptr;
	}
	sockaddr_in Peer = {};
	socklen_t PeerLength = sizeof(Peer);
	// Windows hands a non-blocking listener's mode to the accepted socket; Linux does not, so ask for it.
	const int Flags = SOCK_CLOEXEC | (bNonBlocking ? SOCK_NONBLOCK : 0);
	int NewDescriptor;
	do
	{
		NewDescriptor = accept4(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerLength, Flags);
	}
	while (NewDescriptor < 0 && errno == EINTR);
	if (NewDescriptor < 0)
	{
		// On a non-blocking listener this is also the normal answer when nobody is waiting, with
		// errno at EWOULDBLOCK.
		return nullptr;
	}
	if (OutPeer)
	{
		*OutPeer = Peer;
	}
	return new FSocketBSD(NewDescriptor, bNonBlocking, InSocketDescription, SocketProtocol);
}

FSocket* FSocketBSD::Accept(const FString& InSocketDescription)
{
	return AcceptInternal(nullptr, InSocketDescription);
}

FSocket* FSocketBSD::Accept(FInternetAddr& OutAddr, const FString& InSocketDescription)
{
	sockaddr_in Peer = {};
	FSocket* NewSocket = AcceptInternal(&Peer, InSocketDescription);
	// OutAddr keeps its old value when no connection was accepted.
	if (NewSocket)
	{
		static_cast<FInternetAddrBSD&>(OutAddr).SetSockAddr(Peer);
	}
	return NewSocket;
}

bool FSocketBSD::Send(const uint8* Data, int32 Count, int32& BytesSent)
{
	BytesSent = 0;
	if (Descriptor < 0 || Count < 0)
	{
		return false;
	}
	ssize_t Result;
	do
	{
		Result = send(Descriptor, Data, static_cast<size_t>(Count), MSG_NOSIGNAL);
	}
	while (Result < 0 && errno == EINTR);
	if (Result < 0)
	{
		return false;
	}
	// The system may take only part of the data. If Count is 1000 and BytesSent is 600, the caller
	// must send the last 400 again. A full buffer on a non-blocking socket returns false with
	// EWOULDBLOCK, unlike Recv, which returns true with zero bytes.
	BytesSent = static_cast<int32>(Result);
	return true;
}

bool FSocketBSD::Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags)
{
	BytesRead = 0;
	if (Descriptor < 0 || BufferSize < 0)
	{
		return false;
	}
	int SystemFlags = 0;
	if ((Flags & ESocketReceiveFlags::Peek) != 0)
	{
		// Peeked bytes stay queued, so the next Recv returns them again.
		SystemFlags |= MSG_PEEK;
	}
	if ((Flags & ESocketReceiveFlags::WaitAll) != 0)
	{
		SystemFlags |= MSG_WAITALL;
	}
	ssize_t Result;
	do
	{
		Result = recv(Descriptor, Data, static_cast<size_t>(BufferSize), SystemFlags);
	}
	while (Result < 0 && errno == EINTR);
	if (Result > 0)
	{
		BytesRead = static_cast<int32>(Result);
		return true;
	}
	if (Result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
	{
		// Nothing waiting yet on a non-blocking socket: not an error.
		return true;
	}
	// Reached on a real error, or when recv returns 0 because the peer has finished sending. In
	// the second case errno is not set, so the last error code does not describe it.
	return false;
}

ESocketConnectionState FSocketBSD::GetConnectionState()
{
	if (Descriptor < 0)
	{
		return SCS_ConnectionError;
	}
	int Error = 0;
	socklen_t ErrorLength = sizeof(Error);
	// SO_ERROR holds the result of a failed non-blocking connect. Reading it also clears it, so
	// act on the first SCS_ConnectionError instead of asking again.
	if (getsockopt(Descriptor, SOL_SOCKET, SO_ERROR, &Error, &ErrorLength) != 0 || Error != 0)
	{
		return SCS_ConnectionError;
	}
	pollfd Poll = { Descriptor, POLLOUT, 0 };
	const int Result = poll(&Poll, 1, 0);
	if (Result < 0)
	{
		return errno == EINTR ? SCS_NotConnected : SCS_ConnectionError;
	}
	if (Result > 0 && (Poll.revents & (POLLERR | POLLNVAL)) != 0)
	{
		return SCS_ConnectionError;
	}
	sockaddr_in Peer = {};
	socklen_t PeerLength = sizeof(Peer);
	const bool bHasPeer = getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerLength) == 0;
	// Both tests are needed: a socket that was never connected can poll as writable, but it has no
	// peer.
	return (bHasPeer && Result > 0 && (Poll.revents & POLLOUT) != 0) ? SCS_Connected : SCS_NotConnected;
}

void FSocketBSD::GetAddress(FInternetAddr& OutAddr)
{
	sockaddr_in Local = {};
	socklen_t LocalLength = sizeof(Local);
	// On failure OutAddr is left as it was, and the caller gets no other sign.
	if (Descriptor >= 0 && getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &LocalLength) == 0)
	{
		static_cast<FInternetAddrBSD&>(OutAddr).SetSockAddr(Local);
	}
}

bool FSocketBSD::GetPeerAddress(FInternetAddr& OutAddr)
{
	sockaddr_in Peer = {};
	socklen_t PeerLength = sizeof(Peer);
	if (Descriptor < 0 || getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerLength) != 0)
	{
		return false;
	}
	static_cast<FInternetAddrBSD&>(OutAddr).SetSockAddr(Peer);
	return true;
}

bool FSocketBSD::SetNonBlocking(bool bIsNonBlocking)
{
	if (Descriptor < 0)
	{
		return false;
	}
	const int Flags = fcntl(Descriptor, F_GETFL, 0);
	if (Flags < 0)
	{
		return false;
	}
	// Changes one bit of the flags just read, so the other status flags survive.
	const int NewFlags = bIsNonBlocking ? (Flags | O_NONBLOCK) : (Flags & ~O_NONBLOCK);
	if (fcntl(Descriptor, F_SETFL, NewFlags) != 0)
	{
		return false;
	}
	// Updated only after the system accepted the change, because AcceptInternal gives this mode to
	// new sockets.
	bNonBlocking = bIsNonBlocking;
	return true;
}

bool FSocketBSD::SetReuseAddr(bool bAllowReuse)
{
	// SO_REUSEADDR only; SO_REUSEPORT would let two processes share one listening port without noticing.
	const int Value = bAllowReuse ? 1 : 0;
	// The option is consulted by bind, so set it before calling Bind.
	return Descriptor >= 0 && setsockopt(Descriptor, SOL_SOCKET, SO_REUSEADDR, &Value, sizeof(Value)) == 0;
}

bool FSocketBSD::SetNoDelay(bool bIsNoDelay)
{
	// A value of 1 turns off Nagle's algorithm, so small writes go out without waiting for earlier
	// data to be acknowledged.
	const int Value = bIsNoDelay ? 1 : 0;
	return Descriptor >= 0 && setsockopt(Descriptor, IPPROTO_TCP, TCP_NODELAY, &Value, sizeof(Value)) == 0;
}

int32 FSocketBSD::GetPortNo()
{
	sockaddr_in Local = {};
	socklen_t LocalLength = sizeof(Local);
	if (Descriptor < 0 || getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &LocalLength) != 0)
	{
		return 0;
	}
	// The port arrives in network byte order. Zero can mean a failure or a socket not yet bound.
	return ntohs(Local.sin_port);
}
