#pragma once

#include "CoreMinimal.h"

/** One plugin that the editor's plugin manager discovered (engine and project plugins alike). A plain value. */
struct FKolvexProjectPlugin
{
	FString Name;

	/** The plugin is enabled in the running editor. */
	bool bEnabled = false;

	/** The names of the code modules its descriptor lists, in descriptor order. */
	TArray<FString> Modules;
};

namespace KolvexDetect
{
	/** Every plugin the plugin manager has discovered, in its order. Game thread. */
	TArray<FKolvexProjectPlugin> ListProjectPlugins();
}
