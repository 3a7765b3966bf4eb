// The notice of a failed install: the executor's reason in the user's language, with its paths and any kept backup.

#include "UI/KolvexInstallFailureNotice.h"

#include "Common/KolvexText.h"

namespace KolvexInstallFailureNoticePrivate
{
	/** The list formatter that the start-up recovery notice shares. */
	using KolvexText::AppendListed;

	/** A reason whose text holds the path it names as {0}. */
	FString WithPath(const TCHAR* English, const TCHAR* Chinese, const FString& Path)
	{
		return FText::Format(KolvexText::Get(English, Chinese), FText::AsCultureInvariant(Path)).ToString();
	}

	FString Plain(const TCHAR* English, const TCHAR* Chinese)
	{
		return KolvexText::Get(English, Chinese).ToString();
	}
}

FText KolvexInstallFailureNotice::MakeListNotice(const FText& Message, const TArray<FString>& Lines)
{
	TArray<FString> Listed;
	Listed.Add(Message.ToString());
	KolvexInstallFailureNoticePrivate::AppendListed(Listed, Lines);
	return FText::AsCultureInvariant(FString::Join(Listed, TEXT("\n")));
}

TArray<FString> KolvexInstallFailureNotice::DescribeFailure(const FKolvexExecuteResult& Result)
{
	using namespace KolvexInstallFailureNoticePrivate;

	TArray<FString> Lines;
	const FString& Dest = Result.FailedDest;
	switch (Result.Failure)
	{
	case EKolvexExecuteFailure::Cancelled:
		Lines.Add(Plain(TEXT("cancelled"), TEXT("已取消")));
		break;
	case EKolvexExecuteFailure::PlanProblems:
		Lines.Add(Plain(TEXT("the package has problems:"), TEXT("资源存在以下问题：")));
		AppendListed(Lines, Result.Problems);
		break;
	case EKolvexExecuteFailure::NothingToInstall:
		Lines.Add(Plain(TEXT("nothing to install"), TEXT("没有可安装的内容")));
		break;
	case EKolvexExecuteFailure::OutsideProject:
		Lines.Add(WithPath(TEXT("outside the project: {0}"), TEXT("超出工程目录：{0}"), Dest));
		break;
	case EKolvexExecuteFailure::Conflicts:
		Lines.Add(Plain(TEXT("conflicts without a choice:"), TEXT("以下内容在工程中已存在，但未选择如何处理：")));
		AppendListed(Lines, Result.Conflicts);
		break;
	case EKolvexExecuteFailure::ReadOnly:
		Lines.Add(Plain(TEXT("read-only:"), TEXT("以下文件为只读：")));
		AppendListed(Lines, Result.ReadOnlyFiles);
		break;
	case EKolvexExecuteFailure::PathTooLong:
		Lines.Add(Plain(TEXT("path too long:"), TEXT("以下路径过长：")));
		AppendListed(Lines, Result.TooLongPaths);
		break;
	case EKolvexExecuteFailure::CannotMoveToBackup:
		Lines.Add(WithPath(TEXT("cannot move to the backup: {0}"), TEXT("无法移入备份：{0}"), Dest));
		break;
	case EKolvexExecuteFailure::CannotCopy:
		Lines.Add(WithPath(TEXT("cannot copy: {0}"), TEXT("无法复制：{0}"), Dest));
		break;
	case EKolvexExecuteFailure::CannotWriteRecord:
		Lines.Add(Plain(TEXT("cannot write the install record"), TEXT("无法写入安装记录")));
		break;
	case EKolvexExecuteFailure::OtherInstallRunning:
		Lines.Add(Plain(TEXT("Another editor is installing into this project. Try again when it has finished."),
			TEXT("另一个编辑器正在向本工程安装资源，请等其完成后再试。")));
		break;
	case EKolvexExecuteFailure::CannotWriteTo:
		Lines.Add(WithPath(TEXT("cannot write to {0}"), TEXT("无法写入：{0}"), Dest));
		break;
	case EKolvexExecuteFailure::ProjectChanged:
		Lines.Add(Plain(TEXT("the project changed after you confirmed; these now exist:"), TEXT("确认安装后工程有了改动，新出现了以下内容：")));
		AppendListed(Lines, Result.Conflicts);
		break;
	case EKolvexExecuteFailure::JournalTooLarge:
		Lines.Add(Plain(TEXT("too many files for one install: its journal would pass 16 MiB; nothing was changed"),
			TEXT("本次安装的文件过多，安装进度文件会超过 16 MiB，未做任何改动")));
		break;
	default:
		break;
	}
	// The user's replaced files are nowhere else now: the folder must be named, whatever the reason.
	if (Result.bBackupKept)
	{
		Lines.Add(WithPath(TEXT("backup kept: {0}"), TEXT("备份已保留：{0}"), Result.BackupDir));
	}
	return Lines;
}

FText KolvexInstallFailureNotice::MakeExecuteNotice(const FText& Message, const FKolvexExecuteResult& Result)
{
	TArray<FString> Lines;
	Lines.Add(Message.ToString());
	Lines.Append(DescribeFailure(Result));
	return FText::AsCultureInvariant(FString::Join(Lines, TEXT("\n")));
}
