#include "Standin/StandinToolMenus.h"

#include "CoreGlobals.h"
#include "ToolMenusState.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

void StandinToolMenus::SetMenusReady()
{
	checkf(IsInGameThread(), TEXT("the menus become ready on the game thread"));
	FToolMenusState::Get().bReady = true;
	FToolMenusState::Get().RunStartupCallbacks();
}

bool StandinToolMenus::AreMenusReady()
{
	return FToolMenusState::Get().bReady;
}

int32 StandinToolMenus::GetPendingStartupCallbackCount()
{
	check(IsInGameThread());
	return FToolMenusState::Get().StartupCallbacks.Num();
}

bool StandinToolMenus::HasPendingStartupCallbackFor(const void* UserObject)
{
	check(IsInGameThread());
	for (const FToolMenusStartupCallback& Callback : FToolMenusState::Get().StartupCallbacks)
	{
		if (Callback.Delegate.IsBoundToObject(UserObject))
		{
			return true;
		}
	}
	return false;
}

TArray<StandinToolMenus::FEntryRecord> StandinToolMenus::GetEntries()
{
	check(IsInGameThread());
	TArray<FEntryRecord> Records;
	for (const TSharedRef<UToolMenu>& Menu : UToolMenus::Get()->GetMenus())
	{
		for (const TSharedRef<FToolMenuSection>& Section : Menu->GetSections())
		{
			for (const TSharedRef<FToolMenuEntry>& Entry : Section->Blocks)
			{
				FEntryRecord Record;
				Record.MenuName = Menu->GetMenuName();
				Record.SectionName = Section->Name;
				Record.Entry = *Entry;
				Records.Add(Record);
			}
		}
	}
	return Records;
}

TOptional<StandinToolMenus::FEntryRecord> StandinToolMenus::FindEntry(const FName& EntryName)
{
	for (const FEntryRecord& Record : GetEntries())
	{
		if (Record.Entry.Name == EntryName)
		{
			return Record;
		}
	}
	return TOptional<FEntryRecord>();
}

bool StandinToolMenus::ExecuteEntry(const FName& EntryName)
{
	const TOptional<FEntryRecord> Record = FindEntry(EntryName);
	if (!Record.IsSet())
	{
		return false;
	}
	const FUIAction* Action = Record.GetValue().Entry.Action.GetUIAction();
	if (Action == nullptr)
	{
		return false;
	}
	UE_LOG(LogStandin, Display, TEXT("Menu entry clicked: %s"), *EntryName.ToString());
	return Action->Execute();
}

void StandinToolMenus::Reset()
{
	check(IsInGameThread());
	FToolMenusState& State = FToolMenusState::Get();
	State.bReady = false;
	State.StartupCallbacks.Empty();
	UToolMenus* Menus = UToolMenus::Get();
	Menus->Menus.Empty();
	Menus->OwnerStack.Empty();
}
