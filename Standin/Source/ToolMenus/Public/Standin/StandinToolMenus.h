#pragma once

#include "CoreMinimal.h"
#include "ToolMenus.h"

/**
 * Stand-in hooks for the tool menus: the ready flag, the kept start-up callbacks, the entries, and running an entry's
 * action as a click would. The plugin never includes this header. Game thread only.
 */
namespace StandinToolMenus
{
	/** One entry as registered, with where it lives. */
	struct FEntryRecord
	{
		FName MenuName;
		FName SectionName;
		FToolMenuEntry Entry;
	};

	/** Makes the menus ready and runs the kept start-up callbacks (when Slate is initialised), in order. */
	TOOLMENUS_API void SetMenusReady();

	TOOLMENUS_API bool AreMenusReady();

	/** The number of start-up callbacks kept and not yet run. */
	TOOLMENUS_API int32 GetPendingStartupCallbackCount();

	/** Whether a kept callback is bound to that object. */
	TOOLMENUS_API bool HasPendingStartupCallbackFor(const void* UserObject);

	/** Every entry of every menu, menus and sections in order of creation. */
	TOOLMENUS_API TArray<FEntryRecord> GetEntries();

	/** The first entry of that name (ignoring case), if any. */
	TOOLMENUS_API TOptional<FEntryRecord> FindEntry(const FName& EntryName);

	/** Runs the action of the entry of that name as a click would. False when there is no such entry or it cannot run. */
	TOOLMENUS_API bool ExecuteEntry(const FName& EntryName);

	/** Not ready, no menus, no callbacks, no owners. */
	TOOLMENUS_API void Reset();
}
