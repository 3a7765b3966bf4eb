#pragma once

#include "CoreMinimal.h"
#include "SocketSubsystem.h"

/** The one socket subsystem of the stand-in: IPv4 TCP over BSD sockets. Stateless, so thread-safe. */
class FSocketSubsystemBSD : public ISocketSubsystem
{
public:
	//~ Begin ISocketSubsystem Interface
	virtual FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP = false) override;
	virtual FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolType) override;
	virtual void DestroySocket(FSocket* Socket) override;
	virtual TSharedRef<FInternetAddr> CreateInternetAddr() override;
	virtual TSharedRef<FInternetAddr> CreateInternetAddr(const FName ProtocolType) override;
	virtual ESocketErrors GetLastErrorCode() override;
	virtual ESocketErrors TranslateErrorCode(int32 Code) override;
	virtual const TCHAR* GetSocketError(ESocketErrors Code = SE_GET_LAST_ERROR_CODE) override;
	//~ End ISocketSubsystem Interface
};
