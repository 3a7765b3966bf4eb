#pragma once

#include "CoreTypes.h"

// The Windows API subset the plugin calls, for Linux: its types, error codes, the thread's last error and
// CreateFileW / CloseHandle and GetFileAttributesW. No TEXT and no min/max. Like the real header (the engine builds with
// UNICODE), it maps the plain name of every text function to its W form (GetTempPath -> GetTempPathW), for the whole
// Windows API and not only the subset, so a name of ours that Windows would rewrite is rewritten here too. The list is
// generated from the MinGW-w64 headers when the build is configured. Include this through Windows/WindowsHWrapper.h,
// which takes back the macros that would rewrite engine names (DeleteFile, MoveFile, CreateDirectory, ...).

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

/** 100-nanosecond intervals since 1601-01-01 UTC, in two halves. */
typedef struct _FILETIME
{
	DWORD dwLowDateTime;
	DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

/** Opaque here: only null is ever passed. */
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_WRITE_FAULT 29L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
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
 * ERROR_ALREADY_EXISTS when the file was there, else 0); other dispositions fail with ERROR_NOT_SUPPORTED. "\" reads
 * as "/". Fails with INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (a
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
 * ERROR_INVALID_PARAMETER for flags other than the two above. "\" reads as "/". Any thread.
 */
WINDOWSPLATFORM_API BOOL WINAPI MoveFileExW(LPCWSTR ExistingFileName, LPCWSTR NewFileName, DWORD Flags);

/**
 * The attributes of a file or folder, without following a link at the path itself: a symbolic link carries
 * FILE_ATTRIBUTE_REPARSE_POINT (with FILE_ATTRIBUTE_DIRECTORY when it points to a folder, as a Windows folder link
 * does); a folder FILE_ATTRIBUTE_DIRECTORY; a file FILE_ATTRIBUTE_READONLY when no one may write it, else
 * FILE_ATTRIBUTE_NORMAL. "\" reads as "/". INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
 * when nothing is there. Any thread.
 */
WINDOWSPLATFORM_API DWORD WINAPI GetFileAttributesW(LPCWSTR FileName);

/**
 * Writes everything cached for the file of a CreateFileW handle to the disk. FALSE with ERROR_INVALID_HANDLE for any
 * other value, ERROR_ACCESS_DENIED for a handle opened without GENERIC_WRITE, ERROR_WRITE_FAULT when the device fails.
 * Any thread.
 */
WINDOWSPLATFORM_API BOOL WINAPI FlushFileBuffers(HANDLE File);

#include "Standin/WindowsTextMacros.h"
