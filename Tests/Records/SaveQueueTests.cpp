// The files written off the game thread: the rules of the save queue, and what they give the download manager's job
// records when someone is reading a record at the moment it is saved or deleted.

#include "CoreMinimal.h"
#include "Async/Async.h"
#include "CoreGlobals.h"
#include "Download/KolvexDownloadManager.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"
#include "Common/KolvexFileLock.h"
#include "Common/KolvexJsonFile.h"
#include "Common/KolvexSaveQueue.h"
#include "Misc/QueuedThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	/** What the queue's work did, in the order it ran, and whether any of it ran on the game thread. */
	struct FWorkLog
	{
		std::mutex Mutex;
		std::vector<std::string> Runs;
		bool bOnGameThread = false;

		void Note(const std::string& Run)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Runs.push_back(Run);
			bOnGameThread |= IsInGameThread();
		}

		std::vector<std::string> Get()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return Runs;
		}
	};

	/** One request of a case: a save of File writing State ("a1"), a delete of File ("a-"), or work after ("a^"). */
	struct FStep
	{
		const char* File;
		/** Empty for a delete, "^" for work that waits for the requests before it. */
		const char* State;
	};

	void Queue(FKolvexSaveQueue& Queue, FWorkLog& Log, const FStep& Step)
	{
		const std::string Run = std::string(Step.File) + (Step.State[0] == 0 ? "-" : Step.State);
		TUniqueFunction<void()> Work = [&Log, Run]() { Log.Note(Run); };
		if (Step.State[0] == 0)
		{
			Queue.Delete(UTF8_TO_TCHAR(Step.File), MoveTemp(Work));
		}
		else if (Step.State[0] == '^')
		{
			Queue.Then(UTF8_TO_TCHAR(Step.File), MoveTemp(Work));
		}
		else
		{
			Queue.Save(UTF8_TO_TCHAR(Step.File), MoveTemp(Work));
		}
	}
}

// Each case queues its steps while the first save of "a" is under way (held until the steps are queued), then lets it
// finish and waits for the queue (Flush): what ran, in order, none of it on the game thread.
TEST(KolvexSaveQueue, OneWriterPerFileInOrderTheNewestStateWinning)
{
	struct FCase
	{
		const char* Name;
		std::vector<FStep> Steps;
		/** What ran before the held save was let go. */
		std::vector<std::string> WhileHeld;
		std::vector<std::string> Runs;
	};
	const FCase Cases[] = {
		{"one save after another", {{"a", "2"}}, {}, {"a1", "a2"}},
		{"a waiting save is replaced by a newer one", {{"a", "2"}, {"a", "3"}, {"a", "4"}}, {}, {"a1", "a4"}},
		{"a delete drops the waiting saves and runs after the one under way", {{"a", "2"}, {"a", ""}}, {}, {"a1", "a-"}},
		{"a save after a delete runs after it", {{"a", ""}, {"a", "2"}, {"a", "3"}}, {}, {"a1", "a-", "a3"}},
		{"another file does not wait", {{"b", "1"}, {"a", "2"}}, {"b1"}, {"b1", "a1", "a2"}},
		{"the same file in another letter case waits", {{"A", "2"}}, {}, {"a1", "A2"}},
		{"work after a save is not replaced by a later save", {{"a", "2"}, {"a", "^"}, {"a", "3"}, {"a", "4"}}, {}, {"a1", "a2", "a^", "a4"}},
		{"a delete drops the save before work after it, not the work", {{"a", "2"}, {"a", "^"}, {"a", ""}}, {}, {"a1", "a^", "a-"}},
	};
	for (const FCase& Case : Cases)
	{
		const TSharedRef<FKolvexSaveQueue, ESPMode::ThreadSafe> Saves = MakeShared<FKolvexSaveQueue, ESPMode::ThreadSafe>();
		FWorkLog Log;
		std::promise<void> Release;
		std::shared_future<void> Released = Release.get_future().share();
		std::promise<void> Started;
		Saves->Save(TEXT("a"), [&Log, &Started, Released]()
			{
				Started.set_value();
				Released.wait();
				Log.Note("a1");
			});
		Started.get_future().wait();
		for (const FStep& Step : Case.Steps)
		{
			Queue(*Saves, Log, Step);
		}
		const double Deadline = FPlatformTime::Seconds() + 10.0;
		while (Log.Get().size() < Case.WhileHeld.size() && FPlatformTime::Seconds() < Deadline)
		{
			FPlatformProcess::Sleep(0.01f);
		}
		EXPECT_EQ(Log.Get(), Case.WhileHeld) << Case.Name;

		Release.set_value();
		Saves->Flush();
		EXPECT_EQ(Log.Get(), Case.Runs) << Case.Name;
		EXPECT_FALSE(Log.bOnGameThread) << Case.Name;
	}
}

namespace
{
	/** Keeps Count workers of the thread pool busy until freed, so work queued meanwhile does not start. */
	struct FBusyWorkers
	{
		std::promise<void> Release;
		std::shared_future<void> Released = Release.get_future().share();
		std::atomic<int32> Started{0};
		std::vector<TFuture<void>> Done;

		explicit FBusyWorkers(int32 Count)
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				Done.push_back(Async(EAsyncExecution::ThreadPool, [this]()
					{
						++Started;
						Released.wait();
					}));
			}
			const double Deadline = FPlatformTime::Seconds() + 10.0;
			while (Started.load() < Count && FPlatformTime::Seconds() < Deadline)
			{
				FPlatformProcess::Sleep(0.005f);
			}
			EXPECT_EQ(Started.load(), Count) << "workers kept busy";
		}

		~FBusyWorkers()
		{
			Free();
		}

		void Free()
		{
			if (Done.empty())
			{
				return;
			}
			Release.set_value();
			for (TFuture<void>& Future : Done)
			{
				Future.Wait();
			}
			Done.clear();
		}
	};
}

// The owner's shut-down when the pool runs nothing more: the drain runs on its own thread the requests of every file
// that no worker has started (in order, the newest save winning), waits for a file a worker is writing, and a pool
// task that starts late finds nothing left to run.
TEST(KolvexSaveQueue, DrainRunsWhatNoWorkerStartedAndWaitsForTheRest)
{
	const TSharedRef<FKolvexSaveQueue, ESPMode::ThreadSafe> Saves = MakeShared<FKolvexSaveQueue, ESPMode::ThreadSafe>();
	FWorkLog Log;
	std::mutex Mutex;
	std::vector<std::string> OnDrainThread;
	const auto Note = [&Log, &Mutex, &OnDrainThread](const char* Run)
	{
		return [&Log, &Mutex, &OnDrainThread, Run]()
		{
			Log.Note(Run);
			if (IsInGameThread())
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				OnDrainThread.push_back(Run);
			}
		};
	};
	std::promise<void> ReleaseA;
	std::shared_future<void> ReleasedA = ReleaseA.get_future().share();
	std::promise<void> StartedA;
	Saves->Save(TEXT("a"), [&Log, &StartedA, ReleasedA]()
		{
			StartedA.set_value();
			ReleasedA.wait();
			Log.Note("a1");
		});
	StartedA.get_future().wait();

	// From here no worker is free: the tasks of "b" and "c" wait in the pool's queue.
	FBusyWorkers Busy(GThreadPool->GetNumThreads() - 1);
	Saves->Save(TEXT("a"), Note("a2"));
	Saves->Save(TEXT("b"), Note("b1"));
	Saves->Save(TEXT("b"), Note("b2"));
	Saves->Save(TEXT("c"), Note("c1"));
	Saves->Delete(TEXT("c"), Note("c-"));

	// "a" is let go only after the drain has run the others, so the drain must wait for it.
	std::thread LetGoOfA([&Log, &ReleaseA]()
		{
			const double Deadline = FPlatformTime::Seconds() + 10.0;
			while (Log.Get().size() < 2 && FPlatformTime::Seconds() < Deadline)
			{
				FPlatformProcess::Sleep(0.01f);
			}
			FPlatformProcess::Sleep(0.2f);
			ReleaseA.set_value();
		});
	Saves->Drain();
	const std::vector<std::string> Runs = Log.Get();
	LetGoOfA.join();

	EXPECT_EQ(OnDrainThread, (std::vector<std::string>{"b2", "c-"})) << "what no worker had started, on the drain's thread";
	ASSERT_EQ(Runs.size(), 4u);
	EXPECT_EQ(std::vector<std::string>(Runs.end() - 2, Runs.end()), (std::vector<std::string>{"a1", "a2"})) << "the file under way, waited for";

	// The pool's late tasks for "b" and "c" run nothing again.
	Busy.Free();
	Async(EAsyncExecution::ThreadPool, []() {}).Wait();
	Saves->Flush();
	EXPECT_EQ(Log.Get(), Runs);
}

namespace
{
	typedef TArray<TSharedRef<TPromise<FKolvexTicketResult>>> FTicketPromises;

	/** A download manager over a folder of its own whose one job waits, at each start, for a ticket that does not come. */
	struct FRecordRig
	{
		FTempFolder Temp{"kolvex-record-queue"};
		TSharedRef<FTicketPromises> Tickets = MakeShared<FTicketPromises>();
		TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> Manager;
		FGuid Id;

		FRecordRig()
		{
			const TSharedRef<FTicketPromises> Pending = Tickets;
			Manager = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(Temp.Path("Downloads"),
				[Pending](const FString&, const FString&) { return Pending->Add_GetRef(MakeShared<TPromise<FKolvexTicketResult>>())->GetFuture(); });
			Manager->SetAccount(TEXT("acct-1"), false);
			Id = Manager->Enqueue(TEXT("forest-pack"), FString());
			Manager->FlushSaves();
		}

		~FRecordRig()
		{
			Manager.Reset();
			for (const TSharedRef<TPromise<FKolvexTicketResult>>& Ticket : *Tickets)
			{
				Ticket->SetValue(FKolvexTicketResult());
			}
		}

		FString RecordPath() const
		{
			return Manager.IsValid() ? Manager->GetRecordPath(Id) : Temp.Path("Downloads") / Id.ToString(EGuidFormats::Digits) + TEXT(".json");
		}

		/** The record's "state"; empty when there is no record. */
		std::string RecordState() const
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *RecordPath());
			const int32 At = Text.Find(TEXT("\"state\":\""));
			return At == INDEX_NONE ? std::string() : ToStd(Text.Mid(At + 9).Left(Text.Mid(At + 9).Find(TEXT("\""))));
		}

		/** Opens the record as a reader on another thread would, and lets go of it after Seconds. */
		std::thread ReadFor(float Seconds) const
		{
			TUniquePtr<IFileHandle> Reader(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*RecordPath()));
			EXPECT_TRUE(Reader.IsValid());
			return std::thread([Seconds, Handle = Reader.Release()]()
				{
					FPlatformProcess::Sleep(Seconds);
					delete Handle;
				});
		}
	};
}

// A record that someone is reading is saved once the reader lets go; the game thread never waits for it. What the job
// went through last is what the record says: a pause, and then a cancel, which leaves no record behind.
TEST(KolvexRecordSaves, AReaderDelaysTheRecordNotTheGameThread)
{
	FRecordRig Rig;
	ASSERT_EQ(Rig.RecordState(), "downloading");

	std::thread Reader = Rig.ReadFor(0.6f);
	const double Start = FPlatformTime::Seconds();
	Rig.Manager->Pause(Rig.Id);
	EXPECT_LT(FPlatformTime::Seconds() - Start, 0.2) << "the game thread waited for the save";
	EXPECT_EQ(Rig.RecordState(), "downloading") << "replaced while it was being read";
	Rig.Manager->FlushSaves();
	EXPECT_GE(FPlatformTime::Seconds() - Start, 0.5);
	EXPECT_EQ(Rig.RecordState(), "paused");
	Reader.join();

	// A cancel while the record is read: the saves still waiting behind the one under way (started, paused) are
	// dropped, and the record goes once that one is in and the reader has let go.
	Reader = Rig.ReadFor(0.6f);
	Rig.Manager->Resume(Rig.Id);
	ASSERT_EQ(Rig.Manager->FindJob(Rig.Id)->State, EKolvexDownloadState::Downloading);
	Rig.Manager->Pause(Rig.Id);
	Rig.Manager->Cancel(Rig.Id);
	Rig.Manager->FlushSaves();
	Reader.join();
	EXPECT_FALSE(IFileManager::Get().FileExists(*Rig.RecordPath()));
	EXPECT_FALSE(IFileManager::Get().FileExists(*Rig.Manager->GetPartPath(Rig.Id)));
}

// Closing the manager waits for a save that a worker is making: here the worker waits for a reader to let go, and the
// record then holds the last state asked for.
TEST(KolvexRecordSaves, ShutDownWaitsForASaveUnderWay)
{
	FRecordRig Rig;
	const FString TempPath = KolvexJsonFile::GetFixedTempPath(Rig.RecordPath());
	std::thread Reader = Rig.ReadFor(1.0f);
	Rig.Manager->Pause(Rig.Id);
	// The worker has written the new text beside the record and waits to rename it over the record.
	const double Deadline = FPlatformTime::Seconds() + 10.0;
	while (!IFileManager::Get().FileExists(*TempPath) && FPlatformTime::Seconds() < Deadline)
	{
		FPlatformProcess::Sleep(0.005f);
	}
	EXPECT_TRUE(IFileManager::Get().FileExists(*TempPath));
	Rig.Manager.Reset();
	EXPECT_EQ(Rig.RecordState(), "paused");
	Reader.join();
}

// The editor's exit as the engine runs it: the thread pool is destroyed before the plugin shuts down, so a save asked
// for from then on is never run by a worker. Closing the manager neither waits for it for ever nor loses the last
// state asked for.
TEST(KolvexRecordSaves, ShutDownAfterTheEnginesPoolWent)
{
	FRecordRig Rig;
	KolvexTestUtil::FEngineExitPool ExitPool;
	ExitPool.DestroyPool();
	Rig.Manager->Pause(Rig.Id);
	KolvexTestUtil::RunOrEndHung("closing the download manager after the pool went", 20.0, [&Rig]() { Rig.Manager.Reset(); });
	EXPECT_EQ(Rig.RecordState(), "paused");
}

// A job that fails keeps its lock until its record says so: another editor that found the lock free earlier would take
// the job up from the state before, and its save would share this one's temporary file. Resumed meanwhile, the job is
// this editor's again rather than left to another one.
TEST(KolvexRecordSaves, AFailedJobKeepsItsLockUntilItsRecordSaysSo)
{
	FRecordRig Rig;
	const FString LockPath = Rig.Manager->GetLockPath(Rig.Id);
	ASSERT_FALSE(FKolvexFileLock::IsFree(LockPath)) << "the started job holds its lock";
	ASSERT_EQ(Rig.Tickets->Num(), 1);
	const TSharedRef<TPromise<FKolvexTicketResult>> Ticket = (*Rig.Tickets)[0];
	Rig.Tickets->RemoveAt(0);

	std::thread Reader = Rig.ReadFor(1.0f);
	FKolvexTicketResult Refused;
	Refused.bOk = false;
	Refused.Error = TEXT("not_entitled");
	Ticket->SetValue(Refused);
	ASSERT_EQ(Rig.Manager->FindJob(Rig.Id)->State, EKolvexDownloadState::Failed);
	EXPECT_EQ(Rig.RecordState(), "downloading") << "replaced while it was being read";
	EXPECT_FALSE(FKolvexFileLock::IsFree(LockPath)) << "the lock was let go before the record says failed";
	Rig.Manager->FlushSaves();
	EXPECT_EQ(Rig.RecordState(), "failed");
	EXPECT_TRUE(FKolvexFileLock::IsFree(LockPath));
	Reader.join();

	// Failed again while read, and resumed before the record is in: the job starts here, its lock still held.
	Rig.Manager->Resume(Rig.Id);
	ASSERT_EQ(Rig.Tickets->Num(), 1);
	const TSharedRef<TPromise<FKolvexTicketResult>> Second = (*Rig.Tickets)[0];
	Rig.Tickets->RemoveAt(0);
	Rig.Manager->FlushSaves();
	Reader = Rig.ReadFor(1.0f);
	Second->SetValue(Refused);
	Rig.Manager->Resume(Rig.Id);
	const FKolvexDownloadJob* Job = Rig.Manager->FindJob(Rig.Id);
	ASSERT_NE(Job, nullptr) << "left to another editor";
	EXPECT_EQ(Job->State, EKolvexDownloadState::Downloading);
	Rig.Manager->FlushSaves();
	EXPECT_FALSE(FKolvexFileLock::IsFree(LockPath));
	EXPECT_EQ(Rig.RecordState(), "downloading");
	Reader.join();
}
