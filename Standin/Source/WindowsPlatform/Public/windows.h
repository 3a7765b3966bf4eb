#pragma once

#include "CoreTypes.h"

// The Windows API subset the plugin calls, for Linux: its types, error codes, the thread's last error and
// CreateFileW / CloseHandle. Nothing here is a macro that could rewrite an engine name: no TEXT, no min/max, no
// unsuffixed function names (CreateFile, DeleteFile, MoveFile would rewrite IPlatformFile members).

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
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_INVALID_PARAMETER 87L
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

#define FILE_ATTRIBUTE_NORMAL 0x00000080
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
