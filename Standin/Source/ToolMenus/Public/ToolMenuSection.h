#pragma once

#include "CoreMinimal.h"
#include "ToolMenuEntry.h"

/** A named section of a menu: its entries in order. */
struct TOOLMENUS_API FToolMenuSection
{
	/** Adds a copy of Entry under the current owner; returns the kept entry. */
	FToolMenuEntry& AddEntry(const FToolMenuEntry& Args);

	/** Adds a menu entry. */
	FToolMenuEntry& AddMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
		const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, const FName InTutorialHighlightName = NAME_None);

	FName Name;

	/** The menu this section belongs to ("LevelEditor.MainMenu.Window"). */
	FName MenuName;

	/** The entries in order (kept indirectly, so references handed out stay valid). */
	TArray<TSharedRef<FToolMenuEntry>> Blocks;
};
