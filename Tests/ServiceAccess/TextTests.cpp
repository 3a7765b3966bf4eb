#include "CoreMinimal.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "KolvexSettings.h"
#include "Common/KolvexText.h"
#include "UObject/Class.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
	std::string ToStd(const FText& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text.ToString()));
	}

	/** Sets the language setting and the editor's language and culture for one test, and puts them back after. */
	class KolvexTextTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			SavedSetting = GetDefault<UKolvexSettings>()->Language;
			SavedLanguage = FInternationalization::Get().GetCurrentLanguage()->GetName();
			SavedCulture = FInternationalization::Get().GetCurrentCulture()->GetName();
		}

		virtual void TearDown() override
		{
			GetMutableDefault<UKolvexSettings>()->Language = SavedSetting;
			FInternationalization::Get().SetCurrentLanguage(SavedLanguage);
			FInternationalization::Get().SetCurrentCulture(SavedCulture);
		}

		void Use(const TCHAR* Setting, const TCHAR* EditorLanguage, const TCHAR* EditorCulture = TEXT("en"))
		{
			GetMutableDefault<UKolvexSettings>()->Language = Setting;
			ASSERT_TRUE(FInternationalization::Get().SetCurrentLanguage(EditorLanguage));
			ASSERT_TRUE(FInternationalization::Get().SetCurrentCulture(EditorCulture));
		}

	private:
		FString SavedSetting;
		FString SavedLanguage;
		FString SavedCulture;
	};

	struct FErrorMessage
	{
		const char* Code;
		const char* English;
		const char* Chinese;
	};

	const FErrorMessage ErrorMessages[] =
	{
		{ "not_logged_in", "Please log in to BRINMAR.", "请先登录 BRINMAR。" },
		{ "membership_required", "This resource needs a cloud accelerator key.", "该资源需要配置云加速密钥。" },
		{ "too_large_for_free", "Files this large need your own cloud accelerator key.", "文件超过免费下载的大小上限，请配置你自己的云加速密钥。" },
		{ "cloud_api_not_bound", "Add a cloud accelerator key in the Kolvex tab to download this file at full speed.", "请在 Kolvex 标签页添加云加速密钥后高速下载该文件。" },
		{ "email_verification_required", "Verify your BRINMAR email address first.", "请先在 BRINMAR 验证你的邮箱。" },
		{ "account_disabled", "This BRINMAR account cannot download. Please contact support.", "该 BRINMAR 账号无法下载，请联系客服。" },
		{ "quota_exhausted", "Your full-speed download allowance is used up for now.", "高速下载额度暂时已用完。" },
		{ "invalid_request", "BRINMAR could not accept this request.", "BRINMAR 无法处理该请求。" },
		{ "resource_unavailable", "This resource is no longer available.", "该资源已不可用。" },
		{ "plugin_outdated", "This version of Kolvex is too old. Please update the plugin.", "Kolvex 插件版本过旧，请更新后再下载。" },
		{ "free_quota_exhausted", "This 24-hour free download window is used up.", "本 24 小时免费额度已用完。" },
		{ "rate_limited", "Too many requests. Try again in a moment.", "请求过于频繁，请稍后再试。" },
		{ "network", "Cannot reach BRINMAR. Check your connection; the download will continue.", "无法连接 BRINMAR，请检查网络；下载会自动继续。" },
		{ "server", "BRINMAR is not responding properly. Try again later.", "BRINMAR 暂时无法处理请求，请稍后再试。" },
		{ "disk_space", "Not enough disk space: about three times the file's size is needed.", "磁盘空间不足：需要约为文件大小三倍的空间。" },
		{ "corrupt", "The file arrived damaged twice. Please report this resource.", "文件两次下载均已损坏，请反馈该资源。" },
		{ "ticket_rejected", "The download was refused. Try again later.", "下载被拒绝，请稍后再试。" },
		{ "insecure_url", "The download address was not secure and was not used.", "下载地址不安全，已拒绝。" },
		{ "write_failed", "Could not write to disk.", "无法写入磁盘。" },
		{ "archive_encrypted", "This archive is password-protected and cannot be installed automatically.", "该压缩包带密码，无法自动安装。" },
		{ "archive_unrecognized", "This file is not an archive Kolvex can open.", "无法识别该压缩包格式。" },
		{ "archive_corrupt", "The archive is damaged or incomplete.", "压缩包已损坏或不完整。" },
		{ "archive_unsafe", "The archive contains unsafe paths or links and was not extracted.", "压缩包含有不安全的路径或链接，已停止解压。" },
		{ "archive_too_large", "The archive expands far beyond its size and was stopped.", "压缩包解压后体积异常，已停止。" },
		{ "project_too_new", "This project was made with a newer Unreal Engine.", "该工程由更新版本的虚幻引擎创建。" },
		{ "install_problems", "This package cannot be installed automatically:", "该资源无法自动安装：" },
		{ "update_corrupt", "The update did not arrive intact; nothing was changed. Try again.", "更新文件下载不完整，未做任何改动，请重试。" },
		{ "update_mismatch", "The update does not match this editor; nothing was changed. Get it from the download page.", "更新包与当前引擎不匹配，未做任何改动，请到下载页面获取。" },
		{ "update_not_writable", "Kolvex cannot write to its own folder (it may need administrator rights). The download page has been opened.", "无法写入插件所在目录（可能需要管理员权限），已为你打开下载页面。" },
		{ "update_failed", "The update could not be installed; the current version is unchanged.", "更新安装失败，当前版本保持不变。" },
		{ "import_failed", "Unreal could not import these files.", "虚幻引擎无法导入这些文件。" },
	};

	const char* const FallbackEnglish = "Something went wrong. Please try again.";
	const char* const FallbackChinese = "出现问题，请重试。";
}

// The setting decides when it is "zh" or "en" in any case; anything else follows the editor's language, never its
// culture.
TEST_F(KolvexTextTest, SettingAndEditorLanguageChooseChineseOrEnglish)
{
	struct FCase
	{
		const TCHAR* Setting;
		const TCHAR* EditorLanguage;
		const TCHAR* EditorCulture;
		bool bChinese;
	};
	const FCase Cases[] =
	{
		{ TEXT("zh"), TEXT("en"), TEXT("en"), true },
		{ TEXT("ZH"), TEXT("en"), TEXT("en"), true },
		{ TEXT("Zh"), TEXT("fr"), TEXT("fr"), true },
		{ TEXT("en"), TEXT("zh-Hans"), TEXT("zh-Hans"), false },
		{ TEXT("EN"), TEXT("zh"), TEXT("zh"), false },
		{ TEXT("auto"), TEXT("zh-Hans"), TEXT("en"), true },
		{ TEXT("auto"), TEXT("zh-CN"), TEXT("en"), true },
		{ TEXT("auto"), TEXT("zh"), TEXT("en"), true },
		{ TEXT("auto"), TEXT("en"), TEXT("zh-Hans"), false },
		{ TEXT("auto"), TEXT("en-US"), TEXT("en-US"), false },
		{ TEXT("klingon"), TEXT("zh-Hant"), TEXT("en"), true },
		{ TEXT("klingon"), TEXT("de"), TEXT("zh-Hans"), false },
		{ TEXT(""), TEXT("zh-Hans"), TEXT("en"), true },
		{ TEXT(" zh"), TEXT("en"), TEXT("en"), false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(TCHAR_TO_UTF8(Case.Setting)) + " / " + TCHAR_TO_UTF8(Case.EditorLanguage) + " / " + TCHAR_TO_UTF8(Case.EditorCulture));
		Use(Case.Setting, Case.EditorLanguage, Case.EditorCulture);
		EXPECT_EQ(KolvexText::IsChinese(), Case.bChinese);
		EXPECT_EQ(ToStd(KolvexText::Get(TEXT("Installed."), TEXT("已安装。"))), Case.bChinese ? "已安装。" : "Installed.");
	}
}

TEST_F(KolvexTextTest, EmptyOrMissingLiteralGivesEmptyTextWithoutFallingBack)
{
	Use(TEXT("zh"), TEXT("en"));
	EXPECT_TRUE(KolvexText::Get(TEXT("English only"), TEXT("")).IsEmpty());
	EXPECT_TRUE(KolvexText::Get(TEXT("English only"), nullptr).IsEmpty());
	Use(TEXT("en"), TEXT("zh"));
	EXPECT_TRUE(KolvexText::Get(nullptr, TEXT("中文")).IsEmpty());

	// Choose follows its flag, not the setting.
	EXPECT_EQ(ToStd(KolvexText::Choose(TEXT("Yes"), TEXT("是"), true)), "是");
	EXPECT_EQ(ToStd(KolvexText::Choose(TEXT("Yes"), TEXT("是"), false)), "Yes");
}

TEST_F(KolvexTextTest, EveryErrorCodeHasItsOwnMessageInBothLanguages)
{
	std::set<std::string> SeenEnglish;
	std::set<std::string> SeenChinese;
	for (const FErrorMessage& Message : ErrorMessages)
	{
		SCOPED_TRACE(Message.Code);
		const FString Code = UTF8_TO_TCHAR(Message.Code);
		for (const FString& Spelling : { Code, Code.ToUpper(), Code.Left(1).ToUpper() + Code.Mid(1) })
		{
			EXPECT_TRUE(KolvexText::IsKnownError(Spelling));
			Use(TEXT("en"), TEXT("en"));
			EXPECT_EQ(ToStd(KolvexText::ErrorText(Spelling)), Message.English);
			Use(TEXT("zh"), TEXT("en"));
			EXPECT_EQ(ToStd(KolvexText::ErrorText(Spelling)), Message.Chinese);
		}
		SeenEnglish.insert(Message.English);
		SeenChinese.insert(Message.Chinese);
	}
	EXPECT_EQ(SeenEnglish.size(), std::size(ErrorMessages));
	EXPECT_EQ(SeenChinese.size(), std::size(ErrorMessages));
}

TEST_F(KolvexTextTest, UnknownAndEmptyCodesGiveTheGeneralMessage)
{
	for (const TCHAR* Code : { TEXT(""), TEXT("no_such_code"), TEXT("network "), TEXT("network_"), TEXT("archive") })
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Code));
		EXPECT_FALSE(KolvexText::IsKnownError(Code));
		Use(TEXT("en"), TEXT("zh"));
		EXPECT_EQ(ToStd(KolvexText::ErrorText(Code)), FallbackEnglish);
		Use(TEXT("auto"), TEXT("zh-Hans"));
		EXPECT_EQ(ToStd(KolvexText::ErrorText(Code)), FallbackChinese);
	}
}

// The start-up notice of an install that cannot be undone while the project's Saved/Kolvex cannot be written: the
// resource in its place and the folder in its own, in both languages (a name or path that looks like a format argument
// stays as it is).
TEST_F(KolvexTextTest, InterruptedInstallThatWaitsForAWritableFolderNamesBoth)
{
	const FString Name = TEXT("Rock {1} Pack");
	const FString Folder = TEXT("C:/Projects/Game {0}/Saved/Kolvex");
	Use(TEXT("en"), TEXT("en"));
	EXPECT_EQ(ToStd(KolvexText::InterruptedInstallNotWritable(Name, Folder)),
		"An interrupted install of Rock {1} Pack cannot be undone until C:/Projects/Game {0}/Saved/Kolvex can be written. Kolvex tries again at the next start.");
	Use(TEXT("zh"), TEXT("en"));
	EXPECT_EQ(ToStd(KolvexText::InterruptedInstallNotWritable(Name, Folder)),
		"要等 C:/Projects/Game {0}/Saved/Kolvex 可以写入后，才能撤销「Rock {1} Pack」被中断的安装。Kolvex 会在下次启动时重试。");
}
