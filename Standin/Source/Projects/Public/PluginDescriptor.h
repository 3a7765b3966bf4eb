#pragma once

#include "CoreMinimal.h"
#include "ModuleDescriptor.h"
#include "PluginReferenceDescriptor.h"

class FJsonObject;

/** Whether a plugin is on when nothing names it. */
enum class EPluginEnabledByDefault : uint8
{
	Unspecified,
	Enabled,
	Disabled,
};

/**
 * The contents of a .uplugin file. Plain value; loading is stateless and thread-safe (descriptors are read on
 * pool workers). Unknown fields are ignored.
 */
struct PROJECTS_API FPluginDescriptor
{
	/** The descriptor format's version: 1 to 3. */
	int32 FileVersion;

	/** The plugin's own version number and its display form ("1.0.0"). */
	int32 Version;
	FString VersionName;

	FString FriendlyName;
	FString Description;
	FString Category;
	FString CreatedBy;
	FString CreatedByURL;
	FString DocsURL;
	FString MarketplaceURL;
	FString SupportURL;

	/** The engine version the plugin was made for, as written ("4.20.0"). */
	FString EngineVersion;

	/** The plugin's modules, in file order. */
	TArray<FModuleDescriptor> Modules;

	/** "EnabledByDefault": true gives Enabled, false Disabled, absent Unspecified. */
	EPluginEnabledByDefault EnabledByDefault;

	bool bCanContainContent;
	bool bIsBetaVersion;
	bool bIsExperimentalVersion;
	bool bInstalled;

	/** Plugins this one enables or disables, in file order. */
	TArray<FPluginReferenceDescriptor> Plugins;

	FPluginDescriptor();

	/** Reads FileName (byte-order mark honoured, UTF-8 otherwise). False with a short reason when it cannot. */
	bool Load(const FString& FileName, FText& OutFailReason);

	/** Reads descriptor text. False with a short reason when the text is not a valid descriptor. */
	bool Read(const FString& Text, FText& OutFailReason);

	/** Reads an already parsed descriptor object. */
	bool Read(const FJsonObject& Object, FText& OutFailReason);
};
