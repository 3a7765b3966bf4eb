/*
 * Keeps an IPv4 address and port in one sockaddr_in, so the socket code can hand it to system
 * calls as it is. The fields stay in network byte order, and the numeric setters and getters
 * convert to and from host order. Text input is checked in full before anything is stored.
 */
#include "IPAddressBSD.h"

#include "SocketTypes.h"

#include <arpa/inet.h>
#include <cstring>

FInternetAddrBSD::FInternetAddrBSD()
{
	std::memset(&Addr, 0, sizeof(Addr));
	Addr.sin_family = AF_INET;
}

void FInternetAddrBSD::SetIp(uint32 InAddr)
{
	Addr.sin_addr.s_addr = htonl(InAddr);
}

void FInternetAddrBSD::SetIp(const TCHAR* InAddr, bool& bIsValid)
{
	bIsValid = false;
	FString Text(InAddr);
	// Split leaves its outputs alone when there is no colon, so Host has to start as the whole
	// text.
	FString Host = Text;
	FString PortText;
	const bool bHasPort = Text.Split(TEXT(":"), &Host, &PortText);

	in_addr Parsed;
	if (inet_pton(AF_INET, TCHAR_TO_UTF8(*Host), &Parsed) != 1)
	{
		return;
	}
	if (bHasPort)
	{
		// The limit of five digits keeps Atoi from overflowing: "99999" still converts and is then
		// refused by the range test. A colon with nothing after it is refused here.
		if (PortText.IsEmpty() || PortText.Len() > 5)
		{
			return;
		}
		for (int32 Index = 0; Index < PortText.Len(); ++Index)
		{
			if (!FChar::IsDigit(PortText[Index]))
			{
				return;
			}
		}
		const int32 Port = FCString::Atoi(*PortText);
		if (Port > 65535)
		{
			return;
		}
		SetPort(Port);
	}
	// Stored last, so a failed parse keeps the old address and port. Text without a port changes
	// the IP and keeps the port.
	Addr.sin_addr = Parsed;
	bIsValid = true;
}

void FInternetAddrBSD::GetIp(uint32& OutAddr) const
{
	OutAddr = ntohl(Addr.sin_addr.s_addr);
}

void FInternetAddrBSD::SetPort(int32 InPort)
{
	Addr.sin_port = htons(static_cast<uint16>(InPort));
}

int32 FInternetAddrBSD::GetPort() const
{
	return ntohs(Addr.sin_port);
}

void FInternetAddrBSD::SetAnyAddress()
{
	Addr.sin_addr.s_addr = htonl(INADDR_ANY);
}

void FInternetAddrBSD::SetBroadcastAddress()
{
	Addr.sin_addr.s_addr = htonl(INADDR_BROADCAST);
}

void FInternetAddrBSD::SetLoopbackAddress()
{
	Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

FString FInternetAddrBSD::ToString(bool bAppendPort) const
{
	char Text[INET_ADDRSTRLEN] = {};
	inet_ntop(AF_INET, &Addr.sin_addr, Text, sizeof(Text));
	FString Result(Text);
	if (bAppendPort)
	{
		Result += FString::Printf(TEXT(":%d"), GetPort());
	}
	return Result;
}

bool FInternetAddrBSD::operator==(const FInternetAddr& Other) const
{
	uint32 OtherIp = 0;
	Other.GetIp(OtherIp);
	uint32 ThisIp = 0;
	GetIp(ThisIp);
	return ThisIp == OtherIp && GetPort() == Other.GetPort();
}

bool FInternetAddrBSD::IsValid() const
{
	return true;
}

TSharedRef<FInternetAddr> FInternetAddrBSD::Clone() const
{
	TSharedRef<FInternetAddrBSD> Copy = MakeShared<FInternetAddrBSD>();
	Copy->SetSockAddr(Addr);
	return Copy;
}

FName FInternetAddrBSD::GetProtocolType() const
{
	return FNetworkProtocolTypes::IPv4;
}
