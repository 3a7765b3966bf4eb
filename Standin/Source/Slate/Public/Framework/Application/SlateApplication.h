#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"
#include "Widgets/SWindow.h"

/** Where to look for a dialog's parent window. */
enum class ESlateParentWindowSearchMethod : uint8
{
	ActiveWindow,
	MainWindow,
};

/**
 * The application: the list of top-level windows and the Slate clock. Nothing reaches a screen; there are no native
 * windows. Usable whatever IsInitialized says. Game thread.
 */
class SLATE_API FSlateApplication
{
public:
	/** Whether Slate is up (a stand-in switch, true by default). */
	static bool IsInitialized();

	/** The application. */
	static FSlateApplication& Get();

	/** Adds a top-level window, shown, without parent, and logs its title. */
	TSharedRef<SWindow> AddWindow(TSharedRef<SWindow> InSlateWindow, const bool bShowImmediately = true);

	/** There are no native windows: always null. */
	const void* FindBestParentWindowHandleForDialogs(const TSharedPtr<SWidget>& InWidget, const ESlateParentWindowSearchMethod ParentWindowSearchMethod = ESlateParentWindowSearchMethod::ActiveWindow);

	/** The Slate clock in seconds (real time unless a test fixed it). */
	double GetCurrentTime() const;

private:
	FSlateApplication() = default;
};
