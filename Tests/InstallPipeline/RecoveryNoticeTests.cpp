// The one notification of a start about interrupted installs: per outcome a first line naming the resources by
// title, then that outcome's paths (as many as the failure notices list), in both languages.

#include "Install/KolvexInstallRecovery.h"
#include "Install/KolvexInstallRecoveryNotice.h"
#include "KolvexSettings.h"
#include "KolvexTestSupport.h"
#include "UI/KolvexInstallFailureNotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KolvexTestUtil::ToStd;

namespace
{
	FKolvexRecoveredInstall Recovered(EKolvexRecoveryOutcome Outcome, const TCHAR* Title)
	{
		FKolvexRecoveredInstall Install;
		Install.Outcome = Outcome;
		Install.Title = Title;
		Install.JournalPath = FString(TEXT("/data/Journals/h/")) + Title + TEXT(".json");
		return Install;
	}

	std::string Lines(const FKolvexRecoveryNotice& Notice)
	{
		return ToStd(FString::Join(Notice.Lines, TEXT("\n")));
	}
}

TEST(KolvexRecoveryNotice, OneNotificationPerStartInBothLanguages)
{
	FKolvexRecoveredInstall Completed = Recovered(EKolvexRecoveryOutcome::Completed, TEXT("Pack A"));
	Completed.PluginsToEnable = {TEXT("Water"), TEXT("Paper2D")};
	FKolvexRecoveredInstall Kept = Recovered(EKolvexRecoveryOutcome::RolledBackKept, TEXT("Pack B"));
	std::string KeptLines;
	for (int32 Index = 0; Index < 53; ++Index)
	{
		Kept.KeptPaths.Add(FString::Printf(TEXT("/p/Content/F%d.uasset"), Index));
		KeptLines += Index < 50 ? "\n/p/Content/F" + std::to_string(Index) + ".uasset" : "";
	}
	KeptLines += "\n\u2026 +3";
	Kept.BackupDir = TEXT("/p/Saved/Kolvex/Backups/B1");
	Kept.Links = {TEXT("/p/Content/Linked")};
	FKolvexRecoveredInstall Gone = Recovered(EKolvexRecoveryOutcome::FolderGone, TEXT("Pack C"));
	Gone.TargetDir = TEXT("/old/p");
	Gone.BackupDir = TEXT("Saved/Kolvex/Backups/20260101-120000-abcdef");
	FKolvexRecoveredInstall GoneNoBackup = Recovered(EKolvexRecoveryOutcome::FolderGone, TEXT("Pack D"));
	GoneNoBackup.TargetDir = TEXT("/old/q");
	TArray<FKolvexRecoveredInstall> ManyGone;
	std::string ManyGoneEnglish;
	for (int32 Index = 0; Index < 53; ++Index)
	{
		FKolvexRecoveredInstall& Install = ManyGone.Add_GetRef(Recovered(EKolvexRecoveryOutcome::FolderGone, TEXT("Pack G")));
		Install.TargetDir = FString::Printf(TEXT("/old/g%d"), Index);
		if (Index < 50)
		{
			ManyGoneEnglish += std::string(Index > 0 ? "\n" : "") + "An install into /old/g" + std::to_string(Index) + " was interrupted; that folder no longer exists.";
		}
	}
	ManyGoneEnglish += "\n\u2026 +3";
	FKolvexRecoveredInstall Incomplete = Recovered(EKolvexRecoveryOutcome::Incomplete, TEXT("Pack E"));
	Incomplete.BackupDir = TEXT("/p/Saved/Kolvex/Backups/B2");

	struct FRow
	{
		const char* Name;
		TArray<FKolvexRecoveredInstall> Installs;
		std::string English;
		std::string Chinese;
		bool bNeedsAttention;
	};
	const std::vector<FRow> Rows = {
		{"nothing to tell", {}, "", "", false},
		{"three undone", {Recovered(EKolvexRecoveryOutcome::RolledBack, TEXT("Pack A")), Recovered(EKolvexRecoveryOutcome::RolledBack, TEXT("Pack B")),
			Recovered(EKolvexRecoveryOutcome::RolledBack, TEXT("Pack C"))},
			"An interrupted install of Pack A, Pack B, Pack C was undone.", "已撤销「Pack A」、「Pack B」、「Pack C」被中断的安装。", false},
		{"completed, with plugins left to enable", {Completed},
			"An interrupted install of Pack A was completed.\nPack A still needs these plugins enabled (Edit > Plugins): Water, Paper2D",
			"已完成「Pack A」被中断的安装。\n「Pack A」还需要启用以下插件（编辑 > 插件）：Water, Paper2D", false},
		{"undone, changed items kept", {Kept},
			"An interrupted install of Pack B was undone, except for what changed after it.\nChanged after the install, kept:" + KeptLines
				+ "\nThe originals are kept in this backup folder:\n/p/Saved/Kolvex/Backups/B1\nLeft alone, as each is a link or lies below one:\n/p/Content/Linked",
			"已撤销「Pack B」被中断的安装，安装后被改动的内容除外。\n以下内容在安装后被改动过，已保留：" + KeptLines
				+ "\n原有内容保留在以下备份目录中：\n/p/Saved/Kolvex/Backups/B1\n以下路径是链接或位于链接目录中，未做任何改动：\n/p/Content/Linked",
			true},
		{"project folders gone", {Gone, GoneNoBackup},
			"An install into /old/p was interrupted; that folder no longer exists. If you moved it, the originals are in "
			"Saved/Kolvex/Backups/20260101-120000-abcdef inside it.\nAn install into /old/q was interrupted; that folder no longer exists.",
			"安装到 /old/p 的过程被中断，该目录已不存在。如果你移动了该目录，原有内容位于其中的 Saved/Kolvex/Backups/20260101-120000-abcdef。\n"
			"安装到 /old/q 的过程被中断，该目录已不存在。",
			true},
		{"could not finish, too large, unreadable, completed", {Incomplete, Recovered(EKolvexRecoveryOutcome::TooLarge, TEXT("")),
			Recovered(EKolvexRecoveryOutcome::Unreadable, TEXT("x")), Completed},
			"An interrupted install of Pack E could not be undone completely; the next start tries again.\nThe originals are kept in this backup "
			"folder:\n/p/Saved/Kolvex/Backups/B2\nAn install journal is larger than 16 MiB; it was not read and is kept:\n/data/Journals/h/.json\n"
			"An interrupted install could not be undone: its journal cannot be read. Nothing was changed; the journal is kept here:\n"
			"/data/Journals/h/x.json\nAn interrupted install of Pack A was completed.\nPack A still needs these plugins enabled (Edit > Plugins): Water, Paper2D",
			"「Pack E」被中断的安装未能完全撤销，下次启动时将再次尝试。\n原有内容保留在以下备份目录中：\n/p/Saved/Kolvex/Backups/B2\n"
			"以下安装进度文件超过 16 MiB，未读取，已原样保留：\n/data/Journals/h/.json\n无法读取安装进度文件，被中断的安装无法撤销。未做任何改动，该文件保留在：\n"
			"/data/Journals/h/x.json\n已完成「Pack A」被中断的安装。\n「Pack A」还需要启用以下插件（编辑 > 插件）：Water, Paper2D",
			true},
		{"53 project folders gone: 50 lines, then the rest counted", ManyGone, ManyGoneEnglish, "", true},
		{"a journal that names folders not its own, one that cannot be read", {Recovered(EKolvexRecoveryOutcome::Refused, TEXT("r")),
			Recovered(EKolvexRecoveryOutcome::Unreadable, TEXT("x"))},
			"An interrupted install could not be undone: its journal cannot be read. Nothing was changed; the journal is kept here:\n"
			"/data/Journals/h/x.json\nAn interrupted install names folders that are not its own; nothing was changed. The journal is kept here:\n"
			"/data/Journals/h/r.json",
			"无法读取安装进度文件，被中断的安装无法撤销。未做任何改动，该文件保留在：\n/data/Journals/h/x.json\n"
			"被中断的安装涉及不属于该次安装的目录，未做任何改动。安装进度文件保留在：\n/data/Journals/h/r.json",
			true},
	};
	const FString SavedLanguage = GetDefault<UKolvexSettings>()->Language;
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FKolvexInstallRecovery Recovery;
		Recovery.Installs = Row.Installs;
		GetMutableDefault<UKolvexSettings>()->Language = TEXT("en");
		const FKolvexRecoveryNotice English = KolvexInstall::MakeRecoveryNotice(Recovery);
		GetMutableDefault<UKolvexSettings>()->Language = TEXT("zh");
		const FKolvexRecoveryNotice Chinese = KolvexInstall::MakeRecoveryNotice(Recovery);
		EXPECT_EQ(Lines(English), Row.English);
		if (!Row.Chinese.empty() || Row.English.empty())
		{
			EXPECT_EQ(Lines(Chinese), Row.Chinese);
		}
		else
		{
			EXPECT_EQ(Chinese.Lines.Num(), English.Lines.Num());
		}
		EXPECT_EQ(English.bNeedsAttention, Row.bNeedsAttention);
	}
	GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
}

// A run refused because its journal would pass its limit says so in the failure notice, in both languages.
TEST(KolvexRecoveryNotice, JournalTooLargeHasItsOwnReason)
{
	FKolvexExecuteResult Result;
	Result.Failure = EKolvexExecuteFailure::JournalTooLarge;
	Result.Error = TEXT("too many files for one install");
	const FString SavedLanguage = GetDefault<UKolvexSettings>()->Language;
	GetMutableDefault<UKolvexSettings>()->Language = TEXT("en");
	EXPECT_EQ(ToStd(FString::Join(KolvexInstallFailureNotice::DescribeFailure(Result), TEXT("\n"))),
		"too many files for one install: its journal would pass 16 MiB; nothing was changed");
	GetMutableDefault<UKolvexSettings>()->Language = TEXT("zh");
	EXPECT_EQ(ToStd(FString::Join(KolvexInstallFailureNotice::DescribeFailure(Result), TEXT("\n"))), "本次安装的文件过多，安装进度文件会超过 16 MiB，未做任何改动");
	GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
}
