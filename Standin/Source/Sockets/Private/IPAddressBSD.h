#pragma once

#include "CoreMinimal.h"
#include "IPAddress.h"

#include <netinet/in.h>

/** An IPv4 address over sockaddr_in. */
class FInternetAddrBSD : public FInternetAddr
{
public:
	FInternetAddrBSD();

	//~ Begin FInternetAddr Interface
	virtual void SetIp(uint32 InAddr) override;
	virtual void SetIp(const TCHAR* InAddr, bool& bIsValid) override;
	virtual void GetIp(uint32& OutAddr) const override;
	virtual void SetPort(int32 InPort) override;
	virtual int32 GetPort() const override;
	virtual void SetAnyAddress() override;
	virtual void SetBroadcastAddress() override;
	virtual void SetLoopbackAddress() override;
	virtual FString ToString(bool bAppendPort) const override;
	virtual bool operator==(const FInternetAddr& Other) const override;
	virtual bool IsValid() const override;
	virtual TSharedRef<FInternetAddr> Clone() const override;
	virtual FName GetProtocolType() const override;
	//~ End FInternetAddr Interface

	/** The system form, for bind, connect and accept. */
	const sockaddr_in& GetSockAddr() const
	{
		return Addr;
	}

	/** Replaces the value from a system address (accept, getsockname). */
	void SetSockAddr(const sockaddr_in& InAddr)
	{
		Addr = InAddr;
	}

private:
	sockaddr_in Addr;
};
