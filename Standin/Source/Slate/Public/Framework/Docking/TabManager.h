#pragma once

#include "CoreMinimal.h"
#include "Textures/SlateIcon.h"
#include "Widgets/Docking/SDockTab.h"

/** Names a tab: an id and, optionally, one instance (INDEX_NONE: any instance). */
struct FTabId
{
	FTabId() = default;

	FTabId(const FName& InTabType, int32 InInstanceId = INDEX_NONE)
		: TabType(InTabType)
		, InstanceId(InInstanceId)
	{
	}

	FName TabType;
	int32 InstanceId = INDEX_NONE;

	FString ToString() const
	{
		return TabType.ToString();
	}
};

/** What a spawner is told. */
class FSpawnTabArgs
{
public:
	explicit FSpawnTabArgs(const FTabId& InTabId)
		: TabId(InTabId)
	{
	}

	const FTabId& GetTabId() const
	{
		return TabId;
	}

private:
	FTabId TabId;
};

DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<SDockTab>, FOnSpawnTab, const FSpawnTabArgs&);
DECLARE_DELEGATE_RetVal_OneParam(bool, FCanSpawnTab, const FSpawnTabArgs&);

namespace ETabSpawnerMenuType
{
	enum Type
	{
		Enabled,
		Disabled,
		Hidden,
	};
}

/** A registered spawner; its setters chain. */
class SLATE_API FTabSpawnerEntry
{
public:
	FTabSpawnerEntry(const FName& InTabType, const FOnSpawnTab& InSpawnTabMethod, const FCanSpawnTab& InCanSpawnTab);

	FTabSpawnerEntry& SetDisplayName(const FText& InLegibleName);
	FTabSpawnerEntry& SetTooltipText(const FText& InTooltipText);
	FTabSpawnerEntry& SetIcon(const FSlateIcon& InIcon);
	FTabSpawnerEntry& SetMenuType(const TAttribute<ETabSpawnerMenuType::Type>& InMenuType);

	const FName& GetTabType() const
	{
		return TabType;
	}

	const FText& GetDisplayName() const
	{
		return DisplayNameText;
	}

	const FText& GetTooltipText() const
	{
		return TooltipText;
	}

	const FSlateIcon& GetIcon() const
	{
		return Icon;
	}

	ETabSpawnerMenuType::Type GetMenuType() const
	{
		return MenuType.Get(ETabSpawnerMenuType::Enabled);
	}

	const FOnSpawnTab& GetOnSpawnTab() const
	{
		return OnSpawnTab;
	}

	const FCanSpawnTab& GetCanSpawnTab() const
	{
		return CanSpawnTab;
	}

private:
	FName TabType;
	FOnSpawnTab OnSpawnTab;
	FCanSpawnTab CanSpawnTab;
	FText DisplayNameText;
	FText TooltipText;
	FSlateIcon Icon;
	TAttribute<ETabSpawnerMenuType::Type> MenuType;
};

/** Spawns and tracks tabs. Game thread. */
class SLATE_API FTabManager : public TSharedFromThis<FTabManager>
{
public:
	virtual ~FTabManager() = default;

	/** Whether a spawner is registered under TabId. */
	bool HasTabSpawner(FName TabId) const;

	/**
	 * The live tab of that id, brought to the front; otherwise the spawner is called once and its tab kept live. Null
	 * (and a warning) without a spawner.
	 */
	TSharedPtr<SDockTab> TryInvokeTab(const FTabId& TabId);

	/** Older spelling of TryInvokeTab that asserts a tab came back. */
	TSharedRef<SDockTab> InvokeTab(const FTabId& TabId);

	/** The live tab of that id, or null. */
	TSharedPtr<SDockTab> FindExistingLiveTab(const FTabId& TabId) const;

protected:
	FTabManager() = default;
};

/** The editor's one tab manager, which holds the nomad tab spawners. */
class SLATE_API FGlobalTabmanager : public FTabManager
{
public:
	static const TSharedRef<FGlobalTabmanager>& Get();

	/** Registers (a second time: replaces, with a warning) the spawner of a nomad tab. */
	FTabSpawnerEntry& RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab = FCanSpawnTab());

	/** Removes the spawner; a live tab of that id stays open. */
	void UnregisterNomadTabSpawner(const FName TabId);

private:
	FGlobalTabmanager() = default;
	friend class FStandinGlobalTabmanagerAccess;
};
