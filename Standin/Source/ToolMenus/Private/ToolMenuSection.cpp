#include "ToolMenuSection.h"

#include "CoreGlobals.h"
#include "ToolMenus.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

FToolMenuEntry& FToolMenuSection::AddEntry(const FToolMenuEntry& Args)
{
	checkf(IsInGameThread(), TEXT("menu entries are added on the game thread"));
	TSharedRef<FToolMenuEntry> Entry = MakeShared<FToolMenuEntry>(Args);
	Entry->Owner = UToolMenus::Get()->CurrentOwner();
	Blocks.Add(Entry);
	UE_LOG(LogStandin, Display, TEXT("Menu entry added: %s in %s / %s (\"%s\")"), *Args.Name.ToString(), *MenuName.ToString(), *Name.ToString(), *Args.Label.Get(FText::GetEmpty()).ToString());
	return *Entry;
}

FToolMenuEntry& FToolMenuSection::AddMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
	const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType, const FName InTutorialHighlightName)
{
	return AddEntry(FToolMenuEntry::InitMenuEntry(InName, InLabel, InToolTip, InIcon, InAction, UserInterfaceActionType, InTutorialHighlightName));
}
