#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct FCopyProgress;

/**
 * The POSIX layer under FPaths, IPlatformFile and IFileManager. Native paths are absolute UTF-8 without a trailing
 * "/". Every function is thread-safe, keeps no state and never changes the working directory. Walks and tree deletion
 * enter a symbolic link to a folder as the engine's do on Windows with junctions and folder links, which Windows lists
 * as folders (FWalkPath, DeleteTree).
 */
namespace StandinFileSystem
{
	/** The native path of Path: made full against BaseDir, "\" read as "/", trailing "/" dropped. Empty for an empty Path. */
	std::string ToNative(const TCHAR* Path);

	/** Decodes a native (UTF-8) name or path; invalid bytes become U+FFFD. */
	FString FromNative(const char* Native);

	/** An owned file descriptor, closed when the holder goes away. */
	class FScopedFd
	{
	public:
		explicit FScopedFd(int InFd = -1) : Fd(InFd) {}
		~FScopedFd();
		FScopedFd(const FScopedFd&) = delete;
		FScopedFd& operator=(const FScopedFd&) = delete;

		int Get() const { return Fd; }
		bool IsValid() const { return Fd >= 0; }

	private:
		int Fd;
	};

	/** True for a regular file (following links). */
	bool IsRegularFile(const std::string& Native);

	/** True for a folder (following links). */
	bool IsDirectory(const std::string& Native);

	/** True when something (a dangling link included) exists at Native. */
	bool PathExists(const std::string& Native);

	/** The read-only attribute: the owner write bit of mode is clear. */
	bool IsReadOnlyMode(mode_t Mode);

	/** True when Native is a regular file (following links) whose owner write bit is clear. */
	bool IsReadOnlyFile(const std::string& Native);

	/** Sets the owner write bit, or clears every write bit. False when the path is missing. */
	bool SetReadOnly(const std::string& Native, bool bReadOnly);

	/** One entry of a folder listing. */
	struct FDirectoryEntry
	{
		FString Name;
		std::string NativeName;
		/** A folder, or a link to one. */
		bool bIsDirectory = false;
		/** A symbolic link (a walk enters one to a folder, as Windows lists a junction as a folder). */
		bool bIsLink = false;
	};

	/**
	 * The folders a walk is inside, from its start down. The engine's walks enter a junction as a folder, so one that
	 * points back up goes round until the path grows too long for Windows, listing the same files again each time;
	 * here a walk does not enter a folder it is already inside, and stops where the loop closes.
	 */
	class FWalkPath
	{
	public:
		/** Enters the folder open on Fd; false, entering nothing, when the walk is inside it already. */
		bool Enter(int Fd);

		/** Leaves the folder entered last. */
		void Leave();

	private:
		std::vector<std::pair<uint64, uint64>> Folders;
	};

	/** Opens a folder for listing, following links; -1 on failure. The caller owns the descriptor. */
	int OpenDirectory(const std::string& Native);

	/** Opens a folder below ParentFd; with bFollowLinks false a link is refused. -1 on failure. */
	int OpenDirectoryAt(int ParentFd, const std::string& RelativePath, bool bFollowLinks);

	/** Lists DirFd's entries ("." and ".." left out), sorted by CompareNames. False when it cannot be read. */
	bool ReadDirectory(int DirFd, std::vector<FDirectoryEntry>& OutEntries);

	/** The listing order: ASCII case folded code units (a prefix first), ties broken by exact code units. */
	bool NameLess(const FString& A, const FString& B);

	/** Windows-style match ignoring ASCII case: "*" any run, "?" one unit; "*" and "*.*" match every name. */
	bool MatchesWildcard(const FString& Name, const FString& Wildcard);

	/** Makes Native and its missing parents; true when it is a folder afterwards. */
	bool MakeDirectoryTree(const std::string& Native);

	/** Makes the parent folders of Native; true when the parent is a folder afterwards. */
	bool MakeParentDirectories(const std::string& Native);

	/**
	 * Removes whatever is at Native: a file or a link to a file is unlinked; a folder is emptied and removed; a link to
	 * a folder, at Native or anywhere below it, is entered and emptied like a folder (what it points to loses its
	 * contents) and then unlinked itself, as the engine's tree deletion treats a junction on Windows. A file held
	 * without delete sharing stays (with its folders). True when nothing is left there (a missing path included).
	 */
	bool DeleteTree(const std::string& Native);

	/**
	 * Copies the bytes of the regular file From onto To (created or truncated; no folders made), reporting progress.
	 * On failure or cancel the partial To is removed. Refuses copying a file onto itself, reading a file held without
	 * read sharing and replacing one held without write or delete sharing; bToAbsent says the caller has just seen
	 * that To does not exist, which spares that check.
	 */
	bool CopyContents(const std::string& From, const std::string& To, FCopyProgress* Progress, bool& bOutCanceled, bool bToAbsent = false);

	/** Runs a test's callback for a walk that starts at NativeFolder (Standin/StandinFileFaults.h). */
	void NotifyWalkStart(const std::string& NativeFolder);

	/**
	 * Runs a test's hook between the two steps of a replacing move; false when the hook ends the move there
	 * (Standin/StandinFileFaults.h).
	 */
	bool RunReplaceHook(const TCHAR* Dest, const TCHAR* Src);

	/** True when a test made moves to NativeDest fail (Standin/StandinFileFaults.h). */
	bool IsMoveRefused(const std::string& NativeDest);

	/** Whether a test filled a disk (Standin/StandinFileFaults.h); while not, TakeDiskSpace grants every write. */
	bool IsDiskFullArmed();

	/**
	 * How many of BytesWanted bytes a write to the file at NativePath may still put on the disk; less when a test
	 * filled the disk there (Standin/StandinFileFaults.h), the rest of the room then taken.
	 */
	int64 TakeDiskSpace(const std::string& NativePath, int64 BytesWanted);

	/** TakeDiskSpace for the file open on the descriptor Fd. */
	int64 TakeDiskSpace(int Fd, int64 BytesWanted);

	/** Renames From to To unless To exists (atomic where the file system supports it) or From is held without delete sharing. */
	bool RenameNoReplace(const std::string& From, const std::string& To);

	/**
	 * Whether the Windows handles that hold the file at Native share Uses (StandinFileHolds bits); true when nothing
	 * is there or nothing holds it. One atomic load while no handle is held anywhere.
	 */
	bool HoldsAllow(const std::string& Native, uint32 Uses, bool bFollowLinks = true);

	/** Modification time of Native (following links) as engine ticks (100 ns since 0001-01-01, UTC); -1 when missing. */
	int64 GetModificationTicks(const std::string& Native);
}
