#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

class SWindow;

/**
 * Stand-in hooks for SlateCore: the open windows and their queued destruction, the Slate clock, and the walk, search,
 * dump and timer ticking of widget trees. The plugin never includes this header. Game thread only.
 */
namespace StandinSlateCore
{
	// Windows.

	/** Appends a window to the open windows (FSlateApplication::AddWindow does this) and logs its title. */
	SLATECORE_API void AddWindow(const TSharedRef<SWindow>& Window);

	/** The open windows in order of opening; a window queued for destruction stays listed until the step runs. */
	SLATECORE_API TArray<TSharedRef<SWindow>> GetWindows();

	/** The first open window whose title equals Title exactly, or null. */
	SLATECORE_API TSharedPtr<SWindow> FindWindowByTitle(const FString& Title);

	/** Queues a window for destruction (SWindow::RequestDestroyWindow does this). */
	SLATECORE_API void QueueWindowDestruction(const TSharedRef<SWindow>& Window);

	/** Destroys the queued windows: closed callback, off the list, content released. Returns how many. */
	SLATECORE_API int32 DestroyQueuedWindows();

	/** The user's close button: request destruction, then destroy the queued windows. */
	SLATECORE_API void CloseWindow(const TSharedRef<SWindow>& Window);

	/** The titles of the windows destroyed since the last reset, in order. */
	SLATECORE_API TArray<FString> GetClosedWindowTitles();

	/** Forgets every window without running callbacks, and the record of closed ones. */
	SLATECORE_API void ResetWindows();

	// The Slate clock (FSlateApplication::GetCurrentTime).

	/** The clock: the time a test set, else real time (FPlatformTime::Seconds). */
	SLATECORE_API double GetCurrentTime();

	/** Fixes the clock at Seconds until ClearCurrentTime. */
	SLATECORE_API void SetCurrentTime(double Seconds);

	/** Returns the clock to real time. */
	SLATECORE_API void ClearCurrentTime();

	// Trees.

	/** The direct children of a widget, in order (empty widget left out). */
	SLATECORE_API TArray<TSharedRef<SWidget>> GetChildren(const TSharedRef<SWidget>& Widget);

	/** Root and everything below it, depth first, parents before children. */
	SLATECORE_API TArray<TSharedRef<SWidget>> GetAllWidgets(const TSharedRef<SWidget>& Root);

	/** Whether the type name matches TypeName, with or without template arguments ("STableRow" matches "STableRow<X>"). */
	SLATECORE_API bool IsOfType(const TSharedRef<SWidget>& Widget, const FString& TypeName);

	/** Every widget below Root (Root included) of that type, in walk order. */
	SLATECORE_API TArray<TSharedRef<SWidget>> FindWidgetsOfType(const TSharedRef<SWidget>& Root, const FString& TypeName);

	/** The first widget in walk order whose current text equals Text exactly and, when given, of that type; or null. */
	SLATECORE_API TSharedPtr<SWidget> FindWidgetByText(const TSharedRef<SWidget>& Root, const FString& Text, const FString& TypeName = FString());

	/** Shown: the widget and every ancestor are neither collapsed nor hidden. */
	SLATECORE_API bool IsShown(const TSharedRef<SWidget>& Widget);

	/** Shown and enabled (own and ancestors'): what a user can act on. */
	SLATECORE_API bool CanInteract(const TSharedRef<SWidget>& Widget);

	/** The tree as indented text, one widget a line: type, current text, state, details. For failure messages. */
	SLATECORE_API FString DumpTree(const TSharedRef<SWidget>& Root);

	/** Calls the timers due at CurrentTime of every shown widget of the tree. */
	SLATECORE_API void TickActiveTimers(const TSharedRef<SWidget>& Root, double CurrentTime);

	/** The first widget of the tree of that type as T, or null. */
	template <typename T>
	TSharedPtr<T> FindFirst(const TSharedRef<SWidget>& Root, const FString& TypeName)
	{
		const TArray<TSharedRef<SWidget>> Found = FindWidgetsOfType(Root, TypeName);
		return Found.Num() > 0 ? StaticCastSharedRef<T>(Found[0]) : TSharedPtr<T>();
	}
}
