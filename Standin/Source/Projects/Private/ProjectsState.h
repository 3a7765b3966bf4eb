#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IPluginManager.h"
#include "ProjectDescriptor.h"
#include "Standin/StandinProjects.h"

namespace ProjectsPrivate
{
	/** One discovered plugin; its state is fixed at discovery. */
	class FPlugin final : public IPlugin
	{
	public:
		FPlugin(const FString& InName, const FString& InFileName, const FString& InBaseDir, const FPluginDescriptor& InDescriptor, EPluginLoadedFrom InLoadedFrom);

		//~ Begin IPlugin Interface
		virtual const FString& GetName() const override { return Name; }
		virtual const FString& GetFriendlyName() const override;
		virtual const FString& GetDescriptorFileName() const override { return FileName; }
		virtual FString GetBaseDir() const override { return BaseDir; }
		virtual FString GetContentDir() const override;
		virtual FString GetMountedAssetPath() const override;
		virtual EPluginType GetType() const override;
		virtual bool IsEnabled() const override { return bEnabled; }
		virtual bool IsEnabledByDefault(bool bAllowEnginePluginsEnabledByDefault) const override;
		virtual bool CanContainContent() const override { return Descriptor.bCanContainContent; }
		virtual EPluginLoadedFrom GetLoadedFrom() const override { return LoadedFrom; }
		virtual const FPluginDescriptor& GetDescriptor() const override { return Descriptor; }
		//~ End IPlugin Interface

		FString Name;
		FString FileName;
		FString BaseDir;
		FPluginDescriptor Descriptor;
		EPluginLoadedFrom LoadedFrom;
		bool bEnabled = false;
	};

	/** Everything the plugin and project managers know; one per process, touched on the game thread only. */
	struct FProjectsState
	{
		bool bInitialized = false;
		TArray<TSharedRef<FPlugin>> Plugins;
		bool bHasProject = false;
		FString ProjectFile;
		FProjectDescriptor Project;
		TArray<StandinProjects::FSetPluginEnabledCall> SetPluginEnabledCalls;
		TMap<FString, FText> Refusals;
		bool bSaveFails = false;
	};

	/** The state as it is (game thread only). */
	FProjectsState& GetRawState();

	/** The state, discovered from FPaths on first use unless a hook did it already. */
	FProjectsState& GetState();

	/** Discovers everything again from the given engine folder and project file (empty: no project). */
	void Discover(FProjectsState& State, const FString& EngineDir, const FString& ProjectFile);

	/** Drops that plugin from the list. */
	void RemovePlugin(FProjectsState& State, const FPlugin& Plugin);

	/** The plugin of that name, ignoring case, or null. */
	TSharedPtr<FPlugin> FindPluginByName(const FProjectsState& State, const FString& Name);
}
