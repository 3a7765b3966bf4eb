#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"

class SWindow;

/**
 * The editor's main frame: the main window that holds the level editor and the docked tabs. The editor makes it
 * after the engine loop has initialised, so modules that start with the editor find no main window yet; what they
 * want to show at start goes out once OnMainFrameCreationFinished is broadcast. Game thread.
 */
class IMainFrameModule : public IModuleInterface
{
public:
	/** Whether the main window has been made. */
	virtual bool IsWindowInitialized() const = 0;

	/** Broadcast once the main frame is made: its window, and whether that window is the new-project browser. */
	DECLARE_EVENT_TwoParams(IMainFrameModule, FMainFrameCreationFinishedEvent, TSharedPtr<SWindow>, bool);
	virtual FMainFrameCreationFinishedEvent& OnMainFrameCreationFinished() = 0;

	/** The module, loaded when it is not yet. */
	static IMainFrameModule& Get()
	{
		return FModuleManager::LoadModuleChecked<IMainFrameModule>(TEXT("MainFrame"));
	}
};
