#include "DroppingRangeHost.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	/** How long the host waits for a request head, or for the client to close after the answer. */
	constexpr int WaitMilliseconds = 5000;

	/** Waits for Descriptor to be readable; false when the time ran out or the host is being stopped. */
	bool WaitReadable(int Descriptor, int StopDescriptor)
	{
		pollfd Polls[2] = {{Descriptor, POLLIN, 0}, {StopDescriptor, POLLIN, 0}};
		while (true)
		{
			const int Ready = poll(Polls, 2, WaitMilliseconds);
			if (Ready < 0 && errno == EINTR)
			{
				continue;
			}
			return Ready > 0 && Polls[1].revents == 0;
		}
	}
}

FDroppingRangeHost::FDroppingRangeHost(int64 Size, const FPlan& InPlan)
	: Plan(InPlan)
{
	File.SetNum(static_cast<int32>(Size));
	for (int64 Index = 0; Index < Size; ++Index)
	{
		File[Index] = static_cast<uint8>((Index * 13) ^ (Index >> 11));
	}

	ListenDescriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in Address = {};
	Address.sin_family = AF_INET;
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t Length = sizeof(Address);
	if (ListenDescriptor < 0 || bind(ListenDescriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0
		|| listen(ListenDescriptor, 4) != 0 || getsockname(ListenDescriptor, reinterpret_cast<sockaddr*>(&Address), &Length) != 0
		|| pipe2(StopPipe, O_CLOEXEC) != 0)
	{
		return;
	}
	Port = ntohs(Address.sin_port);
	Thread = std::thread([this]()
		{
			Run();
		});
}

FDroppingRangeHost::~FDroppingRangeHost()
{
	if (Thread.joinable())
	{
		const char Stop = 1;
		(void)!write(StopPipe[1], &Stop, 1);
		Thread.join();
	}
	for (const int Descriptor : {ListenDescriptor, StopPipe[0], StopPipe[1]})
	{
		if (Descriptor >= 0)
		{
			close(Descriptor);
		}
	}
}

FString FDroppingRangeHost::Url() const
{
	return FString::Printf(TEXT("http://127.0.0.1:%u/f"), Port);
}

TArray<FString> FDroppingRangeHost::GetRanges() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Ranges;
}

void FDroppingRangeHost::Run()
{
	while (true)
	{
		pollfd Polls[2] = {{ListenDescriptor, POLLIN, 0}, {StopPipe[0], POLLIN, 0}};
		if (poll(Polls, 2, -1) < 0 && errno != EINTR)
		{
			return;
		}
		if (Polls[1].revents != 0)
		{
			return;
		}
		if ((Polls[0].revents & POLLIN) == 0)
		{
			continue;
		}
		const int Connection = accept4(ListenDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
		if (Connection < 0)
		{
			continue;
		}
		if (Serve(Connection))
		{
			// A close from this side after the last byte, whether the body was whole or not: the client reads what was
			// sent, then meets the end of the stream. Waiting for its own close keeps a reset from overtaking the bytes.
			shutdown(Connection, SHUT_WR);
			char Drain[4096];
			while (WaitReadable(Connection, StopPipe[0]) && recv(Connection, Drain, sizeof(Drain), 0) > 0)
			{
			}
		}
		close(Connection);
	}
}

bool FDroppingRangeHost::Serve(int Connection)
{
	std::string Head;
	char Chunk[4096];
	while (Head.find("\r\n\r\n") == std::string::npos)
	{
		if (!WaitReadable(Connection, StopPipe[0]))
		{
			return false;
		}
		const ssize_t Read = recv(Connection, Chunk, sizeof(Chunk), 0);
		if (Read <= 0)
		{
			return false;
		}
		Head.append(Chunk, static_cast<size_t>(Read));
	}
	std::string Lower = Head;
	for (char& Character : Lower)
	{
		Character = static_cast<char>(std::tolower(static_cast<unsigned char>(Character)));
	}
	const size_t RangeAt = Lower.find("\r\nrange:");
	const size_t RangeEnd = RangeAt == std::string::npos ? std::string::npos : Lower.find("\r\n", RangeAt + 2);
	std::string Range = RangeAt == std::string::npos ? std::string() : Head.substr(RangeAt + 8, RangeEnd - RangeAt - 8);
	Range.erase(0, Range.find_first_not_of(' '));
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Ranges.Add(UTF8_TO_TCHAR(Range.c_str()));
	}

	// Only the form the manager asks for: "bytes=<first>-<last>".
	const int64 Size = File.Num();
	const size_t Dash = Range.find('-');
	const int64 First = Range.rfind("bytes=", 0) == 0 && Dash != std::string::npos ? std::strtoll(Range.c_str() + 6, nullptr, 10) : -1;
	const int64 Last = Dash == std::string::npos ? -1 : FMath::Min(std::strtoll(Range.c_str() + Dash + 1, nullptr, 10), Size - 1);
	if (First < 0 || First > Last)
	{
		const std::string Refusal = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
		return SendAll(Connection, Refusal.data(), Refusal.size());
	}

	const int64 Length = Last - First + 1;
	const std::string Answer = "HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\nETag: \"d1\"\r\n"
							   "Content-Range: bytes "
		+ std::to_string(First) + "-" + std::to_string(Last) + "/" + std::to_string(Size) + "\r\nContent-Length: "
		+ std::to_string(Length) + "\r\nConnection: close\r\n\r\n";
	TArray<uint8> Body(File.GetData() + First, static_cast<int32>(Length));
	if (Length > Plan.CutAfter && CutsMade < Plan.Cuts)
	{
		++CutsMade;
		Body.SetNum(static_cast<int32>(Plan.CutAfter));
		if (CorruptionsMade < Plan.CorruptCuts && Body.Num() > 0)
		{
			++CorruptionsMade;
			Body[Body.Num() / 2] ^= 0x5a;
		}
	}
	return SendAll(Connection, Answer.data(), Answer.size()) && SendAll(Connection, reinterpret_cast<const char*>(Body.GetData()), Body.Num());
}

bool FDroppingRangeHost::SendAll(int Connection, const char* Bytes, int64 Length)
{
	int64 Sent = 0;
	while (Sent < Length)
	{
		const ssize_t Result = send(Connection, Bytes + Sent, static_cast<size_t>(Length - Sent), MSG_NOSIGNAL);
		if (Result < 0 && errno == EINTR)
		{
			continue;
		}
		if (Result <= 0)
		{
			return false;
		}
		Sent += Result;
	}
	return true;
}
