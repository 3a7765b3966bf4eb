#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Service/KolvexPlatform.h"
#include "KolvexSettings.h"
#include "KolvexTestSupport.h"
#include "Misc/Paths.h"
#include "Standin/StandinConfig.h"
#include "Standin/StandinLaunch.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "StandinTestTemp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using KolvexTestUtil::ToStd;

namespace
{
	/** A project folder holding one per-user settings file; the project is open while the object lives. */
	class FSettingsProject
	{
	public:
		explicit FSettingsProject(const std::string& UserIni)
		{
			Root = StandinTestTemp::MakeFolder("kolvex-settings");
			Write("Kolvex.uproject", "{ \"FileVersion\": 3 }");
			if (!UserIni.empty())
			{
				Write("Saved/Config/Windows/EditorPerProjectUserSettings.ini", UserIni);
			}
			FPaths::SetProjectFilePath(FString(UTF8_TO_TCHAR((Root + "/Kolvex.uproject").c_str())));
		}

		~FSettingsProject()
		{
			FPaths::SetProjectFilePath(FString());
			std::filesystem::remove_all(Root);
		}

	private:
		void Write(const std::string& Relative, const std::string& Text)
		{
			const std::filesystem::path Path = std::filesystem::path(Root) / Relative;
			std::filesystem::create_directories(Path.parent_path());
			std::ofstream(Path, std::ios::binary) << Text;
		}

		std::string Root;
	};

}

TEST(KolvexSettings, DefaultsNameTheBuiltInServiceAndOfferThreeLanguages)
{
	const UKolvexSettings* const Settings = GetDefault<UKolvexSettings>();
	const FString ExpectedSite = FString(TEXT("https://")) + TEXT(KOLVEX_SERVICE_HOST);
	EXPECT_EQ(ToStd(Settings->SiteBaseUrl), ToStd(ExpectedSite));
	EXPECT_EQ(ToStd(Settings->PortalBaseUrl), ToStd(ExpectedSite + TEXT("/kolvex/")));
	EXPECT_TRUE(Settings->DownloadDirectory.IsEmpty());
	EXPECT_FALSE(Settings->bKeepArchives);
	EXPECT_EQ(ToStd(Settings->Language), "auto");

	const TArray<FString> Options = UKolvexSettings::GetLanguageOptions();
	ASSERT_EQ(Options.Num(), 3);
	EXPECT_EQ(ToStd(Options[0]), "auto");
	EXPECT_EQ(ToStd(Options[1]), "zh");
	EXPECT_EQ(ToStd(Options[2]), "en");
}

// The per-user settings file as the editor's settings page saves it, and as a user might edit it by hand.
TEST(KolvexSettings, UserSettingsFileOverridesDefaults)
{
	struct FCase
	{
		const char* What;
		const char* UserIni;
		const char* SiteBaseUrl;
		const char* PortalBaseUrl;
		const char* DownloadDirectory;
		bool bKeepArchives;
		const char* Language;
	};
	const std::string Site = std::string("https://") + KOLVEX_SERVICE_HOST;
	const std::string Portal = Site + "/kolvex/";
	const FCase Cases[] =
	{
		{ "no saved settings", "", Site.c_str(), Portal.c_str(), "", false, "auto" },
		{
			"every setting saved, language in mixed case",
			"[/Script/Kolvex.KolvexSettings]\r\n"
			"SiteBaseUrl=https://staging.example\r\n"
			"PortalBaseUrl=https://staging.example/store/\r\n"
			"DownloadDirectory=D:/Kolvex Downloads\r\n"
			"bKeepArchives=True\r\n"
			"Language=ZH\r\n",
			"https://staging.example", "https://staging.example/store/", "D:/Kolvex Downloads", true, "ZH",
		},
		{
			"a language outside the options arrives as written, other sections are not read",
			"[/Script/Kolvex.OtherSettings]\nSiteBaseUrl=https://wrong.example\n"
			"[/Script/Kolvex.KolvexSettings]\nLanguage=klingon\nDownloadDirectory=\n",
			Site.c_str(), Portal.c_str(), "", false, "klingon",
		},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		FSettingsProject Project(Case.UserIni);
		UKolvexSettings* const Settings = NewObject<UKolvexSettings>();
		StandinConfig::ApplyConfig(Settings);
		EXPECT_EQ(ToStd(Settings->SiteBaseUrl), Case.SiteBaseUrl);
		EXPECT_EQ(ToStd(Settings->PortalBaseUrl), Case.PortalBaseUrl);
		EXPECT_EQ(ToStd(Settings->DownloadDirectory), Case.DownloadDirectory);
		EXPECT_EQ(Settings->bKeepArchives, Case.bKeepArchives);
		EXPECT_EQ(ToStd(Settings->Language), Case.Language);
	}
}

TEST(KolvexPlatform, DefaultDownloadFolderLiesInTheUserSettingsFolder)
{
	const FString Expected = FString(FPlatformProcess::UserSettingsDir()) + TEXT("Kolvex/Downloads");
	EXPECT_EQ(ToStd(KolvexPlatform::DefaultDownloadDirectory()), ToStd(Expected));
}

TEST(KolvexPlatform, LaunchUrlHandsTheAddressToTheBrowserWithoutParametersOnlyWithoutBlanksQuotesOrControls)
{
	ASSERT_TRUE(StandinLaunch::IsRecording());
	StandinLaunch::ClearRecords();
	EXPECT_TRUE(KolvexPlatform::LaunchUrl(TEXT("https://brinmar.example/oauth/plugin/authorize/?state=a&b=c%20d")));
	EXPECT_FALSE(KolvexPlatform::LaunchUrl(TEXT("https://brinmar.example/oauth/plugin/authorize/?state=a&b=c d")));
	const TArray<StandinLaunch::FRecord> Records = StandinLaunch::GetRecords();
	ASSERT_EQ(Records.Num(), 1);
	EXPECT_EQ(Records[0].Kind, StandinLaunch::EKind::Url);
	EXPECT_EQ(ToStd(Records[0].Target), "https://brinmar.example/oauth/plugin/authorize/?state=a&b=c%20d");
	EXPECT_TRUE(Records[0].Parms.IsEmpty());
	StandinLaunch::ClearRecords();
}
