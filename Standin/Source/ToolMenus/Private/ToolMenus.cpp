#include "ToolMenus.h"

#include "CoreGlobals.h"
#include "ToolMenusState.h"

UToolMenus* UToolMenus::Get()
{
	static UToolMenus Menus;
	return &Menus;
}

FDelegateHandle UToolMenus::RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate)
{
	checkf(IsInGameThread(), TEXT("tool menu start-up callbacks are registered on the game thread"));
	FToolMenusState& State = FToolMenusState::Get();
	FToolMenusStartupCallback Callback;
	Callback.Delegate = InDelegate;
	Callback.Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
	State.StartupCallbacks.Add(Callback);
	FToolMenusState::Get().RunStartupCallbacks();
	return Callback.Handle;
}

void UToolMenus::UnRegisterStartupCallback(const void* UserPointer)
{
	checkf(IsInGameThread(), TEXT("tool menu start-up callbacks are removed on the game thread"));
	FToolMenusState::Get().StartupCallbacks.RemoveAll([UserPointer](const FToolMenusStartupCallback& Callback) { return Callback.Delegate.IsBoundToObject(UserPointer); });
}

void UToolMenus::UnRegisterStartupCallback(FDelegateHandle InHandle)
{
	checkf(IsInGameThread(), TEXT("tool menu start-up callbacks are removed on the game thread"));
	FToolMenusState::Get().StartupCallbacks.RemoveAll([InHandle](const FToolMenusStartupCallback& Callback) { return Callback.Handle == InHandle; });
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
