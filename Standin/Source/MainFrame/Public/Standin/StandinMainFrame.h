#pragma once

#include "CoreMinimal.h"

class SWindow;

/**
 * Stand-in hooks for the "MainFrame" module. The stand-in editor makes the main frame in interactive runs, right
 * after the engine-loop-initialised event, as the editor does; while automation checks run it makes none, as it
 * broadcasts no engine-ready event then either. Tests make it when they choose. The plugin never includes this
 * header. Game thread only.
 */
namespace StandinMainFrame
{
	/**
	 * Makes the main window (added to the application's windows, titled Title) and broadcasts the creation event with
	 * it, not as the new-project browser. A second call while a main window exists does nothing and returns it.
	 */
	MAINFRAME_API TSharedRef<SWindow> CreateMainFrame(const FText& Title);

	/** Forgets the main window (no event), so the next CreateMainFrame makes and announces one again. */
	MAINFRAME_API void Reset();
}
