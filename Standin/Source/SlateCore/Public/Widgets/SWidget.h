#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Layout/Margin.h"
#include "Layout/Visibility.h"
#include "Types/SlateEnums.h"
#include "Types/WidgetActiveTimerDelegate.h"

/**
 * Base of every widget. Nothing is laid out or painted: a widget keeps its arguments and children, evaluates its
 * attributes when they are read, knows its parent through a weak link (for the effective visibility and enabled
 * state), and owns its active timers. Game thread.
 */
class SLATECORE_API SWidget : public TSharedFromThis<SWidget>
{
public:
	SWidget();
	virtual ~SWidget();

	SWidget(const SWidget&) = delete;
	SWidget& operator=(const SWidget&) = delete;

	/** The widget's own visibility attribute, evaluated now. */
	EVisibility GetVisibility() const
	{
		return Visibility.Get();
	}

	void SetVisibility(TAttribute<EVisibility> InVisibility)
	{
		Visibility = MoveTemp(InVisibility);
	}

	/** Enabled when the widget's own attribute and every ancestor's hold. */
	bool IsEnabled() const;

	void SetEnabled(TAttribute<bool> InEnabledState)
	{
		EnabledState = MoveTemp(InEnabledState);
	}

	FText GetToolTipText() const
	{
		return ToolTipText.Get(FText::GetEmpty());
	}

	void SetToolTipText(const TAttribute<FText>& InToolTipText)
	{
		ToolTipText = InToolTipText;
	}

	/** The type name as the widget was made ("SButton", "STableRow<TSharedPtr<FRow>>"). */
	FName GetType() const
	{
		return TypeOfWidget;
	}

	FString GetTypeAsString() const
	{
		return TypeOfWidget.ToString();
	}

	/** The widget this one was placed in, if it still exists. */
	TSharedPtr<SWidget> GetParentWidget() const
	{
		return ParentWidgetPtr.Pin();
	}

	/** Records the parent (weakly). */
	void AssignParentWidget(TSharedPtr<SWidget> InParent);

	/**
	 * Registers an active timer: first due TickPeriod after now (Slate time), then one period after each call that
	 * answers Continue; Stop or unregistering ends it. The timer dies with the widget.
	 */
	TSharedRef<FActiveTimerHandle> RegisterActiveTimer(float TickPeriod, FWidgetActiveTimerDelegate TickFunction);

	/** Ends the timer and forgets it. */
	void UnRegisterActiveTimer(const TSharedRef<FActiveTimerHandle>& ActiveTimerHandle);

	/** The widget's live active timers. */
	const TArray<TSharedRef<FActiveTimerHandle>>& GetActiveTimers() const
	{
		return ActiveTimers;
	}

	/** Calls the timers due at CurrentTime; drops those that ended. */
	void ExecuteActiveTimers(double CurrentTime);

	/** The direct children, in order (slots, rows, bodies, content). The shared empty widget is left out. */
	virtual void GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const;

	/** The text the widget shows now (a text block's, a button's, a box's); empty for widgets without one. */
	virtual FText GetDisplayText() const;

	/** Extra facts for a tree dump (for example a check box's state); empty by default. */
	virtual FString GetDumpDetails() const;

	/** Set by the declarative syntax: the type name and the common arguments, before Construct runs. */
	void SWidgetConstruct(const FName& InTypeName, const TAttribute<FText>& InToolTipText, const TAttribute<EVisibility>& InVisibility, const TAttribute<bool>& InEnabledState);

	/** Records this widget as the parent of each of its direct children. */
	void AssignParentToChildren();

	/** Changes the recorded type name (widgets made without the declarative syntax). */
	void SetTypeName(const FName& InTypeName)
	{
		TypeOfWidget = InTypeName;
	}

protected:
	TAttribute<EVisibility> Visibility;
	TAttribute<bool> EnabledState;
	TAttribute<FText> ToolTipText;

private:
	FName TypeOfWidget;
	TWeakPtr<SWidget> ParentWidgetPtr;
	TArray<TSharedRef<FActiveTimerHandle>> ActiveTimers;
};
