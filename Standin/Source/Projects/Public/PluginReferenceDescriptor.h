#pragma once

#include "CoreMinimal.h"

class FJsonObject;

/** One entry of a descriptor's "Plugins" list: a plugin this one (or the project) enables or disables. */
struct PROJECTS_API FPluginReferenceDescriptor
{
	/** The referenced plugin's name. */
	FString Name;

	/** Whether the reference enables the plugin. */
	bool bEnabled;

	/** An optional reference to a plugin that is not there is ignored without a warning. */
	bool bOptional;

	FPluginReferenceDescriptor(const FString& InName = FString(), bool bInEnabled = false);

	/** Reads one entry: "Name" and a boolean "Enabled" are required; "Optional" defaults to false. */
	bool Read(const FJsonObject& Object, FText& OutFailReason);

	/** Reads the array member Name of Object (absent means none); false on the first entry that does not read. */
	static bool ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FPluginReferenceDescriptor>& OutPlugins, FText& OutFailReason);
};
