// The replacing rename under every record the plugin saves: a target that another program has open is told from one
// that can never be replaced, since only the first is worth waiting for.

#include "KolvexTestSupport.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Platform/KolvexPlatformFiles.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include "Windows/HideWindowsPlatformTypes.h"

#include <gtest/gtest.h>

#include <functional>

using KolvexTestUtil::FTempFolder;

TEST(KolvexPlatformFiles, ReplaceTellsATargetOpenElsewhereFromOneRefusedForGood)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const auto HoldTarget = [](DWORD Share)
	{
		return [Share](const FString& Target)
		{
			return CreateFileW(*Target, GENERIC_READ, Share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		};
	};
	struct FCase
	{
		const char* Name;
		/** Puts something in the way; returns a handle to close afterwards, or INVALID_HANDLE_VALUE. */
		std::function<HANDLE(const FString& Target)> Arrange;
		EKolvexFileReplace Expected;
		/** What the target reads afterwards; null where the folder in its place must still be there. */
		const char* TargetAfter;
	};
	const FCase Cases[] = {
		{"a plain target", nullptr, EKolvexFileReplace::Replaced, "new"},
		{"no target yet", [](const FString& Target) { IFileManager::Get().Delete(*Target); return INVALID_HANDLE_VALUE; }, EKolvexFileReplace::Replaced, "new"},
		{"a reader that does not share deletion", HoldTarget(FILE_SHARE_READ), EKolvexFileReplace::OpenElsewhere, "old"},
		{"a reader that shares deletion", HoldTarget(FILE_SHARE_READ | FILE_SHARE_DELETE), EKolvexFileReplace::OpenElsewhere, "old"},
		{"a read-only target", [&PlatformFile](const FString& Target) { PlatformFile.SetReadOnly(*Target, true); return INVALID_HANDLE_VALUE; },
			EKolvexFileReplace::Refused, "old"},
		{"a folder in the target's place",
			[](const FString& Target)
			{
				IFileManager::Get().Delete(*Target);
				IFileManager::Get().MakeDirectory(*Target, true);
				return INVALID_HANDLE_VALUE;
			},
			EKolvexFileReplace::Refused, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FTempFolder Temp("kolvex-replace");
		const FString Source = Temp.Write("record.json.tmp", "new");
		const FString Target = Temp.Write("record.json", "old");
		const HANDLE Held = Case.Arrange ? Case.Arrange(Target) : INVALID_HANDLE_VALUE;

		EXPECT_EQ(KolvexPlatformFiles::ReplaceFileByRename(Source, Target), Case.Expected);
		if (Case.TargetAfter != nullptr)
		{
			EXPECT_EQ(Temp.Read("record.json"), Case.TargetAfter);
		}
		else
		{
			EXPECT_TRUE(IFileManager::Get().DirectoryExists(*Target));
		}
		EXPECT_EQ(Temp.Exists("record.json.tmp"), Case.Expected != EKolvexFileReplace::Replaced) << "nothing changes unless replaced";

		// What was open elsewhere goes through once its reader lets go; what was refused stays refused.
		if (Held != INVALID_HANDLE_VALUE)
		{
			CloseHandle(Held);
			EXPECT_EQ(KolvexPlatformFiles::ReplaceFileByRename(Source, Target), EKolvexFileReplace::Replaced);
			EXPECT_EQ(Temp.Read("record.json"), "new");
		}
		else if (Case.Expected == EKolvexFileReplace::Refused)
		{
			EXPECT_EQ(KolvexPlatformFiles::ReplaceFileByRename(Source, Target), EKolvexFileReplace::Refused);
		}
		PlatformFile.SetReadOnly(*Target, false);
	}

	const FTempFolder Temp("kolvex-replace-missing");
	Temp.Write("record.json", "old");
	EXPECT_EQ(KolvexPlatformFiles::ReplaceFileByRename(Temp.Path("none.tmp"), Temp.Path("record.json")), EKolvexFileReplace::Refused) << "a missing source";
	EXPECT_EQ(Temp.Read("record.json"), "old");
}
