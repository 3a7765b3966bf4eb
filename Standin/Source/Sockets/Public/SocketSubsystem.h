#pragma once

#include "CoreMinimal.h"
#include "SocketTypes.h"

class FInternetAddr;
class FSocket;

// The name the Windows build gives its platform socket subsystem; on the stand-in it names the one BSD subsystem.
#ifndef PLATFORM_SOCKETSUBSYSTEM
#define PLATFORM_SOCKETSUBSYSTEM FName(TEXT("WINDOWS"))
#endif

/**
 * Creates sockets and addresses. The stand-in has one subsystem, over non-blocking BSD sockets, IPv4 streams only.
 */
class SOCKETS_API ISocketSubsystem
{
public:
	virtual ~ISocketSubsystem() = default;

	/**
	 * The subsystem for NAME_None or PLATFORM_SOCKETSUBSYSTEM; null for any other name. Thread-safe; the object
	 * lives for the whole process.
	 */
	static ISocketSubsystem* Get(const FName& SubsystemName = NAME_None);

	/**
	 * A new socket owned by the caller (close-on-exec, blocking until SetNonBlocking). NAME_Stream over IPv4 only;
	 * null for any other type, for UDP, or when the system refuses.
	 */
	virtual FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP = false) = 0;

	/** As above with an explicit protocol: FNetworkProtocolTypes::IPv4 (or NAME_None); null for any other. */
	virtual FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolType) = 0;

	/** Closes the socket if open and frees it; null is ignored. */
	virtual void DestroySocket(FSocket* Socket) = 0;

	/** A new IPv4 address 0.0.0.0, port 0. */
	virtual TSharedRef<FInternetAddr> CreateInternetAddr() = 0;

	/** As above; the stand-in makes IPv4 addresses whatever the protocol asked. */
	virtual TSharedRef<FInternetAddr> CreateInternetAddr(const FName ProtocolType) = 0;

	/** The calling thread's last socket error. */
	virtual ESocketErrors GetLastErrorCode() = 0;

	/** Translates a system error number (errno) into the portable code. */
	virtual ESocketErrors TranslateErrorCode(int32 Code) = 0;

	/** A short English text for an error code; SE_GET_LAST_ERROR_CODE means the calling thread's last one. */
	virtual const TCHAR* GetSocketError(ESocketErrors Code = SE_GET_LAST_ERROR_CODE) = 0;
};
