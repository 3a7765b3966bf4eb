#include "NetworkTestSupport.h"

#include "IPAddress.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace
{
	std::set<int> OpenDescriptors()
	{
		std::set<int> Result;
		if (DIR* Directory = opendir("/proc/self/fd"))
		{
			const int Own = dirfd(Directory);
			while (dirent* Entry = readdir(Directory))
			{
				if (Entry->d_name[0] != '.' && std::atoi(Entry->d_name) != Own)
				{
					Result.insert(std::atoi(Entry->d_name));
				}
			}
			closedir(Directory);
		}
		return Result;
	}

	/** Whether every descriptor opened since Before is close-on-exec; counts them and the non-blocking ones. */
	bool NewDescriptorsAreCloseOnExec(const std::set<int>& Before, int32& OutNewCount, int32& OutNonBlockingCount)
	{
		OutNewCount = 0;
		OutNonBlockingCount = 0;
		bool bAll = true;
		for (const int Descriptor : OpenDescriptors())
		{
			const int Flags = fcntl(Descriptor, F_GETFD);
			if (Before.count(Descriptor) == 0 && Flags >= 0)
			{
				++OutNewCount;
				bAll = bAll && (Flags & FD_CLOEXEC) != 0;
				OutNonBlockingCount += (fcntl(Descriptor, F_GETFL) & O_NONBLOCK) != 0 ? 1 : 0;
			}
		}
		return bAll;
	}

	template <typename PredicateType>
	bool WaitFor(PredicateType Predicate)
	{
		const auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (!Predicate())
		{
			if (std::chrono::steady_clock::now() > Limit)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}
}

TEST(SocketsTest, SubsystemServesOnlyStreamSocketsOfThePlatform)
{
	ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	ASSERT_NE(Subsystem, nullptr);
	EXPECT_EQ(Subsystem, ISocketSubsystem::Get());
	EXPECT_EQ(ISocketSubsystem::Get(FName(TEXT("NULL"))), nullptr);
	EXPECT_EQ(Subsystem->CreateSocket(FName(TEXT("DGram")), TEXT("udp"), FNetworkProtocolTypes::IPv4), nullptr);
	EXPECT_EQ(Subsystem->CreateSocket(NAME_Stream, TEXT("v6"), FNetworkProtocolTypes::IPv6), nullptr);
	EXPECT_EQ(Subsystem->CreateSocket(NAME_Stream, TEXT("udp"), true), nullptr);

	TSharedRef<FInternetAddr> Address = Subsystem->CreateInternetAddr();
	EXPECT_EQ(ToStd(Address->ToString(true)), "0.0.0.0:0");
	Address->SetLoopbackAddress();
	Address->SetPort(8080);
	EXPECT_EQ(ToStd(Address->ToString(true)), "127.0.0.1:8080");
	EXPECT_EQ(ToStd(Address->ToString(false)), "127.0.0.1");
	bool bValid = false;
	Address->SetIp(TEXT("10.1.2.3:99"), bValid);
	EXPECT_TRUE(bValid);
	EXPECT_EQ(ToStd(Address->ToString(true)), "10.1.2.3:99");
	Address->SetIp(TEXT("300.1.2.3"), bValid);
	EXPECT_FALSE(bValid);
}

TEST(SocketsTest, LoopbackListenerAcceptsNonBlockingCloseOnExecConnections)
{
	ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	const std::set<int> Before = OpenDescriptors();

	FSocket* Listener = Subsystem->CreateSocket(NAME_Stream, TEXT("test listener"), FNetworkProtocolTypes::IPv4);
	ASSERT_NE(Listener, nullptr);
	EXPECT_EQ(ToStd(Listener->GetDescription()), "test listener");
	TSharedRef<FInternetAddr> Address = Subsystem->CreateInternetAddr();
	Address->SetLoopbackAddress();
	Address->SetPort(0);
	ASSERT_TRUE(Listener->SetReuseAddr(true));
	ASSERT_TRUE(Listener->Bind(*Address));
	const int32 Port = Listener->GetPortNo();
	ASSERT_GT(Port, 0);
	ASSERT_TRUE(Listener->Listen(8));
	ASSERT_TRUE(Listener->SetNonBlocking(true));

	bool bPending = true;
	EXPECT_TRUE(Listener->HasPendingConnection(bPending));
	EXPECT_FALSE(bPending);
	EXPECT_EQ(Listener->Accept(TEXT("none yet")), nullptr);

	FSocket* Client = Subsystem->CreateSocket(NAME_Stream, TEXT("test client"), FNetworkProtocolTypes::IPv4);
	Address->SetPort(Port);
	ASSERT_TRUE(Client->Connect(*Address));
	EXPECT_EQ(Client->GetConnectionState(), SCS_Connected);
	ASSERT_TRUE(WaitFor([&]() { return Listener->HasPendingConnection(bPending) && bPending; }));
	FSocket* Accepted = Listener->Accept(TEXT("accepted"));
	ASSERT_NE(Accepted, nullptr);

	// Listener, client and accepted connection; the listener and the accepted one are non-blocking.
	int32 NewCount = 0;
	int32 NonBlockingCount = 0;
	EXPECT_TRUE(NewDescriptorsAreCloseOnExec(Before, NewCount, NonBlockingCount));
	EXPECT_EQ(NewCount, 3);
	ASSERT_EQ(NonBlockingCount, 2);

	// Accepted from a non-blocking listener, the connection does not block: nothing waiting reads as true with 0.
	uint8 Buffer[64] = {};
	int32 Read = -1;
	EXPECT_TRUE(Accepted->Recv(Buffer, sizeof(Buffer), Read));
	EXPECT_EQ(Read, 0);

	int32 Sent = 0;
	ASSERT_TRUE(Client->Send(reinterpret_cast<const uint8*>("hello"), 5, Sent));
	EXPECT_EQ(Sent, 5);
	uint32 PendingSize = 0;
	ASSERT_TRUE(WaitFor([&]() { return Accepted->HasPendingData(PendingSize); }));
	EXPECT_EQ(PendingSize, 5u);
	ASSERT_TRUE(Accepted->Recv(Buffer, sizeof(Buffer), Read));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer), Read), "hello");

	// The peer closes: Recv reports false, and sending to it does not raise SIGPIPE even with the default action.
	Subsystem->DestroySocket(Client);
	ASSERT_TRUE(WaitFor([&]() { return !Accepted->Recv(Buffer, sizeof(Buffer), Read); }));
	EXPECT_EQ(Read, 0);
	const auto PreviousHandler = std::signal(SIGPIPE, SIG_DFL);
	bool bSendFailed = false;
	for (int32 Attempt = 0; Attempt < 50 && !bSendFailed; ++Attempt)
	{
		bSendFailed = !Accepted->Send(reinterpret_cast<const uint8*>("x"), 1, Sent);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	std::signal(SIGPIPE, PreviousHandler);
	EXPECT_TRUE(bSendFailed);
	EXPECT_EQ(Sent, 0);

	Subsystem->DestroySocket(Accepted);
	Subsystem->DestroySocket(Listener);
	Subsystem->DestroySocket(nullptr);
}

TEST(SocketsTest, BindingAPortInUseFails)
{
	ISocketSubsystem* Subsystem = ISocketSubsystem::Get();
	FRawHttpPeer Holder(FRawHttpPeer::EMode::Stall);
	FSocket* Socket = Subsystem->CreateSocket(NAME_Stream, TEXT("second"), FNetworkProtocolTypes::IPv4);
	TSharedRef<FInternetAddr> Address = Subsystem->CreateInternetAddr();
	Address->SetLoopbackAddress();
	Address->SetPort(Holder.GetPort());
	Socket->SetReuseAddr(true);
	EXPECT_FALSE(Socket->Bind(*Address));
	Subsystem->DestroySocket(Socket);
}
