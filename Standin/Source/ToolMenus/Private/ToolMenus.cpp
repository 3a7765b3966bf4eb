#include "ToolMenus.h"

#include "CoreGlobals.h"
#include "Framework/Application/SlateApplication.h"
#include "Standin/StandinToolMenus.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	struct FToolMenusStartupCallback
	{
		FSimpleMulticastDelegate::FDelegate Delegate;
		FDelegateHandle Handle;
	};

	struct FToolMenusState
	{
		bool bReady = false;
		TArray<FToolMenusStartupCallback> StartupCallbacks;
	};

	FToolMenusState& GetToolMenusState()
	{
		static FToolMenusState State;
		return State;
	}

	/** Runs the kept callbacks once the menus can be extended; a callback may register further ones. */
	void RunToolMenusStartupCallbacks()
	{
		FToolMenusState& State = GetToolMenusState();
		if (!State.bReady || !FSlateApplication::IsInitialized())
		{
			return;
		}
		while (State.StartupCallbacks.Num() > 0)
		{
			const FToolMenusStartupCallback Callback = State.StartupCallbacks[0];
			State.StartupCallbacks.RemoveAt(0);
			Callback.Delegate.ExecuteIfBound();
		}
	}
}

FToolMenuOwnerScoped::FToolMenuOwnerScoped(const FToolMenuOwner& InOwner)
	: Owner(InOwner)
{
	UToolMenus::Get()->PushOwner(Owner);
}

FToolMenuOwnerScoped::~FToolMenuOwnerScoped()
{
	UToolMenus::Get()->PopOwner(Owner);
}

FToolMenuEntry FToolMenuEntry::InitToolBarButton(const FName InName, const FToolUIActionChoice& InAction, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
	const TAttribute<FSlateIcon>& InIcon, const EUserInterfaceActionType UserInterfaceActionType, FName InTutorialHighlightName)
{
	FToolMenuEntry Entry;
	Entry.Name = InName;
	Entry.Type = EMultiBlockType::ToolBarButton;
	Entry.Action = InAction;
	Entry.Label = InLabel;
	Entry.ToolTip = InToolTip;
	Entry.Icon = InIcon;
	Entry.UserInterfaceActionType = UserInterfaceActionType;
	Entry.TutorialHighlightName = InTutorialHighlightName;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
	const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType, const FName InTutorialHighlightName)
{
	FToolMenuEntry Entry = InitToolBarButton(InName, InAction, InLabel, InToolTip, InIcon, UserInterfaceActionType, InTutorialHighlightName);
	Entry.Type = EMultiBlockType::MenuEntry;
	return Entry;
}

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

UToolMenu::UToolMenu(const FName& InMenuName)
	: MenuName(InMenuName)
{
}

FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName)
{
	checkf(IsInGameThread(), TEXT("menus are extended on the game thread"));
	if (FToolMenuSection* Found = FindSection(SectionName))
	{
		return *Found;
	}
	TSharedRef<FToolMenuSection> Section = MakeShared<FToolMenuSection>();
	Section->Name = SectionName;
	Section->MenuName = MenuName;
	Sections.Add(Section);
	return *Section;
}

FToolMenuSection* UToolMenu::FindSection(const FName SectionName)
{
	for (const TSharedRef<FToolMenuSection>& Section : Sections)
	{
		if (Section->Name == SectionName)
		{
			return &Section.Get();
		}
	}
	return nullptr;
}

UToolMenus* UToolMenus::Get()
{
	static UToolMenus Menus;
	return &Menus;
}

FDelegateHandle UToolMenus::RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate)
{
	checkf(IsInGameThread(), TEXT("tool menu start-up callbacks are registered on the game thread"));
	FToolMenusState& State = GetToolMenusState();
	FToolMenusStartupCallback Callback;
	Callback.Delegate = InDelegate;
	Callback.Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
	State.StartupCallbacks.Add(Callback);
	RunToolMenusStartupCallbacks();
	return Callback.Handle;
}

void UToolMenus::UnRegisterStartupCallback(const void* UserPointer)
{
	checkf(IsInGameThread(), TEXT("tool menu start-up callbacks are removed on the game thread"));
	GetToolMenusState().StartupCallbacks.RemoveAll([UserPointer](const FToolMenusStartupCallback& Callback) { return Callback.Delegate.IsBoundToObject(UserPointer); });
}

void UToolMenus::UnRegisterStartupCallback(FDelegateHandle InHandle)
{
	checkf(IsInGameThread(), TEXT("tool menu start-up callbacks are removed on the game thread"));
	GetToolMenusState().StartupCallbacks.RemoveAll([InHandle](const FToolMenusStartupCallback& Callback) { return Callback.Handle == InHandle; });
}

void UToolMenus::UnregisterOwner(FToolMenuOwner InOwner)
{
	checkf(IsInGameThread(), TEXT("menu entries are removed on the game thread"));
	if (!InOwner.IsSet())
	{
		return;
	}
	for (const TSharedRef<UToolMenu>& Menu : Get()->Menus)
	{
		for (const TSharedRef<FToolMenuSection>& Section : Menu->GetSections())
		{
			Section->Blocks.RemoveAll([&InOwner](const TSharedRef<FToolMenuEntry>& Entry) { return Entry->Owner == InOwner; });
		}
	}
}

UToolMenu* UToolMenus::ExtendMenu(const FName Name)
{
	checkf(IsInGameThread(), TEXT("menus are extended on the game thread"));
	if (UToolMenu* Found = FindMenu(Name))
	{
		return Found;
	}
	TSharedRef<UToolMenu> Menu = MakeShared<UToolMenu>(Name);
	Menus.Add(Menu);
	return &Menu.Get();
}

UToolMenu* UToolMenus::FindMenu(const FName Name)
{
	for (const TSharedRef<UToolMenu>& Menu : Menus)
	{
		if (Menu->GetMenuName() == Name)
		{
			return &Menu.Get();
		}
	}
	return nullptr;
}

FToolMenuOwner UToolMenus::CurrentOwner() const
{
	return OwnerStack.Num() > 0 ? OwnerStack.Last() : FToolMenuOwner();
}

void UToolMenus::PushOwner(const FToolMenuOwner& InOwner)
{
	checkf(IsInGameThread(), TEXT("menu owners are pushed on the game thread"));
	OwnerStack.Add(InOwner);
}

void UToolMenus::PopOwner(const FToolMenuOwner& InOwner)
{
	checkf(IsInGameThread(), TEXT("menu owners are popped on the game thread"));
	checkf(OwnerStack.Num() > 0 && OwnerStack.Last() == InOwner, TEXT("menu owner scopes must nest"));
	OwnerStack.Pop();
}

void StandinToolMenus::SetMenusReady()
{
	checkf(IsInGameThread(), TEXT("the menus become ready on the game thread"));
	GetToolMenusState().bReady = true;
	RunToolMenusStartupCallbacks();
}

bool StandinToolMenus::AreMenusReady()
{
	return GetToolMenusState().bReady;
}

int32 StandinToolMenus::GetPendingStartupCallbackCount()
{
	check(IsInGameThread());
	return GetToolMenusState().StartupCallbacks.Num();
}

bool StandinToolMenus::HasPendingStartupCallbackFor(const void* UserObject)
{
	check(IsInGameThread());
	for (const FToolMenusStartupCallback& Callback : GetToolMenusState().StartupCallbacks)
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
	FToolMenusState& State = GetToolMenusState();
	State.bReady = false;
	State.StartupCallbacks.Empty();
	UToolMenus* Menus = UToolMenus::Get();
	Menus->Menus.Empty();
	Menus->OwnerStack.Empty();
}
