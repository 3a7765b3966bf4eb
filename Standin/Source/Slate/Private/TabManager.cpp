/*
 * Keeps one entry per tab id in the shared FStandinSlateState, holding the spawner, the live tab
 * and the counts. Registering fills in the spawner, and TryInvokeTab returns the live tab or runs
 * the spawner to make one. Entries are not removed here, so an id's counts and live tab survive
 * its spawner being unregistered or replaced.
 */
#include "Framework/Docking/TabManager.h"

#include "CoreGlobals.h"
#include "SlateModuleState.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);
DEFINE_LOG_CATEGORY_STATIC(LogTabManager, Log, All);

// The menu type starts as Enabled; the texts and the icon stay empty until the chained setters
// fill them.
FTabSpawnerEntry::FTabSpawnerEntry(const FName& InTabType, const FOnSpawnTab& InSpawnTabMethod, const FCanSpawnTab& InCanSpawnTab)
	: TabType(InTabType)
	, OnSpawnTab(InSpawnTabMethod)
	, CanSpawnTab(InCanSpawnTab)
	, MenuType(ETabSpawnerMenuType::Enabled)
{
}

FTabSpawnerEntry& FTabSpawnerEntry::SetDisplayName(const FText& InLegibleName)
{
	DisplayNameText = InLegibleName;
	return *this;
}

FTabSpawnerEntry& FTabSpawnerEntry::SetTooltipText(const FText& InTooltipText)
{
	TooltipText = InTooltipText;
	return *this;
}

FTabSpawnerEntry& FTabSpawnerEntry::SetIcon(const FSlateIcon& InIcon)
{
	Icon = InIcon;
	return *this;
}

FTabSpawnerEntry& FTabSpawnerEntry::SetMenuType(const TAttribute<ETabSpawnerMenuType::Type>& InMenuType)
{
	MenuType = InMenuType;
	return *this;
}

bool FTabManager::HasTabSpawner(FName TabId) const
{
	checkf(IsInGameThread(), TEXT("the tab manager is used on the game thread"));
	const FStandinSlateState::FTabEntry* Entry = FStandinSlateState::Get().Tabs.Find(TabId);
	// An entry alone proves nothing: invoking an unknown id creates one, and unregistering leaves
	// one behind, both without a spawner.
	return Entry != nullptr && Entry->Spawner.IsValid();
}

// Looks up by TabType only, so two ids that differ just in InstanceId share one live tab.
TSharedPtr<SDockTab> FTabManager::TryInvokeTab(const FTabId& TabId)
{
	checkf(IsInGameThread(), TEXT("the tab manager is used on the game thread"));
	FStandinSlateState& State = FStandinSlateState::Get();
	FStandinSlateState::FTabEntry& Entry = State.Tabs.FindOrAdd(TabId.TabType);
	// Counted before any outcome is known, so calls that find a live tab, lack a spawner or are
	// refused count as well.
	++Entry.InvokeCount;
	// Tested before the spawner, so a tab left open after unregistering can still be invoked.
	if (Entry.LiveTab.IsValid())
	{
		return Entry.LiveTab;
	}
	if (!Entry.Spawner.IsValid())
	{
		UE_LOG(LogTabManager, Warning, TEXT("No tab spawner is registered for %s"), *TabId.ToString());
		return nullptr;
	}
	// The spawner may unregister itself while it runs: keep it for the call.
	const TSharedPtr<FTabSpawnerEntry> Spawner = Entry.Spawner;
	const FSpawnTabArgs Args(TabId);
	// An unbound check means the tab may spawn. A refusal returns null without a warning.
	if (Spawner->GetCanSpawnTab().IsBound() && !Spawner->GetCanSpawnTab().Execute(Args))
	{
		return nullptr;
	}
	const TSharedRef<SDockTab> Tab = Spawner->GetOnSpawnTab().Execute(Args);
	// As in the engine, a tab that was given no label shows its spawner's display name.
	Tab->ProvideDefaultLabel(Spawner->GetDisplayName());
	// Looked up again because the spawner may have registered or invoked other tabs, and a growing
	// map can move its entries, leaving the earlier reference dangling.
	FStandinSlateState::FTabEntry& After = State.Tabs.FindOrAdd(TabId.TabType);
	++After.SpawnCount;
	After.LiveTab = Tab;
	State.LiveTabOrder.Add(Tab);
	UE_LOG(LogStandin, Display, TEXT("Tab spawned: %s"), *TabId.ToString());
	return Tab;
}

TSharedRef<SDockTab> FTabManager::InvokeTab(const FTabId& TabId)
{
	const TSharedPtr<SDockTab> Tab = TryInvokeTab(TabId);
	// Stops on every null from TryInvokeTab, including a refusal by the can-spawn check.
	checkf(Tab.IsValid(), TEXT("the tab %s could not be invoked"), *TabId.ToString());
	return Tab.ToSharedRef();
}

TSharedPtr<SDockTab> FTabManager::FindExistingLiveTab(const FTabId& TabId) const
{
	checkf(IsInGameThread(), TEXT("the tab manager is used on the game thread"));
	const FStandinSlateState::FTabEntry* Entry = FStandinSlateState::Get().Tabs.Find(TabId.TabType);
	return Entry != nullptr ? Entry->LiveTab : nullptr;
}

const TSharedRef<FGlobalTabmanager>& FGlobalTabmanager::Get()
{
	// Built with new because the constructor is private, which MakeShared could not call.
	static const TSharedRef<FGlobalTabmanager> Instance(new FGlobalTabmanager());
	return Instance;
}

FTabSpawnerEntry& FGlobalTabmanager::RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab)
{
	checkf(IsInGameThread(), TEXT("tab spawners are registered on the game thread"));
	FStandinSlateState::FTabEntry& Entry = FStandinSlateState::Get().Tabs.FindOrAdd(TabId);
	if (Entry.Spawner.IsValid())
	{
		// The engine's non-fatal ensure: a module restarted after a shut-down without Slate can start again.
		UE_LOG(LogTabManager, Warning, TEXT("A tab spawner for %s is already registered; it is replaced"), *TabId.ToString());
	}
	Entry.Spawner = MakeShared<FTabSpawnerEntry>(TabId, OnSpawnTab, CanSpawnTab);
	// The entry in the map owns this object, so the reference must not be kept past a replacement
	// or unregistering.
	return *Entry.Spawner;
}

void FGlobalTabmanager::UnregisterNomadTabSpawner(const FName TabId)
{
	checkf(IsInGameThread(), TEXT("tab spawners are unregistered on the game thread"));
	if (FStandinSlateState::FTabEntry* Entry = FStandinSlateState::Get().Tabs.Find(TabId))
	{
		// Only the spawner goes; erasing the whole entry would lose the live tab and the counts.
		Entry->Spawner.Reset();
	}
}
