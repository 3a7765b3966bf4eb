#pragma once

#include "CoreMinimal.h"
#include "ModuleDescriptor.h"
#include "PluginDescriptor.h"

/** Where a plugin was found. */
enum class EPluginLoadedFrom
{
	/** Below the engine's Plugins folder. */
	Engine,
	/** Below the project's Plugins folder. */
	Project,
};

/** The kind of a plugin, by where it lives. */
enum class EPluginType
{
	Engine,
	Enterprise,
	Project,
	External,
	Mod,
};

/** One discovered plugin. Its state is fixed when the plugin manager discovers it. */
class IPlugin : public TSharedFromThis<IPlugin>
{
public:
	virtual ~IPlugin() {}

	/** The descriptor's base file name ("Kolvex"). */
	virtual const FString& GetName() const = 0;

	/** The descriptor's "FriendlyName", or the name when it has none. */
	virtual const FString& GetFriendlyName() const = 0;

	/** The descriptor file, absolute. */
	virtual const FString& GetDescriptorFileName() const = 0;

	/** The folder holding the descriptor as it was discovered (links not resolved): absolute, "/", no trailing "/". */
	virtual FString GetBaseDir() const = 0;

	/** GetBaseDir() + "/Content". */
	virtual FString GetContentDir() const = 0;

	/** The content root's mount point, "/<Name>/". */
	virtual FString GetMountedAssetPath() const = 0;

	/** Engine or project plugin. */
	virtual EPluginType GetType() const = 0;

	/** The state decided at start-up; it never changes while the process runs. */
	virtual bool IsEnabled() const = 0;

	/** Whether the plugin is on when nothing names it (engine plugins only when bAllowEnginePluginsEnabledByDefault). */
	virtual bool IsEnabledByDefault(bool bAllowEnginePluginsEnabledByDefault) const = 0;

	/** The descriptor's "CanContainContent". */
	virtual bool CanContainContent() const = 0;

	/** Engine or project. */
	virtual EPluginLoadedFrom GetLoadedFrom() const = 0;

	/** The descriptor as it was read at discovery. */
	virtual const FPluginDescriptor& GetDescriptor() const = 0;
};

/**
 * The process-wide list of plugins: discovered below the engine's and the project's Plugins folders, with the
 * enabled state decided once. Game thread only.
 */
class PROJECTS_API IPluginManager
{
public:
	virtual ~IPluginManager() {}

	/** Discovers the plugins again from the engine folder and the open project. */
	virtual void RefreshPluginsList() = 0;

	/** Loads, through the module manager, the modules of enabled plugins that belong to LoadingPhase. False when one fails. */
	virtual bool LoadModulesForEnabledPlugins(const ELoadingPhase::Type LoadingPhase) = 0;

	/** The discovered plugin of that name (ignoring case), or null. */
	virtual TSharedPtr<IPlugin> FindPlugin(const FString& Name) = 0;

	/** Every enabled plugin, in discovery order. */
	virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() = 0;

	/** Every enabled plugin that can contain content, in discovery order. */
	virtual TArray<TSharedRef<IPlugin>> GetEnabledPluginsWithContent() const = 0;

	/** Every discovered plugin, enabled or not: engine plugins, then project plugins, each by path ignoring case. */
	virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() = 0;

	/** The manager. Discovers on first use when the stand-in editor has not done so yet. */
	static IPluginManager& Get();
};
