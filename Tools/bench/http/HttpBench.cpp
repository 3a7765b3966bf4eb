// Loopback throughput of the stand-in HTTP server and client.
//
//   StandinHttpBench serve <MiB>          serves GET /blob (<MiB> MiB) on a free 127.0.0.1 port; prints "PORT <n>"
//                                         and serves until SIGTERM or SIGINT
//   StandinHttpBench fetch <url> <bytes> <file>
//                                         fetches the address with the stand-in client, then (outside the timing)
//                                         writes the body to <file>; prints "SECONDS <t>", "BYTES <n>", "CODE <n>",
//                                         "BASELINE_RSS_KIB <k>" (resident size before the request) and
//                                         "PEAK_RSS_KIB <k>" (peak resident size from then on)
//   StandinHttpBench pattern <MiB>        writes the bytes that "serve" serves to standard output
//
// Tools/bench/http/run.sh builds this program and compares it with curl.

#include "CoreMinimal.h"
#include "Async/Async.h"
#include "HttpModule.h"
#include "HttpServerModule.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "BenchMemory.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
	volatile std::sig_atomic_t GStop = 0;

	void OnStopSignal(int)
	{
		GStop = 1;
		StandinFrame::Wake();
	}

	/** The served body: a fixed pattern of MiB mebibytes; false when the size is out of range. */
	bool MakeBlob(int64 MiB, TArray<uint8>& Blob)
	{
		const int64 Size = MiB * 1024 * 1024;
		if (Size <= 0 || Size > MAX_int32)
		{
			std::fprintf(stderr, "size must be 1 to 2047 MiB\n");
			return false;
		}
		Blob.SetNumUninitialized(static_cast<int32>(Size));
		for (int32 Index = 0; Index < Blob.Num(); ++Index)
		{
			Blob[Index] = static_cast<uint8>(Index * 131 + (Index >> 20));
		}
		return true;
	}

	int Pattern(int64 MiB)
	{
		TArray<uint8> Blob;
		if (!MakeBlob(MiB, Blob))
		{
			return 2;
		}
		for (int64 Offset = 0; Offset < Blob.Num();)
		{
			const ssize_t Written = write(STDOUT_FILENO, Blob.GetData() + Offset, static_cast<size_t>(Blob.Num() - Offset));
			if (Written <= 0)
			{
				return 1;
			}
			Offset += Written;
		}
		return 0;
	}

	int Serve(int64 MiB)
	{
		TArray<uint8> Blob;
		if (!MakeBlob(MiB, Blob))
		{
			return 2;
		}

		FHttpServerModule& Module = FHttpServerModule::Get();
		TSharedPtr<IHttpRouter> Router;
		uint32 Port = 0;
		for (int32 Attempt = 0; Attempt < 50 && !Router.IsValid(); ++Attempt)
		{
			Port = 20000 + static_cast<uint32>(std::rand() % 20000);
			Router = Module.GetHttpRouter(Port);
		}
		if (!Router.IsValid())
		{
			std::fprintf(stderr, "no free port\n");
			return 1;
		}
		// Each answer owns its bytes, as a handler's answer does. The copy for the next request is made on a pool
		// thread after an answer is handed over (run.sh pauses between fetches), so the measured time is the
		// transfer, not this program's copying of its fixture.
		auto CopyBlob = [&Blob]()
		{
			return Async(EAsyncExecution::ThreadPool, [&Blob]() { return MakeShared<TArray<uint8>, ESPMode::ThreadSafe>(Blob); });
		};
		TFuture<TSharedRef<TArray<uint8>, ESPMode::ThreadSafe>> Spare = CopyBlob();
		Router->BindRoute(FHttpPath(TEXT("/blob")), EHttpServerRequestVerbs::VERB_GET,
			[&Spare, &CopyBlob](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
			{
				TArray<uint8> Body = MoveTemp(Spare.Get().Get());
				OnComplete(FHttpServerResponse::Create(MoveTemp(Body), TEXT("application/octet-stream")));
				Spare = CopyBlob();
				return true;
			});
		Module.StartAllListeners();

		std::signal(SIGTERM, OnStopSignal);
		std::signal(SIGINT, OnStopSignal);
		std::printf("PORT %u\n", Port);
		std::fflush(stdout);
		while (!GStop)
		{
			StandinFrame::RunOneFrame();
			StandinFrame::SleepRestOfFrame();
		}
		return 0;
	}

	int Fetch(const char* Url, int64 ExpectedBytes, const char* OutputPath)
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(UTF8_TO_TCHAR(Url));
		bool bDone = false;
		bool bSucceeded = false;
		int64 Bytes = 0;
		int32 Code = 0;
		FHttpResponsePtr Kept;
		Request->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr Response, bool bOk)
		{
			bDone = true;
			bSucceeded = bOk;
			if (Response.IsValid())
			{
				Bytes = Response->GetContentLength();
				Code = Response->GetResponseCode();
				Kept = Response;
			}
		});
		// Start-up does not count.
		BenchMemory::ResetPeak();
		const long BaselineKiB = BenchMemory::ReadStatusKiB("VmRSS");
		const auto Start = std::chrono::steady_clock::now();
		Request->ProcessRequest();
		StandinFrame::RunUntil([&]() { return bDone; }, 600.0);
		const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();

		const long PeakKiB = BenchMemory::ReadStatusKiB("VmHWM");

		const bool bSaved = Kept.IsValid() && FFileHelper::SaveArrayToFile(Kept->GetContent(), UTF8_TO_TCHAR(OutputPath));
		std::printf("SECONDS %.4f\nBYTES %lld\nCODE %d\nBASELINE_RSS_KIB %ld\nPEAK_RSS_KIB %ld\n", Seconds,
			static_cast<long long>(Bytes), Code, BaselineKiB, PeakKiB);
		std::fflush(stdout);
		return (bSucceeded && bSaved && Code == 200 && Bytes == ExpectedBytes) ? 0 : 1;
	}
}

int main(int ArgC, char** ArgV)
{
	StandinProcess::Initialize(ArgC, ArgV);
	int Result = 2;
	if (ArgC == 3 && FString(ArgV[1]) == TEXT("serve"))
	{
		Result = Serve(std::atoll(ArgV[2]));
		FModuleManager::Get().UnloadModule(TEXT("HTTPServer"));
	}
	else if (ArgC == 5 && FString(ArgV[1]) == TEXT("fetch"))
	{
		Result = Fetch(ArgV[2], std::atoll(ArgV[3]), ArgV[4]);
		FModuleManager::Get().UnloadModule(TEXT("HTTP"));
	}
	else if (ArgC == 3 && FString(ArgV[1]) == TEXT("pattern"))
	{
		Result = Pattern(std::atoll(ArgV[2]));
	}
	else
	{
		std::fprintf(stderr, "usage: %s serve <MiB> | fetch <url> <bytes> <file> | pattern <MiB>\n", ArgV[0]);
	}
	StandinProcess::Shutdown();
	return Result;
}
