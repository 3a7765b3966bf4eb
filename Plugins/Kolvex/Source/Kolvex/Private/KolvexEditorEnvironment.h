#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Misc/EngineVersion.h"

/** The running editor as the compatibility check sees it. A plain value. */
struct FKolvexEditorEnvironment
{
	/** The running engine's version. */
	FEngineVersion Version;

	/** The "BuildId" of the editor's own module manifest; empty when it cannot be read. */
	FString BuildId;

	/** The open project lists at least one code module. */
	bool bCodeProject = false;

	/** The running editor and the project in ProjectDir. Never fails. */
	static FKolvexEditorEnvironment Detect(const FString& ProjectDir);
};

namespace KolvexDetect
{
	/** The first *.uproject directly in ProjectDir lists at least one module. */
	bool IsCodeProject(const FString& ProjectDir);

	/** Folder/Binaries/<platform binaries folder>/UE4Editor.modules. */
	FString GetModulesFilePath(const FString& Folder);

	/** The "BuildId" string of a module manifest; empty when the file, the JSON or the field is missing. */
	FString ReadModulesBuildId(const FString& ManifestPath);

	/** Reads "major.minor[...]"; 4.26 and 4.26.2 give 4 and 26. */
	bool ParseMajorMinor(const FString& Text, int32& OutMajor, int32& OutMinor);

	/** 0 same major and minor, 1 the project is older, 2 newer, 3 not comparable. */
	uint8 CompareEngineAssociation(const FString& ProjectFile, const FEngineVersion& Engine);

	/** Rewrites the project file's "EngineAssociation" as "major.minor" of Engine. True when the file was rewritten. */
	bool SetEngineAssociation(const FString& ProjectFile, const FEngineVersion& Engine);

	/** The JSON object in the file at Path; null on any failure. */
	TSharedPtr<FJsonObject> LoadJsonFile(const FString& Path);

	/** Writes Object pretty-printed (tabs, CR LF) as UTF-8 without a byte-order mark. */
	bool SaveJsonFile(const TSharedRef<FJsonObject>& Object, const FString& Path);
}
