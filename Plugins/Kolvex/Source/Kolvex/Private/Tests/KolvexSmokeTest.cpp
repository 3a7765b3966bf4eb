// The automation check that the module loads and registers its tab.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Framework/Docking/TabManager.h"
#include "Interfaces/IPluginManager.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexSmokeTest, "Kolvex.Smoke.ModuleLoadsAndRegistersItsTab",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexSmokeTest::RunTest(const FString& Parameters)
{
	// Only asks the engine what a started plugin must have left behind; opens nothing and changes nothing.
	TestTrue(TEXT("Kolvex module is loaded"), FModuleManager::Get().IsModuleLoaded(TEXT("Kolvex")));
	TestTrue(TEXT("Kolvex tab spawner is registered"), FGlobalTabmanager::Get()->HasTabSpawner(TEXT("Kolvex")));
	// The store tab embeds the web browser widget, so enabling this plugin must have enabled its provider too.
	const TSharedPtr<IPlugin> WebBrowser = IPluginManager::Get().FindPlugin(TEXT("WebBrowserWidget"));
	TestTrue(TEXT("the Web Browser plugin is enabled with Kolvex"), WebBrowser.IsValid() && WebBrowser->IsEnabled());
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
