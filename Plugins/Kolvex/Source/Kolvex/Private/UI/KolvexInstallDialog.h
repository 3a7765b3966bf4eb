#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Package/KolvexPackageReport.h"
#include "Styling/SlateTypes.h"
#include "UI/KolvexInstallChoices.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SWindow;

/**
 * The content of the install window: what a checked package will place, what it finds already in the project, where a
 * complete project goes and which plugins it needs. The controls write straight into Choices; the window checks none
 * of them before it answers. Holds no controller. Game thread.
 */
class SKolvexInstallDialog : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SKolvexInstallDialog)
		{
		}
		/** The package's report, copied in. */
		SLATE_ARGUMENT(FKolvexPackageReport, Report)
		/** The heading: the item's name. */
		SLATE_ARGUMENT(FText, Title)
		/** Called when Install or Cancel is pressed, after bCancelled was set. */
		SLATE_EVENT(FSimpleDelegate, OnDone)
	SLATE_END_ARGS()

	/** Starts from the report's default choices and builds the content; needs no window. */
	void Construct(const FArguments& InArgs);

	/** The Install button: bCancelled false, then OnDone. */
	FReply ClickInstall();

	/** The Cancel button: bCancelled true, then OnDone. */
	FReply ClickCancel();

	/** Sets the choice of Item only when Item is already one of the existing items; an unknown item is ignored. */
	void SetItemChoice(const FString& Item, EKolvexConflictChoice Choice);

	void SetSwitchEngine(bool bSwitch);
	void SetEnablePlugins(bool bEnable);
	void SetTarget(EKolvexInstallTarget Target);
	void SetProjectFolder(const FString& Folder);

	/** A copy of the report the window was built from. */
	FKolvexPackageReport Report;

	/** The user's current answer, changed by the controls and the setters. */
	FKolvexInstallChoices Choices;

	FSimpleDelegate OnDone;

private:
	/** The scrolled part of the window: the title over the sections, top to bottom. */
	TSharedRef<SWidget> MakeContentColumn(const FText& Title);

	/** Each plan item's destination, then one line for the source media when there are any. */
	TArray<FString> MakePlacedLines() const;

	/** Each compatibility finding as "file: message". */
	TArray<FString> MakeFindingLines() const;

	/** Install, then Cancel. */
	TSharedRef<SWidget> MakeButtonRow();

	/** A heading over up to 50 lines and an overflow line; the null widget when there are no lines. */
	TSharedRef<SWidget> MakeListSection(const FText& Heading, const TArray<FString>& Lines) const;

	/** The items already in the project, each with its Skip and Replace radios; nothing without any. */
	TSharedRef<SWidget> MakeConflictsSection();

	/** For a complete project: this project or its own (with the folder), and the engine switch; else nothing. */
	TSharedRef<SWidget> MakeProjectSection();

	/** The plugins to enable (a check box) and the plugins this editor lacks (a list). */
	TSharedRef<SWidget> MakePluginsSection();

	TSharedRef<SWidget> MakeItemChoiceRadio(const FString& Item, EKolvexConflictChoice Value, const FText& Label);
	TSharedRef<SWidget> MakeTargetRadio(EKolvexInstallTarget Value, const FText& Label);

	/** "Choose…": asks the desktop for a folder; a chosen one also selects the own-project target. */
	FReply OnChooseFolderClicked();

	ECheckBoxState GetItemChoiceState(FString Item, EKolvexConflictChoice Value) const;
	void OnItemChoiceChanged(ECheckBoxState NewState, FString Item, EKolvexConflictChoice Value);
	ECheckBoxState GetTargetState(EKolvexInstallTarget Value) const;
	void OnTargetChanged(ECheckBoxState NewState, EKolvexInstallTarget Value);
	ECheckBoxState GetSwitchEngineState() const;
	void OnSwitchEngineChanged(ECheckBoxState NewState);
	ECheckBoxState GetEnablePluginsState() const;
	void OnEnablePluginsChanged(ECheckBoxState NewState);
	FText GetProjectFolderText() const;
};

/**
 * What one opened install window shares with its two callbacks (the dialog's OnDone and the window's closed
 * callback). The callbacks hold it strongly and it holds the widgets weakly, so nothing here keeps the window alive.
 */
struct FKolvexInstallDialogState
{
	/** The caller's completion; empty once the answer went out. */
	TFunction<void(const FKolvexInstallChoices&)> OnComplete;

	TWeakPtr<SKolvexInstallDialog> Dialog;

	TWeakPtr<SWindow> Window;
};

namespace KolvexInstallDialog
{
	/**
	 * Opens the install window for a checked package and returns at once. OnComplete is called later, exactly once, on
	 * the game thread: when the user presses Install or Cancel, or closes the window (then cancelled).
	 */
	void Open(const FKolvexPackageReport& Report, const FText& Title, TFunction<void(const FKolvexInstallChoices&)> OnComplete);

	/**
	 * Hands the window's answer to the completion, once: later calls find it gone and do nothing. bWindowClosed marks
	 * the answer cancelled. After a button it asks the window to close. Only for the callbacks Open sets up.
	 */
	void Finish(const TSharedRef<FKolvexInstallDialogState>& State, bool bWindowClosed);
}
