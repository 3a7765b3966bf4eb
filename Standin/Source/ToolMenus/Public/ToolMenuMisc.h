#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"

/** The action of a menu entry: here always a plain UI action. */
struct FToolUIActionChoice
{
	FToolUIActionChoice() = default;

	FToolUIActionChoice(const FUIAction& InAction)
		: Action(InAction)
		, bHasAction(true)
	{
	}

	const FUIAction* GetUIAction() const
	{
		return bHasAction ? &Action : nullptr;
	}

private:
	FUIAction Action;
	bool bHasAction = false;
};

/** What kind of block an entry is. */
enum class EMultiBlockType : uint8
{
	None,
	ToolBarButton,
	MenuEntry,
};
