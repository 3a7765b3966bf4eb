#pragma once

#include "CoreMinimal.h"

/**
 * A network address: an IP address and a port. The stand-in's addresses are IPv4 only. Values, not shared state:
 * each caller owns its own through TSharedRef.
 */
class SOCKETS_API FInternetAddr
{
public:
	virtual ~FInternetAddr() = default;

	/** Sets the IPv4 address from a host-order 32-bit value (0x7F000001 is 127.0.0.1). */
	virtual void SetIp(uint32 InAddr) = 0;

	/** Sets the address from dotted text ("127.0.0.1", optionally ":port"); bIsValid tells whether it parsed. */
	virtual void SetIp(const TCHAR* InAddr, bool& bIsValid) = 0;

	/** Reads the IPv4 address as a host-order 32-bit value. */
	virtual void GetIp(uint32& OutAddr) const = 0;

	/** Sets the port (0 to 65535; other values are cut to 16 bits). */
	virtual void SetPort(int32 InPort) = 0;

	/** The port. */
	virtual int32 GetPort() const = 0;

	/** Sets the address to 0.0.0.0. */
	virtual void SetAnyAddress() = 0;

	/** Sets the address to 255.255.255.255. */
	virtual void SetBroadcastAddress() = 0;

	/** Sets the address to 127.0.0.1. */
	virtual void SetLoopbackAddress() = 0;

	/** "a.b.c.d", or "a.b.c.d:port" when bAppendPort. */
	virtual FString ToString(bool bAppendPort) const = 0;

	/** Whether both addresses name the same IP and port. */
	virtual bool operator==(const FInternetAddr& Other) const = 0;

	bool operator!=(const FInternetAddr& Other) const
	{
		return !(*this == Other);
	}

	/** Whether the address holds a usable value (always true for the stand-in's IPv4 addresses). */
	virtual bool IsValid() const = 0;

	/** An independent copy. */
	virtual TSharedRef<FInternetAddr> Clone() const = 0;

	/** FNetworkProtocolTypes::IPv4. */
	virtual FName GetProtocolType() const = 0;
};
