/*
 * Hands out one process-wide subsystem that makes IPv4 stream sockets and addresses and turns
 * system errors into portable codes. Socket methods report failure as false or null and leave the
 * cause in errno; GetLastErrorCode translates it and GetSocketError names it. Ask for the error
 * right after the failing call and on the same thread, because a later system call may overwrite
 * errno.
 */
#include "SocketSubsystemBSD.h"

#include "IPAddressBSD.h"
#include "SocketsBSD.h"

#include <cerrno>
#include <sys/socket.h>

const FName FNetworkProtocolTypes::IPv4(TEXT("IPv4"));
// Only a name here: CreateSocket answers null for it, and CreateInternetAddr still returns an IPv4
// address.
const FName FNetworkProtocolTypes::IPv6(TEXT("IPv6"));

ISocketSubsystem* ISocketSubsystem::Get(const FName& SubsystemName)
{
	// A function-local object: constructed on first use from any thread, destroyed after main returns.
	static FSocketSubsystemBSD Subsystem;
	if (SubsystemName.IsNone() || SubsystemName == PLATFORM_SOCKETSUBSYSTEM)
	{
		return &Subsystem;
	}
	return nullptr;
}

FSocket* FSocketSubsystemBSD::CreateSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP)
{
	if (bForceUDP)
	{
		// Refused without a system call, so errno says nothing about this null result.
		return nullptr;
	}
	return CreateSocket(SocketType, SocketDescription, FNetworkProtocolTypes::IPv4);
}

FSocket* FSocketSubsystemBSD::CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolType)
{
	if (SocketType != NAME_Stream || !(ProtocolType.IsNone() || ProtocolType == FNetworkProtocolTypes::IPv4))
	{
		return nullptr;
	}
	// SOCK_CLOEXEC is set in the same call that makes the descriptor, so a process started by
	// another thread cannot inherit it in between.
	const int Descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (Descriptor < 0)
	{
		return nullptr;
	}
	// The false matches the blocking mode of a fresh descriptor; the socket object must know its
	// real mode because accepted sockets copy it. The object now owns the descriptor.
	return new FSocketBSD(Descriptor, false, SocketDescription, FNetworkProtocolTypes::IPv4);
}

void FSocketSubsystemBSD::DestroySocket(FSocket* Socket)
{
	// The virtual destructor closes a descriptor that is still open, so a call to Close beforehand
	// is optional. The pointer must not be used afterwards.
	delete Socket;
}

TSharedRef<FInternetAddr> FSocketSubsystemBSD::CreateInternetAddr()
{
	return MakeShared<FInternetAddrBSD>();
}

TSharedRef<FInternetAddr> FSocketSubsystemBSD::CreateInternetAddr(const FName ProtocolType)
{
	return MakeShared<FInternetAddrBSD>();
}

ESocketErrors FSocketSubsystemBSD::GetLastErrorCode()
{
	return TranslateErrorCode(errno);
}

ESocketErrors FSocketSubsystemBSD::TranslateErrorCode(int32 Code)
{
	switch (Code)
	{
	case 0: return SE_NO_ERROR;
	case EINTR: return SE_EINTR;
	case EBADF: return SE_EBADF;
	case EACCES: return SE_EACCES;
	case EFAULT: return SE_EFAULT;
	case EINVAL: return SE_EINVAL;
	case EMFILE: return SE_EMFILE;
	// EAGAIN has the same value on Linux, so it lands here too; a separate case for it would not
	// compile.
	case EWOULDBLOCK: return SE_EWOULDBLOCK;
	case EINPROGRESS: return SE_EINPROGRESS;
	case EALREADY: return SE_EALREADY;
	case ENOTSOCK: return SE_ENOTSOCK;
	case EDESTADDRREQ: return SE_EDESTADDRREQ;
	case EMSGSIZE: return SE_EMSGSIZE;
	case EPROTOTYPE: return SE_EPROTOTYPE;
	case ENOPROTOOPT: return SE_ENOPROTOOPT;
	case EPROTONOSUPPORT: return SE_EPROTONOSUPPORT;
	case ESOCKTNOSUPPORT: return SE_ESOCKTNOSUPPORT;
	case EOPNOTSUPP: return SE_EOPNOTSUPP;
	case EPFNOSUPPORT: return SE_EPFNOSUPPORT;
	case EAFNOSUPPORT: return SE_EAFNOSUPPORT;
	case EADDRINUSE: return SE_EADDRINUSE;
	case EADDRNOTAVAIL: return SE_EADDRNOTAVAIL;
	case ENETDOWN: return SE_ENETDOWN;
	case ENETUNREACH: return SE_ENETUNREACH;
	case ENETRESET: return SE_ENETRESET;
	case ECONNABORTED: return SE_ECONNABORTED;
	case ECONNRESET: return SE_ECONNRESET;
	case ENOBUFS: return SE_ENOBUFS;
	case EISCONN: return SE_EISCONN;
	case ENOTCONN: return SE_ENOTCONN;
	case ESHUTDOWN: return SE_ESHUTDOWN;
	case ETOOMANYREFS: return SE_ETOOMANYREFS;
	case ETIMEDOUT: return SE_ETIMEDOUT;
	case ECONNREFUSED: return SE_ECONNREFUSED;
	case ELOOP: return SE_ELOOP;
	case ENAMETOOLONG: return SE_ENAMETOOLONG;
	case EHOSTDOWN: return SE_EHOSTDOWN;
	case EHOSTUNREACH: return SE_EHOSTUNREACH;
	case ENOTEMPTY: return SE_ENOTEMPTY;
	case EUSERS: return SE_EUSERS;
	case EDQUOT: return SE_EDQUOT;
	case ESTALE: return SE_ESTALE;
	case EREMOTE: return SE_EREMOTE;
	case ENODEV: return SE_NODEV;
	// Sending after the peer has gone can give EPIPE instead of ECONNRESET. The portable list has
	// no code for it, so callers see one code for a broken connection.
	case EPIPE: return SE_ECONNRESET;
	default: return SE_SYSTEM;
	}
}

const TCHAR* FSocketSubsystemBSD::GetSocketError(ESocketErrors Code)
{
	if (Code == SE_GET_LAST_ERROR_CODE)
	{
		// Resolved before the switch, since the placeholder itself has no case below.
		Code = GetLastErrorCode();
	}
	switch (Code)
	{
	case SE_NO_ERROR: return TEXT("SE_NO_ERROR");
	case SE_EINTR: return TEXT("SE_EINTR");
	case SE_EBADF: return TEXT("SE_EBADF");
	case SE_EACCES: return TEXT("SE_EACCES");
	case SE_EINVAL: return TEXT("SE_EINVAL");
	case SE_EMFILE: return TEXT("SE_EMFILE");
	case SE_EWOULDBLOCK: return TEXT("SE_EWOULDBLOCK");
	case SE_EINPROGRESS: return TEXT("SE_EINPROGRESS");
	case SE_EADDRINUSE: return TEXT("SE_EADDRINUSE");
	case SE_EADDRNOTAVAIL: return TEXT("SE_EADDRNOTAVAIL");
	case SE_ECONNABORTED: return TEXT("SE_ECONNABORTED");
	case SE_ECONNRESET: return TEXT("SE_ECONNRESET");
	case SE_ENOTCONN: return TEXT("SE_ENOTCONN");
	case SE_ETIMEDOUT: return TEXT("SE_ETIMEDOUT");
	case SE_ECONNREFUSED: return TEXT("SE_ECONNREFUSED");
	case SE_EHOSTUNREACH: return TEXT("SE_EHOSTUNREACH");
	case SE_ENETUNREACH: return TEXT("SE_ENETUNREACH");
	// Codes without a case above share this text, for example SE_EFAULT, so compare codes and not
	// texts. The results are literals and must not be freed.
	default: return TEXT("SE_SYSTEM");
	}
}
