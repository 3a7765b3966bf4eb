#pragma once

#include "CoreMinimal.h"

#include <mutex>
#include <thread>

/**
 * A download host on a plain loopback socket, served by a thread of its own: it answers every ranged GET of its file
 * with 206, the Content-Range and the Content-Length of the whole range asked, but may stop part-way through the body
 * and close the connection, as a host does whose link drops. The stand-in HTTP server always sends a body whole, so it
 * cannot play this. One answer per connection.
 */
class FDroppingRangeHost
{
public:
	/** Which answers are cut short. */
	struct FPlan
	{
		/** Body bytes a cut answer sends before the connection closes; an answer no longer than this goes whole. */
		int64 CutAfter = MAX_int64;

		/** How many answers (of those longer than CutAfter, the first ones) are cut. */
		int32 Cuts = 0;

		/** How many of the cut answers (the first ones) carry one byte that differs from the file. */
		int32 CorruptCuts = 0;
	};

	/** Listens at once on 127.0.0.1 with a file of Size bytes of a fixed pattern. */
	FDroppingRangeHost(int64 Size, const FPlan& InPlan);

	/** Stops the thread and closes every socket. */
	~FDroppingRangeHost();

	/** Whether the host got a listening socket. */
	bool IsListening() const
	{
		return Port != 0;
	}

	FString Url() const;

	const TArray<uint8>& GetFile() const
	{
		return File;
	}

	/** The Range header of every request so far, in order. Any thread. */
	TArray<FString> GetRanges() const;

private:
	void Run();

	/** Reads one request head and answers it; false when the client went away first. */
	bool Serve(int Connection);

	/** Sends the bytes whole; false when the client went away. */
	static bool SendAll(int Connection, const char* Bytes, int64 Length);

	TArray<uint8> File;
	FPlan Plan;
	int ListenDescriptor = -1;
	int StopPipe[2] = {-1, -1};
	uint32 Port = 0;
	std::thread Thread;

	/** Answers cut and corrupted so far; the host's thread alone touches them. */
	int32 CutsMade = 0;
	int32 CorruptionsMade = 0;

	mutable std::mutex Mutex;
	TArray<FString> Ranges;
};
