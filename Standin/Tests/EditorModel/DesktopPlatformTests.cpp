#include "EditorModelTestSupport.h"

#include "DesktopPlatformModule.h"
#include "ISettingsModule.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinDesktopPlatform.h"
#include "Standin/StandinModules.h"
#include "Standin/StandinSettings.h"
#include "Standin/StandinUnrealEdMisc.h"
#include "UnrealEdMisc.h"

namespace
{
	class DesktopPlatformTest : public FEditorModelTest
	{
	};

	class SettingsModuleTest : public FEditorModelTest
	{
	protected:
		virtual void TearDown() override
		{
			StandinModules::SetAbsent(TEXT("Settings"), false);
			FModuleManager::Get().UnloadModule(TEXT("Settings"));
			FEditorModelTest::TearDown();
		}
	};
}

TEST_F(DesktopPlatformTest, FolderPickerAnswersFromTheQueueElseCancels)
{
	IDesktopPlatform* Platform = FDesktopPlatformModule::Get();
	ASSERT_NE(Platform, nullptr);
	StandinDesktopPlatform::QueueFolder(TEXT("/projects/New"));
	StandinDesktopPlatform::QueueCancel();

	FString Folder = TEXT("untouched");
	EXPECT_TRUE(Platform->OpenDirectoryDialog(nullptr, TEXT("Folder for the new project"), TEXT("/projects"), Folder));
	EXPECT_EQ(Folder, TEXT("/projects/New"));
	Folder = TEXT("untouched");
	EXPECT_FALSE(Platform->OpenDirectoryDialog(nullptr, TEXT("second"), TEXT("/a"), Folder));
	EXPECT_FALSE(Platform->OpenDirectoryDialog(nullptr, TEXT("third"), TEXT("/b"), Folder)) << "an empty queue cancels";
	EXPECT_EQ(Folder, TEXT("untouched"));

	const TArray<StandinDesktopPlatform::FDirectoryDialogCall> Calls = StandinDesktopPlatform::GetDirectoryDialogCalls();
	ASSERT_EQ(Calls.Num(), 3);
	EXPECT_EQ(Calls[0].Title, TEXT("Folder for the new project"));
	EXPECT_EQ(Calls[0].DefaultPath, TEXT("/projects"));
	EXPECT_TRUE(Calls[0].bChosen);
	EXPECT_FALSE(Calls[2].bChosen);

	StandinDesktopPlatform::SetUnavailable(true);
	EXPECT_EQ(FDesktopPlatformModule::Get(), nullptr);
}

TEST_F(DesktopPlatformTest, RestartIsRecordedNotPerformed)
{
	FUnrealEdMisc::Get().RestartEditor(true);
	EXPECT_EQ(StandinUnrealEdMisc::GetRestartRequests(), TArray<bool>({true}));
}

TEST_F(SettingsModuleTest, SectionsAreRecordedReplacedAndRemovedAndTheModuleCanBeAbsent)
{
	EXPECT_EQ(FModuleManager::GetModulePtr<ISettingsModule>(TEXT("Settings")), nullptr) << "never loaded by a look-up";
	FModuleManager::Get().LoadModule(TEXT("Settings"));
	ISettingsModule* Settings = FModuleManager::GetModulePtr<ISettingsModule>(TEXT("Settings"));
	ASSERT_NE(Settings, nullptr);

	Settings->RegisterSettings(TEXT("Editor"), TEXT("Plugins"), TEXT("Kolvex"), FText::FromString(TEXT("Kolvex")), FText::FromString(TEXT("first")), nullptr);
	Settings->RegisterSettings(TEXT("Editor"), TEXT("Plugins"), TEXT("Kolvex"), FText::FromString(TEXT("Kolvex")), FText::FromString(TEXT("second")), nullptr);
	TArray<StandinSettings::FSectionRecord> Sections = StandinSettings::GetSections();
	ASSERT_EQ(Sections.Num(), 1) << "the same three names replace the section";
	EXPECT_EQ(Sections[0].Description.ToString(), TEXT("second"));

	Settings->UnregisterSettings(TEXT("Editor"), TEXT("Plugins"), TEXT("Other"));
	EXPECT_EQ(StandinSettings::GetSections().Num(), 1);
	Settings->UnregisterSettings(TEXT("Editor"), TEXT("Plugins"), TEXT("Kolvex"));
	EXPECT_TRUE(StandinSettings::GetSections().IsEmpty());
	EXPECT_EQ(StandinSettings::GetCalls().Num(), 4);

	StandinModules::SetAbsent(TEXT("Settings"), true);
	EXPECT_EQ(FModuleManager::GetModulePtr<ISettingsModule>(TEXT("Settings")), nullptr);
	EXPECT_EQ(FModuleManager::Get().LoadModule(TEXT("Settings")), nullptr);
}
