// Importing source media through the asset tools: the content folder name, what is listed as imported or failed,
// what is saved, the progress dialog's texts in both languages, and the user's cancel.

#include "Internationalization/Internationalization.h"
#include "KolvexSettings.h"
#include "Install/KolvexSourceImport.h"
#include "KolvexTestSupport.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Standin/StandinAssetTools.h"
#include "Standin/StandinEditorSaving.h"
#include "Standin/StandinSlowTask.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	const std::string PngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "not really an image";

	std::string Joined(const TArray<FString>& List)
	{
		return ToStd(FString::Join(List, TEXT("|")));
	}

	/** A fresh project for each test (its Content folder receives the imports), English texts, hooks reset. */
	class KolvexSourceImport : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Root.Write("Project/Project.uproject", "{}");
			FPaths::SetProjectFilePath(Root.Path("Project/Project.uproject"));
			SavedLanguage = GetDefault<UKolvexSettings>()->Language;
			GetMutableDefault<UKolvexSettings>()->Language = TEXT("en");
			StandinAssetTools::Reset();
			StandinEditorSaving::Reset();
			StandinSlowTask::Reset();
		}

		void TearDown() override
		{
			GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
			StandinAssetTools::Reset();
			StandinEditorSaving::Reset();
			StandinSlowTask::Reset();
			FPaths::SetProjectFilePath(FString());
		}

		/** The file of a package in the project, relative to the temporary root. */
		static std::string PackageFile(const FString& PackageName)
		{
			return "Project/Content/" + ToStd(PackageName.RightChop(6)) + ".uasset";
		}

		std::vector<std::string> FrameTexts() const
		{
			std::vector<std::string> Texts;
			const TArray<StandinSlowTask::FTaskRecord> Tasks = StandinSlowTask::GetTasks();
			if (Tasks.Num() == 1)
			{
				for (const StandinSlowTask::FFrameRecord& Frame : Tasks[0].Frames)
				{
					Texts.push_back(ToStd(Frame.Text.ToString()));
				}
			}
			return Texts;
		}

		FTempFolder Root{"kolvex-import"};
		FString SavedLanguage;
	};
}

TEST_F(KolvexSourceImport, FolderNamesKeepLettersDigitsAndDashes)
{
	const std::vector<std::pair<FString, std::string>> Cases = {
		{TEXT("My Pack, Two"), "My_Pack_Two"},
		{TEXT("tree-pack"), "tree-pack"},
		{TEXT("__"), "KolvexImport"},
		{TEXT(""), "KolvexImport"},
		{TEXT(" .,;! "), "KolvexImport"},
		{TEXT("Kolvex Test, 3q2-7w_Zk0GmYb9Qx-Lr1A"), "Kolvex_Test_3q2-7w_Zk0GmYb9Qx-Lr1A"},
		{TEXT("Kolvex Test, _q2-7w_Zk0GmYb9Qx-Lr1_"), "Kolvex_Test__q2-7w_Zk0GmYb9Qx-Lr1"},
		{TEXT("树木 包\t(2)"), "树木_包_2"},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ToStd(KolvexInstall::MakeImportFolderName(Case.first)), Case.second) << ToStd(Case.first);
	}
}

TEST_F(KolvexSourceImport, OnePngGivesOneSavedPackageAndTheDialogSaysSo)
{
	const FString Png = Root.Write("media/rock d.png", PngBytes);
	const FKolvexImportResult Result = KolvexInstall::ImportSourceMedia({Png}, TEXT("Rock Pack"));

	EXPECT_EQ(ToStd(Result.DestinationPath), "/Game/Rock_Pack");
	EXPECT_EQ(Joined(Result.ImportedPackages), "/Game/Rock_Pack/rock_d");
	EXPECT_EQ(Joined(Result.FailedFiles), "");
	EXPECT_FALSE(Result.bSaveFailed);
	EXPECT_TRUE(Root.Exists(PackageFile(Result.ImportedPackages[0])));
	EXPECT_TRUE(FPackageName::DoesPackageExist(Result.ImportedPackages[0]));

	const TArray<StandinAssetTools::FImportRecord> Imports = StandinAssetTools::GetImports();
	ASSERT_EQ(Imports.Num(), 1);
	EXPECT_EQ(Joined(Imports[0].Filenames), ToStd(Png));
	EXPECT_EQ(ToStd(Imports[0].DestinationPath), "/Game/Rock_Pack");
	EXPECT_FALSE(Imports[0].bReplaceExisting);
	const TArray<StandinEditorSaving::FSaveRecord> Saves = StandinEditorSaving::GetSaves();
	ASSERT_EQ(Saves.Num(), 1);
	EXPECT_FALSE(Saves[0].bOnlyDirty);

	const TArray<StandinSlowTask::FTaskRecord> Tasks = StandinSlowTask::GetTasks();
	ASSERT_EQ(Tasks.Num(), 1);
	EXPECT_FLOAT_EQ(Tasks[0].AmountOfWork, 2.f);
	EXPECT_EQ(ToStd(Tasks[0].DefaultMessage.ToString()), "Importing media into Unreal...");
	EXPECT_TRUE(Tasks[0].bDialog);
	EXPECT_TRUE(Tasks[0].bShowCancelButton);
	EXPECT_FALSE(Tasks[0].bAllowInPIE);
	EXPECT_TRUE(Tasks[0].bClosed);
	EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"Importing rock d.png (1/1)...", "Saving imported assets..."}));
	for (const StandinSlowTask::FFrameRecord& Frame : Tasks[0].Frames)
	{
		EXPECT_FLOAT_EQ(Frame.Amount, 1.f);
	}
}

TEST_F(KolvexSourceImport, DialogTextsInChinese)
{
	GetMutableDefault<UKolvexSettings>()->Language = TEXT("zh");
	const FString Png = Root.Write("media/a.png", PngBytes);
	const FString Wav = Root.Write("media/b.wav", "RIFF");
	const FKolvexImportResult Result = KolvexInstall::ImportSourceMedia({Png, Wav}, TEXT("中文 包"));

	EXPECT_EQ(ToStd(Result.DestinationPath), "/Game/中文_包");
	EXPECT_EQ(Joined(Result.ImportedPackages), "/Game/中文_包/a|/Game/中文_包/b");
	const TArray<StandinSlowTask::FTaskRecord> Tasks = StandinSlowTask::GetTasks();
	ASSERT_EQ(Tasks.Num(), 1);
	EXPECT_EQ(ToStd(Tasks[0].DefaultMessage.ToString()), "正在导入媒体资源…");
	EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"正在导入 a.png (1/2)…", "正在导入 b.wav (2/2)…", "正在保存导入的资产…"}));
}

TEST_F(KolvexSourceImport, TwoObjectsOfOnePackageAreListedOnce)
{
	StandinAssetTools::SetObjectsPerFile(2);
	const FKolvexImportResult Result = KolvexInstall::ImportSourceMedia({Root.Write("media/tree.fbx", "mesh")}, TEXT("Two Objects"));
	ASSERT_EQ(StandinAssetTools::GetImports().Num(), 1);
	EXPECT_EQ(StandinAssetTools::GetImports()[0].Objects.Num(), 2);
	EXPECT_EQ(Joined(Result.ImportedPackages), "/Game/Two_Objects/tree");
	ASSERT_EQ(StandinEditorSaving::GetSaves().Num(), 1);
	EXPECT_EQ(Joined(StandinEditorSaving::GetSaves()[0].PackageNames), "/Game/Two_Objects/tree");
}

TEST_F(KolvexSourceImport, FilesThatImportNothingAreListedAndNothingIsSaved)
{
	StandinAssetTools::SetRefusedFiles({TEXT("REFUSED.PNG")});
	const TArray<FString> Files = {
		Root.Write("media/notes.unknownext", "text"),
		Root.Write("media/broken.png", "GIF89a not a png"),
		Root.Write("media/refused.png", PngBytes),
		Root.Path("media/missing.wav"),
	};
	const FKolvexImportResult Result = KolvexInstall::ImportSourceMedia(Files, TEXT("Failing Pack"));

	EXPECT_EQ(Joined(Result.ImportedPackages), "");
	EXPECT_EQ(Joined(Result.FailedFiles), Joined(Files));
	EXPECT_FALSE(Result.bSaveFailed);
	EXPECT_EQ(StandinEditorSaving::GetSaves().Num(), 0);
	EXPECT_EQ(FrameTexts().size(), size_t(Files.Num())) << "one frame per file, none for saving";
	EXPECT_FALSE(Root.Exists("Project/Content/Failing_Pack"));
}

TEST_F(KolvexSourceImport, CancelAfterTheFirstFileStillSavesIt)
{
	StandinSlowTask::CancelFromFrame(1);
	const FKolvexImportResult Result = KolvexInstall::ImportSourceMedia(
		{Root.Write("media/one.png", PngBytes), Root.Write("media/two.png", PngBytes), Root.Write("media/three.png", PngBytes)},
		TEXT("Cancelled Pack"));

	EXPECT_EQ(Joined(Result.ImportedPackages), "/Game/Cancelled_Pack/one");
	EXPECT_EQ(Joined(Result.FailedFiles), "");
	EXPECT_EQ(StandinAssetTools::GetImports().Num(), 1);
	EXPECT_TRUE(Root.Exists(PackageFile(TEXT("/Game/Cancelled_Pack/one"))));
	EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"Importing one.png (1/3)...", "Saving imported assets..."}));
}

TEST_F(KolvexSourceImport, EmptyListShowsTheDialogAndDoesNothingElse)
{
	const FKolvexImportResult Result = KolvexInstall::ImportSourceMedia({}, TEXT("Empty"));
	EXPECT_EQ(ToStd(Result.DestinationPath), "/Game/Empty");
	EXPECT_EQ(Result.ImportedPackages.Num() + Result.FailedFiles.Num(), 0);
	EXPECT_FALSE(Result.bSaveFailed);
	const TArray<StandinSlowTask::FTaskRecord> Tasks = StandinSlowTask::GetTasks();
	ASSERT_EQ(Tasks.Num(), 1);
	EXPECT_FLOAT_EQ(Tasks[0].AmountOfWork, 1.f);
	EXPECT_TRUE(Tasks[0].bDialog);
	EXPECT_EQ(Tasks[0].Frames.Num(), 0);
	EXPECT_EQ(StandinAssetTools::GetImports().Num(), 0);
	EXPECT_EQ(StandinEditorSaving::GetSaves().Num(), 0);
}

TEST_F(KolvexSourceImport, FailedSaveIsReportedAndThePackagesStayListed)
{
	StandinEditorSaving::SetSaveFails(true);
	const FKolvexImportResult Result = KolvexInstall::ImportSourceMedia({Root.Write("media/cliff.png", PngBytes)}, TEXT("Unsaved Pack"));
	EXPECT_TRUE(Result.bSaveFailed);
	EXPECT_EQ(Joined(Result.ImportedPackages), "/Game/Unsaved_Pack/cliff");
	EXPECT_FALSE(Root.Exists(PackageFile(TEXT("/Game/Unsaved_Pack/cliff"))));
}
