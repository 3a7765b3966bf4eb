#pragma once

#include "CoreMinimal.h"

/**
 * The stand-in editor's own commands, which reach the front end without a screen:
 *   "Standin Menu <entry name>"  runs a menu entry's action as a click would;
 *   "Standin DumpUI"             logs the widget trees of the open windows and live tabs.
 * Game thread; run once the menus are ready.
 */
namespace EditorStandinCommands
{
	/** Whether Command is one of these commands (it starts with "Standin"). */
	bool IsStandinCommand(const FString& Command);

	/** Runs one command; false when it was not understood or could not run (the reason is logged). */
	bool Exec(const FString& Command);
}
