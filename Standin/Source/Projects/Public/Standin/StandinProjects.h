#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IPluginManager.h"

/**
 * Stand-in hooks for the Projects module: build an inventory without the editor, add plugins from text, and watch
 * or steer the project manager. The plugin never includes this header. Game thread only.
 */
namespace StandinProjects
{
	/** One call of IProjectManager::SetPluginEnabled as it was made. */
	struct FSetPluginEnabledCall
	{
		FString PluginName;
		bool bEnabled = false;
		bool bResult = false;
	};

	/**
	 * Forgets every plugin and the current project, then discovers again: engine plugins below EngineDir/Plugins,
	 * project plugins below the project file's folder/Plugins, with the project file's references applied. An empty
	 * EngineDir means FPaths::EngineDir(); an empty ProjectFile means no project. Also clears the records below.
	 */
	PROJECTS_API void Initialize(const FString& EngineDir, const FString& ProjectFile);

	/** Adds a plugin read from descriptor text with a chosen state. False when the text is not a valid descriptor. */
	PROJECTS_API bool AddPlugin(const FString& Name, const FString& BaseDir, const FString& DescriptorText, bool bEnabled, EPluginLoadedFrom LoadedFrom = EPluginLoadedFrom::Project);

	/** Every SetPluginEnabled call since Initialize, in order. */
	PROJECTS_API TArray<FSetPluginEnabledCall> GetSetPluginEnabledCalls();

	/** Makes SetPluginEnabled refuse PluginName (ignoring case) with Reason; an empty Reason removes the rule. */
	PROJECTS_API void SetRefusal(const FString& PluginName, const FText& Reason);

	/** Makes SaveCurrentProjectToDisk fail (with a reason) without touching the file while set. */
	PROJECTS_API void SetSaveFails(bool bFails);
}
