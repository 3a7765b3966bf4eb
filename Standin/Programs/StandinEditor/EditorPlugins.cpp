#include "EditorPlugins.h"

#include "Interfaces/IPluginManager.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinModules.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandinEditor, Log, All);

void EditorPlugins::LoadStandinModules()
{
	for (const FString& Name : StandinModules::GetRegisteredModuleNames())
	{
		FModuleManager::Get().LoadModule(FName(*Name));
	}
}

bool EditorPlugins::LoadPluginModules()
{
	// As the engine does before their modules load: the content of every enabled plugin that may hold content is
	// mounted under "/<Plugin>/".
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPluginsWithContent())
	{
		FPackageName::RegisterMountPoint(Plugin->GetMountedAssetPath(), Plugin->GetContentDir() + TEXT("/"));
	}

	bool bAllLoaded = true;
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPlugins())
	{
		for (const FModuleDescriptor& Module : Plugin->GetDescriptor().Modules)
		{
			// A module of phase None is never loaded automatically, as in the engine.
			if (Module.LoadingPhase == ELoadingPhase::None)
			{
				continue;
			}
			const FString ModuleName = Module.Name.ToString();
			if (FModuleManager::Get().LoadModule(Module.Name) != nullptr)
			{
				UE_LOG(LogStandinEditor, Display, TEXT("Plugin %s: module %s loaded"), *Plugin->GetName(), *ModuleName);
			}
			else if (Plugin->GetLoadedFrom() == EPluginLoadedFrom::Engine)
			{
				UE_LOG(LogStandinEditor, Log, TEXT("Plugin %s: module %s is not part of the stand-in and is not loaded"), *Plugin->GetName(), *ModuleName);
			}
			else
			{
				UE_LOG(LogStandinEditor, Error, TEXT("Plugin %s: module %s could not be loaded"), *Plugin->GetName(), *ModuleName);
				bAllLoaded = false;
			}
		}
	}
	return bAllLoaded;
}
