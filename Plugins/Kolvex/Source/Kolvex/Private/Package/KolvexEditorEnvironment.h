#pragma once

#include "CoreMinimal.h"
#include "Misc/EngineVersion.h"

/** What the compatibility check needs to know of the running editor and the open project. A plain value. */
struct FKolvexEditorEnvironment
{
	/** The running engine's version. */
	FEngineVersion Version;

	/** "BuildId" of the editor's own module manifest; empty when it cannot be read. */
	FString BuildId;

	/** Whether the project file lists at least one code module. */
	bool bCodeProject = false;

	/** The running editor with the project in ProjectDir. Never fails: what cannot be read stays empty or false. */
	static FKolvexEditorEnvironment Detect(const FString& ProjectDir);
};

namespace KolvexDetect
{
	/**
	 * Whether the first "*.uproject" file directly in ProjectDir lists at least one module under "Modules". False
	 * without a project file and for one that cannot be read. Any thread.
	 */
	bool IsCodeProject(const FString& ProjectDir);

	/** Dir/Binaries/<platform binaries folder>/UE4Editor.modules: the module manifest of an engine or plugin folder. */
	FString GetModulesFilePath(const FString& Dir);

	/** The "BuildId" string of the manifest at ManifestPath; empty when the file, its JSON or the field is missing. */
	FString ReadModulesBuildId(const FString& ManifestPath);
}
