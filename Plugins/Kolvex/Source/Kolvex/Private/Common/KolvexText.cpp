// The plugin's bilingual texts: picking English or Chinese, and the table of error messages.

#include "Common/KolvexText.h"

#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "KolvexSettings.h"

namespace
{
	/** One message in both languages: English first, Chinese second. */
	struct FKolvexTextPair
	{
		const TCHAR* English;
		const TCHAR* Chinese;
	};

	const FKolvexTextPair FallbackText = {
		TEXT("Something went wrong. Please try again."),
		TEXT("出现问题，请重试。")
	};

	/** The messages of every error code the plugin or the service produces. FString keys compare ignoring case. */
	const TMap<FString, FKolvexTextPair>& GetErrorTable()
	{
		// Built once on first use (the runtime guards the one-time construction) and read-only afterwards.
		static const TMap<FString, FKolvexTextPair> Table = []()
		{
			TMap<FString, FKolvexTextPair> Entries;
			Entries.Add(TEXT("not_logged_in"), { TEXT("Please log in to BRINMAR."), TEXT("请先登录 BRINMAR。") });
			Entries.Add(TEXT("membership_required"), { TEXT("This resource needs a cloud accelerator key."), TEXT("该资源需要配置云加速密钥。") });
			Entries.Add(TEXT("too_large_for_free"), { TEXT("Files this large need your own cloud accelerator key."), TEXT("文件超过免费下载的大小上限，请配置你自己的云加速密钥。") });
			Entries.Add(TEXT("cloud_api_not_bound"), { TEXT("Add a cloud accelerator key in the Kolvex tab to download this file at full speed."), TEXT("请在 Kolvex 标签页添加云加速密钥后高速下载该文件。") });
			Entries.Add(TEXT("email_verification_required"), { TEXT("Verify your BRINMAR email address first."), TEXT("请先在 BRINMAR 验证你的邮箱。") });
			Entries.Add(TEXT("account_disabled"), { TEXT("This BRINMAR account cannot download. Please contact support."), TEXT("该 BRINMAR 账号无法下载，请联系客服。") });
			Entries.Add(TEXT("quota_exhausted"), { TEXT("Your full-speed download allowance is used up for now."), TEXT("高速下载额度暂时已用完。") });
			Entries.Add(TEXT("invalid_request"), { TEXT("BRINMAR could not accept this request."), TEXT("BRINMAR 无法处理该请求。") });
			Entries.Add(TEXT("resource_unavailable"), { TEXT("This resource is no longer available."), TEXT("该资源已不可用。") });
			Entries.Add(TEXT("plugin_outdated"), { TEXT("This version of Kolvex is too old. Please update the plugin."), TEXT("Kolvex 插件版本过旧，请更新后再下载。") });
			Entries.Add(TEXT("free_quota_exhausted"), { TEXT("This 24-hour free download window is used up."), TEXT("本 24 小时免费额度已用完。") });
			Entries.Add(TEXT("rate_limited"), { TEXT("Too many requests. Try again in a moment."), TEXT("请求过于频繁，请稍后再试。") });
			Entries.Add(TEXT("network"), { TEXT("Cannot reach BRINMAR. Check your connection; the download will continue."), TEXT("无法连接 BRINMAR，请检查网络；下载会自动继续。") });
			Entries.Add(TEXT("server"), { TEXT("BRINMAR is not responding properly. Try again later."), TEXT("BRINMAR 暂时无法处理请求，请稍后再试。") });
			Entries.Add(TEXT("disk_space"), { TEXT("Not enough disk space: about three times the file's size is needed."), TEXT("磁盘空间不足：需要约为文件大小三倍的空间。") });
			Entries.Add(TEXT("corrupt"), { TEXT("The file arrived damaged twice. Please report this resource."), TEXT("文件两次下载均已损坏，请反馈该资源。") });
			Entries.Add(TEXT("ticket_rejected"), { TEXT("The download was refused. Try again later."), TEXT("下载被拒绝，请稍后再试。") });
			Entries.Add(TEXT("insecure_url"), { TEXT("The download address was not secure and was not used."), TEXT("下载地址不安全，已拒绝。") });
			Entries.Add(TEXT("write_failed"), { TEXT("Could not write to disk."), TEXT("无法写入磁盘。") });
			Entries.Add(TEXT("archive_encrypted"), { TEXT("This archive is password-protected and cannot be installed automatically."), TEXT("该压缩包带密码，无法自动安装。") });
			Entries.Add(TEXT("archive_unrecognized"), { TEXT("This file is not an archive Kolvex can open."), TEXT("无法识别该压缩包格式。") });
			Entries.Add(TEXT("archive_corrupt"), { TEXT("The archive is damaged or incomplete."), TEXT("压缩包已损坏或不完整。") });
			Entries.Add(TEXT("archive_unsafe"), { TEXT("The archive contains unsafe paths or links and was not extracted."), TEXT("压缩包含有不安全的路径或链接，已停止解压。") });
			Entries.Add(TEXT("archive_too_large"), { TEXT("The archive expands far beyond its size and was stopped."), TEXT("压缩包解压后体积异常，已停止。") });
			Entries.Add(TEXT("project_too_new"), { TEXT("This project was made with a newer Unreal Engine."), TEXT("该工程由更新版本的虚幻引擎创建。") });
			Entries.Add(TEXT("install_problems"), { TEXT("This package cannot be installed automatically:"), TEXT("该资源无法自动安装：") });
			Entries.Add(TEXT("update_corrupt"), { TEXT("The update did not arrive intact; nothing was changed. Try again."), TEXT("更新文件下载不完整，未做任何改动，请重试。") });
			Entries.Add(TEXT("update_mismatch"), { TEXT("The update does not match this editor; nothing was changed. Get it from the download page."), TEXT("更新包与当前引擎不匹配，未做任何改动，请到下载页面获取。") });
			Entries.Add(TEXT("update_not_writable"), { TEXT("Kolvex cannot write to its own folder (it may need administrator rights). The download page has been opened."), TEXT("无法写入插件所在目录（可能需要管理员权限），已为你打开下载页面。") });
			Entries.Add(TEXT("update_failed"), { TEXT("The update could not be installed; the current version is unchanged."), TEXT("更新安装失败，当前版本保持不变。") });
			Entries.Add(TEXT("import_failed"), { TEXT("Unreal could not import these files."), TEXT("虚幻引擎无法导入这些文件。") });
			return Entries;
		}();
		return Table;
	}

	FText MakeText(const TCHAR* Literal)
	{
		return Literal != nullptr ? FText::AsCultureInvariant(FString(Literal)) : FText::GetEmpty();
	}
}

bool KolvexText::IsChinese()
{
	const FString& Language = GetDefault<UKolvexSettings>()->Language;
	if (Language.Equals(TEXT("zh"), ESearchCase::IgnoreCase))
	{
		return true;
	}
	if (Language.Equals(TEXT("en"), ESearchCase::IgnoreCase))
	{
		return false;
	}
	// The editor's language, not its culture: the culture only formats numbers and dates.
	return FInternationalization::Get().GetCurrentLanguage()->GetName().StartsWith(TEXT("zh"), ESearchCase::IgnoreCase);
}

FText KolvexText::Get(const TCHAR* English, const TCHAR* Chinese)
{
	return Choose(English, Chinese, IsChinese());
}

FText KolvexText::Choose(const TCHAR* English, const TCHAR* Chinese, bool bChinese)
{
	return MakeText(bChinese ? Chinese : English);
}

FText KolvexText::ErrorText(const FString& Code)
{
	const FKolvexTextPair* const Pair = GetErrorTable().Find(Code);
	const FKolvexTextPair& Chosen = Pair != nullptr ? *Pair : FallbackText;
	return Get(Chosen.English, Chosen.Chinese);
}

FText KolvexText::UpdateRollbackFailed(const FString& BackupDir)
{
	const FText Instruction = Get(
		TEXT("The update failed and Kolvex could not put all of its old files back. Copy the files of this backup folder into the plugin folder, then restart the editor:"),
		TEXT("更新失败，且 Kolvex 未能还原全部旧文件。请将以下备份目录中的文件复制回插件目录，然后重启编辑器："));
	return FText::AsCultureInvariant(Instruction.ToString() + TEXT("\n") + BackupDir);
}

void KolvexText::AppendListed(TArray<FString>& Lines, const TArray<FString>& Items)
{
	const int32 Shown = FMath::Min(Items.Num(), MaxListedLines);
	for (int32 Index = 0; Index < Shown; ++Index)
	{
		Lines.Add(Items[Index]);
	}
	if (Items.Num() > Shown)
	{
		Lines.Add(FString::Printf(TEXT("\u2026 +%d"), Items.Num() - Shown));
	}
}

FText KolvexText::InterruptedInstallNotWritable(const FString& Name, const FString& Folder)
{
	return FText::Format(Get(TEXT("An interrupted install of {0} cannot be undone until {1} can be written. Kolvex tries again at the next start."),
							 TEXT("要等 {1} 可以写入后，才能撤销「{0}」被中断的安装。Kolvex 会在下次启动时重试。")),
		FText::AsCultureInvariant(Name), FText::AsCultureInvariant(Folder));
}

FText KolvexText::WaitingForOtherInstall(const FString& Name)
{
	return FText::Format(Get(TEXT("Waiting for another install into this project before installing {0}..."), TEXT("等待本工程的另一项安装结束后再安装「{0}」…")),
		FText::AsCultureInvariant(Name));
}

bool KolvexText::IsKnownError(const FString& Code)
{
	return GetErrorTable().Contains(Code);
}
