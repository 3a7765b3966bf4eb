/*
 * Finds plugin descriptors on disk, decides which plugins are enabled and answers queries about
 * them from one shared state. GetState runs Discover on first use; Discover clears the list, loads
 * the project file, adds engine plugins before project plugins and then settles the enabled flags.
 * The manager methods read that list, and LoadModulesForEnabledPlugins loads the modules of its
 * enabled entries one phase at a time. The StandinProjects functions change the same state
 * directly, and Initialize does so without triggering the default discovery first.
 */
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "ProjectsState.h"
#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY_STATIC(LogPluginManager, Log, All);

namespace ProjectsPrivate
{
	namespace
	{
		/** Bounds the walk: a link that points back up the tree must not make discovery run for ever. */
		constexpr int32 MaxSearchDepth = 16;

		/** Collects descriptor files below Dir; a folder that holds a descriptor is not searched deeper. */
		void FindDescriptors(const FString& Dir, int32 Depth, TArray<FString>& OutFiles)
		{
			IFileManager& FileManager = IFileManager::Get();
			TArray<FString> Descriptors;
			FileManager.FindFiles(Descriptors, *(Dir / TEXT("*.uplugin")), true, false);
			if (Descriptors.Num() > 0)
			{
				for (const FString& Descriptor : Descriptors)
				{
					OutFiles.Add(Dir / Descriptor);
				}
				return;
			}
			// The root is depth 0, so a folder at depth 16 is still checked for descriptors above,
			// but its subfolders are not entered.
			if (Depth >= MaxSearchDepth)
			{
				return;
			}
			TArray<FString> Entries;
			FileManager.FindFiles(Entries, *(Dir / TEXT("*")), false, true);
			for (const FString& Entry : Entries)
			{
				const FString Child = Dir / Entry;
				if (FileManager.DirectoryExists(*Child))
				{
					FindDescriptors(Child, Depth + 1, OutFiles);
				}
			}
		}

		/** The descriptors below Root, sorted by path ignoring case so the order is the same on every run. */
		TArray<FString> FindSortedDescriptors(const FString& Root)
		{
			TArray<FString> Files;
			if (IFileManager::Get().DirectoryExists(*Root))
			{
				FindDescriptors(Root, 0, Files);
			}
			Files.Sort();
			return Files;
		}

		/** Root made absolute with "/" separators and no trailing "/". */
		FString CleanRoot(const FString& Root)
		{
			FString Full = FPaths::ConvertRelativePathToFull(Root);
			FPaths::NormalizeDirectoryName(Full);
			return Full;
		}

		// Loads the files in the given order and appends the accepted ones. A descriptor that
		// fails to load costs only that plugin, not the whole discovery. When two files of the
		// same origin share a name the first wins, so the sorted order decides which copy is kept.
		void AddDiscovered(FProjectsState& State, const TArray<FString>& Files, EPluginLoadedFrom LoadedFrom)
		{
			for (const FString& File : Files)
			{
				FPluginDescriptor Descriptor;
				FText FailReason;
				if (!Descriptor.Load(File, FailReason))
				{
					UE_LOG(LogPluginManager, Warning, TEXT("Plugin descriptor '%s' was skipped: %s"), *File, *FailReason.ToString());
					continue;
				}
				// The name comes from the file, not from the JSON: "Plugins/Foo/Foo.uplugin" gives
				// "Foo".
				const FString Name = FPaths::GetBaseFilename(File);
				const TSharedPtr<FPlugin> Existing = FindPluginByName(State, Name);
				if (Existing.IsValid())
				{
					// Relies on Discover adding engine plugins first. The replacement is appended
					// below, so it is listed among the project plugins.
					if (Existing->LoadedFrom == EPluginLoadedFrom::Engine && LoadedFrom == EPluginLoadedFrom::Project)
					{
						// A project plugin hides the engine plugin of the same name.
						RemovePlugin(State, *Existing);
					}
					else
					{
						UE_LOG(LogPluginManager, Warning, TEXT("Plugin '%s' was found twice; '%s' was skipped"), *Name, *File);
						continue;
					}
				}
				State.Plugins.Add(MakeShared<FPlugin>(Name, File, FPaths::GetPath(File), Descriptor, LoadedFrom));
			}
		}

		// Works in two modes. With Enabled null it speaks for the project and sets the flag either
		// way. With a list it speaks for an enabled plugin and can only switch its target on,
		// queueing it so that its own references are followed too. A missing target is logged only
		// when the reference is enabled and not optional.
		void ApplyReference(FProjectsState& State, const FPluginReferenceDescriptor& Reference, const FString& ReferencedBy, TArray<TSharedRef<FPlugin>>* Enabled)
		{
			const TSharedPtr<FPlugin> Plugin = FindPluginByName(State, Reference.Name);
			if (!Plugin.IsValid())
			{
				if (Reference.bEnabled && !Reference.bOptional)
				{
					UE_LOG(LogPluginManager, Warning, TEXT("%s needs plugin '%s', which was not found"), *ReferencedBy, *Reference.Name);
				}
				return;
			}
			if (Enabled == nullptr)
			{
				Plugin->bEnabled = Reference.bEnabled;
			}
			else if (Reference.bEnabled && !Plugin->bEnabled)
			{
				Plugin->bEnabled = true;
				Enabled->Add(Plugin.ToSharedRef());
			}
		}

		/** The engine's rules, applied once: defaults, then the project's references, then what enabled plugins need. */
		void DecideEnabledStates(FProjectsState& State)
		{
			for (const TSharedRef<FPlugin>& Plugin : State.Plugins)
			{
				Plugin->bEnabled = Plugin->IsEnabledByDefault(false);
			}
			if (State.bHasProject)
			{
				for (const FPluginReferenceDescriptor& Reference : State.Project.Plugins)
				{
					ApplyReference(State, Reference, TEXT("The project"), nullptr);
				}
			}
			// Example: Foo is on and references Bar, which references Baz, both off. Popping Foo
			// switches Bar on and queues it, and popping Bar does the same for Baz. This pass
			// comes last, so Bar is enabled even if the project had disabled it.
			TArray<TSharedRef<FPlugin>> Pending;
			for (const TSharedRef<FPlugin>& Plugin : State.Plugins)
			{
				if (Plugin->bEnabled)
				{
					Pending.Add(Plugin);
				}
			}
			// Ends even when plugins reference each other, because a plugin is queued only if it
			// starts enabled or when its flag goes from false to true, which happens once.
			while (Pending.Num() > 0)
			{
				const TSharedRef<FPlugin> Plugin = Pending.Pop();
				for (const FPluginReferenceDescriptor& Reference : Plugin->Descriptor.Plugins)
				{
					ApplyReference(State, Reference, FString::Printf(TEXT("Plugin '%s'"), *Plugin->Name), &Pending);
				}
			}
		}
	}

	FPlugin::FPlugin(const FString& InName, const FString& InFileName, const FString& InBaseDir, const FPluginDescriptor& InDescriptor, EPluginLoadedFrom InLoadedFrom)
		: Name(InName)
		, FileName(InFileName)
		, BaseDir(InBaseDir)
		, Descriptor(InDescriptor)
		, LoadedFrom(InLoadedFrom)
	{
	}

	const FString& FPlugin::GetFriendlyName() const
	{
		return Descriptor.FriendlyName.IsEmpty() ? Name : Descriptor.FriendlyName;
	}

	FString FPlugin::GetContentDir() const
	{
		return BaseDir / TEXT("Content");
	}

	FString FPlugin::GetMountedAssetPath() const
	{
		return FString(TEXT("/")) + Name + TEXT("/");
	}

	EPluginType FPlugin::GetType() const
	{
		return LoadedFrom == EPluginLoadedFrom::Engine ? EPluginType::Engine : EPluginType::Project;
	}

	// An explicit value in the descriptor wins over origin and argument. Otherwise a project
	// plugin is on, and an engine plugin follows the argument.
	bool FPlugin::IsEnabledByDefault(bool bAllowEnginePluginsEnabledByDefault) const
	{
		if (Descriptor.EnabledByDefault != EPluginEnabledByDefault::Unspecified)
		{
			return Descriptor.EnabledByDefault == EPluginEnabledByDefault::Enabled;
		}
		return LoadedFrom == EPluginLoadedFrom::Project || bAllowEnginePluginsEnabledByDefault;
	}

	// Does not start discovery, so Initialize can pass its own folders to Discover before the
	// default ones are used.
	FProjectsState& GetRawState()
	{
		checkf(IsInGameThread(), TEXT("The plugin and project managers are used on the game thread only"));
		static FProjectsState State;
		return State;
	}

	FProjectsState& GetState()
	{
		FProjectsState& State = GetRawState();
		if (!State.bInitialized)
		{
			Discover(State, FPaths::EngineDir(), FPaths::GetProjectFilePath());
		}
		return State;
	}

	// Builds new FPlugin objects, so plugin pointers handed out earlier keep describing the old
	// ones. Recorded calls, refusals and bSaveFails are not reset here; Initialize does that.
	void Discover(FProjectsState& State, const FString& EngineDir, const FString& ProjectFile)
	{
		// Set before the work starts, so a GetState call made during discovery does not start a
		// second one.
		State.bInitialized = true;
		State.Plugins.Empty();
		State.bHasProject = false;
		State.ProjectFile.Empty();
		State.Project = FProjectDescriptor();

		FString ProjectPluginsRoot;
		if (!ProjectFile.IsEmpty())
		{
			State.ProjectFile = FPaths::ConvertRelativePathToFull(ProjectFile);
			FText FailReason;
			if (State.Project.Load(State.ProjectFile, FailReason))
			{
				State.bHasProject = true;
			}
			else
			{
				UE_LOG(LogPluginManager, Warning, TEXT("Project file '%s' could not be read: %s"), *State.ProjectFile, *FailReason.ToString());
				State.Project = FProjectDescriptor();
			}
			// Set even when the project file could not be read, so the project's plugins are still
			// discovered and only its references are missing. "C:/Game/Game.uproject" gives
			// "C:/Game/Plugins".
			ProjectPluginsRoot = CleanRoot(FPaths::GetPath(State.ProjectFile) / TEXT("Plugins"));
		}

		AddDiscovered(State, FindSortedDescriptors(CleanRoot(EngineDir / TEXT("Plugins"))), EPluginLoadedFrom::Engine);
		if (!ProjectPluginsRoot.IsEmpty())
		{
			AddDiscovered(State, FindSortedDescriptors(ProjectPluginsRoot), EPluginLoadedFrom::Project);
		}
		DecideEnabledStates(State);
	}

	// Matches by address, not by name. The caller must hold its own shared pointer to Plugin, as
	// both callers do with Existing, because the predicate still uses it while entries are being
	// removed.
	void RemovePlugin(FProjectsState& State, const FPlugin& Plugin)
	{
		State.Plugins.RemoveAll([&Plugin](const TSharedRef<FPlugin>& Candidate)
		{
			return &Candidate.Get() == &Plugin;
		});
	}

	TSharedPtr<FPlugin> FindPluginByName(const FProjectsState& State, const FString& Name)
	{
		for (const TSharedRef<FPlugin>& Plugin : State.Plugins)
		{
			if (Plugin->Name == Name)
			{
				return Plugin;
			}
		}
		return TSharedPtr<FPlugin>();
	}
}

namespace
{
	using namespace ProjectsPrivate;

	class FPluginManager final : public IPluginManager
	{
	public:
		//~ Begin IPluginManager Interface
		virtual void RefreshPluginsList() override
		{
			FProjectsState& State = GetState();
			Discover(State, FPaths::EngineDir(), FPaths::GetProjectFilePath());
		}

		virtual bool LoadModulesForEnabledPlugins(const ELoadingPhase::Type LoadingPhase) override;

		virtual TSharedPtr<IPlugin> FindPlugin(const FString& Name) override
		{
			return FindPluginByName(GetState(), Name);
		}

		virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() override
		{
			TArray<TSharedRef<IPlugin>> Result;
			for (const TSharedRef<FPlugin>& Plugin : GetState().Plugins)
			{
				if (Plugin->bEnabled)
				{
					Result.Add(Plugin);
				}
			}
			return Result;
		}

		virtual TArray<TSharedRef<IPlugin>> GetEnabledPluginsWithContent() const override
		{
			TArray<TSharedRef<IPlugin>> Result;
			for (const TSharedRef<FPlugin>& Plugin : GetState().Plugins)
			{
				if (Plugin->bEnabled && Plugin->CanContainContent())
				{
					Result.Add(Plugin);
				}
			}
			return Result;
		}

		virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() override
		{
			TArray<TSharedRef<IPlugin>> Result;
			for (const TSharedRef<FPlugin>& Plugin : GetState().Plugins)
			{
				Result.Add(Plugin);
			}
			return Result;
		}
		//~ End IPluginManager Interface
	};

	// Remembers a failure and carries on, so one broken module does not keep later ones from
	// loading. Skipped engine modules do not make the result false.
	bool FPluginManager::LoadModulesForEnabledPlugins(const ELoadingPhase::Type LoadingPhase)
	{
		bool bAllLoaded = true;
		for (const TSharedRef<FPlugin>& Plugin : GetState().Plugins)
		{
			if (!Plugin->bEnabled)
			{
				continue;
			}
			for (const FModuleDescriptor& Module : Plugin->Descriptor.Modules)
			{
				if (Module.LoadingPhase != LoadingPhase)
				{
					continue;
				}
				// Engine plugins may name engine modules the stand-in does not have; only a project module must load.
				if (Plugin->LoadedFrom == EPluginLoadedFrom::Engine && !FModuleManager::Get().ModuleExists(*Module.Name.ToString()))
				{
					continue;
				}
				if (FModuleManager::Get().LoadModule(Module.Name) == nullptr)
				{
					UE_LOG(LogPluginManager, Warning, TEXT("Plugin '%s': module '%s' could not be loaded"), *Plugin->Name, *Module.Name.ToString());
					bAllLoaded = false;
				}
			}
		}
		return bAllLoaded;
	}
}

IPluginManager& IPluginManager::Get()
{
	static FPluginManager Manager;
	return Manager;
}

namespace StandinProjects
{
	// Unlike RefreshPluginsList, this also drops recorded calls, refusals and the save failure
	// switch. An empty EngineDir falls back to FPaths::EngineDir(), and an empty ProjectFile means
	// no project is open.
	void Initialize(const FString& EngineDir, const FString& ProjectFile)
	{
		FProjectsState& State = GetRawState();
		State.SetPluginEnabledCalls.Empty();
		State.Refusals.Empty();
		State.bSaveFails = false;
		Discover(State, EngineDir.IsEmpty() ? FPaths::EngineDir() : EngineDir, ProjectFile);
	}

	// Adds a plugin without touching the disk; the descriptor path is only built from BaseDir and
	// Name. Parsing comes before any change, so text that fails leaves an existing plugin of that
	// name in place. bEnabled is taken as given and the plugin's references are not followed.
	bool AddPlugin(const FString& Name, const FString& BaseDir, const FString& DescriptorText, bool bEnabled, EPluginLoadedFrom LoadedFrom)
	{
		FPluginDescriptor Descriptor;
		FText FailReason;
		if (!Descriptor.Read(DescriptorText, FailReason))
		{
			return false;
		}
		FProjectsState& State = GetState();
		const TSharedPtr<FPlugin> Existing = FindPluginByName(State, Name);
		if (Existing.IsValid())
		{
			RemovePlugin(State, *Existing);
		}
		FString CleanBaseDir = BaseDir;
		FPaths::NormalizeDirectoryName(CleanBaseDir);
		const TSharedRef<FPlugin> Plugin = MakeShared<FPlugin>(Name, CleanBaseDir / (Name + TEXT(".uplugin")), CleanBaseDir, Descriptor, LoadedFrom);
		Plugin->bEnabled = bEnabled;
		State.Plugins.Add(Plugin);
		return true;
	}

	TArray<FSetPluginEnabledCall> GetSetPluginEnabledCalls()
	{
		return GetState().SetPluginEnabledCalls;
	}

	// An empty Reason lifts the refusal. Any other makes SetPluginEnabled fail with that text
	// while a project is open, whether enabling or disabling, and the plugin need not be
	// discovered.
	void SetRefusal(const FString& PluginName, const FText& Reason)
	{
		FProjectsState& State = GetState();
		if (Reason.IsEmpty())
		{
			State.Refusals.Remove(PluginName);
		}
		else
		{
			State.Refusals.Add(PluginName, Reason);
		}
	}

	// While set, SaveCurrentProjectToDisk fails before it reads or writes the project file.
	void SetSaveFails(bool bFails)
	{
		GetState().bSaveFails = bFails;
	}
}
