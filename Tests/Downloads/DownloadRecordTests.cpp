// Job records on disk: naming, writing, loading a folder of records (good, odd and hostile ones) and the rules that
// keep part files in step with the byte counts.

#include "DownloadTestSupport.h"
#include "Download/KolvexStaging.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	void WriteBytes(const FString& Path, int64 Count)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumZeroed(static_cast<int32>(Count));
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Path));
	}

	int64 SizeOf(const FString& Path)
	{
		return IFileManager::Get().FileSize(*Path);
	}
}

TEST(DownloadNames, SafeFileNameKeepsOnlyAPlainName)
{
	struct FCase
	{
		const TCHAR* Name;
		FString Expected;
	};
	const FString Hundred = FString::ChrN(100, TEXT('a'));
	const FCase Cases[] = {
		{TEXT("../../folder/..my pack.zip.."), TEXT("my_pack.zip")},
		{TEXT("C:\\Users\\x\\pack.zip"), TEXT("pack.zip")},
		{TEXT("..."), TEXT("download")},
		{TEXT(""), TEXT("download")},
		{TEXT("folder/"), TEXT("download")},
		{TEXT("Paquete-ñ_1.zip"), TEXT("Paquete-__1.zip")},
		{TEXT("a:b*c?d\"e<f>g|h.7z"), TEXT("a_b_c_d_e_f_g_h.7z")},
		{TEXT("资源包.rar"), TEXT("___.rar")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(FKolvexDownloadManager::MakeSafeFileName(Case.Name)), ToStd(Case.Expected)) << ToStd(Case.Name);
	}
	EXPECT_EQ(ToStd(FKolvexDownloadManager::MakeSafeFileName(FString::ChrN(150, TEXT('a')))), ToStd(Hundred));
	// The cut to 100 characters comes before the trim, so trailing dots inside the first 100 go as well.
	EXPECT_EQ(ToStd(FKolvexDownloadManager::MakeSafeFileName(FString::ChrN(98, TEXT('b')) + TEXT("...zip"))), ToStd(FString::ChrN(98, TEXT('b'))));
}

TEST(DownloadNames, StatesTiersAndRanges)
{
	EXPECT_EQ(ToStd(GetDownloadStateName(EKolvexDownloadState::Downloading)), "downloading");
	EXPECT_EQ(ToStd(GetDownloadStateName(EKolvexDownloadState::Cancelled)), "cancelled");
	EXPECT_EQ(ToStd(GetDownloadStateName(static_cast<EKolvexDownloadState>(9))), "failed");

	EXPECT_EQ(FKolvexDownloadManager::GetRangeSize(TEXT("PREMIUM")), 16777216);
	EXPECT_EQ(FKolvexDownloadManager::GetRangeSize(TEXT("member_slow")), 8388608);
	EXPECT_EQ(FKolvexDownloadManager::GetRangeSize(TEXT("")), 8388608);

	FKolvexDownloadJob Job;
	EXPECT_TRUE(Job.IsLimited(false));
	EXPECT_FALSE(Job.IsLimited(true));
	Job.Tier = TEXT("Premium");
	EXPECT_FALSE(Job.IsLimited(false));
	Job.Tier = TEXT("free");
	EXPECT_TRUE(Job.IsLimited(true));
}

TEST(DownloadNames, ContentRange)
{
	struct FCase
	{
		const TCHAR* Header;
		bool bOk;
		int64 Start;
		int64 Total;
	};
	const FCase Cases[] = {
		{TEXT("bytes 0-1048575/3150049"), true, 0, 3150049},
		{TEXT("BYTES 8388608-16777215/*"), true, 8388608, -1},
		{TEXT("bytes 5-/10"), true, 5, 10},
		{TEXT("bytes -5/10"), false, 0, 0},
		{TEXT("bytes x-5/10"), false, 0, 0},
		{TEXT("bytes 0-5"), false, 0, 0},
		{TEXT("bytes 05/10"), false, 0, 0},
		{TEXT("items 0-5/10"), false, 0, 0},
		{TEXT(""), false, 0, 0},
	};
	for (const FCase& Case : Cases)
	{
		int64 Start = -7;
		int64 Total = -7;
		EXPECT_EQ(FKolvexDownloadManager::ParseContentRange(Case.Header, Start, Total), Case.bOk) << ToStd(Case.Header);
		if (Case.bOk)
		{
			EXPECT_EQ(Start, Case.Start) << ToStd(Case.Header);
			EXPECT_EQ(Total, Case.Total) << ToStd(Case.Header);
		}
	}
}

TEST_F(FDownloadTest, RecordIsCondensedAndReplacedWhole)
{
	// Without a provider the job fails at its start, which writes the record twice (queued, downloading) and then the
	// failure.
	Manager = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(DownloadDir, FKolvexTicketProvider());
	Manager->SetAccount(TEXT("acct-1"), false);
	const FGuid Id = Manager->Enqueue(TEXT("forest-pack"), TEXT("dev-12345678"));
	EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Failed);

	const FString RecordPath = Manager->GetRecordPath(Id);
	EXPECT_EQ(ToStd(RecordPath), ToStd(DownloadDir / Id.ToString(EGuidFormats::Digits) + TEXT(".json")));
	EXPECT_EQ(ToStd(Manager->GetPartPath(Id)), ToStd(DownloadDir / Id.ToString(EGuidFormats::Digits) + TEXT(".part")));
	Manager->FlushSaves();
	const TArray<uint8> Bytes = ReadBytes(RecordPath);
	ASSERT_GT(Bytes.Num(), 3);
	EXPECT_NE(Bytes[0], 0xEF) << "no byte-order mark";
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *RecordPath));
	const FString Expected = FString::Printf(
		TEXT("{\"id\":\"%s\",\"slug\":\"forest-pack\",\"accountId\":\"acct-1\",\"deviceId\":\"dev-12345678\",\"state\":\"failed\",")
		TEXT("\"size\":0,\"received\":0,\"title\":\"\",\"version\":\"\",\"filename\":\"\",\"sha256\":\"\",\"etag\":\"\",\"tier\":\"\",")
		TEXT("\"error\":\"not_logged_in\",\"file\":\"\"}"),
		*Id.ToString(EGuidFormats::Digits));
	EXPECT_EQ(ToStd(Text), ToStd(Expected));

	TArray<FString> Leftovers;
	IFileManager::Get().FindFiles(Leftovers, *(DownloadDir / TEXT("*")), true, false);
	EXPECT_EQ(Leftovers.Num(), 1) << "only the record, no temporary file";
}

TEST_F(FDownloadTest, LoadJobsReadsATableOfRecords)
{
	struct FRecordCase
	{
		const TCHAR* Name;
		FString Json;
		int64 PartBytes;  // -1: no part file
		bool bLoads;
		EKolvexDownloadState State;
		int64 Received;
		int64 PartAfter;  // -1: not looked at
	};
	const auto Id = [](int32 N) { return FGuid(0x1000 + N, 0, 0, N); };
	const auto IdText = [&Id](int32 N) { return Id(N).ToString(EGuidFormats::Digits); };
	const FString Archive = DownloadDir / TEXT("done.zip");
	WriteText(Archive, TEXT("zip"));
	const auto Record = [&IdText](int32 N, const FString& Rest)
	{
		return FString::Printf(TEXT("{\"id\":\"%s\",\"slug\":\"s%d\",\"accountId\":\"acct-1\"%s}"), *IdText(N), N, *Rest);
	};

	const TArray<FRecordCase> Cases = {
		{TEXT("running, part longer than counted"), Record(1, TEXT(",\"state\":\"Downloading\",\"size\":100,\"received\":40")), 60, true, EKolvexDownloadState::Paused, 40, 40},
		{TEXT("queued, part missing"), Record(2, TEXT(",\"state\":\"queued\",\"size\":100,\"received\":40")), -1, true, EKolvexDownloadState::Paused, 0, -1},
		{TEXT("paused, part shorter"), Record(3, TEXT(",\"state\":\"paused\",\"size\":100,\"received\":40")), 25, true, EKolvexDownloadState::Paused, 25, 25},
		{TEXT("failed kept"), Record(4, TEXT(",\"state\":\"failed\",\"error\":\"corrupt\",\"received\":10")), 10, true, EKolvexDownloadState::Failed, 10, 10},
		{TEXT("completed left alone"), Record(5, TEXT(",\"state\":\"completed\",\"size\":9,\"received\":9,\"file\":\"") + Archive + TEXT("\"")), 4, true, EKolvexDownloadState::Completed, 9, 4},
		{TEXT("cancelled left alone"), Record(6, TEXT(",\"state\":\"cancelled\",\"received\":3")), -1, true, EKolvexDownloadState::Cancelled, 3, -1},
		{TEXT("unknown state"), Record(7, TEXT(",\"state\":\"exploded\",\"error\":\"x\"")), -1, true, EKolvexDownloadState::Failed, 0, -1},
		{TEXT("missing state and keys"), FString::Printf(TEXT("{\"id\":\"%s\"}"), *IdText(8)), -1, true, EKolvexDownloadState::Failed, 0, -1},
		{TEXT("absurd numbers"), Record(9, TEXT(",\"state\":\"paused\",\"size\":-5,\"received\":1e300")), -1, true, EKolvexDownloadState::Paused, 0, -1},
		{TEXT("hyphenated id"), FString::Printf(TEXT("{\"id\":\"%s\",\"state\":\"paused\"}"), *Id(10).ToString(EGuidFormats::DigitsWithHyphens)), -1, true, EKolvexDownloadState::Paused, 0, -1},
		{TEXT("garbage"), TEXT("this is not json {"), -1, false, EKolvexDownloadState::Failed, 0, -1},
		{TEXT("array"), TEXT("[1,2,3]"), -1, false, EKolvexDownloadState::Failed, 0, -1},
		{TEXT("no id"), TEXT("{\"slug\":\"x\",\"state\":\"paused\"}"), -1, false, EKolvexDownloadState::Failed, 0, -1},
		{TEXT("id not a guid"), TEXT("{\"id\":\"../../etc\",\"state\":\"paused\"}"), -1, false, EKolvexDownloadState::Failed, 0, -1},
		{TEXT("id a number"), TEXT("{\"id\":12,\"state\":\"paused\"}"), -1, false, EKolvexDownloadState::Failed, 0, -1},
	};

	TArray<FString> RecordFiles;
	for (int32 Index = 0; Index < Cases.Num(); ++Index)
	{
		const FString Path = DownloadDir / FString::Printf(TEXT("r%02d.json"), Index);
		WriteText(Path, Cases[Index].Json);
		RecordFiles.Add(Path);
	}
	for (int32 N = 1; N <= 10; ++N)
	{
		const FRecordCase& Case = Cases[N - 1];
		if (Case.PartBytes >= 0)
		{
			WriteBytes(Manager->GetPartPath(Id(N)), Case.PartBytes);
		}
	}
	// A second record of job 1 under another name: the first one listed wins, the second is skipped.
	WriteText(DownloadDir / TEXT("z-copy.json"), Record(1, TEXT(",\"state\":\"failed\",\"received\":99")));
	const FString CompletedRecordBefore = [&]() { FString Text; FFileHelper::LoadFileToString(Text, *RecordFiles[4]); return Text; }();

	const int32 Resumable = Manager->LoadJobs();

	for (int32 Index = 0; Index < Cases.Num(); ++Index)
	{
		const FRecordCase& Case = Cases[Index];
		SCOPED_TRACE(ToStd(Case.Name));
		if (!Case.bLoads)
		{
			EXPECT_TRUE(FileExists(RecordFiles[Index])) << "a skipped record stays on disk";
			continue;
		}
		const FGuid JobId = Id(Index + 1);
		const FKolvexDownloadJob* Job = Manager->FindJob(JobId);
		ASSERT_NE(Job, nullptr);
		EXPECT_EQ(Job->State, Case.State);
		EXPECT_EQ(Job->Received, Case.Received);
		if (Case.PartAfter >= 0)
		{
			EXPECT_EQ(SizeOf(Manager->GetPartPath(JobId)), Case.PartAfter);
		}
	}
	EXPECT_EQ(Manager->Snapshot().Num(), 10);
	EXPECT_EQ(ToStd(JobOf(Id(4)).Error), "corrupt");
	EXPECT_EQ(ToStd(JobOf(Id(7)).Error), "x");
	EXPECT_EQ(ToStd(JobOf(Id(1)).Slug), "s1");
	EXPECT_TRUE(JobOf(Id(8)).Slug.IsEmpty());

	// Reconciled jobs are written back under their own record name, with the state they now have.
	FString Rewritten;
	Manager->FlushSaves();
	ASSERT_TRUE(FFileHelper::LoadFileToString(Rewritten, *Manager->GetRecordPath(Id(1))));
	EXPECT_TRUE(Rewritten.Contains(TEXT("\"state\":\"paused\""), ESearchCase::CaseSensitive)) << ToStd(Rewritten);
	EXPECT_TRUE(Rewritten.Contains(TEXT("\"received\":40"), ESearchCase::CaseSensitive)) << ToStd(Rewritten);
	FString CompletedRecordAfter;
	FFileHelper::LoadFileToString(CompletedRecordAfter, *RecordFiles[4]);
	EXPECT_EQ(ToStd(CompletedRecordAfter), ToStd(CompletedRecordBefore)) << "a completed record is not rewritten";

	// Paused: 1, 2, 3 and 9 of acct-1; 10 has another (empty) account and no device key.
	EXPECT_EQ(Resumable, 4);
	EXPECT_EQ(Manager->LoadJobs(), 4) << "a second load adds nothing and counts again";
	EXPECT_EQ(Manager->Snapshot().Num(), 10);
	EXPECT_EQ(CountIn(EKolvexDownloadState::Downloading), 0) << "loading starts nothing";
}

TEST_F(FDownloadTest, LoadJobsCountsPausedJobsOfTheAccountOrWithADeviceKey)
{
	const auto Write = [this](int32 N, const TCHAR* Account, const TCHAR* Device, const TCHAR* State)
	{
		const FGuid Id(N, N, N, N);
		WriteText(Manager->GetRecordPath(Id), FString::Printf(TEXT("{\"id\":\"%s\",\"accountId\":\"%s\",\"deviceId\":\"%s\",\"state\":\"%s\"}"),
			*Id.ToString(EGuidFormats::Digits), Account, Device, State));
	};
	Write(1, TEXT("ACCT-1"), TEXT(""), TEXT("paused"));          // same account, other letter case
	Write(2, TEXT("acct-2"), TEXT(""), TEXT("paused"));          // another account
	Write(3, TEXT("acct-2"), TEXT("dev-abcdefgh"), TEXT("paused"));  // another account with a device key
	Write(4, TEXT("acct-1"), TEXT(""), TEXT("failed"));          // not paused
	Write(5, TEXT("acct-1"), TEXT(""), TEXT("downloading"));     // comes back paused
	EXPECT_EQ(Manager->LoadJobs(), 3);

	Manager->SetAccount(FString(), false);
	EXPECT_EQ(Manager->LoadJobs(), 1) << "signed out, only the job with a device key counts";
}

// Jobs shared with other editors of the user: a job whose lock another editor holds is not loaded (nor cleaned) until
// the lock is free; a completed job whose archive is gone (the process died between deleting it and removing the job)
// is removed with its record, while one whose archive exists keeps its row.
TEST_F(FDownloadTest, LoadJobsSkipsJobsLockedElsewhereAndDropsCompletedJobsWithoutTheirArchive)
{
	const FGuid Locked(1, 1, 1, 1);
	const FGuid Gone(2, 2, 2, 2);
	const FGuid Kept(3, 3, 3, 3);
	const FGuid LockedGone(4, 4, 4, 4);
	const FString Archive = DownloadDir / TEXT("kept.zip");
	WriteText(Archive, TEXT("zip"));
	const auto Write = [this](const FGuid& Id, const TCHAR* State, const FString& File)
	{
		WriteText(Manager->GetRecordPath(Id), FString::Printf(TEXT("{\"id\":\"%s\",\"accountId\":\"acct-1\",\"state\":\"%s\",\"file\":\"%s\"}"),
			*Id.ToString(EGuidFormats::Digits), State, *File));
	};
	Write(Locked, TEXT("paused"), FString());
	Write(Gone, TEXT("completed"), DownloadDir / TEXT("gone.zip"));
	Write(Kept, TEXT("completed"), Archive);
	Write(LockedGone, TEXT("completed"), DownloadDir / TEXT("also-gone.zip"));
	// Another editor's hold: this process's own handle keeps the lock as another process's would.
	TUniquePtr<FKolvexFileLock> OtherEditor = FKolvexFileLock::Acquire(Manager->GetLockPath(Locked), 0.0);
	TUniquePtr<FKolvexFileLock> OtherEditor2 = FKolvexFileLock::Acquire(Manager->GetLockPath(LockedGone), 0.0);
	ASSERT_TRUE(OtherEditor.IsValid() && OtherEditor2.IsValid());

	EXPECT_EQ(Manager->LoadJobs(), 0) << "the paused job is another editor's";
	EXPECT_EQ(Manager->FindJob(Locked), nullptr);
	EXPECT_EQ(Manager->FindJob(LockedGone), nullptr);
	EXPECT_TRUE(FileExists(Manager->GetRecordPath(LockedGone))) << "a locked job is not cleaned";
	EXPECT_EQ(Manager->FindJob(Gone), nullptr);
	EXPECT_FALSE(FileExists(Manager->GetRecordPath(Gone)));
	ASSERT_NE(Manager->FindJob(Kept), nullptr);
	EXPECT_EQ(StateOf(Kept), EKolvexDownloadState::Completed);

	OtherEditor.Reset();
	OtherEditor2.Reset();
	EXPECT_EQ(Manager->LoadJobs(), 1) << "a free lock lets the job in";
	EXPECT_EQ(StateOf(Locked), EKolvexDownloadState::Paused);
	EXPECT_FALSE(FileExists(Manager->GetRecordPath(LockedGone)));

	// Another editor takes the job up after it was listed here: resuming it here leaves it to that editor.
	OtherEditor = FKolvexFileLock::Acquire(Manager->GetLockPath(Locked), 0.0);
	ASSERT_TRUE(OtherEditor.IsValid());
	Manager->Resume(Locked);
	EXPECT_EQ(Manager->FindJob(Locked), nullptr);
	EXPECT_TRUE(FileExists(Manager->GetRecordPath(Locked))) << "its files are the other editor's";
}

// A job listed here while its lock was free and taken up by another editor since: neither a cancel nor a removal here
// deletes the files that editor is working with; the job is only dropped from this editor's list. A job nobody else
// holds is removed and cancelled as before.
TEST_F(FDownloadTest, CancelAndRemoveLeaveAJobAnotherEditorTookUp)
{
	const FString Archive = DownloadDir / TEXT("taken.zip");
	const struct
	{
		const TCHAR* Name;
		const TCHAR* State;
		bool bCancel;
	} Cases[] = {
		{TEXT("remove a completed job"), TEXT("completed"), false},
		{TEXT("remove a paused job"), TEXT("paused"), false},
		{TEXT("cancel a paused job"), TEXT("paused"), true},
	};
	for (const auto& Case : Cases)
	{
		for (const bool bTakenElsewhere : {true, false})
		{
			const FGuid Id = FGuid::NewGuid();
			WriteText(Archive, TEXT("zip"));
			WriteText(Manager->GetPartPath(Id), TEXT("part"));
			WriteText(Manager->GetRecordPath(Id), FString::Printf(TEXT("{\"id\":\"%s\",\"accountId\":\"acct-1\",\"state\":\"%s\",\"size\":9,\"received\":4,\"file\":\"%s\"}"),
				*Id.ToString(EGuidFormats::Digits), Case.State, *Archive));
			Manager->LoadJobs();
			ASSERT_NE(Manager->FindJob(Id), nullptr) << Case.Name;

			TUniquePtr<FKolvexFileLock> OtherEditor;
			if (bTakenElsewhere)
			{
				OtherEditor = FKolvexFileLock::Acquire(Manager->GetLockPath(Id), 0.0);
				ASSERT_TRUE(OtherEditor.IsValid()) << Case.Name;
			}
			if (Case.bCancel)
			{
				Manager->Cancel(Id);
			}
			else
			{
				Manager->Remove(Id);
			}
			const FString What = FString(Case.Name) + (bTakenElsewhere ? TEXT(", taken elsewhere") : TEXT(", free"));
			EXPECT_EQ(FileExists(Manager->GetRecordPath(Id)), bTakenElsewhere) << ToStd(What);
			EXPECT_EQ(FileExists(Manager->GetPartPath(Id)) || FileExists(Archive), bTakenElsewhere) << ToStd(What);
			if (bTakenElsewhere)
			{
				EXPECT_EQ(Manager->FindJob(Id), nullptr) << ToStd(What) << ": still listed here";
			}
			OtherEditor.Reset();
			IFileManager::Get().Delete(*Manager->GetRecordPath(Id));
			IFileManager::Get().Delete(*Manager->GetPartPath(Id));
			IFileManager::Get().Delete(*Archive);
		}
	}
}

TEST_F(FDownloadTest, RecordedFileOutsideTheFolderIsNeverDeleted)
{
	const FString Outside = FPaths::GetPath(DownloadDir) / (FGuid::NewGuid().ToString() + TEXT("-victim.txt"));
	WriteText(Outside, TEXT("keep me"));
	const FString Inside = DownloadDir / TEXT("00000000000000000000000000000002-pack.zip");
	WriteText(Inside, TEXT("archive"));
	const FString Climbing = DownloadDir / TEXT("..") / FPaths::GetCleanFilename(Outside);

	const struct
	{
		int32 N;
		FString File;
		bool bRemove;
	} Cases[] = {
		{1, Outside, true},
		{2, Inside, true},
		{3, Climbing, false},
	};
	for (const auto& Case : Cases)
	{
		const FGuid Id(0, 0, 0, Case.N);
		FString File = Case.File;
		File.ReplaceInline(TEXT("\\"), TEXT("/"));
		WriteText(Manager->GetRecordPath(Id), FString::Printf(TEXT("{\"id\":\"%s\",\"state\":\"completed\",\"file\":\"%s\"}"),
			*Id.ToString(EGuidFormats::Digits), *File));
	}
	Manager->LoadJobs();
	Manager->Remove(FGuid(0, 0, 0, 1));
	Manager->Remove(FGuid(0, 0, 0, 2));
	Manager->Cancel(FGuid(0, 0, 0, 3));

	EXPECT_EQ(Manager->FindJob(FGuid(0, 0, 0, 1)), nullptr);
	EXPECT_TRUE(FileExists(Outside)) << "a record's file outside the download folder stays";
	EXPECT_FALSE(FileExists(Inside)) << "the finished file inside the folder goes with its job";
	EXPECT_EQ(StateOf(FGuid(0, 0, 0, 3)), EKolvexDownloadState::Cancelled);
	EXPECT_FALSE(FileExists(Manager->GetRecordPath(FGuid(0, 0, 0, 3))));
	IFileManager::Get().Delete(*Outside);
}

// Editors whose projects set different download folders still share the staging root: while a job runs here, a
// start-up of an editor with another download folder leaves the job's staging folder alone; once the pipeline is done
// with it, the folder is a leftover like any other.
TEST_F(FDownloadTest, StagingFolderOfARunningJobIsLeftToItsEditorWhateverTheDownloadFolder)
{
	const FString StagingRoot = FPaths::GetPath(DownloadDir) / (FGuid::NewGuid().ToString() + TEXT("-s"));
	const FString OtherDownloadDir = FPaths::GetPath(DownloadDir) / (FGuid::NewGuid().ToString() + TEXT("-other"));
	Manager->SetStagingRoot(StagingRoot);
	Desk->bDefer = true;
	const FGuid Id = Manager->Enqueue(TEXT("forest-pack"), TEXT("dev-12345678"));
	ASSERT_EQ(StateOf(Id), EKolvexDownloadState::Downloading);
	const FString Staged = StagingRoot / Id.ToString(EGuidFormats::Digits).Left(8);
	WriteText(Staged / TEXT("Content/x.uasset"), TEXT("staged"));
	WriteText(StagingRoot / TEXT("0BSOLETE/Content/y.uasset"), TEXT("left by a dead editor"));

	for (const FString& Dir : {OtherDownloadDir, DownloadDir})
	{
		const TArray<FString> Unused = KolvexStaging::FindUnusedFolders(StagingRoot, Dir);
		ASSERT_EQ(Unused.Num(), 1) << ToStd(Dir);
		EXPECT_EQ(ToStd(FPaths::GetCleanFilename(Unused[0])), "0BSOLETE");
	}

	// The pipeline is done with the folder: its mark goes, while the job itself stays this editor's.
	Manager->ReleaseStaging(Id);
	EXPECT_EQ(KolvexStaging::FindUnusedFolders(StagingRoot, OtherDownloadDir).Num(), 2);
	EXPECT_FALSE(FileExists(KolvexStaging::GetLockPath(StagingRoot, Id))) << "no lock file stays in the staging root";
	EXPECT_FALSE(FKolvexFileLock::IsFree(Manager->GetLockPath(Id)));
	Manager->Cancel(Id);
	IFileManager::Get().DeleteDirectory(*StagingRoot, false, true);
}
