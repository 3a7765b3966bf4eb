#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class FKolvexController;
class SEditableTextBox;
class SMultiLineEditableTextBox;
class SWindow;

/**
 * The problem-report form: a description, an optional e-mail address (asked only when nobody is signed in), whether
 * diagnostics go along with a preview of exactly what they hold, and the outcome of sending.
 *
 * Game thread. Holds the controller strongly while it lives, so a report can be sent from a window that outlived the
 * tab that opened it; the result of a send holds the widget only weakly and is dropped once the window is gone.
 */
class SKolvexReport : public SCompoundWidget
{
public:
	typedef TSharedPtr<FKolvexController, ESPMode::ThreadSafe> FControllerPtr;

	SLATE_BEGIN_ARGS(SKolvexReport)
		{
		}
		SLATE_ARGUMENT(FControllerPtr, Controller)
		SLATE_ARGUMENT(TWeakPtr<SWindow>, Window)
	SLATE_END_ARGS()

	/** Builds the form; the signed-in state and the diagnostics preview are taken once, now. */
	void Construct(const FArguments& InArgs);

	/** Send: refuses a description shorter than five characters after trimming, else sends it. Always handled. */
	FReply OnSendClicked();

	/** The outcome of a send ("" when the service took it): closes with thanks, or says why and keeps the form. */
	void OnSendFinished(const FString& Code);

	/** Asks the hosting window to close when it still exists. */
	FReply CloseWindow();

	/** The diagnostics a report would carry, as pretty-printed JSON; empty without a controller. */
	FString GetDiagnosticsPreview() const;

	/** The status line's text now. */
	const FText& GetStatus() const
	{
		return Status;
	}

	/** A report is on its way. */
	bool IsSending() const
	{
		return bSending;
	}

private:
	// One builder per section of the form, top to bottom; the two boxes are remembered as they are made.
	TSharedRef<SWidget> MakeIntroduction() const;
	TSharedRef<SWidget> MakeDescriptionBox();
	TSharedRef<SWidget> MakeContactGroup();
	TSharedRef<SWidget> MakeAttachCheckBox();
	TSharedRef<SWidget> MakePreviewArea() const;
	TSharedRef<SWidget> MakeStatusLine();
	TSharedRef<SWidget> MakeButtonRow();

	ECheckBoxState GetAttachDiagnosticsState() const;
	void OnAttachDiagnosticsChanged(ECheckBoxState NewState);
	FText GetStatusText() const;
	bool IsSendEnabled() const;

	FControllerPtr Controller;
	TWeakPtr<SWindow> Window;
	TSharedPtr<SMultiLineEditableTextBox> DescriptionBox;
	TSharedPtr<SEditableTextBox> EmailBox;
	FText Status;
	bool bAttachDiagnostics = true;
	bool bSending = false;
};

namespace KolvexReportDialog
{
	/** Opens a new report window for the controller and returns at once. Game thread. */
	void Open(const TSharedRef<FKolvexController, ESPMode::ThreadSafe>& Controller);
}
