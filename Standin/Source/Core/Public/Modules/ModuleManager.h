#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/AssertionMacros.h"
#include "Modules/ModuleInterface.h"
#include "Standin/StandinModules.h"
#include "UObject/NameTypes.h"

/** Why a module did not load. */
enum class EModuleLoadResult
{
	Success,
	FileNotFound,
	FileIncompatible,
	CouldNotBeLoadedByOS,
	FailedToInitialize,
};

/**
 * Loads, finds and unloads modules by name (names ignore case). A module is created by the factory its library
 * registered through IMPLEMENT_MODULE; stand-in engine modules are linked into the program and registered at start,
 * a plugin module's library "UE4Editor-<Name>.so" is loaded from the program's folder on first use. Loading and
 * unloading happen on the game thread; lookups are safe from any thread.
 */
class CORE_API FModuleManager
{
public:
	/** The process-wide manager. */
	static FModuleManager& Get();

	/**
	 * The module, created and started (StartupModule, once) on first use; later calls return the same object. Null
	 * for an unknown or absent module. Game thread.
	 */
	IModuleInterface* LoadModule(const FName InModuleName);

	/** LoadModule, asserting that the module loaded. */
	IModuleInterface& LoadModuleChecked(const FName InModuleName);

	/** LoadModule with the reason for a failure. */
	IModuleInterface* LoadModuleWithFailureReason(const FName InModuleName, EModuleLoadResult& OutFailureReason);

	/** ShutdownModule, then the object is destroyed. False when the module was not loaded. Game thread. */
	bool UnloadModule(const FName InModuleName, bool bIsShutdown = false);

	/** Every loaded module in reverse order of loading: PreUnloadCallback for all, then ShutdownModule and destruction. */
	void UnloadModulesAtShutdown();

	/** True from the end of loading until unloading. */
	bool IsModuleLoaded(const FName InModuleName) const;

	/** The loaded module, or null; never loads. */
	IModuleInterface* GetModule(const FName InModuleName);

	/**
	 * Whether a module of that name is known: a registered or loaded module, a plugin module library beside the
	 * program, or one of the engine's usual module names ("Engine", "CoreUObject", "UnrealEd", ...). As in the engine,
	 * which searches its module files by pattern, the name is a wildcard ignoring case: "Core*" and "C?re" exist
	 * because "Core" does. False for anything else and for an empty name.
	 */
	bool ModuleExists(const TCHAR* ModuleName) const;

	/** The number of loaded modules. */
	int32 GetModuleCount() const;

	/** The loaded module as TModuleInterface; asserts when it is not loaded. */
	template <typename TModuleInterface>
	static TModuleInterface& GetModuleChecked(const FName ModuleName)
	{
		IModuleInterface* Module = Get().GetModule(ModuleName);
		checkf(Module != nullptr, TEXT("module %s is not loaded"), *ModuleName.ToString());
		return static_cast<TModuleInterface&>(*Module);
	}

	/** The loaded module as TModuleInterface, or null when it is not loaded; never loads. */
	template <typename TModuleInterface>
	static TModuleInterface* GetModulePtr(const FName ModuleName)
	{
		return static_cast<TModuleInterface*>(Get().GetModule(ModuleName));
	}

	/** Loads the module and returns it as TModuleInterface; asserts when it cannot be loaded. Game thread. */
	template <typename TModuleInterface>
	static TModuleInterface& LoadModuleChecked(const FName InModuleName)
	{
		IModuleInterface& Module = Get().LoadModuleChecked(InModuleName);
		return static_cast<TModuleInterface&>(Module);
	}

	/** Loads the module and returns it as TModuleInterface, or null. Game thread. */
	template <typename TModuleInterface>
	static TModuleInterface* LoadModulePtr(const FName InModuleName)
	{
		return static_cast<TModuleInterface*>(Get().LoadModule(InModuleName));
	}

private:
	FModuleManager();
	struct FImpl;
	FImpl* Impl;

	friend void StandinModules::SetAbsent(const FName& ModuleName, bool bAbsent);
	friend void StandinModules::AddKnownModuleName(const FName& ModuleName);
	friend TArray<FString> StandinModules::GetLoadedModuleNames();
};

/** A module with nothing to start or shut down. */
class FDefaultModuleImpl : public IModuleInterface
{
};

/** A game module with nothing to start or shut down. */
class FDefaultGameModuleImpl : public FDefaultModuleImpl
{
public:
	virtual bool IsGameModule() const override
	{
		return true;
	}
};

/**
 * Registers ModuleImplClass as the module ModuleName with the module manager when the library holding this line is
 * loaded (static initialisation). One per module; several modules may live in one process.
 */
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName) \
	static ::StandinModules::FRegistrant PREPROCESSOR_JOIN(GStandinModuleRegistrant_, ModuleName)( \
		TEXT(#ModuleName), []() -> IModuleInterface* { return new ModuleImplClass(); });

#define IMPLEMENT_GAME_MODULE(ModuleImplClass, ModuleName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)
#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleImplClass, ModuleName, GameName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)
