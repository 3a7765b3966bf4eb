#pragma once

#include "CoreMinimal.h"

/** Start-up of the modules: the stand-in's own, then the enabled plugins' (through the plugin manager). */
namespace EditorPlugins
{
	/** Loads every stand-in module registered in this program, in registration order (their StartupModule runs). */
	void LoadStandinModules();

	/**
	 * Mounts the content of the enabled plugins that can hold content and loads the modules of the enabled plugins.
	 * Returns false when a project plugin's module could not be loaded; an engine plugin's module the stand-in does
	 * not have is only noted in the log.
	 */
	bool LoadPluginModules();
}
