#include "KolvexTestSupport.h"

#include "Containers/StringConv.h"
#include "Async/Async.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/QueuedThreadPool.h"
#include "StandinTestTemp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

std::string KolvexTestUtil::ToStd(const FString& Text)
{
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	return std::string(Utf8.Get(), static_cast<size_t>(Utf8.Length()));
}

KolvexTestUtil::FTempFolder::FTempFolder(const char* Prefix)
{
	Root = StandinTestTemp::MakeFolder(Prefix);
}

KolvexTestUtil::FTempFolder::~FTempFolder()
{
	if (!Root.empty())
	{
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}
}

FString KolvexTestUtil::FTempFolder::Path(const std::string& Relative) const
{
	const std::filesystem::path Full = Relative.empty() ? std::filesystem::path(Root) : std::filesystem::path(Root) / Relative;
	return FString(UTF8_TO_TCHAR(Full.string().c_str()));
}

FString KolvexTestUtil::FTempFolder::Path(const char* Relative) const
{
	return Path(std::string(Relative));
}

FString KolvexTestUtil::FTempFolder::Path(const FString& Relative) const
{
	return Relative.IsEmpty() ? Path() : FPaths::Combine(Path(), Relative);
}

FString KolvexTestUtil::FTempFolder::Write(const std::string& Relative, const std::string& Bytes) const
{
	const std::filesystem::path Full = std::filesystem::path(Root) / Relative;
	std::filesystem::create_directories(Full.parent_path());
	std::ofstream(Full, std::ios::binary) << Bytes;
	return Path(Relative);
}

std::string KolvexTestUtil::FTempFolder::Read(const std::string& Relative) const
{
	std::ifstream Stream(std::filesystem::path(Root) / Relative, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

bool KolvexTestUtil::FTempFolder::Exists(const std::string& Relative) const
{
	std::error_code Ignored;
	return std::filesystem::exists(std::filesystem::path(Root) / Relative, Ignored);
}

FString KolvexTestUtil::FTempFolder::WriteText(const FString& Relative, const FString& Text) const
{
	const FString File = Path(Relative);
	EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, *File, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)) << ToStd(File);
	return File;
}

FString KolvexTestUtil::FTempFolder::WriteBytes(const FString& Relative, const TArray<uint8>& Bytes) const
{
	const FString File = Path(Relative);
	EXPECT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *File)) << ToStd(File);
	return File;
}

FString KolvexTestUtil::FTempFolder::Folder(const FString& Relative) const
{
	const FString Made = Path(Relative);
	EXPECT_TRUE(IFileManager::Get().MakeDirectory(*Made, true)) << ToStd(Made);
	return Made;
}

TArray<FString> KolvexTestUtil::FTempFolder::Tree() const
{
	const FString Dir = Path();
	TArray<FString> Found;
	IFileManager::Get().FindFilesRecursive(Found, *Dir, TEXT("*"), true, true);
	TArray<FString> Relative;
	for (const FString& Entry : Found)
	{
		Relative.Add(Entry.RightChop(Dir.Len() + 1));
	}
	Relative.Sort();
	return Relative;
}

KolvexTestUtil::FEngineExitPool::FEngineExitPool()
	: ProcessPool(GThreadPool)
	, OwnPool(FQueuedThreadPool::Allocate())
{
	verify(OwnPool->Create(4, 32 * 1024, TPri_Normal, TEXT("ExitPool")));
	GThreadPool = OwnPool;
}

KolvexTestUtil::FEngineExitPool::~FEngineExitPool()
{
	DestroyPool();
	GThreadPool = ProcessPool;
	delete OwnPool;
}

void KolvexTestUtil::FEngineExitPool::DestroyPool()
{
	OwnPool->Destroy();
}

void KolvexTestUtil::RunOrEndHung(const char* What, double Seconds, TFunctionRef<void()> Step)
{
	std::mutex Mutex;
	std::condition_variable Done;
	bool bReturned = false;
	std::thread Watch([&]()
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			if (!Done.wait_for(Lock, std::chrono::duration<double>(Seconds), [&bReturned]() { return bReturned; }))
			{
				std::fprintf(stderr, "FAILED: %s did not return within %.0f s and never will\n", What, Seconds);
				std::fflush(stderr);
				std::_Exit(1);
			}
		});
	Step();
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bReturned = true;
	}
	Done.notify_all();
	Watch.join();
}

void KolvexTestUtil::OccupyPool(double Seconds)
{
	struct FStarted
	{
		std::mutex Mutex;
		std::condition_variable Changed;
		int32 Count = 0;
	};
	const std::shared_ptr<FStarted> Started = std::make_shared<FStarted>();
	const int32 Workers = GThreadPool->GetNumThreads();
	for (int32 Index = 0; Index < Workers; ++Index)
	{
		Async(EAsyncExecution::ThreadPool, [Started, Seconds]()
			{
				{
					std::lock_guard<std::mutex> Lock(Started->Mutex);
					++Started->Count;
				}
				Started->Changed.notify_all();
				FPlatformProcess::Sleep(static_cast<float>(Seconds));
			});
	}
	std::unique_lock<std::mutex> Lock(Started->Mutex);
	Started->Changed.wait(Lock, [&Started, Workers]() { return Started->Count == Workers; });
}
