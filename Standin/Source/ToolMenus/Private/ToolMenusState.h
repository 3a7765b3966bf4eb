#pragma once

#include "CoreMinimal.h"

/** A start-up callback kept until the menus are ready. */
struct FToolMenusStartupCallback
{
	FSimpleMulticastDelegate::FDelegate Delegate;
	FDelegateHandle Handle;
};

/** The menus' ready flag and kept start-up callbacks. Game thread. */
struct FToolMenusState
{
	bool bReady = false;
	TArray<FToolMenusStartupCallback> StartupCallbacks;

	static FToolMenusState& Get();

	/** Runs the kept callbacks once the menus can be extended; a callback may register further ones. */
	void RunStartupCallbacks();
};
