#include "InstallTestSupport.h"

#include "HAL/FileManager.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

namespace KolvexInstallTest
{
	void LayOut(const FString& Root, const TArray<FString>& Entries)
	{
		for (const FString& Entry : Entries)
		{
			FString Relative;
			FString PackageName;
			if (!Entry.Split(TEXT("="), &Relative, &PackageName))
			{
				Relative = Entry;
			}
			const FString Path = Root / Relative;
			if (Relative.EndsWith(TEXT("/")))
			{
				EXPECT_TRUE(IFileManager::Get().MakeDirectory(*Path, true)) << Path;
			}
			else if (PackageName.IsEmpty())
			{
				EXPECT_TRUE(FFileHelper::SaveStringToFile(TEXT("x"), *Path)) << Path;
			}
			else
			{
				// The writer names the file <base>.uasset; other spellings are moved into place.
				const FString Folder = FPaths::GetPath(Path);
				const FString Saved = KolvexDetectTest::SavePackage(Folder, PackageName, FString(),
					FPaths::GetBaseFilename(Path));
				if (!Saved.Equals(Path, ESearchCase::CaseSensitive))
				{
					EXPECT_TRUE(IFileManager::Get().Move(*Path, *Saved)) << Path;
				}
			}
		}
	}

	std::vector<std::string> Items(const FKolvexInstallPlan& Plan)
	{
		std::vector<std::string> Lines;
		for (const FKolvexPlanItem& Item : Plan.Items)
		{
			FString Source = Item.Source;
			if (Source.Equals(Plan.PackageDir, ESearchCase::CaseSensitive))
			{
				Source = TEXT(".");
			}
			else if (Source.StartsWith(Plan.PackageDir + TEXT("/"), ESearchCase::CaseSensitive))
			{
				Source.RightChopInline(Plan.PackageDir.Len() + 1);
			}
			Lines.push_back(KolvexTestUtil::ToStd(Source + TEXT(" -> ") + Item.Dest));
		}
		return Lines;
	}

	std::vector<std::string> Exact(const TArray<FString>& Strings)
	{
		std::vector<std::string> Lines;
		for (const FString& String : Strings)
		{
			Lines.push_back(KolvexTestUtil::ToStd(String));
		}
		return Lines;
	}

	std::vector<std::string> Relative(const FKolvexInstallPlan& Plan, const TArray<FString>& Paths)
	{
		TArray<FString> Stripped;
		for (const FString& Path : Paths)
		{
			Stripped.Add(Path.StartsWith(Plan.PackageDir + TEXT("/"), ESearchCase::CaseSensitive)
				? Path.RightChop(Plan.PackageDir.Len() + 1) : TEXT("<outside> ") + Path);
		}
		return Exact(Stripped);
	}
}
