// A crash at any point of a save leaves the old text or the new one readable, for every file the plugin rewrites in
// place. The engine's replacing move deletes the target before it moves the new file in; the stand-in's fault point
// between those two steps is where such a crash would land.

#include "CoreMinimal.h"
#include "Async/Async.h"
#include "Download/KolvexDownloadManager.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "KolvexTestSupport.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ScopeExit.h"
#include "Install/KolvexInstallRecords.h"
#include "Common/KolvexJsonFile.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinFileSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	/** One writer's files in a scratch folder: a first save that makes the file, then saves that replace it. */
	struct FWriterRun
	{
		FTempFolder Temp{"kolvex-record-save"};
		TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> Manager;
		FGuid JobId;
		/** The ticket the download job waits for; answered (with nothing) once the manager is gone. */
		TSharedPtr<TPromise<FKolvexTicketResult>> Ticket;

		~FWriterRun()
		{
			Manager.Reset();
			if (Ticket.IsValid())
			{
				Ticket->SetValue(FKolvexTicketResult());
			}
		}
	};

	struct FWriter
	{
		const char* Name;
		/** Makes the file; returns its path. */
		std::function<FString(FWriterRun&)> First;
		/** Saves again over the file (one save or several). */
		std::function<void(FWriterRun&)> Next;
		/** What the writer's own reader gets from the file at Path; "" when it gets nothing. */
		std::function<FString(const FString& Path)> Describe;
		/** What Describe gives after Next. */
		const char* AfterNext;
		/** The writer's temporary file is named for each write (several editors replace the file), not fixed. */
		bool bWriterUniqueTemp = false;
	};

	/** Where a crash before the rename leaves the writer's temporary file. */
	FString LeftoverPath(const FWriter& Writer, const FString& Path)
	{
		return Writer.bWriterUniqueTemp ? KolvexJsonFile::MakeWriterTempPath(Path) : KolvexJsonFile::GetFixedTempPath(Path);
	}

	/** The writer's temporary files beside Path, of either naming. */
	TArray<FString> FindTemps(const FString& Path)
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *(FPaths::GetPath(Path) / TEXT("*.tmp")), true, false);
		return Names;
	}

	FKolvexInstallRecord MakeInstallRecord(const TCHAR* ResourceId)
	{
		FKolvexInstallRecord Record;
		Record.ResourceId = ResourceId;
		Record.Version = TEXT("1.0");
		Record.InstalledAt = FDateTime(2026, 1, 2, 3, 4, 5);
		Record.Files.Add(TEXT("Content/A/a.uasset"));
		return Record;
	}

	FString ProjectDirOf(FWriterRun& Run)
	{
		return Run.Temp.Path("Project");
	}

	bool SaveCache(const FString& Path, const TCHAR* Latest)
	{
		FKolvexUpdateInfo Info;
		Info.Latest = Latest;
		return KolvexSelfUpdate::SaveCheckCache(Path, FDateTime(2026, 1, 2), Info);
	}

	const FWriter Writers[] = {
		{"install records",
			[](FWriterRun& Run)
			{
				IFileManager::Get().MakeDirectory(*(ProjectDirOf(Run) / TEXT("Saved/Kolvex")), true);
				EXPECT_TRUE(KolvexInstall::AppendInstallRecord(ProjectDirOf(Run), MakeInstallRecord(TEXT("first"))));
				return KolvexInstall::GetInstallRecordsPath(ProjectDirOf(Run));
			},
			[](FWriterRun& Run) { KolvexInstall::AppendInstallRecord(ProjectDirOf(Run), MakeInstallRecord(TEXT("second"))); },
			[](const FString& Path)
			{
				FString Names;
				const FString ProjectDir = FPaths::GetPath(FPaths::GetPath(FPaths::GetPath(Path)));
				for (const FKolvexInstallRecord& Record : KolvexInstall::LoadInstallRecords(ProjectDir))
				{
					Names += (Names.IsEmpty() ? TEXT("") : TEXT(",")) + Record.ResourceId;
				}
				return Names;
			},
			"first,second"},
		{"download job records",
			[](FWriterRun& Run)
			{
				// The job waits for a ticket that does not come: saved queued, then downloading.
				Run.Ticket = MakeShared<TPromise<FKolvexTicketResult>>();
				const TSharedPtr<TPromise<FKolvexTicketResult>> Ticket = Run.Ticket;
				Run.Manager = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(Run.Temp.Path("Downloads"),
					[Ticket](const FString&, const FString&) { return Ticket->GetFuture(); });
				Run.Manager->SetAccount(TEXT("acct-1"), false);
				Run.JobId = Run.Manager->Enqueue(TEXT("forest-pack"), TEXT("dev-12345678"));
				Run.Manager->FlushSaves();
				return Run.Manager->GetRecordPath(Run.JobId);
			},
			[](FWriterRun& Run)
			{
				Run.Manager->Pause(Run.JobId);
				Run.Manager->FlushSaves();
			},
			[](const FString& Path)
			{
				const TSharedPtr<FJsonObject> Record = KolvexDetect::LoadJsonFile(Path);
				FString State;
				return Record.IsValid() && Record->TryGetStringField(TEXT("state"), State) ? State : FString();
			},
			"paused"},
		{"update check cache",
			[](FWriterRun& Run)
			{
				const FString Path = Run.Temp.Path("Update/update-check.json");
				IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
				EXPECT_TRUE(SaveCache(Path, TEXT("1.0.0")));
				return Path;
			},
			[](FWriterRun& Run) { SaveCache(Run.Temp.Path("Update/update-check.json"), TEXT("1.1.0")); },
			[](const FString& Path)
			{
				FDateTime CheckedAt;
				FKolvexUpdateInfo Info;
				return KolvexSelfUpdate::LoadCheckCache(Path, CheckedAt, Info) ? Info.Latest : FString();
			},
			"1.1.0",
			true},
	};

	class FRecordSaveTest : public testing::Test
	{
	protected:
		virtual void TearDown() override
		{
			StandinFileFaults::Reset();
		}
	};
}

// A crash in the middle of replacing the file: whatever is on disk at that point must read whole. The saves replace
// in one step, so there is no such point to crash at.
TEST_F(FRecordSaveTest, CrashWhileReplacingLeavesTheFileReadable)
{
	for (const FWriter& Writer : Writers)
	{
		FWriterRun Run;
		const FString Path = Writer.First(Run);
		const FString Before = Writer.Describe(Path);
		ASSERT_FALSE(Before.IsEmpty()) << Writer.Name;

		TArray<FString> AtCrash;
		StandinFileFaults::SetOnReplaceBetweenSteps([&Writer, &AtCrash](const TCHAR* Dest, const TCHAR*)
		{
			AtCrash.Add(Writer.Describe(Dest));
			// The process dies here: the save goes no further.
			return false;
		});
		Writer.Next(Run);
		StandinFileFaults::Reset();

		for (const FString& Seen : AtCrash)
		{
			EXPECT_FALSE(Seen.IsEmpty()) << Writer.Name << ": nothing readable at the crash point";
		}
		EXPECT_EQ(AtCrash.Num(), 0) << Writer.Name << ": a save deleted its target before the new text was in place";
		const FString After = Writer.Describe(Path);
		EXPECT_TRUE(After == Before || After == Writer.AfterNext) << Writer.Name << ": " << ToStd(After);
		EXPECT_EQ(ToStd(After), Writer.AfterNext) << Writer.Name;
		EXPECT_EQ(FindTemps(Path).Num(), 0) << Writer.Name;
	}
}

// A crash after the new text was written beside the file and before it replaced it: the half-written text is never
// read, the old file reads as before, and the next save goes through and clears the leftover.
TEST_F(FRecordSaveTest, CrashBeforeReplacingLeavesTheOldFile)
{
	for (const FWriter& Writer : Writers)
	{
		FWriterRun Run;
		const FString Path = Writer.First(Run);
		const FString Before = Writer.Describe(Path);
		ASSERT_FALSE(Before.IsEmpty()) << Writer.Name;
		const FString TempPath = LeftoverPath(Writer, Path);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"installs\": [{\"resourceId\": \"ha"), *TempPath)) << Writer.Name;

		EXPECT_EQ(ToStd(Writer.Describe(Path)), ToStd(Before)) << Writer.Name;
		Writer.Next(Run);
		EXPECT_EQ(ToStd(Writer.Describe(Path)), Writer.AfterNext) << Writer.Name;
		EXPECT_FALSE(IFileManager::Get().FileExists(*TempPath)) << Writer.Name;
		EXPECT_EQ(FindTemps(Path).Num(), 0) << Writer.Name;
	}
}

// A power cut soon after a save: the file at the record's path is one whose text has reached the disk, so it cannot
// come back empty in place of the old one.
TEST_F(FRecordSaveTest, SavedTextIsOnDiskBeforeItTakesTheName)
{
	for (const FWriter& Writer : Writers)
	{
		FWriterRun Run;
		const FString Path = Writer.First(Run);
		EXPECT_TRUE(StandinFileSync::IsOnDisk(Path)) << Writer.Name << ": first save";
		Writer.Next(Run);
		EXPECT_EQ(ToStd(Writer.Describe(Path)), Writer.AfterNext) << Writer.Name;
		EXPECT_TRUE(StandinFileSync::IsOnDisk(Path)) << Writer.Name << ": next save";
	}
}

// Writers of several processes that replace one file each write through a temporary file of their own: a write never
// takes over the temporary file another writer is filling, and writes at once all land whole.
TEST_F(FRecordSaveTest, WriterUniqueTemporaryFilesNeverMeet)
{
	const FTempFolder Temp("kolvex-writer-temp");
	const FString Path = Temp.Path("shared.json");

	const FString First = KolvexJsonFile::MakeWriterTempPath(Path);
	const FString Second = KolvexJsonFile::MakeWriterTempPath(Path);
	EXPECT_NE(ToStd(First), ToStd(Second));
	EXPECT_TRUE(First.StartsWith(Path + TEXT("."))) << ToStd(First);
	EXPECT_TRUE(First.EndsWith(TEXT(".tmp"))) << ToStd(First);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("x"), *First));
	TArray<FString> Found;
	IFileManager::Get().FindFiles(Found, *Temp.Path(KolvexJsonFile::GetWriterTempWildcard(Path)), true, false);
	EXPECT_EQ(Found.Num(), 1);
	IFileManager::Get().FindFiles(Found, *Temp.Path("*.json"), true, false);
	EXPECT_EQ(Found.Num(), 1) << "only the wildcard match above: no listing of the target's kind sees it";
	IFileManager::Get().Delete(*First);

	// Another writer is half-way through the fixed temporary name: its text stays for its own rename.
	Temp.Write("shared.json.tmp", "{\"other\":");
	ASSERT_TRUE(KolvexJsonFile::SaveTextReplacing(TEXT("{\"mine\":1}"), Path, EKolvexTempName::WriterUnique));
	EXPECT_EQ(Temp.Read("shared.json"), "{\"mine\":1}");
	EXPECT_EQ(Temp.Read("shared.json.tmp"), "{\"other\":");
	IFileManager::Get().Delete(*KolvexJsonFile::GetFixedTempPath(Path));

	constexpr int32 Writers = 4;
	constexpr int32 SavesEach = 25;
	std::atomic<int32> Failed(0);
	std::vector<std::thread> Threads;
	for (int32 Writer = 0; Writer < Writers; ++Writer)
	{
		Threads.emplace_back([Writer, &Path, &Failed]()
		{
			for (int32 Save = 0; Save < SavesEach; ++Save)
			{
				const FString Text = FString::Printf(TEXT("{\"writer\":%d,\"save\":%d,\"pad\":\"%s\"}"), Writer, Save, *FString::ChrN(4096, TEXT('w')));
				if (!KolvexJsonFile::SaveTextReplacing(Text, Path, EKolvexTempName::WriterUnique))
				{
					++Failed;
				}
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(Failed.load(), 0);
	const TSharedPtr<FJsonObject> Last = KolvexDetect::LoadJsonFile(Path);
	ASSERT_TRUE(Last.IsValid()) << Temp.Read("shared.json").substr(0, 80);
	EXPECT_EQ(Last->GetStringField(TEXT("pad")).Len(), 4096);
	EXPECT_EQ(FindTemps(Path).Num(), 0);
}

// Someone reading a record (another editor, a virus scanner, a load on another thread) keeps it from being replaced
// or deleted while the read lasts. A save or delete off the game thread waits up to about two seconds for the reader
// to let go; on the game thread it never waits, and a reader that stays longer makes it fail with the old file as it
// was.
TEST_F(FRecordSaveTest, ReplaceWaitsForAReaderOffTheGameThread)
{
	struct FCase
	{
		const char* Name;
		/** A delete (KolvexJsonFile::DeleteWaiting) rather than a save. */
		bool bDelete;
		/** How long the reader keeps the record open once the save or delete has started. */
		float ReaderSeconds;
		bool bOnGameThread;
		/** Whether the record was replaced or deleted. */
		bool bDone;
		/** Bounds of the save's or delete's duration, in seconds. */
		double MinSeconds;
		double MaxSeconds;
	};
	const FCase Cases[] = {
		{"save: reader lets go within two seconds", false, 0.5f, false, true, 0.4, 4.0},
		{"save: reader stays longer", false, 3.0f, false, false, 1.5, 5.0},
		{"save: on the game thread", false, 0.5f, true, false, 0.0, 1.0},
		{"delete: reader lets go within two seconds", true, 0.5f, false, true, 0.4, 4.0},
		{"delete: reader stays longer", true, 3.0f, false, false, 1.5, 5.0},
		{"delete: on the game thread", true, 0.5f, true, false, 0.0, 1.0},
	};
	// The bounds say whether the save waited and roughly how long; a loaded disk's flush must not decide them.
	StandinFileFaults::SetSkipWriteThrough(true);
	ON_SCOPE_EXIT
	{
		StandinFileFaults::SetSkipWriteThrough(false);
	};
	for (const FCase& Case : Cases)
	{
		const FTempFolder Temp("kolvex-record-reader");
		const FString Path = Temp.Write("record.json", "{\"old\":1}");
		TUniquePtr<IFileHandle> Reader(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Path));
		ASSERT_TRUE(Reader.IsValid()) << Case.Name;
		const bool bDelete = Case.bDelete;
		const auto Act = [&Path, bDelete]()
		{
			return bDelete ? KolvexJsonFile::DeleteWaiting(Path) : KolvexJsonFile::SaveTextReplacing(TEXT("{\"new\":1}"), Path);
		};

		const double Start = FPlatformTime::Seconds();
		bool bDone = false;
		double Seconds = 0.0;
		if (Case.bOnGameThread)
		{
			bDone = Act();
			Seconds = FPlatformTime::Seconds() - Start;
			Reader.Reset();
		}
		else
		{
			TFuture<double> Done = Async(EAsyncExecution::ThreadPool, [&Act, &bDone, Start]()
				{
					bDone = Act();
					return FPlatformTime::Seconds() - Start;
				});
			FPlatformProcess::Sleep(Case.ReaderSeconds);
			Reader.Reset();
			Seconds = Done.Get();
		}
		EXPECT_EQ(bDone, Case.bDone) << Case.Name;
		EXPECT_GE(Seconds, Case.MinSeconds) << Case.Name;
		EXPECT_LE(Seconds, Case.MaxSeconds) << Case.Name;
		if (Case.bDelete && Case.bDone)
		{
			EXPECT_FALSE(Temp.Exists("record.json")) << Case.Name;
		}
		else
		{
			EXPECT_EQ(Temp.Read("record.json"), Case.bDone ? "{\"new\":1}" : "{\"old\":1}") << Case.Name;
		}
		EXPECT_EQ(FindTemps(Path).Num(), 0) << Case.Name;
	}
}
