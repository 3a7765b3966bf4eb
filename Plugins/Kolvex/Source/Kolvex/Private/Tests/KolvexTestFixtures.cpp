// Shared fixtures of the automation checks: fixture paths, sandbox folders and a controller configured for the fake service.

#include "Tests/KolvexTestFixtures.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Interfaces/IPluginManager.h"
#include "Service/KolvexMemorySecretStore.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

FString KolvexTest::FixturePath(const FString& Name)
{
	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Kolvex"));
	const FString BaseDir = Plugin.IsValid() ? Plugin->GetBaseDir() : FString();
	return FPaths::Combine(BaseDir, TEXT("Tests/Fixtures/Archives"), Name);
}

FString KolvexTest::MakeSandboxRoot()
{
	return FPaths::ConvertRelativePathToFull(
		FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("KolvexTests"), FGuid::NewGuid().ToString(EGuidFormats::Short)));
}

bool KolvexTest::IsStrictlyInside(const FString& Path, const FString& Folder)
{
	const auto Resolve = [](const FString& In, FString& Out)
	{
		Out = FPaths::ConvertRelativePathToFull(In);
		FPaths::NormalizeDirectoryName(Out);
		return !In.IsEmpty() && FPaths::CollapseRelativeDirectories(Out);
	};
	FString FullPath;
	FString FullFolder;
	if (!Resolve(Path, FullPath) || !Resolve(Folder, FullFolder))
	{
		return false;
	}
	return FullPath.StartsWith(FullFolder + TEXT("/")) && FullPath.Len() > FullFolder.Len() + 1;
}

FKolvexControllerConfig KolvexTest::MakeFakeServiceConfig(const FString& ServiceBaseUrl, const FString& Root)
{
	FKolvexControllerConfig Config;
	Config.SiteBaseUrl = ServiceBaseUrl;
	Config.PortalBaseUrl = ServiceBaseUrl + TEXT("/kolvex/");
	Config.ProjectDir = Root / TEXT("project");
	Config.DownloadDir = Root / TEXT("downloads");
	Config.StagingRoot = Root / TEXT("s");
	Config.PluginVersion = TEXT("1.0.0");
	Config.SecretStore = MakeShared<FKolvexMemorySecretStore>();
	return Config;
}

#endif
