// The asset tools' importer (which decodes nothing but checks each file's form), package saving and the slow task's
// record and cancel.

#include "AssetToolsModule.h"
#include "AutomatedAssetImportData.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "FileHelpers.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Misc/ScopedSlowTask.h"
#include "Modules/ModuleManager.h"
#include "Sound/SoundWave.h"
#include "Standin/StandinAssetTools.h"
#include "Standin/StandinEditorSaving.h"
#include "Standin/StandinSlowTask.h"
#include "StandinTestTemp.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	enum class EExpected
	{
		Nothing,
		Texture,
		Mesh,
		Sound,
	};

	/** A project of its own under a fresh temporary folder, its Content folder mounted as /Game/. */
	class AssetImportTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Root = StandinTestTemp::MakeFolder("standin-asset-import");
			ASSERT_FALSE(Root.empty());
			Write("Project/Project.uproject", "{}");
			FPaths::SetProjectFilePath(Path("Project/Project.uproject"));
			StandinAssetTools::Reset();
			StandinEditorSaving::Reset();
			StandinSlowTask::Reset();
		}

		void TearDown() override
		{
			StandinAssetTools::Reset();
			StandinEditorSaving::Reset();
			StandinSlowTask::Reset();
			FPaths::SetProjectFilePath(FString());
			std::error_code Ignored;
			std::filesystem::remove_all(Root, Ignored);
		}

		FString Path(const std::string& Relative) const
		{
			return FString(UTF8_TO_TCHAR((Root + "/" + Relative).c_str()));
		}

		FString Write(const std::string& Relative, const std::string& Bytes) const
		{
			const std::filesystem::path Full = Root + "/" + Relative;
			std::filesystem::create_directories(Full.parent_path());
			std::ofstream(Full, std::ios::binary) << Bytes;
			return Path(Relative);
		}

		static TArray<UObject*> Import(const FString& File, const FString& Destination, bool bReplace = false)
		{
			UAutomatedAssetImportData* const Data = NewObject<UAutomatedAssetImportData>(GetTransientPackage());
			Data->Filenames = {File};
			Data->DestinationPath = Destination;
			Data->bReplaceExisting = bReplace;
			return FModuleManager::LoadModuleChecked<FAssetToolsModule>(TEXT("AssetTools")).Get().ImportAssetsAutomated(Data);
		}

		std::string Root;
	};
}

TEST_F(AssetImportTest, EachKnownFileThatPassesItsFormTestGivesOneObjectOfItsKind)
{
	struct FCase
	{
		const char* File;
		std::string Bytes;
		EExpected Expected;
	};
	const std::vector<FCase> Cases = {
		{"png ok.png", std::string("\x89PNG\r\n\x1a\n", 8), EExpected::Texture},
		{"png bad.PNG", "GIF89a", EExpected::Nothing},
		{"photo.jpeg", "\xFF\xD8\xFF\xE0", EExpected::Texture},
		{"photo bad.jpg", "JFIF", EExpected::Nothing},
		{"bitmap.bmp", "BM....", EExpected::Texture},
		{"bitmap bad.bmp", "MB", EExpected::Nothing},
		{"height.exr", "x", EExpected::Texture},
		{"tree.FBX", "mesh", EExpected::Mesh},
		{"scene.usdz", "usd", EExpected::Mesh},
		{"empty.obj", "", EExpected::Nothing},
		{"wind.ogg", "OggS", EExpected::Sound},
		{"readme.txt", "text", EExpected::Nothing},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		const TArray<UObject*> Objects = Import(Write(std::string("media/") + Case.File, Case.Bytes), TEXT("/Game/Kinds"));
		if (Case.Expected == EExpected::Nothing)
		{
			EXPECT_EQ(Objects.Num(), 0);
			continue;
		}
		ASSERT_EQ(Objects.Num(), 1);
		UObject* const Object = Objects[0];
		EXPECT_EQ(dynamic_cast<UTexture2D*>(Object) != nullptr, Case.Expected == EExpected::Texture);
		EXPECT_EQ(dynamic_cast<UStaticMesh*>(Object) != nullptr, Case.Expected == EExpected::Mesh);
		EXPECT_EQ(dynamic_cast<USoundWave*>(Object) != nullptr, Case.Expected == EExpected::Sound);
		const FString Base = FPaths::GetBaseFilename(FString(UTF8_TO_TCHAR(Case.File))).Replace(TEXT(" "), TEXT("_"));
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Object->GetOutermost()->GetName())), "/Game/Kinds/" + std::string(TCHAR_TO_UTF8(*Base)));
		EXPECT_EQ(Object->GetName(), Base);
		EXPECT_TRUE(Object->GetOutermost()->IsDirty());
	}
}

TEST_F(AssetImportTest, ExistingPackagesAreSkippedUnlessReplacedAndBadDestinationsImportNothing)
{
	const FString Wav = Write("media/horn.wav", "RIFF");
	ASSERT_EQ(Import(Wav, TEXT("/Game/Existing")).Num(), 1);
	EXPECT_EQ(Import(Wav, TEXT("/Game/Existing")).Num(), 0) << "in memory";
	EXPECT_EQ(Import(Wav, TEXT("/Game/Existing"), true).Num(), 1);
	EXPECT_EQ(Import(Wav, TEXT("Game/NoRoot")).Num(), 0);
	EXPECT_EQ(Import(Wav, TEXT("/Unmounted/Folder")).Num(), 0);

	StandinAssetTools::SetRefusedFiles({TEXT("HORN.WAV")});
	EXPECT_EQ(Import(Wav, TEXT("/Game/Refused")).Num(), 0);
	EXPECT_EQ(StandinAssetTools::GetImports().Num(), 6);
}

TEST_F(AssetImportTest, SavingWritesPackageFilesAndCanBeMadeToFail)
{
	const TArray<UObject*> Objects = Import(Write("media/rock.fbx", "mesh"), TEXT("/Game/Saved"));
	ASSERT_EQ(Objects.Num(), 1);
	UPackage* const Package = Objects[0]->GetOutermost();

	StandinEditorSaving::SetSaveFails(true);
	EXPECT_FALSE(UEditorLoadingAndSavingUtils::SavePackages({Package}, false));
	EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/Game/Saved/rock")));
	EXPECT_TRUE(Package->IsDirty());

	StandinEditorSaving::SetSaveFails(false);
	EXPECT_TRUE(UEditorLoadingAndSavingUtils::SavePackages({Package}, false));
	EXPECT_TRUE(std::filesystem::exists(Root + "/Project/Content/Saved/rock.uasset"));
	EXPECT_TRUE(FPackageName::DoesPackageExist(TEXT("/Game/Saved/rock")));
	EXPECT_FALSE(Package->IsDirty());

	const TArray<StandinEditorSaving::FSaveRecord> Saves = StandinEditorSaving::GetSaves();
	ASSERT_EQ(Saves.Num(), 2);
	EXPECT_FALSE(Saves[0].bResult);
	EXPECT_TRUE(Saves[1].bResult);
	EXPECT_EQ(Saves[1].PackageNames, TArray<FString>({TEXT("/Game/Saved/rock")}));
}

TEST_F(AssetImportTest, SlowTaskRecordsItsFramesAndCancelsOnlyWithACancelButton)
{
	StandinSlowTask::CancelFromFrame(2);
	{
		FScopedSlowTask Plain(3.f, FText::FromString(TEXT("plain")));
		Plain.MakeDialog();
		Plain.EnterProgressFrame();
		Plain.EnterProgressFrame();
		EXPECT_FALSE(Plain.ShouldCancel()) << "no cancel button";
	}
	FScopedSlowTask Task(3.f, FText::FromString(TEXT("working")));
	Task.MakeDialog(true, false);
	Task.EnterProgressFrame(1.f, FText::FromString(TEXT("one")));
	EXPECT_FALSE(Task.ShouldCancel());
	Task.EnterProgressFrame(2.f, FText::FromString(TEXT("two")));
	EXPECT_TRUE(Task.ShouldCancel());

	const TArray<StandinSlowTask::FTaskRecord> Tasks = StandinSlowTask::GetTasks();
	ASSERT_EQ(Tasks.Num(), 2);
	EXPECT_TRUE(Tasks[0].bClosed);
	EXPECT_FALSE(Tasks[1].bClosed);
	EXPECT_FLOAT_EQ(Tasks[1].AmountOfWork, 3.f);
	EXPECT_EQ(Tasks[1].DefaultMessage.ToString(), TEXT("working"));
	EXPECT_TRUE(Tasks[1].bShowCancelButton);
	ASSERT_EQ(Tasks[1].Frames.Num(), 2);
	EXPECT_FLOAT_EQ(Tasks[1].Frames[1].Amount, 2.f);
	EXPECT_EQ(Tasks[1].Frames[1].Text.ToString(), TEXT("two"));
}
