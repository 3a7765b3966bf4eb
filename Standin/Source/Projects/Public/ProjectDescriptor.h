#pragma once

#include "CoreMinimal.h"
#include "ModuleDescriptor.h"
#include "PluginReferenceDescriptor.h"

class FJsonObject;

/** The contents of a .uproject file. Plain value; loading is stateless and thread-safe. Unknown fields are ignored. */
struct PROJECTS_API FProjectDescriptor
{
	/** The descriptor format's version: 1 to 3. */
	int32 FileVersion;

	/** The engine the project belongs to ("4.26" or an installation id). */
	FString EngineAssociation;

	FString Category;
	FString Description;

	/** The project's own modules, in file order. */
	TArray<FModuleDescriptor> Modules;

	/** Plugins the project enables or disables, in file order. */
	TArray<FPluginReferenceDescriptor> Plugins;

	FProjectDescriptor();

	/** Reads FileName (byte-order mark honoured, UTF-8 otherwise). False with a short reason when it cannot. */
	bool Load(const FString& FileName, FText& OutFailReason);

	/** Reads descriptor text. */
	bool Read(const FString& Text, FText& OutFailReason);

	/** Reads an already parsed descriptor object. */
	bool Read(const FJsonObject& Object, FText& OutFailReason);
};
