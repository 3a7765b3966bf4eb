// A crash at any point of a save leaves the old text or the new one readable, for every file the plugin rewrites in
// place. The engine's replacing move deletes the target before it moves the new file in; the stand-in's fault point
// between those two steps is where such a crash would land.

#include "CoreMinimal.h"
#include "Download/KolvexDownloadManager.h"
#include "HAL/FileManager.h"
#include "KolvexTestSupport.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Package/KolvexInstallRecords.h"
#include "Service/KolvexJsonFile.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinFileSync.h"

#include <gtest/gtest.h>

#include <functional>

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
	};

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
				return Run.Manager->GetRecordPath(Run.JobId);
			},
			[](FWriterRun& Run) { Run.Manager->Pause(Run.JobId); },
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
			"1.1.0"},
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
		EXPECT_FALSE(IFileManager::Get().FileExists(*KolvexJsonFile::GetTempPath(Path))) << Writer.Name;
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
		const FString TempPath = KolvexJsonFile::GetTempPath(Path);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"installs\": [{\"resourceId\": \"ha"), *TempPath)) << Writer.Name;

		EXPECT_EQ(ToStd(Writer.Describe(Path)), ToStd(Before)) << Writer.Name;
		Writer.Next(Run);
		EXPECT_EQ(ToStd(Writer.Describe(Path)), Writer.AfterNext) << Writer.Name;
		EXPECT_FALSE(IFileManager::Get().FileExists(*TempPath)) << Writer.Name;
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
