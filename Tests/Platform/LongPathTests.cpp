// The plugin's own Win32 calls (locks, records, journals, link checks) in a project whose paths pass Windows' plain
// limit of 260 characters: the engine's file layer takes such paths, so these calls must take them as well.

#include "Common/KolvexFolders.h"
#include "KolvexTestSupport.h"
#include "Install/KolvexInstallExecutor.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexInstallRecords.h"
#include "HAL/PlatformProcess.h"
#include "Platform/KolvexFileLinks.h"
#include "Platform/KolvexLongPath.h"
#include "Common/KolvexFileLock.h"
#include "Common/KolvexJsonFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	/** A scratch folder with a project folder nested so deep that the project's own path has Length characters. */
	class KolvexLongPathFiles : public ::testing::Test
	{
	protected:
		FString MakeProject(int32 Length) const
		{
			std::string Relative;
			const int32 Base = Root.Path().Len() + 1;
			while (Base + int32(Relative.size()) + 61 < Length)
			{
				Relative += std::string(60, 'd') + "/";
			}
			Relative += std::string(size_t(Length - Base - int32(Relative.size())), 'p');
			const FString Project = Root.Folder(FString(UTF8_TO_TCHAR(Relative.c_str())));
			EXPECT_EQ(Project.Len(), Length);
			return Project;
		}

		FTempFolder Root{ "kolvex-long-paths" };
	};
}

// Deep in a project, as the engine's file layer would: the install lock is taken and seen, records and journals are
// saved and read back, and a link is told from a folder.
TEST_F(KolvexLongPathFiles, LocksRecordsJournalsAndLinkChecksPastThePlainLimit)
{
	const FString Project = MakeProject(300);

	const FString LockPath = KolvexFolders::GetInstallLockPath(Project);
	{
		const TUniquePtr<FKolvexFileLock> Lock = FKolvexFileLock::Acquire(LockPath, 0.0);
		EXPECT_TRUE(Lock.IsValid()) << "the install lock of a deep project";
		EXPECT_FALSE(FKolvexFileLock::IsFree(LockPath));
		EXPECT_FALSE(FKolvexFileLock::Acquire(LockPath, 0.0).IsValid());
	}
	EXPECT_TRUE(FKolvexFileLock::IsFree(LockPath));

	FKolvexInstallRecord Record;
	Record.ResourceId = TEXT("forest-pack");
	Record.Version = TEXT("1.4.0");
	Record.Files = { TEXT("Content/Forest/Tree.uasset") };
	EXPECT_TRUE(KolvexInstall::AppendInstallRecord(Project, Record)) << "the install records of a deep project";
	const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Project);
	EXPECT_EQ(Records.Num(), 1);
	EXPECT_EQ(Records.Num() == 1 ? ToStd(Records[0].ResourceId) : std::string(), "forest-pack");

	FKolvexInstallJournal Journal;
	Journal.HostDir = Project;
	Journal.TargetDir = Project;
	Journal.ResourceId = TEXT("forest-pack");
	Journal.Entries.Add({ EKolvexJournalStep::Create, Project / TEXT("Content/Forest"), Project / TEXT("Content/Forest") });
	// A user data folder as deep as the project, so the journal's own path is past the limit too.
	const FString JournalPath = KolvexInstallJournal::MakeJournalPath(Project, Project);
	ASSERT_GE(JournalPath.Len(), 260);
	EXPECT_TRUE(KolvexInstallJournal::Save(Journal, JournalPath)) << "a journal in a deep folder";
	FKolvexInstallJournal Loaded;
	EXPECT_EQ(KolvexInstallJournal::Load(JournalPath, Loaded), EKolvexJournalRead::Ok);
	EXPECT_EQ(Loaded.Entries.Num(), 1);

	Root.Folder(Project.RightChop(Root.Path().Len() + 1) / TEXT("Content/Real"));
	std::filesystem::create_directory_symlink(ToStd(Root.Path()), ToStd(Project / TEXT("Content/Linked")));
	EXPECT_TRUE(KolvexFileLinks::IsLink(Project / TEXT("Content/Linked"))) << "a link in a deep project";
	EXPECT_FALSE(KolvexFileLinks::IsLink(Project / TEXT("Content/Real")));
}

// A project whose own folder fits, and whose destinations fit, but whose install lock path does not: the install runs.
TEST_F(KolvexLongPathFiles, InstallIntoAProjectWhoseLockPathIsPastThePlainLimit)
{
	const FString Project = MakeProject(235);
	Root.Write("pkg/Tree.uasset", "tree");
	FKolvexInstallPlan Plan;
	Plan.PackageDir = Root.Path("pkg");
	Plan.ProjectDir = Project;
	Plan.Items.Add({ Root.Path("pkg/Tree.uasset"), TEXT("Content/Tree.uasset") });
	ASSERT_LT((Project / TEXT("Content/Tree.uasset")).Len(), 260);
	ASSERT_GE(KolvexFolders::GetInstallLockPath(Project).Len(), 260) << "the install lock is past it";

	const FKolvexExecuteResult Result = KolvexInstall::Execute(Plan, {}, FKolvexInstallOrigin{ TEXT("forest-pack"), TEXT("1.4.0") }, nullptr, FKolvexStopFlag());
	EXPECT_TRUE(Result.bOk) << ToStd(Result.Error);
	EXPECT_EQ(Root.Read(ToStd(Project.RightChop(Root.Path().Len() + 1) / TEXT("Content/Tree.uasset"))), "tree");
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(Project).Num(), 1);
}

namespace
{
	/** "/" followed by "x" characters up to Length characters in all. */
	FString PathOfLength(int32 Length)
	{
		return TEXT("/") + FString::ChrN(Length - 1, TEXT('x'));
	}

	FString Backslashed(const FString& Path)
	{
		return Path.Replace(TEXT("/"), TEXT("\\"));
	}
}

// The one conversion every Win32 path of the plugin goes through.
TEST_F(KolvexLongPathFiles, ConversionToTheFormWindowsTakes)
{
	struct FCase
	{
		const char* Name;
		FString Path;
		FString Expected;
	};
	const FString Base = FString(FPlatformProcess::BaseDir());
	const FString Share = TEXT("//server/share/") + FString::ChrN(300, TEXT('s'));
	const std::vector<FCase> Cases = {
		{ "absolute", TEXT("/a/b/c.json"), TEXT("\\a\\b\\c.json") },
		{ "dots and doubled separators resolved", TEXT("/a//b/./c/../d.json"), TEXT("\\a\\b\\d.json") },
		{ "backslashes", TEXT("/a\\b\\c.json"), TEXT("\\a\\b\\c.json") },
		{ "trailing separator dropped", TEXT("/a/b/"), TEXT("\\a\\b") },
		{ "relative, against the engine's base folder", TEXT("rel/x.json"), Backslashed(Base / TEXT("rel/x.json")) },
		{ "259 characters stay plain", PathOfLength(259), Backslashed(PathOfLength(259)) },
		{ "260 characters take the long form", PathOfLength(260), TEXT("\\\\?\\") + Backslashed(PathOfLength(260)) },
		{ "long after resolving only", TEXT("/a/../") + PathOfLength(258), Backslashed(PathOfLength(258)) },
		{ "network path", TEXT("//server/share/dir/f.txt"), TEXT("\\\\server\\share\\dir\\f.txt") },
		{ "network path with backslashes", TEXT("\\\\server\\share\\f.txt"), TEXT("\\\\server\\share\\f.txt") },
		{ "long network path", Share, TEXT("\\\\?\\UNC\\server\\share\\") + FString::ChrN(300, TEXT('s')) },
		{ "drive root keeps its separator", TEXT("C:/"), TEXT("C:\\") },
		{ "drive folder", TEXT("C:/a/b/"), TEXT("C:\\a\\b") },
		{ "drive path with dots", TEXT("C:\\a\\.\\b\\..\\c.json"), TEXT("C:\\a\\c.json") },
		{ "long drive path", TEXT("C:/") + FString::ChrN(300, TEXT('d')), TEXT("\\\\?\\C:\\") + FString::ChrN(300, TEXT('d')) },
		{ "\"..\" stops at the drive's root", TEXT("C:/a/../../x"), TEXT("C:\\x") },
		{ "a bare drive is left as it is", TEXT("C:"), TEXT("C:") },
		{ "\"..\" stops at the share", TEXT("//server/share/../../x"), TEXT("\\\\server\\share\\x") },
		{ "share alone", TEXT("//server/share/"), TEXT("\\\\server\\share") },
		{ "long form as it is", TEXT("\\\\?\\C:\\a/../b"), TEXT("\\\\?\\C:\\a/../b") },
		{ "device path as it is", TEXT("\\\\.\\pipe\\kolvex"), TEXT("\\\\.\\pipe\\kolvex") },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(KolvexLongPath::ToWin32(Case.Path)), ToStd(Case.Expected)) << Case.Name;
	}
}
