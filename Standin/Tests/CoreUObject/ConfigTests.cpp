#include "CoreMinimal.h"
#include "Misc/Paths.h"
#include "Standin/StandinConfig.h"
#include "StandinTestSettings.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "StandinTestTemp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
	std::string ToUtf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	/** A project folder with its two config layers; the project is open while the object lives. */
	class FConfigProject
	{
	public:
		FConfigProject(const std::string& DefaultIni, const std::string& UserIni)
		{
			Root = StandinTestTemp::MakeFolder("standin-config");
			Write("Game.uproject", "{ \"FileVersion\": 3 }");
			if (!DefaultIni.empty())
			{
				Write("Config/DefaultStandinTest.ini", DefaultIni);
			}
			if (!UserIni.empty())
			{
				Write("Saved/Config/Windows/StandinTest.ini", UserIni);
			}
			FPaths::SetProjectFilePath(FString(UTF8_TO_TCHAR((Root + "/Game.uproject").c_str())));
		}

		~FConfigProject()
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

	/** A fresh object of the settings class with the open project's config laid over its constructor's values. */
	UStandinTestSettings* LoadSettings()
	{
		UStandinTestSettings* const Settings = NewObject<UStandinTestSettings>();
		StandinConfig::ApplyConfig(Settings);
		return Settings;
	}
}

// The two layers, the section and key rules, and the value conversions, on a table of ini texts.
TEST(CoreUObjectConfig, LayersOverrideDefaultsAndUnknownKeysAreIgnored)
{
	struct FCase
	{
		const char* What;
		const char* DefaultIni;
		const char* UserIni;
		const char* SiteBaseUrl;
		bool bAutoCheck;
		bool bVerbose;
		int32 Retries;
		float Ratio;
		const char* Language;
	};
	const FCase Cases[] =
	{
		{ "no files: constructor defaults", "", "", "https://default.example", true, false, 3, 1.5f, "auto" },
		{
			"project defaults",
			"[/Script/StandinTests.StandinTestSettings]\r\nSiteBaseUrl=https://a.example\r\nbAutoCheck=False\r\nRetries=5\r\nRatio=0.25\r\nUnknown=whatever\r\nLanguage=\"ZH\"\r\n",
			"",
			"https://a.example", false, false, 5, 0.25f, "ZH",
		},
		{
			"user layer wins over project defaults",
			"[/Script/StandinTests.StandinTestSettings]\nSiteBaseUrl=https://a.example\nRetries=5\nLanguage=En\n",
			"[/Script/StandinTests.StandinTestSettings]\nSiteBaseUrl=https://b.example\nLanguage=klingon\n",
			"https://b.example", true, false, 5, 1.5f, "klingon",
		},
		{
			"sections, comments, array operators and repeated keys",
			"; a comment\n"
			"[/Script/StandinTests.Other]\nSiteBaseUrl=wrong\n"
			"[/script/standintests.standintestsettings]\n"
			"  sitebaseurl = \"quoted \\\"value\\\" \\\\ end\"  \n"
			"+SiteBaseUrl=ignored\n-Retries=1\n.Retries=2\n!Retries=3\n"
			"no equals sign here\n=no key\n"
			"[Elsewhere]\nRetries=99\n"
			"[/Script/StandinTests.StandinTestSettings]\nRetries=7\nRetries=8\nbVerbose=Yes\nbAutoCheck=maybe\nNotConfig=changed\n",
			"",
			"quoted \"value\" \\ end", true, true, 8, 1.5f, "auto",
		},
		{
			"conversions",
			"[/Script/StandinTests.StandinTestSettings]\rSiteBaseUrl=\rRetries=26.2\rbVerbose=on\rbAutoCheck=0\rRatio=-2.5\rLanguage=\xe4\xb8\xad\xe6\x96\x87\r",
			"[/Script/StandinTests.StandinTestSettings]\nRatio=x\n",
			"", false, true, 26, 0.0f, "\xe4\xb8\xad\xe6\x96\x87",
		},
	};
	for (const FCase& Case : Cases)
	{
		const FConfigProject Project(Case.DefaultIni, Case.UserIni);
		const UStandinTestSettings* const Settings = LoadSettings();
		EXPECT_EQ(ToUtf8(Settings->SiteBaseUrl), Case.SiteBaseUrl) << Case.What;
		EXPECT_EQ(Settings->bAutoCheck, Case.bAutoCheck) << Case.What;
		EXPECT_EQ(Settings->bVerbose, Case.bVerbose) << Case.What;
		EXPECT_EQ(Settings->Retries, Case.Retries) << Case.What;
		EXPECT_FLOAT_EQ(Settings->Ratio, Case.Ratio) << Case.What;
		EXPECT_EQ(ToUtf8(Settings->GetLanguage()), Case.Language) << Case.What;
		EXPECT_EQ(ToUtf8(Settings->NotConfig), "constructor") << Case.What;
	}
}

// The default object is overlaid once, when it is made; without an open project the constructor's values stand.
TEST(CoreUObjectConfig, DefaultObjectReadsConfigWhenMade)
{
	{
		const FConfigProject Project(
			"[/Script/StandinTests.StandinTestSettings]\nSiteBaseUrl=https://project.example\nbAutoCheck=false\n",
			"[/Script/StandinTests.StandinTestSettings]\nbVerbose=true\n");
		const UStandinTestSettings* const Settings = GetDefault<UStandinTestSettings>();
		EXPECT_EQ(ToUtf8(Settings->SiteBaseUrl), "https://project.example");
		EXPECT_FALSE(Settings->bAutoCheck);
		EXPECT_TRUE(Settings->bVerbose);
		EXPECT_EQ(ToUtf8(Settings->GetName()), "Default__StandinTestSettings");

		// Tests change settings by writing through the mutable default object.
		GetMutableDefault<UStandinTestSettings>()->Retries = 11;
		EXPECT_EQ(GetDefault<UStandinTestSettings>()->Retries, 11);
	}

	const FConfigProject Closed("[/Script/StandinTests.StandinTestSettings]\nRetries=5\n", "");
	FPaths::SetProjectFilePath(FString());
	EXPECT_EQ(LoadSettings()->Retries, 3);
}
