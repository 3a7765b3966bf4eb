#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/UnrealTemplate.h"

/**
 * Path text and the well-known folders. Folder getters return absolute paths ending in "/". The text functions are
 * pure string rules: "\" is read as a separator and written as "/", case is kept, and the same input gives the same
 * result on every platform. Every function is thread-safe; SetProjectFilePath is meant for start-up (the stand-in
 * editor) and for tests, before other threads read the project folders.
 */
class CORE_API FPaths
{
public:
	/** The stand-in's engine folder (absolute, "/"-terminated). The environment variable STANDIN_ENGINE_DIR overrides the built-in one. */
	static FString EngineDir();

	/** EngineDir() + "Plugins/". */
	static FString EnginePluginsDir();

	/** The folder of the open .uproject; FPlatformProcess::BaseDir() while no project is set. */
	static FString ProjectDir();

	/** ProjectDir() + "Content/". */
	static FString ProjectContentDir();

	/** ProjectDir() + "Config/". */
	static FString ProjectConfigDir();

	/** ProjectDir() + "Saved/". */
	static FString ProjectSavedDir();

	/** ProjectDir() + "Saved/Logs/". */
	static FString ProjectLogDir();

	/** ProjectDir() + "Plugins/". */
	static FString ProjectPluginsDir();

	/** The open .uproject file, absolute; empty while none is set. */
	static const FString& GetProjectFilePath();

	/** Chooses the open project (made absolute against BaseDir, "\" read as "/"). Not for use while workers read the folders. */
	static void SetProjectFilePath(const FString& NewGameProjectFilePath);

	/** True once SetProjectFilePath has been given a non-empty path. */
	static bool IsProjectFilePathSet();

	/** True only for an existing regular file (relative paths against BaseDir). */
	static bool FileExists(const FString& InPath);

	/** True only for an existing folder (relative paths against BaseDir). */
	static bool DirectoryExists(const FString& InPath);

	/** False for a path starting with "/" or "\" or with a drive form "X:"; true otherwise. */
	static bool IsRelative(const FString& InPath);

	/** Turns every "\" into "/". */
	static void NormalizeFilename(FString& InPath);

	/** Turns every "\" into "/", then drops one trailing "/" unless the text ends in "//" or ":/" or is a lone "/". */
	static void NormalizeDirectoryName(FString& InPath);

	/**
	 * Removes "." segments and "name/.." pairs. Returns false, leaving the path as it was, when a ".." has nothing
	 * before it to remove (a leading "..", "/.." or a drive's root).
	 */
	static bool CollapseRelativeDirectories(FString& InPath);

	/** Replaces every run of "/" by one "/". */
	static void RemoveDuplicateSlashes(FString& InPath);

	/**
	 * A relative path joined onto FPlatformProcess::BaseDir(); then "\" becomes "/", repeated "/" become one and "."
	 * and ".." segments are collapsed. A trailing "/" stays. An absolute path already in this form is returned as is.
	 */
	static FString ConvertRelativePathToFull(const FString& InPath);

	/** As above with BasePath in place of BaseDir(). */
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& InPath);

	/** The text before the last "/" or "\"; "" for a bare name. */
	static FString GetPath(const FString& InPath);

	/** The text after the last "/" or "\". */
	static FString GetCleanFilename(const FString& InPath);

	/** The name without its extension; with bRemovePath false the folder part is kept. */
	static FString GetBaseFilename(const FString& InPath, bool bRemovePath = true);

	/** The text after the last "." of the clean name ("" when there is none), with the dot when bIncludeDot. */
	static FString GetExtension(const FString& InPath, bool bIncludeDot = false);

	/**
	 * Makes InPath relative to the folder of RelativeTo (RelativeTo names a file: its folder is the text up to its last
	 * "/"). Both are made full first; leading segments are matched ignoring case. False when the drives differ.
	 */
	static bool MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo);

	/** Both made full and normalised (no trailing "/"), then compared ignoring case. */
	static bool IsSamePath(const FString& PathA, const FString& PathB);

	/**
	 * Joins two or more parts with exactly the rule of FString's operator/: a "/" is inserted only when the left side
	 * is not empty, does not end in "/" or "\", and the right side does not start with "/".
	 */
	template <typename... PathTypes>
	static FString Combine(PathTypes&&... InPaths)
	{
		const TCHAR* Parts[] = { GetTCHARPtr(Forward<PathTypes>(InPaths))... };
		return CombineInternal(Parts, sizeof...(PathTypes));
	}

protected:
	static FString CombineInternal(const TCHAR** Parts, int32 NumParts);

private:
	static const TCHAR* GetTCHARPtr(const TCHAR* Ptr) { return Ptr; }
	static const TCHAR* GetTCHARPtr(const FString& Str) { return *Str; }
};
