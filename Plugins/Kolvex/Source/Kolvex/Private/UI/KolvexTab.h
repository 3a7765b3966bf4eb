#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Layout/Visibility.h"
#include "UI/KolvexBridge.h"
#include "UI/KolvexController.h"
#include "UObject/StrongObjectPtr.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SWebBrowser;
struct FWebNavigationRequest;

/**
 * The content of the plugin's editor tab: the store page in the embedded browser with the page bridge bound into it,
 * and around it the plugin's own rows (update check and problem report, the update notice, the install phase of the
 * current download, the error box of a failed page load and the downloads panel).
 *
 * The tab holds the controller weakly: a controller that is gone counts as none. Everything the tab hands out (the
 * page-event hook, the callback of a check the user started) holds the tab weakly and does nothing once it is gone.
 * Game thread only.
 */
class SKolvexTab : public SCompoundWidget
{
public:
	typedef TSharedPtr<FKolvexController, ESPMode::ThreadSafe> FControllerPtr;

	SLATE_BEGIN_ARGS(SKolvexTab)
		{
		}
		/** The controller to show; may be empty. */
		SLATE_ARGUMENT(FControllerPtr, Controller)
	SLATE_END_ARGS()

	/** Makes the bridge and the browser, starts a quiet update check, takes the page-event hook and builds the rows. */
	void Construct(const FArguments& InArgs);

	/** Gives the page-event hook back (only while it is still this tab's); releases the bridge and the browser. */
	virtual ~SKolvexTab();

	/** The store page's address with the language, engine and plugin version; "about:blank" without a controller. */
	FString GetPortalUrl() const;

	/**
	 * The browser's navigation filter: true blocks. Only addresses of the store page's own origin (and "about:blank")
	 * load in the tab; a blocked main-frame address goes to the system browser, a blocked sub-frame is dropped.
	 */
	bool OnBeforeNavigation(const FString& Url, const FWebNavigationRequest& Request);

	/** The browser's pop-up filter: every pop-up is blocked and its address goes to the system browser. */
	bool OnBeforePopup(FString Url, FString Frame);

	/** Hands an http or https address to the system browser; anything else is dropped. */
	void OpenInSystemBrowser(const FString& Url) const;

	/** Raises a controller page event in the page as a script event; dropped when the browser is gone. */
	void DispatchPageEvent(const FString& Name, const FString& Json);

	/** A five-second notification with Message. */
	void ShowToast(const FText& Message) const;

	/** The answer of a check the user started: a toast, or a question whose yes installs or opens the update. */
	void OnUpdateCheckFinished(EKolvexUpdateState State);

	// Button handlers; each replies handled, with or without a controller.
	FReply OnCheckForUpdatesClicked();
	FReply OnReportClicked();
	FReply OnUpdateClicked();
	FReply OnRetryClicked();

	/** The current item's phase as text; empty without a controller. */
	FText GetStatusText() const;

	/** The current item's progress: a fraction, or unset for the bar's marquee; 0 without a controller. */
	TOptional<float> GetStatusPercent() const;

private:
	/** The rows, top to bottom: top bar, update notice, status, page with its error box, downloads. */
	TSharedRef<SWidget> BuildRows(const FControllerPtr& PinnedController);

	// One builder per row. Their attributes are bound to the getters below, which hold the tab weakly and pin the
	// controller once per read; the downloads row takes the controller as pinned at construction.
	TSharedRef<SWidget> MakeTopBarRow();
	TSharedRef<SWidget> MakeUpdateNoticeRow();
	TSharedRef<SWidget> MakeStatusRow();
	TSharedRef<SWidget> MakePageRow();
	TSharedRef<SWidget> MakeDownloadsRow(const FControllerPtr& PinnedController);

	FText GetCheckButtonText() const;
	FText GetCheckButtonToolTip() const;

	/** The controller is alive and no update is being installed: the check and update buttons take clicks. */
	bool IsUpdateIdle() const;

	EVisibility GetUpdateNoticeVisibility() const;
	FText GetUpdateNoticeText() const;
	FText GetUpdateButtonText() const;
	EVisibility GetUpdateButtonVisibility() const;
	EVisibility GetStatusRowVisibility() const;
	EVisibility GetPageErrorVisibility() const;

	TWeakPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
	TSharedPtr<SWebBrowser> Browser;

	/** Keeps the bridge object alive while the tab exists. */
	TStrongObjectPtr<UKolvexBridge> Bridge;

	/** The last page load failed: the error box covers the page. */
	bool bPageFailed = false;

	/** This tab's mark on the controller's page-event hook while the hook is the one this tab set; 0 for none. */
	uint64 PageEventOwner = 0;
};

/** The install phase of an item as the tab's status row shows it; empty for no phase. */
FText MakeItemStatusText(const FKolvexItemState& State);

/** The red dot over the check-for-updates button, shown while an update is due and none is being installed. */
TSharedRef<SWidget> MakeUpdateDot(TWeakPtr<FKolvexController, ESPMode::ThreadSafe> Controller);
