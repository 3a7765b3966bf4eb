#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"
#include "ToolMenu.h"
#include "ToolMenuEntry.h"
#include "ToolMenuMisc.h"
#include "ToolMenuOwner.h"
#include "ToolMenuSection.h"

class UToolMenus;

namespace StandinToolMenus
{
	TOOLMENUS_API void Reset();
}

/**
 * The editor's extensible menus. Start-up callbacks run once the menus are ready (the stand-in editor makes them
 * ready after the plugin modules started); nothing runs while Slate is not initialised. Game thread.
 */
class TOOLMENUS_API UToolMenus
{
public:
	/** The menus object. */
	static UToolMenus* Get();

	/** Runs Delegate at once when the menus are ready, else keeps it until they are. */
	static FDelegateHandle RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate);

	/** Forgets the kept callbacks bound to that object. */
	static void UnRegisterStartupCallback(const void* UserPointer);

	/** Forgets the kept callback with that handle. */
	static void UnRegisterStartupCallback(FDelegateHandle InHandle);

	/** Removes every entry registered under that owner, in every menu. */
	static void UnregisterOwner(FToolMenuOwner InOwner);

	/** The menu of that name, made on first use. */
	UToolMenu* ExtendMenu(const FName Name);

	/** The menu of that name, or null. */
	UToolMenu* FindMenu(const FName Name);

	/** The owner that new entries get now. */
	FToolMenuOwner CurrentOwner() const;

	/** Used by FToolMenuOwnerScoped. */
	void PushOwner(const FToolMenuOwner& InOwner);
	void PopOwner(const FToolMenuOwner& InOwner);

	/** Every menu in order of creation. */
	const TArray<TSharedRef<UToolMenu>>& GetMenus() const
	{
		return Menus;
	}

private:
	UToolMenus() = default;

	TArray<TSharedRef<UToolMenu>> Menus;
	TArray<FToolMenuOwner> OwnerStack;

	friend void StandinToolMenus::Reset();
};
