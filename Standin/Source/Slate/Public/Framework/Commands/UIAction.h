#pragma once

#include "CoreMinimal.h"

/** Runs a menu or toolbar action. */
DECLARE_DELEGATE(FExecuteAction);

/** Whether an action can run now. */
DECLARE_DELEGATE_RetVal(bool, FCanExecuteAction);

/** How a menu or toolbar entry behaves. */
enum class EUserInterfaceActionType : uint8
{
	None,
	Button,
	ToggleButton,
	RadioButton,
	Check,
	CollapsedButton,
};

/** The action behind a menu entry or toolbar button. */
struct FUIAction
{
	FUIAction() = default;

	FUIAction(FExecuteAction InExecuteAction)
		: ExecuteAction(MoveTemp(InExecuteAction))
	{
	}

	FUIAction(FExecuteAction InExecuteAction, FCanExecuteAction InCanExecuteAction)
		: ExecuteAction(MoveTemp(InExecuteAction))
		, CanExecuteAction(MoveTemp(InCanExecuteAction))
	{
	}

	/** Whether the action may run: true unless a can-execute check is bound and answers false. */
	bool CanExecute() const
	{
		return !CanExecuteAction.IsBound() || CanExecuteAction.Execute();
	}

	/** Runs the action if it may run; returns whether it ran. */
	bool Execute() const
	{
		if (ExecuteAction.IsBound() && CanExecute())
		{
			ExecuteAction.Execute();
			return true;
		}
		return false;
	}

	FExecuteAction ExecuteAction;
	FCanExecuteAction CanExecuteAction;
};
