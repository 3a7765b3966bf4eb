#include "Framework/Docking/TabManager.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "SamplePoolAtExit.h"
#include "ToolMenus.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Text/STextBlock.h"

DEFINE_LOG_CATEGORY_STATIC(LogAutomationSamples, Log, All);

namespace
{
	const FName SamplesTabId(TEXT("SamplesTab"));
}

/**
 * The sample checks register through their static instances when this library loads. The module itself adds one
 * menu entry that opens a tab, registered the way an editor plugin does it, so the stand-in editor's own commands can
 * be tried on it, and logs the engine-ready step and the main frame's creation, so a run shows which it had and when.
 */
class FAutomationSamplesModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		FGlobalTabmanager::Get()->RegisterNomadTabSpawner(SamplesTabId, FOnSpawnTab::CreateRaw(this, &FAutomationSamplesModule::SpawnTab))
			.SetDisplayName(FText::FromString(TEXT("Samples")))
			.SetMenuType(ETabSpawnerMenuType::Hidden);
		UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(this, &FAutomationSamplesModule::RegisterMenus));
		EngineReadyHandle = FCoreDelegates::OnFEngineLoopInitComplete.AddLambda([]()
		{
			UE_LOG(LogAutomationSamples, Display, TEXT("Samples: the engine loop is initialised"));
		});
		MainFrameHandle = IMainFrameModule::Get().OnMainFrameCreationFinished().AddLambda([](TSharedPtr<SWindow> Window, bool bIsNewProjectWindow)
		{
			UE_LOG(LogAutomationSamples, Display, TEXT("Samples: the main frame is made (window %s, new-project window %d)"),
				Window.IsValid() ? TEXT("given") : TEXT("missing"), bIsNewProjectWindow ? 1 : 0);
		});
		PreExitHandle = FCoreDelegates::OnPreExit.AddStatic(&AutomationSamples::ReportPoolWorkAtPreExit);
	}

	virtual void ShutdownModule() override
	{
		FCoreDelegates::OnPreExit.Remove(PreExitHandle);
		AutomationSamples::ReportPoolWorkAtShutdown();
		FCoreDelegates::OnFEngineLoopInitComplete.Remove(EngineReadyHandle);
		if (IMainFrameModule* MainFrame = FModuleManager::GetModulePtr<IMainFrameModule>(TEXT("MainFrame")))
		{
			MainFrame->OnMainFrameCreationFinished().Remove(MainFrameHandle);
		}
		UToolMenus::UnRegisterStartupCallback(this);
		UToolMenus::UnregisterOwner(this);
		FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(SamplesTabId);
	}

private:
	TSharedRef<SDockTab> SpawnTab(const FSpawnTabArgs& Args)
	{
		return SNew(SDockTab)
			.TabRole(ETabRole::NomadTab)
			.Label(FText::FromString(TEXT("Samples")))
			[
				SNew(STextBlock)
				.Text(FText::FromString(TEXT("Samples tab")))
			];
	}

	void RegisterMenus()
	{
		FToolMenuOwnerScoped OwnerScoped(this);
		UToolMenu* Menu = UToolMenus::Get()->ExtendMenu(TEXT("LevelEditor.MainMenu.Window"));
		Menu->FindOrAddSection(TEXT("Samples")).AddMenuEntry(TEXT("SamplesOpenTab"), FText::FromString(TEXT("Samples")), FText::FromString(TEXT("Opens the samples tab")),
			FSlateIcon(), FUIAction(FExecuteAction::CreateLambda([]() { FGlobalTabmanager::Get()->TryInvokeTab(FTabId(SamplesTabId)); })));
	}

	FDelegateHandle EngineReadyHandle;
	FDelegateHandle MainFrameHandle;
	FDelegateHandle PreExitHandle;
};

IMPLEMENT_MODULE(FAutomationSamplesModule, AutomationSamples)
