#include "NetworkTestSupport.h"

#include "CoreGlobals.h"
#include "HttpServerModule.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	/**
	 * Unloads the network modules after the last test, as the editor does at exit, so the HTTP worker is joined.
	 * The plugin's test support has the same few lines; the stand-in's tests keep their own so that they never
	 * depend on the plugin.
	 */
	class FNetworkTestEnvironment : public testing::Environment
	{
	public:
		virtual void TearDown() override
		{
			FModuleManager::Get().UnloadModule(TEXT("HTTPServer"));
			FModuleManager::Get().UnloadModule(TEXT("HTTP"));
		}
	};

	testing::Environment* const GNetworkEnvironment = testing::AddGlobalTestEnvironment(new FNetworkTestEnvironment);

	sockaddr_in LoopbackAddress(int32 Port)
	{
		sockaddr_in Address = {};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = htons(static_cast<uint16>(Port));
		return Address;
	}

	int32 BoundPort(int Descriptor)
	{
		sockaddr_in Address = {};
		socklen_t Length = sizeof(Address);
		getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length);
		return ntohs(Address.sin_port);
	}

	/** A port that was free a moment ago (bound to 0, read back, released). */
	int32 PickFreePort()
	{
		const int Descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in Address = LoopbackAddress(0);
		bind(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		const int32 Port = BoundPort(Descriptor);
		close(Descriptor);
		return Port;
	}
}

bool RunFramesUntil(TFunctionRef<bool()> Condition, double Seconds)
{
	return StandinFrame::RunUntil(Condition, Seconds);
}

void RunFrames(int32 Count)
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		StandinFrame::RunOneFrame();
		StandinFrame::SleepRestOfFrame();
	}
}

std::string ToStd(const FString& Text)
{
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	return std::string(Utf8.Get(), static_cast<size_t>(Utf8.Length()));
}

FString BytesToFString(const TArray<uint8>& Bytes)
{
	if (Bytes.Num() == 0)
	{
		return FString();
	}
	const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Bytes.GetData()), Bytes.Num());
	return FString(Converted.Length(), Converted.Get());
}

TSharedRef<FCompletionRecord> RecordCompletion(IHttpRequest& Request)
{
	TSharedRef<FCompletionRecord> Record = MakeShared<FCompletionRecord>();
	const IHttpRequest* Expected = &Request;
	Request.OnProcessRequestComplete().BindLambda([Record, Expected](FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bSucceeded)
	{
		++Record->Calls;
		Record->bSucceeded = bSucceeded;
		Record->bOnGameThread = Record->bOnGameThread && IsInGameThread();
		Record->bRequestMatched = InRequest.Get() == Expected;
		Record->StatusSeen = InRequest->GetStatus();
		Record->Response = Response;
	});
	return Record;
}

FTestHttpServer::FTestHttpServer()
	: Port(0)
{
	FHttpServerModule& Module = FHttpServerModule::Get();
	for (int32 Attempt = 0; Attempt < 20 && !RouterPtr.IsValid(); ++Attempt)
	{
		Port = static_cast<uint32>(PickFreePort());
		RouterPtr = Module.GetHttpRouter(Port);
	}
	check(RouterPtr.IsValid());
	Module.StartAllListeners();
}

FString FTestHttpServer::Url(const FString& Path) const
{
	return FString::Printf(TEXT("http://127.0.0.1:%u"), Port) + Path;
}

FRefusingPort::FRefusingPort()
{
	Descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in Address = LoopbackAddress(0);
	bind(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
	Port = BoundPort(Descriptor);
}

FRefusingPort::~FRefusingPort()
{
	close(Descriptor);
}

FRawHttpPeer::FRawHttpPeer(EMode InMode, std::string InAnswer)
	: Mode(InMode)
	, Answer(MoveTemp(InAnswer))
{
	ListenDescriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	const int Reuse = 1;
	setsockopt(ListenDescriptor, SOL_SOCKET, SO_REUSEADDR, &Reuse, sizeof(Reuse));
	sockaddr_in Address = LoopbackAddress(0);
	bind(ListenDescriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
	listen(ListenDescriptor, 16);
	Port = BoundPort(ListenDescriptor);
	check(pipe2(StopPipe, O_CLOEXEC) == 0);
	Thread = std::thread([this]()
	{
		Run();
	});
}

FRawHttpPeer::~FRawHttpPeer()
{
	const char Stop = 1;
	(void)!write(StopPipe[1], &Stop, 1);
	Thread.join();
	close(StopPipe[0]);
	close(StopPipe[1]);
	close(ListenDescriptor);
}

FString FRawHttpPeer::Url(const FString& Path) const
{
	return FString::Printf(TEXT("http://127.0.0.1:%d"), Port) + Path;
}

std::string FRawHttpPeer::GetRequest(int32 Index) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Requests.IsValidIndex(Index) ? Requests[Index] : std::string();
}

int32 FRawHttpPeer::GetRequestCount() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Requests.Num();
}

void FRawHttpPeer::Run()
{
	TArray<int> Held;
	for (;;)
	{
		pollfd Polls[2] = { { ListenDescriptor, POLLIN, 0 }, { StopPipe[0], POLLIN, 0 } };
		if (poll(Polls, 2, -1) < 0 && errno != EINTR)
		{
			break;
		}
		if (Polls[1].revents != 0)
		{
			break;
		}
		if ((Polls[0].revents & POLLIN) != 0)
		{
			const int Connection = accept4(ListenDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
			if (Connection < 0)
			{
				continue;
			}
			if (Mode == EMode::Stall)
			{
				Held.Add(Connection);
				continue;
			}
			if (Mode == EMode::AnswerThenHold)
			{
				Serve(Connection, true);
				Held.Add(Connection);
				continue;
			}
			Serve(Connection, false);
			close(Connection);
		}
	}
	for (const int Connection : Held)
	{
		close(Connection);
	}
}

void FRawHttpPeer::Serve(int Connection, bool bHoldOpen)
{
	std::string Received;
	char Chunk[65536];
	size_t HeadEnd = std::string::npos;
	size_t Wanted = 0;
	for (;;)
	{
		pollfd Polls[2] = { { Connection, POLLIN, 0 }, { StopPipe[0], POLLIN, 0 } };
		if (poll(Polls, 2, 10000) <= 0 || Polls[1].revents != 0)
		{
			return;
		}
		const ssize_t Read = recv(Connection, Chunk, sizeof(Chunk), 0);
		if (Read <= 0)
		{
			break;
		}
		Received.append(Chunk, static_cast<size_t>(Read));
		if (HeadEnd == std::string::npos)
		{
			HeadEnd = Received.find("\r\n\r\n");
			if (HeadEnd != std::string::npos)
			{
				std::string LowerHead = Received.substr(0, HeadEnd);
				for (char& Char : LowerHead)
				{
					Char = static_cast<char>(std::tolower(static_cast<unsigned char>(Char)));
				}
				const size_t LengthAt = LowerHead.find("\r\ncontent-length:");
				const size_t BodyLength = LengthAt == std::string::npos ? 0 : std::strtoul(LowerHead.c_str() + LengthAt + 17, nullptr, 10);
				Wanted = HeadEnd + 4 + BodyLength;
			}
		}
		if (HeadEnd != std::string::npos && Received.size() >= Wanted)
		{
			break;
		}
	}
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Requests.Add(Received);
	}
	const size_t Pieces = Mode == EMode::Trickle ? 10 : 1;
	const size_t PieceSize = (Answer.size() + Pieces - 1) / Pieces;
	size_t Sent = 0;
	while (Sent < Answer.size())
	{
		const size_t PieceEnd = std::min(Answer.size(), Sent + PieceSize);
		while (Sent < PieceEnd)
		{
			const ssize_t Result = send(Connection, Answer.data() + Sent, PieceEnd - Sent, MSG_NOSIGNAL);
			if (Result <= 0)
			{
				return;
			}
			Sent += static_cast<size_t>(Result);
		}
		if (Pieces > 1 && Sent < Answer.size())
		{
			pollfd Stop = { StopPipe[0], POLLIN, 0 };
			if (poll(&Stop, 1, 120) != 0)
			{
				return;
			}
		}
	}
	if (bHoldOpen)
	{
		return;
	}
	shutdown(Connection, SHUT_WR);
	// Let the client read to the end before the close.
	pollfd Poll = { Connection, POLLIN, 0 };
	while (poll(&Poll, 1, 2000) > 0 && recv(Connection, Chunk, sizeof(Chunk), 0) > 0)
	{
	}
}

FRawClient::FRawClient(int32 Port)
	: bPeerClosed(false)
{
	Descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in Address = LoopbackAddress(Port);
	if (connect(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
	{
		close(Descriptor);
		Descriptor = -1;
	}
}

FRawClient::~FRawClient()
{
	if (Descriptor >= 0)
	{
		close(Descriptor);
	}
}

bool FRawClient::SendAll(const std::string& Bytes)
{
	size_t Sent = 0;
	while (Sent < Bytes.size())
	{
		const ssize_t Result = send(Descriptor, Bytes.data() + Sent, Bytes.size() - Sent, MSG_NOSIGNAL);
		if (Result <= 0)
		{
			return false;
		}
		Sent += static_cast<size_t>(Result);
	}
	return true;
}

bool FRawClient::Pump()
{
	char Chunk[65536];
	while (!bPeerClosed)
	{
		const ssize_t Read = recv(Descriptor, Chunk, sizeof(Chunk), MSG_DONTWAIT);
		if (Read > 0)
		{
			Buffer.append(Chunk, static_cast<size_t>(Read));
			continue;
		}
		if (Read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
		{
			break;
		}
		bPeerClosed = true;
	}
	return bPeerClosed;
}
