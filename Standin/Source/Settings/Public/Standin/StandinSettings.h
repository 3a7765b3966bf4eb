#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

/**
 * Stand-in hooks for the "Settings" module: the registered sections and every register and unregister call. Absence
 * of the module is tested through StandinModules::SetAbsent. The plugin never includes this header. Game thread only.
 */
namespace StandinSettings
{
	/** One section as registered. */
	struct FSectionRecord
	{
		FName ContainerName;
		FName CategoryName;
		FName SectionName;
		FText DisplayName;
		FText Description;
		TWeakObjectPtr<UObject> SettingsObject;
	};

	/** One call: register (true) or unregister (false), with its three names. */
	struct FCallRecord
	{
		bool bRegister = false;
		FName ContainerName;
		FName CategoryName;
		FName SectionName;
	};

	/** The sections registered now, in order of registration. */
	SETTINGS_API TArray<FSectionRecord> GetSections();

	/** Every call since the last reset, in order. */
	SETTINGS_API TArray<FCallRecord> GetCalls();

	/** Forgets sections and calls. */
	SETTINGS_API void Reset();
}
