#pragma once

#include "CoreMinimal.h"
#include "Sockets.h"

/**
 * A TCP socket over a BSD descriptor. Created close-on-exec; every send passes MSG_NOSIGNAL so a peer that closes
 * early cannot end the process with SIGPIPE.
 */
class FSocketBSD : public FSocket
{
public:
	/** Takes ownership of Descriptor. */
	FSocketBSD(int32 InDescriptor, bool bInNonBlocking, const FString& InSocketDescription, const FName& InSocketProtocol);
	virtual ~FSocketBSD() override;

	//~ Begin FSocket Interface
	virtual bool Shutdown(ESocketShutdownMode Mode) override;
	virtual bool Close() override;
	virtual bool Bind(const FInternetAddr& Addr) override;
	virtual bool Connect(const FInternetAddr& Addr) override;
	virtual bool Listen(int32 MaxBacklog) override;
	virtual bool HasPendingConnection(bool& bHasPendingConnection) override;
	virtual bool HasPendingData(uint32& PendingDataSize) override;
	virtual FSocket* Accept(const FString& InSocketDescription) override;
	virtual FSocket* Accept(FInternetAddr& OutAddr, const FString& InSocketDescription) override;
	virtual bool Send(const uint8* Data, int32 Count, int32& BytesSent) override;
	virtual bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) override;
	virtual ESocketConnectionState GetConnectionState() override;
	virtual void GetAddress(FInternetAddr& OutAddr) override;
	virtual bool GetPeerAddress(FInternetAddr& OutAddr) override;
	virtual bool SetNonBlocking(bool bIsNonBlocking = true) override;
	virtual bool SetReuseAddr(bool bAllowReuse = true) override;
	virtual bool SetNoDelay(bool bIsNoDelay = true) override;
	virtual int32 GetPortNo() override;
	//~ End FSocket Interface

private:
	FSocket* AcceptInternal(struct sockaddr_in* OutPeer, const FString& InSocketDescription);

	int32 Descriptor;
	bool bNonBlocking;
};
