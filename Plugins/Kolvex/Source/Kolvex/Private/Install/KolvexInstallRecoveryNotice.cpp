// The start-up notice about interrupted installs: one notification for all of them, grouped by what was done.

#include "Install/KolvexInstallRecoveryNotice.h"

#include "Common/KolvexText.h"
#include "Install/KolvexInstallRecovery.h"

namespace KolvexInstallRecoveryNoticePrivate
{
	/**
	 * The titles for a "{0}" that the texts put in 「」 in Chinese: the inner quotes join them, so several titles read
	 * 「A」、「B」.
	 */
	FText JoinTitles(const TArray<FString>& Titles)
	{
		return FText::AsCultureInvariant(FString::Join(Titles, KolvexText::IsChinese() ? TEXT("」、「") : TEXT(", ")));
	}

	FString Format(const TCHAR* English, const TCHAR* Chinese, const FText& Argument)
	{
		return FText::Format(KolvexText::Get(English, Chinese), Argument).ToString();
	}

	/** The installs of one outcome. */
	TArray<const FKolvexRecoveredInstall*> Of(const FKolvexInstallRecovery& Recovery, EKolvexRecoveryOutcome Outcome)
	{
		TArray<const FKolvexRecoveredInstall*> Installs;
		for (const FKolvexRecoveredInstall& Install : Recovery.Installs)
		{
			if (Install.Outcome == Outcome)
			{
				Installs.Add(&Install);
			}
		}
		return Installs;
	}

	TArray<FString> Titles(const TArray<const FKolvexRecoveredInstall*>& Installs)
	{
		TArray<FString> Result;
		for (const FKolvexRecoveredInstall* Install : Installs)
		{
			Result.AddUnique(Install->Title);
		}
		return Result;
	}

	/** The backup folders of Installs that hold originals, each once. */
	TArray<FString> BackupDirs(const TArray<const FKolvexRecoveredInstall*>& Installs)
	{
		TArray<FString> Result;
		for (const FKolvexRecoveredInstall* Install : Installs)
		{
			if (!Install->BackupDir.IsEmpty())
			{
				Result.AddUnique(Install->BackupDir);
			}
		}
		return Result;
	}

	/** A heading line over a listed group of paths; nothing for an empty group. */
	void AddListed(TArray<FString>& Lines, const TCHAR* English, const TCHAR* Chinese, const TArray<FString>& Paths)
	{
		if (Paths.Num() > 0)
		{
			Lines.Add(KolvexText::Get(English, Chinese).ToString());
			KolvexText::AppendListed(Lines, Paths);
		}
	}

	void AddCompleted(TArray<FString>& Lines, const TArray<const FKolvexRecoveredInstall*>& Installs)
	{
		Lines.Add(Format(TEXT("An interrupted install of {0} was completed."), TEXT("已完成「{0}」被中断的安装。"), JoinTitles(Titles(Installs))));
		for (const FKolvexRecoveredInstall* Install : Installs)
		{
			if (Install->PluginsToEnable.Num() > 0)
			{
				Lines.Add(FText::Format(KolvexText::Get(TEXT("{0} still needs these plugins enabled (Edit > Plugins): {1}"),
											TEXT("「{0}」还需要启用以下插件（编辑 > 插件）：{1}")),
					FText::AsCultureInvariant(Install->Title), FText::AsCultureInvariant(FString::Join(Install->PluginsToEnable, TEXT(", "))))
							  .ToString());
			}
		}
	}

	void AddRolledBackKept(TArray<FString>& Lines, const TArray<const FKolvexRecoveredInstall*>& Installs)
	{
		Lines.Add(Format(TEXT("An interrupted install of {0} was undone, except for what changed after it."),
			TEXT("已撤销「{0}」被中断的安装，安装后被改动的内容除外。"), JoinTitles(Titles(Installs))));
		TArray<FString> Kept;
		for (const FKolvexRecoveredInstall* Install : Installs)
		{
			Kept.Append(Install->KeptPaths);
		}
		AddListed(Lines, TEXT("Changed after the install, kept:"), TEXT("以下内容在安装后被改动过，已保留："), Kept);
		AddListed(Lines, TEXT("The originals are kept in this backup folder:"), TEXT("原有内容保留在以下备份目录中："), BackupDirs(Installs));
	}

	void AddIncomplete(TArray<FString>& Lines, const TArray<const FKolvexRecoveredInstall*>& Installs)
	{
		Lines.Add(Format(TEXT("An interrupted install of {0} could not be undone completely; the next start tries again."),
			TEXT("「{0}」被中断的安装未能完全撤销，下次启动时将再次尝试。"), JoinTitles(Titles(Installs))));
		AddListed(Lines, TEXT("The originals are kept in this backup folder:"), TEXT("原有内容保留在以下备份目录中："), BackupDirs(Installs));
	}

	void AddFolderGone(TArray<FString>& Lines, const TArray<const FKolvexRecoveredInstall*>& Installs)
	{
		// One line per folder, held to the failure notices' cap as any list.
		TArray<FString> Items;
		for (const FKolvexRecoveredInstall* Install : Installs)
		{
			const FText Folder = FText::AsCultureInvariant(Install->TargetDir);
			if (Install->BackupDir.IsEmpty())
			{
				Items.Add(Format(TEXT("An install into {0} was interrupted; that folder no longer exists."),
					TEXT("安装到 {0} 的过程被中断，该目录已不存在。"), Folder));
				continue;
			}
			Items.Add(FText::Format(KolvexText::Get(
										TEXT("An install into {0} was interrupted; that folder no longer exists. If you moved it, the originals are in {1} inside it."),
										TEXT("安装到 {0} 的过程被中断，该目录已不存在。如果你移动了该目录，原有内容位于其中的 {1}。")),
				Folder, FText::AsCultureInvariant(Install->BackupDir))
						  .ToString());
		}
		KolvexText::AppendListed(Lines, Items);
	}

	TArray<FString> JournalPaths(const TArray<const FKolvexRecoveredInstall*>& Installs)
	{
		TArray<FString> Paths;
		for (const FKolvexRecoveredInstall* Install : Installs)
		{
			Paths.Add(Install->JournalPath);
		}
		return Paths;
	}
}

FKolvexRecoveryNotice KolvexInstall::MakeRecoveryNotice(const FKolvexInstallRecovery& Recovery)
{
	using namespace KolvexInstallRecoveryNoticePrivate;
	FKolvexRecoveryNotice Notice;
	TArray<FString>& Lines = Notice.Lines;

	const TArray<const FKolvexRecoveredInstall*> Incomplete = Of(Recovery, EKolvexRecoveryOutcome::Incomplete);
	if (Incomplete.Num() > 0)
	{
		AddIncomplete(Lines, Incomplete);
	}
	const TArray<const FKolvexRecoveredInstall*> NotCompleted = Of(Recovery, EKolvexRecoveryOutcome::NotCompleted);
	if (NotCompleted.Num() > 0)
	{
		Lines.Add(Format(TEXT("An interrupted install of {0} could not be completed: the install record cannot be written. The next start tries again."),
			TEXT("「{0}」被中断的安装未能完成：无法写入安装记录。下次启动时将再次尝试。"), JoinTitles(Titles(NotCompleted))));
	}
	const TArray<const FKolvexRecoveredInstall*> NotWritable = Of(Recovery, EKolvexRecoveryOutcome::NotWritable);
	if (NotWritable.Num() > 0)
	{
		Lines.Add(KolvexText::InterruptedInstallNotWritable(JoinTitles(Titles(NotWritable)).ToString(), Recovery.NotWritableDir).ToString());
	}
	AddFolderGone(Lines, Of(Recovery, EKolvexRecoveryOutcome::FolderGone));
	AddListed(Lines, TEXT("An install journal is larger than 16 MiB; it was not read and is kept:"),
		TEXT("以下安装进度文件超过 16 MiB，未读取，已原样保留："), JournalPaths(Of(Recovery, EKolvexRecoveryOutcome::TooLarge)));
	AddListed(Lines, TEXT("An interrupted install could not be undone: its journal cannot be read. Nothing was changed; the journal is kept here:"),
		TEXT("无法读取安装进度文件，被中断的安装无法撤销。未做任何改动，该文件保留在："), JournalPaths(Of(Recovery, EKolvexRecoveryOutcome::Unreadable)));
	AddListed(Lines, TEXT("An interrupted install names folders that are not its own; nothing was changed. The journal is kept here:"),
		TEXT("被中断的安装涉及不属于该次安装的目录，未做任何改动。安装进度文件保留在："), JournalPaths(Of(Recovery, EKolvexRecoveryOutcome::Refused)));
	const TArray<const FKolvexRecoveredInstall*> Kept = Of(Recovery, EKolvexRecoveryOutcome::RolledBackKept);
	if (Kept.Num() > 0)
	{
		AddRolledBackKept(Lines, Kept);
	}
	// Everything above needs the user; an undone or completed install is only news.
	Notice.bNeedsAttention = Lines.Num() > 0;
	const TArray<const FKolvexRecoveredInstall*> Undone = Of(Recovery, EKolvexRecoveryOutcome::RolledBack);
	if (Undone.Num() > 0)
	{
		Lines.Add(Format(TEXT("An interrupted install of {0} was undone."), TEXT("已撤销「{0}」被中断的安装。"), JoinTitles(Titles(Undone))));
	}
	const TArray<const FKolvexRecoveredInstall*> Completed = Of(Recovery, EKolvexRecoveryOutcome::Completed);
	if (Completed.Num() > 0)
	{
		AddCompleted(Lines, Completed);
	}
	TArray<FString> Links;
	for (const FKolvexRecoveredInstall& Install : Recovery.Installs)
	{
		for (const FString& Link : Install.Links)
		{
			Links.AddUnique(Link);
		}
	}
	if (Links.Num() > 0)
	{
		Notice.bNeedsAttention = true;
		AddListed(Lines, TEXT("Left alone, as each is a link or lies below one:"), TEXT("以下路径是链接或位于链接目录中，未做任何改动："), Links);
	}
	return Notice;
}
