#include "CoreMinimal.h"
#include "Async/Async.h"
#include "Brushes/SlateImageBrush.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "KolvexModule.h"
#include "KolvexScriptedService.h"
#include "KolvexSettings.h"
#include "KolvexTestSupport.h"
#include "Misc/CoreDelegates.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinLaunch.h"
#include "Standin/StandinLog.h"
#include "Standin/StandinMainFrame.h"
#include "Standin/StandinMessageDialog.h"
#include "Standin/StandinModules.h"
#include "Standin/StandinProjects.h"
#include "Standin/StandinSettings.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "Standin/StandinToolMenus.h"
#include "Standin/StandinUnrealEdMisc.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "UI/KolvexController.h"
#include "UI/KolvexInstallChoices.h"
#include "UI/KolvexInstallQueue.h"
#include "UI/KolvexTab.h"
#include "Install/KolvexInstallJournal.h"
#include "Common/KolvexFolders.h"
#include "Misc/FileHelper.h"
#include "Standin/StandinFileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using KolvexTestUtil::ToStd;

/** Reaches the module's members the way only its tests may. */
class FKolvexModuleTestAccess
{
public:
	static TSharedPtr<FKolvexController, ESPMode::ThreadSafe> GetController(FKolvexModule& Module)
	{
		return Module.Controller;
	}

	static int32 CountJobNotifications(FKolvexModule& Module)
	{
		return Module.JobNotifications.Num();
	}

	static FKolvexControllerConfig MakeControllerConfig(FKolvexModule& Module)
	{
		return Module.MakeControllerConfig();
	}
};

namespace
{
	/** The tests' settings, restored after each test. */
	struct FModuleTestSettings
	{
		FString SiteBaseUrl;
		FString PortalBaseUrl;
		FString DownloadDirectory;
		bool bKeepArchives = false;
		FString Language;

		static FModuleTestSettings Capture()
		{
			const UKolvexSettings* Settings = GetDefault<UKolvexSettings>();
			return { Settings->SiteBaseUrl, Settings->PortalBaseUrl, Settings->DownloadDirectory, Settings->bKeepArchives, Settings->Language };
		}

		void Apply() const
		{
			UKolvexSettings* Settings = GetMutableDefault<UKolvexSettings>();
			Settings->SiteBaseUrl = SiteBaseUrl;
			Settings->PortalBaseUrl = PortalBaseUrl;
			Settings->DownloadDirectory = DownloadDirectory;
			Settings->bKeepArchives = bKeepArchives;
			Settings->Language = Language;
		}
	};

	/** Counts the error lines logged while it lives (an error line fails an automation check). */
	class FModuleTestErrorCount
	{
	public:
		FModuleTestErrorCount()
			: Count(MakeShared<std::atomic<int32>, ESPMode::ThreadSafe>(0))
		{
			TSharedRef<std::atomic<int32>, ESPMode::ThreadSafe> Counted = Count;
			Handle = StandinLog::AddListener([Counted](const TCHAR*, ELogVerbosity::Type Verbosity, const FString&)
			{
				if (Verbosity <= ELogVerbosity::Error)
				{
					++*Counted;
				}
			});
		}

		~FModuleTestErrorCount()
		{
			StandinLog::RemoveListener(Handle);
		}

		int32 Get() const
		{
			return Count->load();
		}

	private:
		TSharedRef<std::atomic<int32>, ESPMode::ThreadSafe> Count;
		int32 Handle = 0;
	};

	/** Records the moment something it is captured in is destroyed, with what the world looked like then. */
	struct FModuleTestDeathProbe
	{
		TFunction<void()> OnDeath;

		~FModuleTestDeathProbe()
		{
			if (OnDeath)
			{
				OnDeath();
			}
		}
	};

	const TCHAR* const ModuleTestDescriptor = TEXT("{ \"FileVersion\": 3, \"Version\": 7, \"VersionName\": \"2.3.4\", \"FriendlyName\": \"Kolvex\", \"Modules\": [ { \"Name\": \"Kolvex\", \"Type\": \"Editor\" } ] }");
}

/**
 * The module loaded through the module manager, with the plugin "Kolvex" in a temporary plugin folder, the user's
 * settings folder inside the same temporary root and every editor facility of the stand-in reset.
 */
class FKolvexModuleTest : public testing::Test
{
protected:
	virtual void SetUp() override
	{
		ResetEditorModel();
		SavedSettings = FModuleTestSettings::Capture();
		FModuleTestSettings Settings = SavedSettings;
		Settings.SiteBaseUrl = TEXT("http://127.0.0.1:9");
		Settings.PortalBaseUrl = TEXT("http://127.0.0.1:9/portal");
		Settings.DownloadDirectory.Empty();
		Settings.Language = TEXT("en");
		Settings.Apply();

		const char* Previous = std::getenv("XDG_DATA_HOME");
		bHadDataHome = Previous != nullptr;
		SavedDataHome = Previous != nullptr ? Previous : "";
		setenv("XDG_DATA_HOME", TCHAR_TO_UTF8(*Temp.Path("UserData")), 1);

		PluginDir = Temp.Path("Project/Plugins/Kolvex");
		Temp.Write("Project/Plugins/Kolvex/Kolvex.uplugin", TCHAR_TO_UTF8(ModuleTestDescriptor));
		StandinProjects::Initialize(FString(), FString());
		ASSERT_TRUE(StandinProjects::AddPlugin(TEXT("Kolvex"), PluginDir, ModuleTestDescriptor, true));

		FModuleManager::Get().LoadModule(TEXT("Settings"));
	}

	virtual void TearDown() override
	{
		if (FModuleManager::Get().IsModuleLoaded(TEXT("Kolvex")))
		{
			FModuleManager::Get().UnloadModule(TEXT("Kolvex"));
		}
		StandinModules::SetAbsent(TEXT("Settings"), false);
		StandinProjects::Initialize(FString(), FString());
		SavedSettings.Apply();
		if (bHadDataHome)
		{
			setenv("XDG_DATA_HOME", SavedDataHome.c_str(), 1);
		}
		else
		{
			unsetenv("XDG_DATA_HOME");
		}
		ResetEditorModel();
	}

	static void ResetEditorModel()
	{
		StandinSlate::Reset();
		StandinToolMenus::Reset();
		StandinMessageDialog::Reset();
		StandinSettings::Reset();
		StandinUnrealEdMisc::Reset();
		StandinLaunch::ClearRecords();
		StandinMainFrame::Reset();
	}

	FKolvexModule& Load()
	{
		IModuleInterface* Module = FModuleManager::Get().LoadModule(TEXT("Kolvex"));
		EXPECT_NE(Module, nullptr);
		return *static_cast<FKolvexModule*>(Module);
	}

	static void Unload()
	{
		EXPECT_TRUE(FModuleManager::Get().UnloadModule(TEXT("Kolvex")));
	}

	static TSharedPtr<FKolvexController, ESPMode::ThreadSafe> ControllerOf(FKolvexModule& Module)
	{
		TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller = FKolvexModuleTestAccess::GetController(Module);
		EXPECT_TRUE(Controller.IsValid());
		return Controller;
	}

	static FKolvexItemState Phase(EKolvexInstallPhase InPhase, const FString& Name, int32 Done = 0, int32 Total = 0)
	{
		FKolvexItemState State;
		State.Phase = InPhase;
		State.Name = Name;
		State.Done = Done;
		State.Total = Total;
		return State;
	}

	static TArray<FString> QuestionTexts()
	{
		TArray<FString> Texts;
		for (const StandinMessageDialog::FQuestion& Question : StandinMessageDialog::GetQuestions())
		{
			EXPECT_EQ(Question.Type, EAppMsgType::YesNo);
			EXPECT_FALSE(Question.bTitleGiven);
			Texts.Add(Question.Message.ToString());
		}
		return Texts;
	}

	KolvexTestUtil::FTempFolder Temp{ "kolvex-module" };
	FString PluginDir;
	FModuleTestSettings SavedSettings;
	bool bHadDataHome = false;
	std::string SavedDataHome;
};

// One suite per concern, all on the same fixture.
using KolvexModuleStartup = FKolvexModuleTest;
using KolvexModuleMenus = FKolvexModuleTest;
using KolvexModuleShutdown = FKolvexModuleTest;
using KolvexModuleNotifications = FKolvexModuleTest;
using KolvexModuleQuestions = FKolvexModuleTest;

TEST_F(KolvexModuleStartup, StyleSetHoldsTheIconBrushFromThePluginResourcesOrABareNameForAnUnknownPlugin)
{
	struct FCase
	{
		bool bPluginKnown;
		FString ExpectedImage;
	};
	const FCase Cases[] = {
		{ true, PluginDir + TEXT("/Resources/Kolvex.png") },
		{ false, TEXT("Kolvex.png") },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.bPluginKnown ? "known plugin" : "unknown plugin");
		if (!Case.bPluginKnown)
		{
			StandinProjects::Initialize(FString(), FString());
		}
		FKolvexModule& Module = Load();
		const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(TEXT("KolvexStyle"));
		ASSERT_NE(Style, nullptr);
		const FSlateBrush* Brush = Style->GetBrush(TEXT("Kolvex.Icon"));
		ASSERT_NE(Brush, nullptr);
		EXPECT_EQ(ToStd(Brush->GetResourceName().ToString()), ToStd(Case.ExpectedImage));
		EXPECT_EQ(Brush->ImageSize, FVector2D(20.0f, 20.0f));

		// The controller is made whether or not the plugin manager knows the plugin.
		EXPECT_TRUE(FKolvexModuleTestAccess::GetController(Module).IsValid());
		const FKolvexControllerConfig Config = FKolvexModuleTestAccess::MakeControllerConfig(Module);
		EXPECT_EQ(ToStd(Config.PluginVersion), Case.bPluginKnown ? "2.3.4" : "");
		EXPECT_EQ(ToStd(Config.PluginBaseDir), Case.bPluginKnown ? ToStd(PluginDir) : "");

		Unload();
		EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("KolvexStyle")), nullptr);
	}
}

TEST_F(KolvexModuleStartup, SettingsSectionIsRegisteredAndRemovedOnlyWithTheSettingsModule)
{
	for (const bool bSettingsLoaded : { true, false })
	{
		SCOPED_TRACE(bSettingsLoaded ? "settings module loaded" : "settings module absent");
		StandinSettings::Reset();
		StandinModules::SetAbsent(TEXT("Settings"), !bSettingsLoaded);
		Load();
		const TArray<StandinSettings::FSectionRecord> Sections = StandinSettings::GetSections();
		if (bSettingsLoaded)
		{
			ASSERT_EQ(Sections.Num(), 1);
			EXPECT_EQ(Sections[0].ContainerName, FName(TEXT("Editor")));
			EXPECT_EQ(Sections[0].CategoryName, FName(TEXT("Plugins")));
			EXPECT_EQ(Sections[0].SectionName, FName(TEXT("Kolvex")));
			EXPECT_EQ(ToStd(Sections[0].DisplayName.ToString()), "Kolvex");
			EXPECT_EQ(ToStd(Sections[0].Description.ToString()), "Where Kolvex connects, keeps downloads, and which language it uses.");
			EXPECT_EQ(Sections[0].SettingsObject.Get(), GetMutableDefault<UKolvexSettings>());
		}
		else
		{
			EXPECT_EQ(Sections.Num(), 0);
		}
		Unload();
		const TArray<StandinSettings::FCallRecord> Calls = StandinSettings::GetCalls();
		if (bSettingsLoaded)
		{
			ASSERT_EQ(Calls.Num(), 2);
			EXPECT_FALSE(Calls[1].bRegister);
			EXPECT_EQ(Calls[1].SectionName, FName(TEXT("Kolvex")));
			EXPECT_EQ(StandinSettings::GetSections().Num(), 0);
		}
		else
		{
			EXPECT_EQ(Calls.Num(), 0);
		}
	}
}

TEST_F(KolvexModuleStartup, ControllerConfigurationComesFromTheSettingsWithTheDataFolderFixed)
{
	const FString DataDir = Temp.Path("UserData/Kolvex");
	struct FCase
	{
		FString DownloadSetting;
		FString ExpectedDownloadDir;
	};
	const FCase Cases[] = {
		{ FString(), DataDir + TEXT("/Downloads") },
		{ TEXT("/somewhere/else/My Downloads"), TEXT("/somewhere/else/My Downloads") },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.DownloadSetting));
		UKolvexSettings* Settings = GetMutableDefault<UKolvexSettings>();
		Settings->DownloadDirectory = Case.DownloadSetting;
		Settings->bKeepArchives = !Case.DownloadSetting.IsEmpty();
		FKolvexModule& Module = Load();
		const FKolvexControllerConfig& Config = ControllerOf(Module)->Config;
		EXPECT_EQ(ToStd(Config.SiteBaseUrl), "http://127.0.0.1:9");
		EXPECT_EQ(ToStd(Config.PortalBaseUrl), "http://127.0.0.1:9/portal");
		EXPECT_EQ(ToStd(Config.ProjectDir), ToStd(FPaths::ConvertRelativePathToFull(FPaths::ProjectDir())));
		EXPECT_EQ(ToStd(Config.DownloadDir), ToStd(Case.ExpectedDownloadDir));
		EXPECT_EQ(ToStd(Config.StagingRoot), ToStd(DataDir + TEXT("/s")));
		EXPECT_EQ(ToStd(Config.UpdateCheckFile), ToStd(DataDir + TEXT("/update-check.json")));
		EXPECT_EQ(ToStd(Config.UpdateDir), ToStd(DataDir + TEXT("/Update")));
		EXPECT_EQ(ToStd(Config.PluginVersion), "2.3.4");
		EXPECT_EQ(ToStd(Config.PluginBaseDir), ToStd(PluginDir));
		EXPECT_TRUE(Config.EngineVersionOverride.IsEmpty());
		EXPECT_EQ(Config.bKeepArchives, Settings->bKeepArchives);
		// The module leaves the dialog and the providers as the controller made them.
		EXPECT_FALSE(ControllerOf(Module)->OnConfirmInstall);
		EXPECT_TRUE(ControllerOf(Module)->GetEnvironment);
		Unload();
	}
}

TEST_F(KolvexModuleStartup, StartupRemovesSelfUpdateLeftoversAnywhereInThePluginFolder)
{
	const char* const Leftovers[] = {
		"Project/Plugins/Kolvex/Binaries/Win64/UE4Editor-Kolvex.dll.kolvex-old",
		"Project/Plugins/Kolvex/Resources/Kolvex.png.kolvex-old2",
		"Project/Plugins/Kolvex/Kolvex.uplugin.kolvex-old",
	};
	const char* const Kept[] = {
		"Project/Plugins/Kolvex/Binaries/Win64/UE4Editor-Kolvex.dll",
		"Project/Plugins/Kolvex/Resources/Kolvex.png",
		"Project/Plugins/Kolvex/Resources/kolvex-old.txt",
		"Project/Plugins/Other/Binaries/Lib.dll.kolvex-old",
	};
	for (const char* Path : Leftovers)
	{
		Temp.Write(Path, "old");
	}
	for (const char* Path : Kept)
	{
		Temp.Write(Path, "new");
	}
	Load();
	for (const char* Path : Leftovers)
	{
		EXPECT_FALSE(Temp.Exists(Path)) << Path;
	}
	for (const char* Path : Kept)
	{
		EXPECT_EQ(Temp.Read(Path), "new") << Path;
	}
}

// Start-up finishes what interrupted installs left before anything else runs, and tells the user in one notification
// once the main window exists, however many journals there were: the project restored, or the journal kept (and the
// backup folder named) when an original could not go back, or a journal that cannot be read (left where it is); the
// resources by title.
TEST_F(KolvexModuleStartup, StartupUndoesInterruptedInstallsAndSaysSoOnce)
{
	struct FCase
	{
		const char* Name;
		const char* Language;
		bool bTargetRefusesMoves;
		bool bUnreadable;
		bool bLockCannotBeMade;
		int32 Journals;
		std::string Expected;
		SNotificationItem::ECompletionState State;
	};
	const FString Project = Temp.Path("Project");
	// Each run has a backup folder of its own; the first one's name ends in 0.
	const FString Backup = Project / TEXT("Saved/Kolvex/Backups/20260101-120000-abcde0");
	const FString JournalDir = KolvexInstallJournal::GetHostJournalDir(KolvexFolders::GetUserDataDir(), Project);
	const std::string BackupText = ToStd(Backup);
	const std::vector<FCase> Cases = {
		{"restored", "en", false, false, false, 1, "An interrupted install of Pack A was undone.", SNotificationItem::CS_Success},
		{"restored, in Chinese", "zh", false, false, false, 1, "已撤销「Pack A」被中断的安装。", SNotificationItem::CS_Success},
		{"three restored, one notification", "en", false, false, false, 3, "An interrupted install of Pack A, Pack B, Pack C was undone.",
			SNotificationItem::CS_Success},
		{"three restored, in Chinese", "zh", false, false, false, 3, "已撤销「Pack A」、「Pack B」、「Pack C」被中断的安装。", SNotificationItem::CS_Success},
		{"original cannot go back", "en", true, false, false, 1,
			"An interrupted install of Pack A could not be undone completely; the next start tries again.\nThe originals are kept in this backup folder:\n" + BackupText,
			SNotificationItem::CS_Fail},
		{"original cannot go back, in Chinese", "zh", true, false, false, 1,
			"「Pack A」被中断的安装未能完全撤销，下次启动时将再次尝试。\n原有内容保留在以下备份目录中：\n" + BackupText, SNotificationItem::CS_Fail},
		{"unreadable journal", "en", false, true, false, 1,
			"An interrupted install could not be undone: its journal cannot be read. Nothing was changed; the journal is kept here:\n" + ToStd(JournalDir / TEXT("run-0.json")),
			SNotificationItem::CS_Fail},
		{"unreadable journal, in Chinese", "zh", false, true, false, 1,
			"无法读取安装进度文件，被中断的安装无法撤销。未做任何改动，该文件保留在：\n" + ToStd(JournalDir / TEXT("run-0.json")), SNotificationItem::CS_Fail},
		{"Saved/Kolvex cannot be written", "en", false, false, true, 1,
			"An interrupted install of Pack A cannot be undone until " + ToStd(Project / TEXT("Saved/Kolvex"))
				+ " can be written. Kolvex tries again at the next start.",
			SNotificationItem::CS_Fail},
		{"Saved/Kolvex cannot be written, in Chinese", "zh", false, false, true, 1,
			"要等 " + ToStd(Project / TEXT("Saved/Kolvex")) + " 可以写入后，才能撤销「Pack A」被中断的安装。Kolvex 会在下次启动时重试。",
			SNotificationItem::CS_Fail},
	};
	FPaths::SetProjectFilePath(Project / TEXT("Project.uproject"));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ResetEditorModel();
		GetMutableDefault<UKolvexSettings>()->Language = UTF8_TO_TCHAR(Case.Language);
		for (int32 Index = 0; Index < Case.Journals; ++Index)
		{
			// Each run had moved a folder of the user's to the backup and was copying the new one in.
			const FString Folder = FString::Printf(TEXT("Content/Shared%d"), Index);
			const FString RunBackup = Project / FString::Printf(TEXT("Saved/Kolvex/Backups/20260101-120000-abcde%d"), Index);
			Temp.Write(ToStd(RunBackup.RightChop(Temp.Path().Len() + 1) / Folder) + "/Mine.uasset", "mine");
			FKolvexInstallJournal Journal;
			Journal.HostDir = Project;
			Journal.TargetDir = Project;
			Journal.BackupDir = RunBackup;
			Journal.ResourceId = FString::Printf(TEXT("pack-%c"), TCHAR('a' + Index));
			Journal.Title = FString::Printf(TEXT("Pack %c"), TCHAR('A' + Index));
			Journal.Version = TEXT("1.0");
			Journal.StartedAt = FDateTime::UtcNow() - FTimespan::FromMinutes(1.0);
			Journal.Entries.Add({EKolvexJournalStep::Backup, Project / Folder, RunBackup / Folder});
			FKolvexJournalEntry& Replace = Journal.Entries.AddDefaulted_GetRef();
			Replace.Step = EKolvexJournalStep::Replace;
			Replace.Target = Project / Folder;
			Replace.Path = Replace.Target;
			Replace.Files = {FKolvexJournalFile{FString(), -1, 0}, FKolvexJournalFile{TEXT("/New.uasset"), 3, 0}};
			ASSERT_TRUE(KolvexInstallJournal::Save(Journal, JournalDir / FString::Printf(TEXT("run-%d.json"), Index)));
			// The copy comes after the journal announced it, as in a run.
			Temp.Write("Project/" + ToStd(Folder) + "/New.uasset", "new");
		}
		if (Case.bUnreadable)
		{
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"hostDir\": "), *(JournalDir / TEXT("run-0.json"))));
		}
		if (Case.bTargetRefusesMoves)
		{
			StandinFileFaults::SetFailMovesInto(Project / TEXT("Content"));
		}
		if (Case.bLockCannotBeMade)
		{
			// A read-only lock file: tests run as root, whom a read-only folder does not stop, and the lock cannot be
			// made either way.
			Temp.Write("Project/Saved/Kolvex/install.lock", "");
			std::filesystem::permissions(ToStd(Project / TEXT("Saved/Kolvex/install.lock")), std::filesystem::perms::owner_read);
		}
		int32 Warnings = 0;
		const int32 Listener = StandinLog::AddListener([&Warnings](const TCHAR*, ELogVerbosity::Type Verbosity, const FString&)
		{
			Warnings += Verbosity == ELogVerbosity::Warning ? 1 : 0;
		});

		Load();
		StandinLog::RemoveListener(Listener);
		StandinFileFaults::Reset();
		EXPECT_EQ(StandinSlate::GetNotifications().Num(), 0) << "told once the main window exists";
		StandinMainFrame::CreateMainFrame(FText::FromString(TEXT("Project - Unreal Editor")));

		ASSERT_EQ(StandinSlate::GetNotifications().Num(), 1);
		const TSharedRef<SNotificationItem> Toast = StandinSlate::GetNotifications()[0];
		EXPECT_EQ(ToStd(Toast->GetText().ToString()), Case.Expected);
		EXPECT_EQ(Toast->GetCompletionState(), Case.State);
		EXPECT_GE(Warnings, Case.Journals);
		EXPECT_EQ(IFileManager::Get().FileExists(*(JournalDir / TEXT("run-0.json"))), Case.bUnreadable || Case.bTargetRefusesMoves || Case.bLockCannotBeMade)
			<< "a journal goes only once its run is undone";
		if (Case.bUnreadable || Case.bLockCannotBeMade)
		{
			EXPECT_EQ(Temp.Read("Project/Content/Shared0/New.uasset"), "new") << "nothing is touched";
			EXPECT_EQ(Temp.Read("Project/Saved/Kolvex/Backups/20260101-120000-abcde0/Content/Shared0/Mine.uasset"), "mine");
		}
		else if (Case.bTargetRefusesMoves)
		{
			EXPECT_FALSE(Temp.Exists("Project/Content/Shared0"));
			EXPECT_EQ(Temp.Read("Project/Saved/Kolvex/Backups/20260101-120000-abcde0/Content/Shared0/Mine.uasset"), "mine");
		}
		else
		{
			for (int32 Index = 0; Index < Case.Journals; ++Index)
			{
				const std::string Folder = "Project/Content/Shared" + std::to_string(Index);
				EXPECT_EQ(Temp.Read(Folder + "/Mine.uasset"), "mine");
				EXPECT_FALSE(Temp.Exists(Folder + "/New.uasset"));
			}
			EXPECT_FALSE(Temp.Exists("Project/Saved/Kolvex/Backups/20260101-120000-abcde0"));
		}
		Unload();
		std::filesystem::remove_all(ToStd(Project / TEXT("Saved")));
		IFileManager::Get().DeleteDirectory(*(Project / TEXT("Content")), false, true);
		IFileManager::Get().DeleteDirectory(*JournalDir, false, true);
	}
	FPaths::SetProjectFilePath(FString());
}

// However many journals start-up found, the user gets one notification, and only once the editor's main window
// exists: not from start-up itself, not again when the main frame is made anew, not at all when the module goes
// before the main window comes (the automation checks have none) and at once for a module started after it.
TEST_F(KolvexModuleStartup, RecoveryIsOneNotificationShownWhenTheMainWindowExists)
{
	const FString Project = Temp.Path("Project");
	FPaths::SetProjectFilePath(Project / TEXT("Project.uproject"));
	const FString JournalDir = KolvexInstallJournal::GetHostJournalDir(KolvexFolders::GetUserDataDir(), Project);
	const auto WriteJournals = [&JournalDir]()
	{
		for (const TCHAR* Name : {TEXT("a.json"), TEXT("b.json"), TEXT("c.json")})
		{
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"targetDir\": "), *(JournalDir / Name)));
		}
	};
	const auto Texts = []()
	{
		TArray<FString> Result;
		for (const TSharedRef<SNotificationItem>& Item : StandinSlate::GetNotifications())
		{
			Result.Add(Item->GetText().ToString());
		}
		return Result;
	};

	struct FCase
	{
		const char* Name;
		bool bMainFrameBeforeLoad;
		bool bUnloadBeforeMainFrame;
		int32 Expected;
	};
	const FCase Cases[] = {
		{"main window made after start-up", false, false, 1},
		{"module started in an editor whose main window exists", true, false, 1},
		{"no main window while the module ran", false, true, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ResetEditorModel();
		WriteJournals();
		if (Case.bMainFrameBeforeLoad)
		{
			StandinMainFrame::CreateMainFrame(FText::FromString(TEXT("Project - Unreal Editor")));
		}
		Load();
		if (!Case.bMainFrameBeforeLoad)
		{
			EXPECT_TRUE(Texts().IsEmpty()) << "nothing before the main window";
		}
		if (Case.bUnloadBeforeMainFrame)
		{
			Unload();
		}
		StandinMainFrame::CreateMainFrame(FText::FromString(TEXT("Project - Unreal Editor")));
		// The editor can make its main frame again (a reset layout): the notice was for the start, not for each.
		StandinMainFrame::Reset();
		StandinMainFrame::CreateMainFrame(FText::FromString(TEXT("Project - Unreal Editor")));

		const TArray<FString> Shown = Texts();
		ASSERT_EQ(Shown.Num(), Case.Expected);
		if (Case.Expected == 1)
		{
			for (const TCHAR* Name : {TEXT("a.json"), TEXT("b.json"), TEXT("c.json")})
			{
				EXPECT_TRUE(Shown[0].Contains(JournalDir / Name)) << ToStd(Shown[0]);
			}
			EXPECT_EQ(StandinSlate::GetNotifications()[0]->GetCompletionState(), SNotificationItem::CS_Fail);
		}
		if (!Case.bUnloadBeforeMainFrame)
		{
			Unload();
		}
		IFileManager::Get().DeleteDirectory(*(Project / TEXT("Saved")), false, true);
		IFileManager::Get().DeleteDirectory(*JournalDir, false, true);
	}
	FPaths::SetProjectFilePath(FString());
}

TEST_F(KolvexModuleStartup, StartupLogsNoErrorAndStartsNetworkWorkOnlyWhenTheEngineIsReady)
{
	FKolvexScriptedService Service;
	GetMutableDefault<UKolvexSettings>()->SiteBaseUrl = Service.BaseUrl();
	FModuleTestErrorCount Errors;
	Load();
	StandinToolMenus::SetMenusReady();
	KolvexTestUtil::Settle(Service.ProbeUrl());
	EXPECT_EQ(Service.GetRequests().Num(), 0);

	Service.Script(FKolvexScriptedService::VersionRoute, 200, TEXT("{\"latest\":\"2.3.4\",\"minimum\":\"1.0.0\"}"));
	FCoreDelegates::OnFEngineLoopInitComplete.Broadcast();
	EXPECT_TRUE(KolvexTestUtil::WaitUntil([&Service]() { return Service.RequestsTo(FKolvexScriptedService::VersionRoute).Num() == 1; }));
	Unload();
	EXPECT_EQ(Errors.Get(), 0);

	// Unloaded, the module no longer answers the engine's event.
	FCoreDelegates::OnFEngineLoopInitComplete.Broadcast();
	KolvexTestUtil::Settle(Service.ProbeUrl());
	EXPECT_EQ(Service.RequestsTo(FKolvexScriptedService::VersionRoute).Num(), 1);
}

TEST_F(KolvexModuleMenus, SpawnerAndBothMenuEntriesGiveOneStoreTab)
{
	FKolvexModule& Module = Load();
	// The menus are extended only once they are ready.
	EXPECT_FALSE(StandinToolMenus::FindEntry(TEXT("OpenKolvex")).IsSet());
	EXPECT_TRUE(StandinToolMenus::HasPendingStartupCallbackFor(&Module));
	StandinToolMenus::SetMenusReady();

	const StandinSlate::FTabRecord Spawner = StandinSlate::GetTabRecord(TEXT("Kolvex"));
	EXPECT_TRUE(Spawner.bRegistered);
	EXPECT_EQ(ToStd(Spawner.DisplayName.ToString()), "Kolvex");
	EXPECT_EQ(Spawner.Icon.GetStyleSetName(), FName(TEXT("KolvexStyle")));
	EXPECT_EQ(Spawner.Icon.GetStyleName(), FName(TEXT("Kolvex.Icon")));
	EXPECT_EQ(Spawner.MenuType, ETabSpawnerMenuType::Hidden);

	struct FEntryCase
	{
		const TCHAR* Name;
		const TCHAR* Menu;
		const TCHAR* Section;
		EMultiBlockType Type;
	};
	const FEntryCase Entries[] = {
		{ TEXT("OpenKolvex"), TEXT("LevelEditor.LevelEditorToolBar"), TEXT("Settings"), EMultiBlockType::ToolBarButton },
		{ TEXT("OpenKolvexWindow"), TEXT("LevelEditor.MainMenu.Window"), TEXT("Kolvex"), EMultiBlockType::MenuEntry },
	};
	for (const FEntryCase& Case : Entries)
	{
		SCOPED_TRACE(ToStd(Case.Name));
		const TOptional<StandinToolMenus::FEntryRecord> Entry = StandinToolMenus::FindEntry(Case.Name);
		ASSERT_TRUE(Entry.IsSet());
		EXPECT_EQ(Entry->MenuName, FName(Case.Menu));
		EXPECT_EQ(Entry->SectionName, FName(Case.Section));
		EXPECT_EQ(Entry->Entry.Type, Case.Type);
		EXPECT_EQ(Entry->Entry.UserInterfaceActionType, EUserInterfaceActionType::Button);
		EXPECT_EQ(ToStd(Entry->Entry.Label.Get().ToString()), "Kolvex");
		EXPECT_EQ(ToStd(Entry->Entry.ToolTip.Get().ToString()), "Browse BRINMAR and install resources into this project.");
		EXPECT_EQ(Entry->Entry.Icon.Get().GetStyleName(), FName(TEXT("Kolvex.Icon")));
		EXPECT_TRUE(Entry->Entry.Owner == FToolMenuOwner(&Module));
		EXPECT_TRUE(StandinToolMenus::ExecuteEntry(Case.Name));
	}

	const StandinSlate::FTabRecord Opened = StandinSlate::GetTabRecord(TEXT("Kolvex"));
	EXPECT_EQ(Opened.SpawnCount, 1);
	ASSERT_EQ(StandinSlate::GetLiveTabs().Num(), 1);
	const TSharedRef<SDockTab> Tab = StandinSlate::GetLiveTabs()[0];
	EXPECT_EQ(Tab->GetTabRole(), ETabRole::NomadTab);
	EXPECT_EQ(Tab->GetContent()->GetType(), FName(TEXT("SKolvexTab")));

	Unload();
	EXPECT_EQ(StandinToolMenus::GetEntries().Num(), 0);
	EXPECT_FALSE(StandinSlate::GetTabRecord(TEXT("Kolvex")).bRegistered);
}

TEST_F(KolvexModuleMenus, UnloadBeforeTheMenusAreReadyLeavesNoStartupCallback)
{
	FKolvexModule& Module = Load();
	const void* ModuleAddress = &Module;
	Unload();
	EXPECT_FALSE(StandinToolMenus::HasPendingStartupCallbackFor(ModuleAddress));
	StandinToolMenus::SetMenusReady();
	EXPECT_EQ(StandinToolMenus::GetEntries().Num(), 0);
}

TEST_F(KolvexModuleShutdown, ShutdownTakesEverythingBackInOrderBeforeTheControllerGoes)
{
	FKolvexModule& Module = Load();
	StandinToolMenus::SetMenusReady();
	// The probe dies with the controller's hooks, that is inside the controller's destructor, and notes what was
	// already taken back then.
	bool bControllerGone = false;
	bool bNotificationsExpired = false;
	bool bSpawnerGone = false;
	bool bSettingsGone = false;
	bool bMenusGone = false;
	bool bStyleStillThere = false;
	{
		const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller = ControllerOf(Module);
		Controller->OnItemStateChanged(FGuid::NewGuid(), Phase(EKolvexInstallPhase::Extracting, TEXT("One")));
		Controller->OnItemStateChanged(FGuid::NewGuid(), Phase(EKolvexInstallPhase::Installing, TEXT("Two"), 1, 4));
		TSharedRef<FModuleTestDeathProbe> Probe = MakeShared<FModuleTestDeathProbe>();
		Probe->OnDeath = [&]()
		{
			bControllerGone = true;
			bNotificationsExpired = StandinSlate::GetNotifications().Num() == 2;
			for (const TSharedRef<SNotificationItem>& Item : StandinSlate::GetNotifications())
			{
				bNotificationsExpired &= Item->IsExpired() && Item->GetCompletionState() == SNotificationItem::CS_None;
			}
			bSpawnerGone = !StandinSlate::GetTabRecord(TEXT("Kolvex")).bRegistered;
			bSettingsGone = StandinSettings::GetSections().Num() == 0;
			bMenusGone = StandinToolMenus::GetEntries().Num() == 0;
			bStyleStillThere = FSlateStyleRegistry::FindSlateStyle(TEXT("KolvexStyle")) != nullptr;
		};
		Controller->OnPageEvent = [Probe](const FString&, const FString&) {};
	}
	Unload();
	EXPECT_TRUE(bControllerGone);
	EXPECT_TRUE(bNotificationsExpired);
	EXPECT_TRUE(bSpawnerGone);
	EXPECT_TRUE(bSettingsGone);
	EXPECT_TRUE(bMenusGone);
	EXPECT_TRUE(bStyleStillThere);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("KolvexStyle")), nullptr);
}

// Shut-down closes the open store tab, so that after a reload the next open spawns a tab of the new controller
// instead of bringing back one whose controller is gone.
TEST_F(KolvexModuleShutdown, AfterAReloadTheStoreTabOpensAnewAndWorks)
{
	const FTabId StoreTabId(TEXT("Kolvex"));
	Load();
	const TSharedPtr<SDockTab> First = FGlobalTabmanager::Get()->TryInvokeTab(StoreTabId);
	ASSERT_TRUE(First.IsValid());
	const TWeakPtr<SDockTab> FirstWeak = First;
	Unload();
	EXPECT_TRUE(StandinSlate::GetLiveTabs().IsEmpty()) << "the open tab is closed with the module";

	FKolvexModule& Reloaded = Load();
	const TSharedPtr<SDockTab> Second = FGlobalTabmanager::Get()->TryInvokeTab(StoreTabId);
	ASSERT_TRUE(Second.IsValid());
	EXPECT_NE(Second, First);
	ASSERT_EQ(StandinSlate::GetLiveTabs().Num(), 1);
	ASSERT_EQ(Second->GetContent()->GetType(), FName(TEXT("SKolvexTab")));
	const TSharedRef<SKolvexTab> Content = StaticCastSharedRef<SKolvexTab>(Second->GetContent());
	// A working tab shows the store page of a living controller and takes the page events of the new controller.
	EXPECT_NE(ToStd(Content->GetPortalUrl()), "about:blank");
	EXPECT_TRUE(ControllerOf(Reloaded)->OnPageEvent) << "the tab took the new controller's page events";
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller = ControllerOf(Reloaded);
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Controller]() { return !Controller->bUpdateInFlight; }));
	const TArray<TSharedRef<SWidget>> Buttons = StandinSlateCore::FindWidgetsOfType(Content, TEXT("SButton"));
	ASSERT_FALSE(Buttons.IsEmpty());
	EXPECT_TRUE(StandinSlateCore::CanInteract(Buttons[0])) << "the check-for-updates button";
}

// The editor's exit as the engine runs it: the pre-exit event, then the thread pool's destruction, which lets the work
// under way finish and waits for it, then the modules' shut-down. The controller's work under way (here a worker that
// goes on until the stop flag rises, as an install does) must have been told to stop by then, or the editor would wait
// for it inside the pool's destruction. After its shut-down the module no longer answers the event.
TEST_F(KolvexModuleShutdown, TheEnginesPreExitStopsTheControllersWorkBeforeThePoolGoes)
{
	KolvexTestUtil::FEngineExitPool ExitPool;
	FKolvexModule& Module = Load();
	const FKolvexStopFlag StopFlag = ControllerOf(Module)->StopFlag;
	const TSharedRef<std::atomic<bool>, ESPMode::ThreadSafe> bStarted = MakeShared<std::atomic<bool>, ESPMode::ThreadSafe>(false);
	Async(EAsyncExecution::ThreadPool, [StopFlag, bStarted]()
	{
		*bStarted = true;
		while (!StopFlag.IsRaised())
		{
			FPlatformProcess::Sleep(0.001f);
		}
	});
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&bStarted]() { return bStarted->load(); }));

	FCoreDelegates::OnPreExit.Broadcast();
	EXPECT_TRUE(StopFlag.IsRaised());
	KolvexTestUtil::RunOrEndHung("destroying the pool with the controller's work under way", 20.0, [&ExitPool]() { ExitPool.DestroyPool(); });
	Unload();
	EXPECT_FALSE(FCoreDelegates::OnPreExit.IsBound());
}

TEST_F(KolvexModuleShutdown, ControllerThatOutlivesTheModuleKeepsNoHookIntoIt)
{
	FKolvexModule& Module = Load();
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller = ControllerOf(Module);
	const TFunction<void(const FString&, const FString&)> PageEvent = [](const FString&, const FString&) {};
	Controller->OnPageEvent = PageEvent;
	Unload();
	// An open report window keeps the controller; a late notice, resume offer, install result or self-update must
	// not reach the unloaded module.
	EXPECT_FALSE(Controller->OnNotify);
	EXPECT_FALSE(Controller->OnItemStateChanged);
	EXPECT_FALSE(Controller->OnSelfUpdated);
	EXPECT_FALSE(Controller->OnOfferResume);
	EXPECT_FALSE(Controller->OnInstallFinished);
	// The tab's hook is the tab's to clear.
	EXPECT_TRUE(Controller->OnPageEvent);
}

TEST_F(KolvexModuleShutdown, WithSlateDownTheSpawnerStaysAndNotificationsAreOnlyForgotten)
{
	FKolvexModule& Module = Load();
	const FGuid First = FGuid::NewGuid();
	ControllerOf(Module)->OnItemStateChanged(First, Phase(EKolvexInstallPhase::Checking, TEXT("One")));
	ControllerOf(Module)->OnItemStateChanged(FGuid::NewGuid(), Phase(EKolvexInstallPhase::Checking, TEXT("Two")));
	ASSERT_EQ(StandinSlate::GetNotifications().Num(), 2);
	StandinSlate::SetInitialized(false);
	ControllerOf(Module)->OnNotify(FText::FromString(TEXT("dropped")));
	ControllerOf(Module)->OnItemStateChanged(FGuid::NewGuid(), Phase(EKolvexInstallPhase::Extracting, TEXT("Three")));
	ControllerOf(Module)->OnItemStateChanged(First, Phase(EKolvexInstallPhase::Installing, TEXT("One")));
	EXPECT_EQ(StandinSlate::GetNotifications().Num(), 2);
	EXPECT_EQ(FKolvexModuleTestAccess::CountJobNotifications(Module), 1);
	Unload();
	EXPECT_TRUE(StandinSlate::GetTabRecord(TEXT("Kolvex")).bRegistered);
	for (const TSharedRef<SNotificationItem>& Item : StandinSlate::GetNotifications())
	{
		EXPECT_FALSE(Item->IsExpired());
	}
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("KolvexStyle")), nullptr);
}

TEST_F(KolvexModuleNotifications, JobProgressTextFollowsThePhaseAndTheLanguage)
{
	struct FCase
	{
		const TCHAR* Language;
		EKolvexInstallPhase Phase;
		int32 Done;
		int32 Total;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ TEXT("en"), EKolvexInstallPhase::Extracting, 0, 0, "Extracting Rock {0} Pack..." },
		{ TEXT("en"), EKolvexInstallPhase::Checking, 0, 0, "Checking Rock {0} Pack..." },
		{ TEXT("en"), EKolvexInstallPhase::WaitingToInstall, 0, 0, "Waiting to install Rock {0} Pack..." },
		{ TEXT("en"), EKolvexInstallPhase::Installing, 2, 5, "Installing Rock {0} Pack (2/5)..." },
		{ TEXT("en"), EKolvexInstallPhase::Installing, 2, 0, "Installing Rock {0} Pack..." },
		{ TEXT("en"), EKolvexInstallPhase::Installing, 0, -1, "Installing Rock {0} Pack..." },
		{ TEXT("en"), EKolvexInstallPhase::Importing, 0, 3, "Importing Rock {0} Pack..." },
		{ TEXT("en"), EKolvexInstallPhase::WaitingForOtherInstall, 0, 0, "Waiting for another install into this project before installing Rock {0} Pack..." },
		{ TEXT("en"), EKolvexInstallPhase::None, 0, 0, "" },
		{ TEXT("en"), EKolvexInstallPhase::ReadyToInstall, 0, 0, "" },
		{ TEXT("en"), (EKolvexInstallPhase)42, 0, 0, "" },
		{ TEXT("ZH"), EKolvexInstallPhase::Extracting, 0, 0, "正在解压「Rock {0} Pack」…" },
		{ TEXT("zh"), EKolvexInstallPhase::Checking, 0, 0, "正在检查「Rock {0} Pack」…" },
		{ TEXT("zh"), EKolvexInstallPhase::WaitingToInstall, 0, 0, "排队安装「Rock {0} Pack」…" },
		{ TEXT("zh"), EKolvexInstallPhase::Installing, 2, 5, "正在安装「Rock {0} Pack」(2/5)…" },
		{ TEXT("zh"), EKolvexInstallPhase::Installing, 2, 0, "正在安装「Rock {0} Pack」…" },
		{ TEXT("zh"), EKolvexInstallPhase::Importing, 0, 0, "正在导入「Rock {0} Pack」…" },
		{ TEXT("zh"), EKolvexInstallPhase::WaitingForOtherInstall, 0, 0, "等待本工程的另一项安装结束后再安装「Rock {0} Pack」…" },
		{ TEXT("zh"), EKolvexInstallPhase::ReadyToInstall, 0, 0, "" },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Expected);
		GetMutableDefault<UKolvexSettings>()->Language = Case.Language;
		// A name that looks like a format argument stays as it is.
		EXPECT_EQ(ToStd(MakeJobProgressText(Phase(Case.Phase, TEXT("Rock {0} Pack"), Case.Done, Case.Total)).ToString()), Case.Expected);
	}
}

TEST_F(KolvexModuleNotifications, OneNotificationPerJobChangesItsTextAndFadesOutWithAPhaseWithoutText)
{
	FKolvexModule& Module = Load();
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller = ControllerOf(Module);
	const FGuid First = FGuid::NewGuid();
	const FGuid Second = FGuid::NewGuid();
	const FGuid Unshown = FGuid::NewGuid();

	Controller->OnItemStateChanged(Unshown, Phase(EKolvexInstallPhase::ReadyToInstall, TEXT("Quiet")));
	Controller->OnItemStateChanged(Unshown, Phase(EKolvexInstallPhase::None, TEXT("Quiet")));
	EXPECT_EQ(StandinSlate::GetNotifications().Num(), 0);
	EXPECT_EQ(FKolvexModuleTestAccess::CountJobNotifications(Module), 0);

	Controller->OnItemStateChanged(First, Phase(EKolvexInstallPhase::Extracting, TEXT("Rocks")));
	Controller->OnItemStateChanged(Second, Phase(EKolvexInstallPhase::Extracting, TEXT("Trees")));
	Controller->OnItemStateChanged(First, Phase(EKolvexInstallPhase::Checking, TEXT("Rocks")));
	// A language change shows at the next update.
	GetMutableDefault<UKolvexSettings>()->Language = TEXT("zh");
	Controller->OnItemStateChanged(Second, Phase(EKolvexInstallPhase::Checking, TEXT("Trees")));
	GetMutableDefault<UKolvexSettings>()->Language = TEXT("en");

	TArray<TSharedRef<SNotificationItem>> Items = StandinSlate::GetNotifications();
	ASSERT_EQ(Items.Num(), 2);
	EXPECT_EQ(FKolvexModuleTestAccess::CountJobNotifications(Module), 2);
	EXPECT_EQ(ToStd(Items[0]->GetText().ToString()), "Checking Rocks...");
	EXPECT_EQ(ToStd(Items[1]->GetText().ToString()), "正在检查「Trees」…");
	for (const TSharedRef<SNotificationItem>& Item : Items)
	{
		const FNotificationInfo& Info = Item->GetInfo();
		EXPECT_FLOAT_EQ(Info.FadeInDuration, 0.1f);
		EXPECT_FLOAT_EQ(Info.FadeOutDuration, 0.5f);
		EXPECT_FLOAT_EQ(Info.ExpireDuration, 0.0f);
		EXPECT_FALSE(Info.bUseLargeFont);
		EXPECT_FALSE(Info.bFireAndForget);
		EXPECT_TRUE(Info.bUseThrobber);
		EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_Pending);
	}

	Controller->OnItemStateChanged(First, Phase(EKolvexInstallPhase::None, TEXT("Rocks")));
	EXPECT_TRUE(Items[0]->IsExpired());
	EXPECT_FALSE(Items[1]->IsExpired());
	EXPECT_EQ(Items[0]->GetCompletionStateHistory(), (TArray<SNotificationItem::ECompletionState>{ SNotificationItem::CS_Pending, SNotificationItem::CS_None }));
	Controller->OnItemStateChanged(Second, Phase(EKolvexInstallPhase::ReadyToInstall, TEXT("Trees")));
	EXPECT_TRUE(Items[1]->IsExpired());
	EXPECT_EQ(FKolvexModuleTestAccess::CountJobNotifications(Module), 0);

	// After the user confirmed, the waiting job gets a notification of its own again.
	Controller->OnItemStateChanged(Second, Phase(EKolvexInstallPhase::WaitingToInstall, TEXT("Trees")));
	Items = StandinSlate::GetNotifications();
	ASSERT_EQ(Items.Num(), 3);
	EXPECT_EQ(ToStd(Items[2]->GetText().ToString()), "Waiting to install Trees...");
}

TEST_F(KolvexModuleNotifications, RefusedNotificationKeepsNoEntrySoTheNextUpdateTriesAgain)
{
	FKolvexModule& Module = Load();
	const FGuid Job = FGuid::NewGuid();
	StandinSlate::SetAddNotificationReturnsNull(true);
	ControllerOf(Module)->OnItemStateChanged(Job, Phase(EKolvexInstallPhase::Extracting, TEXT("Rocks")));
	ControllerOf(Module)->OnNotify(FText::FromString(TEXT("lost")));
	EXPECT_EQ(FKolvexModuleTestAccess::CountJobNotifications(Module), 0);
	StandinSlate::SetAddNotificationReturnsNull(false);
	ControllerOf(Module)->OnItemStateChanged(Job, Phase(EKolvexInstallPhase::Checking, TEXT("Rocks")));
	ASSERT_EQ(StandinSlate::GetNotifications().Num(), 1);
	EXPECT_EQ(ToStd(StandinSlate::GetNotifications()[0]->GetText().ToString()), "Checking Rocks...");
	EXPECT_EQ(FKolvexModuleTestAccess::CountJobNotifications(Module), 1);
}

TEST_F(KolvexModuleNotifications, ControllerMessagesAreFailureToastsThatExpireByThemselves)
{
	FKolvexModule& Module = Load();
	ControllerOf(Module)->OnNotify(FText::FromString(TEXT("Download failed.")));
	ASSERT_EQ(StandinSlate::GetNotifications().Num(), 1);
	const TSharedRef<SNotificationItem> Toast = StandinSlate::GetNotifications()[0];
	EXPECT_EQ(ToStd(Toast->GetText().ToString()), "Download failed.");
	EXPECT_EQ(Toast->GetCompletionState(), SNotificationItem::CS_Fail);
	EXPECT_FLOAT_EQ(Toast->GetInfo().FadeInDuration, 0.1f);
	EXPECT_FLOAT_EQ(Toast->GetInfo().FadeOutDuration, 2.0f);
	EXPECT_FLOAT_EQ(Toast->GetInfo().ExpireDuration, 8.0f);
	EXPECT_FALSE(Toast->GetInfo().bUseLargeFont);
	EXPECT_TRUE(Toast->GetInfo().bFireAndForget);
	EXPECT_EQ(FKolvexModuleTestAccess::CountJobNotifications(Module), 0);
}

TEST_F(KolvexModuleQuestions, InstallResultsShowTheToastAndAskTheFollowUpQuestion)
{
	const FString ProjectFile = Temp.Path("My Projects/Rock Valley/Rock Valley.uproject");
	const FString EnabledQuestion = TEXT("Enabled the engine plugins this resource uses: Water, Niagara.\nThey load when the editor restarts. Restart now?");
	/** One row, built by named steps so that each step reads against the result's field or the expectation it sets. */
	struct FCase
	{
		explicit FCase(const char* InName)
			: Name(InName)
		{
		}

		FCase& Chinese() { Language = TEXT("zh"); return *this; }
		FCase& Succeeded() { Result.bOk = true; return *this; }
		FCase& Cancelled() { Result.bCancelled = true; return *this; }
		FCase& Failed() { Result.Code = TEXT("install_problems"); return *this; }
		FCase& Missing(const TArray<FString>& Names) { Result.MissingPlugins = Names; return *this; }
		FCase& Enabled(const TArray<FString>& Names) { Result.EnabledPlugins = Names; return *this; }
		FCase& RestartNeeded() { Result.bRestartNeeded = true; return *this; }
		FCase& NewProject(const FString& File) { Result.NewProjectFile = File; return *this; }
		FCase& Answer(EAppReturnType::Type Answer) { Answers.Add(Answer); return *this; }
		FCase& Toast(const FString& Text) { ExpectedToast = Text; return *this; }
		FCase& Asks(const FString& Question) { ExpectedQuestions.Add(Question); return *this; }
		FCase& Restarts(int32 Count) { ExpectedRestarts = Count; return *this; }
		FCase& Launches() { bExpectLaunch = true; return *this; }

		const char* Name;
		const TCHAR* Language = TEXT("en");
		FKolvexInstallResult Result;
		TArray<EAppReturnType::Type> Answers;
		FString ExpectedToast;
		TArray<FString> ExpectedQuestions;
		int32 ExpectedRestarts = 0;
		bool bExpectLaunch = false;
	};
	const FString RestartQuestion = TEXT("New plugins load when the editor restarts. Restart now?");
	const FString OpenQuestion = TEXT("The project is ready. Open it with this engine now?");
	const FCase Cases[] = {
		FCase("plain success").Succeeded().Toast(TEXT("Installed.")),
		FCase("missing plugins").Succeeded().Missing({ TEXT("Alpha"), TEXT("Beta") })
			.Toast(TEXT("Installed.\nAlso needs (get these yourself): Alpha, Beta")),
		FCase("missing plugins in Chinese").Chinese().Succeeded().Missing({ TEXT("Alpha"), TEXT("Beta") })
			.Toast(TEXT("安装完成。\n还需要以下插件（请自行获取）：Alpha, Beta")),
		FCase("cancelled").Cancelled().RestartNeeded().NewProject(ProjectFile),
		FCase("failed").Failed().Missing({ TEXT("Alpha") }).RestartNeeded(),
		FCase("restart yes").Succeeded().RestartNeeded().Answer(EAppReturnType::Yes)
			.Toast(TEXT("Installed.")).Asks(RestartQuestion).Restarts(1),
		FCase("restart no").Succeeded().RestartNeeded().Answer(EAppReturnType::No)
			.Toast(TEXT("Installed.")).Asks(RestartQuestion),
		FCase("restart with enabled plugins").Succeeded().Enabled({ TEXT("Water"), TEXT("Niagara") }).RestartNeeded()
			.Answer(EAppReturnType::Yes).Toast(TEXT("Installed.")).Asks(EnabledQuestion).Restarts(1),
		FCase("restart with enabled plugins in Chinese").Chinese().Succeeded().Enabled({ TEXT("Water") }).RestartNeeded()
			.Answer(EAppReturnType::No).Toast(TEXT("安装完成。"))
			.Asks(TEXT("已启用该资源需要的引擎插件：Water。\n需要重启编辑器后才会加载，现在重启吗？")),
		FCase("new project yes, restart flag ignored").Succeeded().Enabled({ TEXT("Water") }).RestartNeeded()
			.NewProject(ProjectFile).Answer(EAppReturnType::Yes).Toast(TEXT("Installed.")).Asks(OpenQuestion).Launches(),
		FCase("new project no").Succeeded().RestartNeeded().NewProject(ProjectFile).Answer(EAppReturnType::No)
			.Toast(TEXT("Installed.")).Asks(OpenQuestion),
		FCase("new project in Chinese").Chinese().Succeeded().NewProject(ProjectFile).Answer(EAppReturnType::No)
			.Toast(TEXT("安装完成。")).Asks(TEXT("工程已就绪，现在用当前引擎打开吗？")),
	};
	FKolvexModule& Module = Load();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ResetEditorModel();
		GetMutableDefault<UKolvexSettings>()->Language = Case.Language;
		for (const EAppReturnType::Type Answer : Case.Answers)
		{
			StandinMessageDialog::QueueAnswer(Answer);
		}
		ControllerOf(Module)->OnInstallFinished(Case.Result);

		const TArray<TSharedRef<SNotificationItem>> Toasts = StandinSlate::GetNotifications();
		if (Case.ExpectedToast.IsEmpty())
		{
			EXPECT_EQ(Toasts.Num(), 0);
		}
		else
		{
			ASSERT_EQ(Toasts.Num(), 1);
			EXPECT_EQ(ToStd(Toasts[0]->GetText().ToString()), ToStd(Case.ExpectedToast));
			EXPECT_EQ(Toasts[0]->GetCompletionState(), SNotificationItem::CS_Success);
			EXPECT_FLOAT_EQ(Toasts[0]->GetInfo().ExpireDuration, 8.0f);
		}
		const TArray<FString>& Expected = Case.ExpectedQuestions;
		const TArray<FString> Asked = QuestionTexts();
		ASSERT_EQ(Asked.Num(), Expected.Num());
		for (int32 Index = 0; Index < Asked.Num(); ++Index)
		{
			EXPECT_EQ(ToStd(Asked[Index]), ToStd(Expected[Index]));
		}
		const TArray<bool> Restarts = StandinUnrealEdMisc::GetRestartRequests();
		ASSERT_EQ(Restarts.Num(), Case.ExpectedRestarts);
		for (const bool bWarn : Restarts)
		{
			EXPECT_TRUE(bWarn);
		}

		const TArray<StandinLaunch::FRecord> Launches = StandinLaunch::GetRecords();
		ASSERT_EQ(Launches.Num(), Case.bExpectLaunch ? 1 : 0);
		if (Case.bExpectLaunch)
		{
			// The project path with its blanks arrives as one argument, and the new editor's handle is not kept.
			EXPECT_EQ(Launches[0].Kind, StandinLaunch::EKind::Process);
			EXPECT_EQ(ToStd(Launches[0].Target), ToStd(FPlatformProcess::ExecutablePath()));
			ASSERT_EQ(Launches[0].Arguments.Num(), 1);
			EXPECT_EQ(ToStd(Launches[0].Arguments[0]), ToStd(ProjectFile));
			EXPECT_TRUE(Launches[0].bDetached);
			EXPECT_TRUE(Launches[0].WorkingDirectory.IsEmpty());
			EXPECT_TRUE(Launches[0].bClosed);
		}
	}
}

TEST_F(KolvexModuleQuestions, ResumeOfferAndSelfUpdateAskAndPassTheAnswerOn)
{
	struct FCase
	{
		const TCHAR* Language;
		EAppReturnType::Type Answer;
		const char* ResumeQuestion;
		const char* UpdateQuestion;
	};
	const FCase Cases[] = {
		{ TEXT("en"), EAppReturnType::Yes, "3 unfinished Kolvex downloads. Continue them?",
			"Kolvex has been updated to 1.2.3-rc.1. It loads when the editor restarts. Restart now?" },
		{ TEXT("en"), EAppReturnType::No, "3 unfinished Kolvex downloads. Continue them?",
			"Kolvex has been updated to 1.2.3-rc.1. It loads when the editor restarts. Restart now?" },
		{ TEXT("zh"), EAppReturnType::Yes, "有 3 个未完成的 Kolvex 下载，继续吗？", "Kolvex 已更新到 1.2.3-rc.1，重启编辑器后生效。现在重启吗？" },
	};
	FKolvexModule& Module = Load();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.ResumeQuestion);
		ResetEditorModel();
		GetMutableDefault<UKolvexSettings>()->Language = Case.Language;
		StandinMessageDialog::QueueAnswer(Case.Answer);
		StandinMessageDialog::QueueAnswer(Case.Answer);
		TArray<bool> Answers;
		ControllerOf(Module)->OnOfferResume(3, [&Answers](bool bContinue) { Answers.Add(bContinue); });
		ControllerOf(Module)->OnSelfUpdated(TEXT("1.2.3-rc.1"));

		EXPECT_EQ(Answers, (TArray<bool>{ Case.Answer == EAppReturnType::Yes }));
		const TArray<FString> Asked = QuestionTexts();
		ASSERT_EQ(Asked.Num(), 2);
		EXPECT_EQ(ToStd(Asked[0]), Case.ResumeQuestion);
		EXPECT_EQ(ToStd(Asked[1]), Case.UpdateQuestion);
		EXPECT_EQ(StandinUnrealEdMisc::GetRestartRequests().Num(), Case.Answer == EAppReturnType::Yes ? 1 : 0);
		EXPECT_EQ(StandinSlate::GetNotifications().Num(), 0);
	}
}
