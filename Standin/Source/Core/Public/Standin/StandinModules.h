#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

class IModuleInterface;
class FName;

/**
 * Stand-in hook: the module factories behind IMPLEMENT_MODULE and the switches tests use on the module manager.
 * Module names ignore case everywhere.
 */
namespace StandinModules
{
	typedef IModuleInterface* (*FModuleFactory)();

	/**
	 * Registers the factory of a module; IMPLEMENT_MODULE calls it during static initialisation of the module's
	 * library (safe before main and for several modules in one process). A later registration of the same name
	 * replaces the earlier one. Any thread.
	 */
	CORE_API void RegisterFactory(const TCHAR* ModuleName, FModuleFactory Factory);

	/** Removes the registration if it is still Factory's (a module library being unloaded). */
	CORE_API void UnregisterFactory(const TCHAR* ModuleName, FModuleFactory Factory);

	/** The names with a registered factory, in order of registration (the stand-in editor loads these first). */
	CORE_API TArray<FString> GetRegisteredModuleNames();

	/**
	 * Marks a module absent (bAbsent) or present again. An absent module does not exist for the manager:
	 * ModuleExists, IsModuleLoaded and LoadModule answer as for an unknown name, and a loaded one is unloaded first
	 * (its ShutdownModule runs). Game thread.
	 */
	CORE_API void SetAbsent(const FName& ModuleName, bool bAbsent);

	/** Adds a name that ModuleExists reports as known although nothing can load it (an engine module's name). */
	CORE_API void AddKnownModuleName(const FName& ModuleName);

	/** The loaded modules' names in order of loading. */
	CORE_API TArray<FString> GetLoadedModuleNames();

	/** Registers a module's factory for as long as the object lives (one static object per IMPLEMENT_MODULE). */
	class CORE_API FRegistrant
	{
	public:
		FRegistrant(const TCHAR* InModuleName, FModuleFactory InFactory);
		~FRegistrant();
		FRegistrant(const FRegistrant&) = delete;
		FRegistrant& operator=(const FRegistrant&) = delete;

	private:
		const TCHAR* ModuleName;
		FModuleFactory Factory;
	};
}
