#pragma once

#include "CoreTypes.h"

// The Windows API subset the plugin calls, for Linux: its types, error codes, the thread's last error, CreateFileW /
// CloseHandle, MoveFileExW, GetFileAttributesW and the FindFirstFileW listing. No TEXT and no min/max. Like the real
// header (the engine builds with UNICODE), it maps the plain name of every text function to its W form (GetTempPath ->
// GetTempPathW), for the whole Windows API and not only the subset, so a name of ours that Windows would rewrite is
// rewritten here too. The list is generated from the MinGW-w64 headers when the build is configured. Include this
// through Windows/WindowsHWrapper.h, which takes back the macros that would rewrite engine names (DeleteFile, MoveFile,
// CreateDirectory, ...).
//
// Paths: "\" reads as "/". As on Windows without the long-path opt-in, a plain path of MAX_PATH (260) characters or
// more (a relative one counted with the working folder) is refused by every call with ERROR_PATH_NOT_FOUND, the code
// of a missing folder; the long form "\\?\<absolute path>" (or "\\?\UNC\server\share\...") is accepted at any
// length and, as Windows does with it, taken literally: a "/" or a "." or ".." segment in it fails with
// ERROR_INVALID_NAME. On Linux the absolute path after the prefix is the Linux
// one with backslashes ("\\?\\tmp\x" is /tmp/x).

typedef int32 BOOL;
typedef uint8 BYTE;
typedef uint8* LPBYTE;
typedef uint16 WORD;
typedef uint32 DWORD;
typedef uint32* LPDWORD;
typedef TCHAR WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* PVOID;
typedef void* LPVOID;
typedef void* HANDLE;

#ifndef VOID
#define VOID void
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef WINAPI
#define WINAPI
#endif

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

/** The longest plain path in characters, counting the terminating null. */
#define MAX_PATH 260

/** 100-nanosecond intervals since 1601-01-01 UTC, in two halves. */
typedef struct _FILETIME
{
	DWORD dwLowDateTime;
	DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

/** One entry of a FindFirstFileW / FindNextFileW listing. */
typedef struct _WIN32_FIND_DATAW
{
	DWORD dwFileAttributes;
	FILETIME ftCreationTime;
	FILETIME ftLastAccessTime;
	FILETIME ftLastWriteTime;
	DWORD nFileSizeHigh;
	DWORD nFileSizeLow;
	/** The reparse tag when dwFileAttributes holds FILE_ATTRIBUTE_REPARSE_POINT; 0 otherwise. */
	DWORD dwReserved0;
	DWORD dwReserved1;
	WCHAR cFileName[MAX_PATH];
	WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

/** Opaque here: only null is ever passed. */
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_WRITE_FAULT 29L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIRECTORY 267L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NOT_FOUND 1168L
#define ERROR_NO_SUCH_LOGON_SESSION 1312L

#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// Reparse point tags, as FindFirstFileW reports them in dwReserved0. Links (symbolic links, junctions) are name
// surrogates; cloud placeholders and de-duplicated files are reparse points whose data is the file's own.
#define IO_REPARSE_TAG_MOUNT_POINT 0xA0000003L
#define IO_REPARSE_TAG_SYMLINK 0xA000000CL
#define IO_REPARSE_TAG_DEDUP 0x80000013L
#define IO_REPARSE_TAG_CLOUD 0x9000001AL
#define IO_REPARSE_TAG_CLOUD_1 0x9000101AL

/** Whether a reparse tag names another file or folder (a link), the tag's name-surrogate bit; not a bool, as in Windows. */
#define IsReparseTagNameSurrogate(Tag) ((DWORD)((Tag) & 0x20000000))

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000

/** The calling thread's last error code (the same value FPlatformMisc::GetLastError reads). */
WINDOWSPLATFORM_API DWORD WINAPI GetLastError();

/** Sets the calling thread's last error code. */
WINDOWSPLATFORM_API VOID WINAPI SetLastError(DWORD ErrorCode);

/**
 * Opens an existing file (OPEN_EXISTING), or opens or creates one (OPEN_ALWAYS: the last error is then
 * ERROR_ALREADY_EXISTS when the file was there, else 0); other dispositions fail with ERROR_NOT_SUPPORTED. Paths as
 * above (a plain path too long fails with ERROR_PATH_NOT_FOUND). Fails with INVALID_HANDLE_VALUE and
 * ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (a
 * folder, no permission) or ERROR_SHARING_VIOLATION (the access and share modes conflict with another open
 * CreateFileW handle of the file; across processes, a handle with share mode 0 conflicts with every other handle,
 * and the system releases a dead process's handles). FILE_FLAG_DELETE_ON_CLOSE in FlagsAndAttributes removes the file
 * when the handle is closed (on Linux a dead process leaves it behind, unlocked). Any thread.
 */
WINDOWSPLATFORM_API HANDLE WINAPI CreateFileW(LPCWSTR FileName, DWORD DesiredAccess, DWORD ShareMode, LPSECURITY_ATTRIBUTES SecurityAttributes, DWORD CreationDisposition, DWORD FlagsAndAttributes, HANDLE TemplateFile);

/** Closes a handle from CreateFileW; FALSE with ERROR_INVALID_HANDLE for any other value. Any thread. */
WINDOWSPLATFORM_API BOOL WINAPI CloseHandle(HANDLE Object);

/**
 * Renames ExistingFileName to NewFileName on one volume, as one step: with MOVEFILE_REPLACE_EXISTING an existing file
 * at NewFileName is replaced atomically (readers see the old file or the new one, never neither), without it an
 * existing NewFileName fails with ERROR_ALREADY_EXISTS. MOVEFILE_WRITE_THROUGH returns only once the rename is on
 * disk; it does not flush the file's data (Windows does that only for a move done as a copy), see FlushFileBuffers. Missing folders are not made (ERROR_PATH_NOT_FOUND). Fails with
 * ERROR_ACCESS_DENIED for a read-only or held (CreateFileW, loaded module) target or a folder in its place,
 * ERROR_SHARING_VIOLATION for a source held without delete sharing, ERROR_NOT_SAME_DEVICE across volumes, and
 * ERROR_INVALID_PARAMETER for flags other than the two above. Paths as above (a plain path too long fails with
 * ERROR_PATH_NOT_FOUND). Any thread.
 */
WINDOWSPLATFORM_API BOOL WINAPI MoveFileExW(LPCWSTR ExistingFileName, LPCWSTR NewFileName, DWORD Flags);

/**
 * The attributes of a file or folder, without following a link at the path itself: a symbolic link carries
 * FILE_ATTRIBUTE_REPARSE_POINT (with FILE_ATTRIBUTE_DIRECTORY when it points to a folder, as a Windows folder link
 * does); a folder FILE_ATTRIBUTE_DIRECTORY; a file FILE_ATTRIBUTE_READONLY when no one may write it, else
 * FILE_ATTRIBUTE_NORMAL. A file or folder a test marked as a placeholder (Standin/StandinReparsePoints.h) carries
 * FILE_ATTRIBUTE_REPARSE_POINT too. Paths as above (a plain path too long fails with ERROR_PATH_NOT_FOUND).
 * INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when nothing is there. Any thread.
 */
WINDOWSPLATFORM_API DWORD WINAPI GetFileAttributesW(LPCWSTR FileName);

/**
 * Starts a listing of FileName: a folder followed by a last segment that is an exact name or a pattern of "*" (any
 * run) and "?" (one character), matched ignoring ASCII case. A pattern lists the folder's entries, "." and ".."
 * first, then the others in case-folded name order; nothing is followed, so a link is listed as itself. Each entry
 * carries the attributes GetFileAttributesW gives, the size, the write time and, for a reparse point, its tag in
 * dwReserved0: IO_REPARSE_TAG_MOUNT_POINT for a link to a folder (a junction), IO_REPARSE_TAG_SYMLINK for any other
 * link, a placeholder's own tag. Paths as above (a plain path too long fails with ERROR_PATH_NOT_FOUND). Fails
 * with INVALID_HANDLE_VALUE and ERROR_PATH_NOT_FOUND (no such folder), ERROR_DIRECTORY (the folder before a pattern
 * is a file) or ERROR_FILE_NOT_FOUND (nothing matches).
 * The handle is closed with FindClose. Any thread.
 */
WINDOWSPLATFORM_API HANDLE WINAPI FindFirstFileW(LPCWSTR FileName, LPWIN32_FIND_DATAW FindFileData);

/** The listing's next entry; FALSE with ERROR_NO_MORE_FILES after the last, ERROR_INVALID_HANDLE for a bad handle. */
WINDOWSPLATFORM_API BOOL WINAPI FindNextFileW(HANDLE FindFile, LPWIN32_FIND_DATAW FindFileData);

/** Ends a listing from FindFirstFileW; FALSE with ERROR_INVALID_HANDLE for any other value. Any thread. */
WINDOWSPLATFORM_API BOOL WINAPI FindClose(HANDLE FindFile);

/**
 * Writes everything cached for the file of a CreateFileW handle to the disk. FALSE with ERROR_INVALID_HANDLE for any
 * other value, ERROR_ACCESS_DENIED for a handle opened without GENERIC_WRITE, ERROR_WRITE_FAULT when the device fails.
 * Any thread.
 */
WINDOWSPLATFORM_API BOOL WINAPI FlushFileBuffers(HANDLE File);

#include "Standin/WindowsTextMacros.h"
