#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "Misc/DateTime.h"
#include "Serialization/Archive.h"

/** Flags of IFileManager::CreateFileReader. */
enum EFileRead
{
	FILEREAD_None = 0x00,
	FILEREAD_NoFail = 0x01,
	FILEREAD_Silent = 0x02,
	FILEREAD_AllowWrite = 0x04,
};

/** Flags of IFileManager::CreateFileWriter. */
enum EFileWrite
{
	FILEWRITE_None = 0x00,
	FILEWRITE_NoFail = 0x01,
	FILEWRITE_NoReplaceExisting = 0x02,
	FILEWRITE_EvenIfReadOnly = 0x04,
	FILEWRITE_Append = 0x08,
	FILEWRITE_AllowRead = 0x10,
	FILEWRITE_Silent = 0x20,
};

/** Results of IFileManager::Copy. */
enum ECopyResult
{
	COPY_OK = 0x00,
	COPY_Fail = 0x01,
	COPY_Canceled = 0x02,
};

/** Told how far a copy has come; returning false cancels it. */
struct FCopyProgress
{
	virtual ~FCopyProgress() {}

	/** Fraction is between 0 and 1. Called on the copying thread. */
	virtual bool Poll(float Fraction) = 0;
};

/**
 * The engine's high-level file interface, over the platform file layer. Every call is thread-safe; relative paths
 * are resolved against FPlatformProcess::BaseDir(). Listings are sorted (ASCII case folded, ties by exact code
 * units). Read-only means the owner write bit is clear, and the refusals Windows would make are made here.
 */
class CORE_API IFileManager
{
public:
	virtual ~IFileManager() {}

	/** The process-wide file manager. */
	static IFileManager& Get();

	/** Opens a buffered reader; null when the file is missing, a folder or unreadable (fatal with FILEREAD_NoFail). Caller owns it. */
	virtual FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags = 0) = 0;

	/**
	 * Opens a buffered writer, creating missing parent folders; the file is created or truncated, or appended to with
	 * FILEWRITE_Append. Null for a folder, a read-only file (unless FILEWRITE_EvenIfReadOnly), an existing file with
	 * FILEWRITE_NoReplaceExisting, or a path that cannot be created. Caller owns it; Close() reports failed writes.
	 */
	virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags = 0) = 0;

	/** True only for a regular file (a link to one counts). */
	virtual bool FileExists(const TCHAR* Filename) = 0;

	/** True only for a folder (a link to one counts). */
	virtual bool DirectoryExists(const TCHAR* InDirectory) = 0;

	/** True when the file exists and its owner write bit is clear. */
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;

	/**
	 * Removes a file. A missing file is success unless bRequireExists; a read-only file is refused unless
	 * bEvenReadOnly. A failure logs a warning unless bQuiet.
	 */
	virtual bool Delete(const TCHAR* Filename, bool bRequireExists = false, bool bEvenReadOnly = false, bool bQuiet = false) = 0;

	/**
	 * Copies a file's bytes, creating Dest's missing parents. Refuses an existing Dest without bReplace and a
	 * read-only one without bEvenIfReadOnly. With bAttributes the copy takes Src's read-only state; otherwise it is
	 * writable. Progress may cancel (COPY_Canceled, the partial copy removed).
	 */
	virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool bReplace = true, bool bEvenIfReadOnly = false, bool bAttributes = false, FCopyProgress* Progress = nullptr, EFileRead ReadFlags = FILEREAD_None, EFileWrite WriteFlags = FILEWRITE_None) = 0;

	/**
	 * Moves a file or folder, creating Dest's missing parents. As in the engine, bReplace, bEvenIfReadOnly and
	 * bAttributes are ignored: an existing Dest file is deleted and then replaced (two steps), a read-only one never.
	 * A folder moves only to a path that does not exist. A failure is retried ten times, half a second apart, and then
	 * logged as an error, unless bDoNotRetryOrError.
	 */
	virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool bReplace = true, bool bEvenIfReadOnly = false, bool bAttributes = false, bool bDoNotRetryOrError = false) = 0;

	/** True when the folder exists afterwards (also when it already existed); with bTree missing parents are made. */
	virtual bool MakeDirectory(const TCHAR* Path, bool bTree = false) = 0;

	/**
	 * Removes a folder: without bTree only an empty one; with it everything below, read-only files included. As on
	 * Windows, the tree form enters every link to a folder (a junction or folder link, also Path itself) and deletes
	 * what it points to before it removes the link; a link to a file is removed, not followed. A missing folder is
	 * success unless bRequireExists.
	 */
	virtual bool DeleteDirectory(const TCHAR* Path, bool bRequireExists = false, bool bTree = false) = 0;

	/**
	 * Appends the bare names of the entries of one folder that match the wildcard part of Filename
	 * ("<folder>/<wildcard>"; "*" and "*.*" match all; case ignored). Sorted; never "." or ".."; a missing folder
	 * adds nothing.
	 */
	virtual void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories) = 0;

	/** Appends the bare names of the files in Directory whose extension is FileExtension (all files when null or empty). */
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension = nullptr) = 0;

	/**
	 * Finds matches of Filename (a wildcard, optionally after a folder part: "*.zip" below "downloads") in StartDirectory
	 * and every folder below it. Results are StartDirectory as given, one "/", then the path below it; in each folder
	 * its own matches come first, then each subfolder's, both sorted. A link to a folder is searched as a folder, as
	 * the engine searches through a junction (one back to a folder the search is inside is not entered again).
	 */
	virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files, bool Directories, bool bClearFileNames = true) = 0;

	/** As IPlatformFile::IterateDirectory. */
	virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor) = 0;

	/** As IPlatformFile::IterateDirectoryRecursively. */
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor) = 0;

	/** The size in bytes; -1 when missing and when a folder. */
	virtual int64 FileSize(const TCHAR* Filename) = 0;

	/** The last modification time in UTC; FDateTime::MinValue() when missing. */
	virtual FDateTime GetTimeStamp(const TCHAR* Path) = 0;
};
