#pragma once

#include "CoreTypes.h"
#include "Misc/DateTime.h"
#include "Templates/Function.h"

/** Options of IPlatformFile::CopyFile for the source. Linux never locks files, so both values behave alike. */
enum class EPlatformFileRead : uint8
{
	None = 0x0,
	AllowWrite = 0x01,
};

/** Options of IPlatformFile::CopyFile for the destination. */
enum class EPlatformFileWrite : uint8
{
	None = 0x0,
	AllowRead = 0x01,
};

/**
 * An open file, unbuffered: every Read and Write goes straight to the operating system. Not thread-safe; one owner
 * at a time. The destructor closes the file.
 */
class CORE_API IFileHandle
{
public:
	virtual ~IFileHandle() {}

	/** The current position in bytes from the start, or -1 when it cannot be told. */
	virtual int64 Tell() = 0;

	/** Moves to NewPosition (from the start); false for a negative position or an operating-system failure. */
	virtual bool Seek(int64 NewPosition) = 0;

	/** Moves to NewPositionRelativeToEnd (zero or negative) from the end; false on failure. */
	virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) = 0;

	/** Reads exactly BytesToRead bytes; false when fewer could be read (end of file or an error). */
	virtual bool Read(uint8* Destination, int64 BytesToRead) = 0;

	/** Writes exactly BytesToWrite bytes; false on any failure, a short write on a full device included. */
	virtual bool Write(const uint8* Source, int64 BytesToWrite) = 0;

	/** Nothing is buffered here; with bFullFlush the data is also pushed to the device. False on failure. */
	virtual bool Flush(const bool bFullFlush = false) = 0;

	/** Cuts or extends the file to NewSize bytes; the position is NewSize afterwards, as on Windows. */
	virtual bool Truncate(int64 NewSize) = 0;

	/** The file's current size in bytes, or -1 when it cannot be read. */
	virtual int64 Size() = 0;
};

/**
 * The operating-system file layer. Reached through FPlatformFileManager::Get().GetPlatformFile(). Every call is
 * thread-safe and keeps no shared state; relative paths are resolved against FPlatformProcess::BaseDir(). "\" is
 * accepted as a separator. The read-only attribute is the owner write bit of the file's mode (root ignores mode
 * bits, so refusals are made here, as Windows would make them).
 */
class CORE_API IPlatformFile
{
public:
	/** Receives each entry of a directory walk. */
	class CORE_API FDirectoryVisitor
	{
	public:
		virtual ~FDirectoryVisitor() {}

		/**
		 * Called once per entry with the walked folder joined by one "/" to the entry's relative path. A symbolic
		 * link is reported by what it points to, and a recursive walk enters a link to a folder as a folder, as the
		 * engine's walk enters a junction on Windows (a link back to a folder the walk is inside is reported but not
		 * entered again). Return false to stop the walk.
		 */
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;
	};

	/** The function form of FDirectoryVisitor::Visit. */
	typedef TFunctionRef<bool(const TCHAR*, bool)> FDirectoryVisitorFunc;

	virtual ~IPlatformFile() {}

	/** The physical file layer of this process (the same object FPlatformFileManager hands out). */
	static IPlatformFile& GetPlatformPhysical();

	/** The layer's name, "PhysicalFile". */
	virtual const TCHAR* GetName() const = 0;

	/** True only for an existing regular file (a link to one counts). */
	virtual bool FileExists(const TCHAR* Filename) = 0;

	/** The size in bytes; -1 when the file is missing or is a folder. */
	virtual int64 FileSize(const TCHAR* Filename) = 0;

	/** Removes a file; false when it is missing, a folder, or read-only. */
	virtual bool DeleteFile(const TCHAR* Filename) = 0;

	/** True when the file exists and its owner write bit is clear. */
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;

	/** Renames a file or folder; never replaces an existing To, creates no folders. */
	virtual bool MoveFile(const TCHAR* To, const TCHAR* From) = 0;

	/** True clears every write bit; false sets the owner's. False when the file is missing. */
	virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) = 0;

	/** The last modification time in UTC; FDateTime::MinValue() when the path is missing. */
	virtual FDateTime GetTimeStamp(const TCHAR* Filename) = 0;

	/** Opens an existing file for reading at position 0; null when missing, a folder or unreadable. Caller owns it. */
	virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) = 0;

	/**
	 * Opens a file for writing, creating it when missing: truncated unless bAppend, in which case the position starts
	 * at the end (later Seeks are honoured). With bAllowRead the handle can also Read. Creates no folders; null for a
	 * folder, a read-only file or a missing parent. Caller owns it.
	 */
	virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) = 0;

	/** True only for an existing folder (a link to one counts). */
	virtual bool DirectoryExists(const TCHAR* Directory) = 0;

	/** Makes one folder; true when it exists afterwards, also when it already existed. */
	virtual bool CreateDirectory(const TCHAR* Directory) = 0;

	/** Removes an empty folder; false when missing or not empty. */
	virtual bool DeleteDirectory(const TCHAR* Directory) = 0;

	/**
	 * Visits the entries of one folder in sorted order (ASCII case folded, ties by exact code units). False when the
	 * folder cannot be opened or a Visit returned false.
	 */
	virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;

	/** The function form of IterateDirectory. */
	virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);

	/**
	 * Visits the whole tree depth first: each folder's entries in sorted order, a folder before its contents. A
	 * starting folder that is a link is followed; links inside are reported and not descended into.
	 */
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;

	/** The function form of IterateDirectoryRecursively. */
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);

	/**
	 * Removes a folder and everything below it, read-only files included. As on Windows, a link to a folder (a
	 * junction or folder link, also Directory itself) is entered and what it points to is deleted before the link
	 * goes; a link to a file is removed, not followed. False when something could not be removed or Directory is a
	 * file; true when nothing is left (a missing folder included).
	 */
	virtual bool DeleteDirectoryRecursively(const TCHAR* Directory) = 0;

	/** Copies a file's bytes, replacing a writable To; refuses a read-only To and creates no folders. */
	virtual bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags = EPlatformFileRead::None, EPlatformFileWrite WriteFlags = EPlatformFileWrite::None) = 0;

	/** Makes a folder and its missing parents; true when it exists afterwards. */
	virtual bool CreateDirectoryTree(const TCHAR* Directory) = 0;
};
