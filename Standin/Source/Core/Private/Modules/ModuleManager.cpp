#include "Modules/ModuleManager.h"

#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "HAL/PlatformProcess.h"
#include "Logging/LogMacros.h"
#include "Standin/StandinFileHolds.h"

#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogModuleManager, Log, All);

namespace
{
	/** Module names ignore case: every table is keyed by the ASCII-folded name. */
	std::u16string Fold(const TCHAR* Name)
	{
		std::u16string Result;
		for (const TCHAR* Cursor = Name; Cursor && *Cursor; ++Cursor)
		{
			const TCHAR Char = *Cursor;
			Result += (Char >= u'A' && Char <= u'Z') ? (TCHAR)(Char - u'A' + u'a') : Char;
		}
		return Result;
	}

	std::u16string Fold(const FName& Name)
	{
		return Fold(*Name.ToString());
	}

	/**
	 * Factories registered by IMPLEMENT_MODULE. Built from plain standard containers because registration runs
	 * during static initialisation of other libraries; never destroyed, since libraries unregister from static
	 * destructors at exit.
	 */
	struct FFactoryRegistry
	{
		struct FEntry
		{
			std::u16string Key;
			std::u16string Name;
			StandinModules::FModuleFactory Factory;
		};
		std::mutex Mutex;
		std::vector<FEntry> Entries;
	};

	FFactoryRegistry& GetRegistry()
	{
		static FFactoryRegistry* Registry = new FFactoryRegistry;
		return *Registry;
	}

	StandinModules::FModuleFactory FindFactory(const std::u16string& Key)
	{
		FFactoryRegistry& Registry = GetRegistry();
		std::lock_guard<std::mutex> Lock(Registry.Mutex);
		for (const FFactoryRegistry::FEntry& Entry : Registry.Entries)
		{
			if (Entry.Key == Key)
			{
				return Entry.Factory;
			}
		}
		return nullptr;
	}

	/** Modules every 4.26 editor has; packages and plugin descriptors name them. */
	const char* const EngineModuleNames[] = {
		"Core", "CoreUObject", "Engine", "InputCore", "ApplicationCore", "RenderCore", "RHI", "Slate", "SlateCore",
		"EditorStyle", "UnrealEd", "Json", "JsonUtilities", "HTTP", "HTTPServer", "Sockets", "Networking", "Projects",
		"ToolMenus", "Settings", "DesktopPlatform", "WebBrowser", "WebBrowserWidget", "AssetTools", "AssetRegistry",
		"ContentBrowser", "LevelEditor", "PropertyEditor", "MainFrame", "Landscape", "Foliage", "UMG", "UMGEditor",
		"MovieScene", "MovieSceneTracks", "AIModule", "NavigationSystem", "GameplayTasks", "AudioMixer", "MediaAssets",
		"Niagara", "PhysicsCore", "Chaos", "Renderer", "Kismet", "KismetCompiler", "BlueprintGraph", "GraphEditor",
		"EditorSubsystem", "EditorFramework", "Messaging", "SourceControl", "TargetPlatform", "ImageWrapper",
		"Launch", "MaterialEditor", "StaticMeshEditor", "PakFile", "AutomationController", "ImageCore",
	};

	std::string ToUtf8(const TCHAR* Text)
	{
		FTCHARToUTF8 Converted(Text);
		return std::string(Converted.Get(), (size_t)Converted.Length());
	}

	/** The plugin module library's path beside the running program. */
	std::string LibraryPath(const FString& ModuleName)
	{
		return ToUtf8(FPlatformProcess::BaseDir()) + "UE4Editor-" + ToUtf8(*ModuleName) + ".so";
	}

	bool IsRegularFile(const std::string& Path)
	{
		struct stat Info;
		return stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
	}

	void CheckLoadThread(const TCHAR* Operation)
	{
		// Before process start-up no game thread is recorded yet.
		checkf(GGameThreadId == 0 || IsInGameThread(), TEXT("FModuleManager::%s is game-thread only"), Operation);
	}
}

struct FModuleManager::FImpl
{
	struct FLoadedModule
	{
		std::u16string Key;
		FString Name;
		std::unique_ptr<IModuleInterface> Module;
	};

	mutable std::recursive_mutex Mutex;
	std::vector<std::shared_ptr<FLoadedModule>> Loaded; // in order of loading
	std::set<std::u16string> Absent;
	std::set<std::u16string> ExtraKnown;
	std::vector<void*> Libraries; // left loaded until process exit, when their statics unregister

	std::shared_ptr<FLoadedModule> FindLoaded(const std::u16string& Key) const
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		for (const std::shared_ptr<FLoadedModule>& Entry : Loaded)
		{
			if (Entry->Key == Key)
			{
				return Entry;
			}
		}
		return nullptr;
	}

	bool IsAbsent(const std::u16string& Key) const
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		return Absent.count(Key) != 0;
	}

	/** Removes the module from the loaded list, then shuts it down and destroys it outside the lock. */
	bool Unload(const std::u16string& Key)
	{
		std::shared_ptr<FLoadedModule> Entry;
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			for (auto It = Loaded.begin(); It != Loaded.end(); ++It)
			{
				if ((*It)->Key == Key)
				{
					Entry = *It;
					Loaded.erase(It);
					break;
				}
			}
		}
		if (!Entry)
		{
			return false;
		}
		Entry->Module->ShutdownModule();
		Entry->Module.reset();
		UE_LOG(LogModuleManager, Log, TEXT("Unloaded module %s"), *Entry->Name);
		return true;
	}
};

FModuleManager& FModuleManager::Get()
{
	static FModuleManager* Manager = new FModuleManager;
	return *Manager;
}

FModuleManager::FModuleManager()
	: Impl(new FImpl)
{
}

IModuleInterface* FModuleManager::LoadModule(const FName InModuleName)
{
	EModuleLoadResult Ignored;
	return LoadModuleWithFailureReason(InModuleName, Ignored);
}

IModuleInterface& FModuleManager::LoadModuleChecked(const FName InModuleName)
{
	IModuleInterface* Module = LoadModule(InModuleName);
	checkf(Module != nullptr, TEXT("module %s could not be loaded"), *InModuleName.ToString());
	return *Module;
}

IModuleInterface* FModuleManager::LoadModuleWithFailureReason(const FName InModuleName, EModuleLoadResult& OutFailureReason)
{
	CheckLoadThread(TEXT("LoadModule"));
	const FString Name = InModuleName.ToString();
	const std::u16string Key = Fold(*Name);
	OutFailureReason = EModuleLoadResult::FileNotFound;
	if (Impl->IsAbsent(Key))
	{
		return nullptr;
	}
	if (std::shared_ptr<FImpl::FLoadedModule> Existing = Impl->FindLoaded(Key))
	{
		OutFailureReason = EModuleLoadResult::Success;
		return Existing->Module.get();
	}

	StandinModules::FModuleFactory Factory = FindFactory(Key);
	if (Factory == nullptr)
	{
		// A plugin module: its library's static registration provides the factory once it is loaded.
		const std::string Path = LibraryPath(Name);
		if (!IsRegularFile(Path))
		{
			return nullptr;
		}
		void* Library = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (Library == nullptr)
		{
			OutFailureReason = EModuleLoadResult::CouldNotBeLoadedByOS;
			UE_LOG(LogModuleManager, Error, TEXT("The library of module %s could not be loaded: %s"), *Name, UTF8_TO_TCHAR(dlerror()));
			return nullptr;
		}
		{
			std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
			Impl->Libraries.push_back(Library);
		}
		// Windows keeps a loaded module's file for as long as the module is loaded: it may be renamed (a self-update
		// moves it aside) but not written or deleted. Libraries are never unloaded here, so the hold lasts until exit.
		StandinFileHolds::AddModuleHold(Path.c_str());
		Factory = FindFactory(Key);
		if (Factory == nullptr)
		{
			OutFailureReason = EModuleLoadResult::FileIncompatible;
			UE_LOG(LogModuleManager, Error, TEXT("The library of module %s registers no module of that name"), *Name);
			return nullptr;
		}
	}

	std::shared_ptr<FImpl::FLoadedModule> Entry = std::make_shared<FImpl::FLoadedModule>();
	Entry->Key = Key;
	Entry->Name = Name;
	Entry->Module.reset(Factory());
	if (!Entry->Module)
	{
		OutFailureReason = EModuleLoadResult::FailedToInitialize;
		return nullptr;
	}
	IModuleInterface* Module = Entry->Module.get();
	{
		std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
		Impl->Loaded.push_back(Entry);
	}
	Module->StartupModule();
	UE_LOG(LogModuleManager, Log, TEXT("Loaded module %s"), *Name);
	OutFailureReason = EModuleLoadResult::Success;
	return Module;
}

bool FModuleManager::UnloadModule(const FName InModuleName, bool bIsShutdown)
{
	CheckLoadThread(TEXT("UnloadModule"));
	return Impl->Unload(Fold(InModuleName));
}

void FModuleManager::UnloadModulesAtShutdown()
{
	CheckLoadThread(TEXT("UnloadModulesAtShutdown"));
	std::vector<std::shared_ptr<FImpl::FLoadedModule>> Modules;
	{
		std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
		Modules.assign(Impl->Loaded.rbegin(), Impl->Loaded.rend());
	}
	for (const std::shared_ptr<FImpl::FLoadedModule>& Entry : Modules)
	{
		if (Entry->Module)
		{
			Entry->Module->PreUnloadCallback();
		}
	}
	for (const std::shared_ptr<FImpl::FLoadedModule>& Entry : Modules)
	{
		if (Entry->Module && Entry->Module->SupportsAutomaticShutdown())
		{
			Impl->Unload(Entry->Key);
		}
	}
}

bool FModuleManager::IsModuleLoaded(const FName InModuleName) const
{
	const std::u16string Key = Fold(InModuleName);
	return !Impl->IsAbsent(Key) && Impl->FindLoaded(Key) != nullptr;
}

IModuleInterface* FModuleManager::GetModule(const FName InModuleName)
{
	const std::u16string Key = Fold(InModuleName);
	if (Impl->IsAbsent(Key))
	{
		return nullptr;
	}
	std::shared_ptr<FImpl::FLoadedModule> Entry = Impl->FindLoaded(Key);
	return Entry ? Entry->Module.get() : nullptr;
}

bool FModuleManager::ModuleExists(const TCHAR* ModuleName) const
{
	if (ModuleName == nullptr || ModuleName[0] == 0)
	{
		return false;
	}
	// The engine looks the name up as a wildcard among the module files it knows ("Core*" exists when any module's
	// name matches), ignoring case.
	const FString Pattern(ModuleName);
	const auto Matches = [this, &Pattern](const FString& Name)
	{
		return !Impl->IsAbsent(Fold(*Name)) && Name.MatchesWildcard(Pattern);
	};

	std::vector<FString> Known;
	{
		std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
		for (const std::shared_ptr<FImpl::FLoadedModule>& Entry : Impl->Loaded)
		{
			Known.push_back(Entry->Name);
		}
		for (const std::u16string& Key : Impl->ExtraKnown)
		{
			Known.push_back(FString((int32)Key.size(), Key.c_str()));
		}
	}
	for (const FString& Name : StandinModules::GetRegisteredModuleNames())
	{
		Known.push_back(Name);
	}
	for (const char* EngineName : EngineModuleNames)
	{
		Known.push_back(FString(UTF8_TO_TCHAR(EngineName)));
	}
	for (const FString& Name : Known)
	{
		if (Matches(Name))
		{
			return true;
		}
	}

	// Plugin module libraries beside the program: "UE4Editor-<Name>.so".
	DIR* const Folder = opendir(ToUtf8(FPlatformProcess::BaseDir()).c_str());
	if (Folder == nullptr)
	{
		return false;
	}
	bool bFound = false;
	const std::string Prefix = "UE4Editor-";
	const std::string Suffix = ".so";
	while (const dirent* Entry = readdir(Folder))
	{
		const std::string File = Entry->d_name;
		if (File.size() <= Prefix.size() + Suffix.size() || File.compare(0, Prefix.size(), Prefix) != 0
			|| File.compare(File.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
		{
			continue;
		}
		const FString Name = UTF8_TO_TCHAR(File.substr(Prefix.size(), File.size() - Prefix.size() - Suffix.size()).c_str());
		if (Matches(Name) && IsRegularFile(LibraryPath(Name)))
		{
			bFound = true;
			break;
		}
	}
	closedir(Folder);
	return bFound;
}

int32 FModuleManager::GetModuleCount() const
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	return (int32)Impl->Loaded.size();
}

void StandinModules::RegisterFactory(const TCHAR* ModuleName, FModuleFactory Factory)
{
	FFactoryRegistry& Registry = GetRegistry();
	const std::u16string Key = Fold(ModuleName);
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	for (FFactoryRegistry::FEntry& Entry : Registry.Entries)
	{
		if (Entry.Key == Key)
		{
			Entry.Factory = Factory;
			Entry.Name = ModuleName;
			return;
		}
	}
	Registry.Entries.push_back({ Key, std::u16string(ModuleName), Factory });
}

void StandinModules::UnregisterFactory(const TCHAR* ModuleName, FModuleFactory Factory)
{
	FFactoryRegistry& Registry = GetRegistry();
	const std::u16string Key = Fold(ModuleName);
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	Registry.Entries.erase(std::remove_if(Registry.Entries.begin(), Registry.Entries.end(),
		[&Key, Factory](const FFactoryRegistry::FEntry& Entry) { return Entry.Key == Key && Entry.Factory == Factory; }),
		Registry.Entries.end());
}

TArray<FString> StandinModules::GetRegisteredModuleNames()
{
	FFactoryRegistry& Registry = GetRegistry();
	TArray<FString> Names;
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	for (const FFactoryRegistry::FEntry& Entry : Registry.Entries)
	{
		Names.Add(FString((int32)Entry.Name.size(), Entry.Name.c_str()));
	}
	return Names;
}

void StandinModules::SetAbsent(const FName& ModuleName, bool bAbsent)
{
	FModuleManager::FImpl& Impl = *FModuleManager::Get().Impl;
	const std::u16string Key = Fold(ModuleName);
	if (bAbsent)
	{
		Impl.Unload(Key);
		std::lock_guard<std::recursive_mutex> Lock(Impl.Mutex);
		Impl.Absent.insert(Key);
	}
	else
	{
		std::lock_guard<std::recursive_mutex> Lock(Impl.Mutex);
		Impl.Absent.erase(Key);
	}
}

void StandinModules::AddKnownModuleName(const FName& ModuleName)
{
	FModuleManager::FImpl& Impl = *FModuleManager::Get().Impl;
	std::lock_guard<std::recursive_mutex> Lock(Impl.Mutex);
	Impl.ExtraKnown.insert(Fold(ModuleName));
}

TArray<FString> StandinModules::GetLoadedModuleNames()
{
	FModuleManager::FImpl& Impl = *FModuleManager::Get().Impl;
	TArray<FString> Names;
	std::lock_guard<std::recursive_mutex> Lock(Impl.Mutex);
	for (const std::shared_ptr<FModuleManager::FImpl::FLoadedModule>& Entry : Impl.Loaded)
	{
		Names.Add(Entry->Name);
	}
	return Names;
}

StandinModules::FRegistrant::FRegistrant(const TCHAR* InModuleName, FModuleFactory InFactory)
	: ModuleName(InModuleName)
	, Factory(InFactory)
{
	RegisterFactory(ModuleName, Factory);
}

StandinModules::FRegistrant::~FRegistrant()
{
	UnregisterFactory(ModuleName, Factory);
}

IMPLEMENT_MODULE(FDefaultModuleImpl, Core)
