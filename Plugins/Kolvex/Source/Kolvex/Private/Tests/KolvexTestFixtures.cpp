#include "Tests/KolvexTestFixtures.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"

FString KolvexTest::FixturePath(const FString& Name)
{
	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Kolvex"));
	const FString BaseDir = Plugin.IsValid() ? Plugin->GetBaseDir() : FString();
	return FPaths::Combine(BaseDir, TEXT("Tests/Fixtures/Archives"), Name);
}

#endif
