#pragma once

#include "CoreMinimal.h"
#include "Misc/EngineVersion.h"

/** How a project file's "EngineAssociation" relates to an engine version: the result of CompareEngineAssociation. */
namespace EKolvexAssociation
{
	enum Type : uint8
	{
		/** The project's major and minor version are the engine's. */
		Same = 0,
		/** The project is older: a lower major, or the same major and a lower minor. */
		Older = 1,
		/** The project is newer. */
		Newer = 2,
		/** No readable project file, no "EngineAssociation" string, or no version there (a source-built engine's id). */
		NotComparable = 3,
	};
}

namespace KolvexDetect
{
	/**
	 * Reads "major.minor" from the front of a version text ("4.26", "4.26.2"). Empty parts between dots are skipped.
	 * False for fewer than two parts or a first part that is not a number; when the first part is a number, OutMajor
	 * and OutMinor are stored even if the second part does not start with a digit ("4.x" stores 4 and 0, false).
	 */
	bool ParseMajorMinor(const FString& Text, int32& OutMajor, int32& OutMinor);

	/** The project file's association against Engine's major and minor, as EKolvexAssociation. Any thread. */
	uint8 CompareEngineAssociation(const FString& ProjectFile, const FEngineVersion& Engine);

	/**
	 * Sets the project file's "EngineAssociation" to Engine's "major.minor", keeping every other member in place, and
	 * rewrites the file whole. False, with the file untouched, when it cannot be read as JSON or cannot be replaced.
	 */
	bool SetEngineAssociation(const FString& ProjectFile, const FEngineVersion& Engine);
}
