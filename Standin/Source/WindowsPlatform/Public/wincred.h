#pragma once

#include "windows.h"

// The Credential Manager subset (ADVAPI32): generic credentials in one process-wide table with the Windows rules.
// Secrets stay in process memory; the bytes of replaced, deleted or freed blobs are overwritten with zeros.

#define CRED_TYPE_GENERIC 1

#define CRED_PERSIST_SESSION 1
#define CRED_PERSIST_LOCAL_MACHINE 2
#define CRED_PERSIST_ENTERPRISE 3

#define CRED_MAX_STRING_LENGTH 256
#define CRED_MAX_USERNAME_LENGTH (256 + 1 + 256)
#define CRED_MAX_GENERIC_TARGET_NAME_LENGTH 32767
#define CRED_MAX_CREDENTIAL_BLOB_SIZE (5 * 512)

/** An attribute of a credential; the store refuses credentials that carry any. */
typedef struct _CREDENTIAL_ATTRIBUTEW
{
	LPWSTR Keyword;
	DWORD Flags;
	DWORD ValueSize;
	LPBYTE Value;
} CREDENTIAL_ATTRIBUTEW, *PCREDENTIAL_ATTRIBUTEW;

/** One credential, fields in the Windows order. */
typedef struct _CREDENTIALW
{
	DWORD Flags;
	DWORD Type;
	LPWSTR TargetName;
	LPWSTR Comment;
	FILETIME LastWritten;
	DWORD CredentialBlobSize;
	LPBYTE CredentialBlob;
	DWORD Persist;
	DWORD AttributeCount;
	PCREDENTIAL_ATTRIBUTEW Attributes;
	LPWSTR TargetAlias;
	LPWSTR UserName;
} CREDENTIALW, *PCREDENTIALW;

/**
 * Stores a copy of Credential, replacing the entry with the same target (ignoring case) and type; LastWritten
 * becomes now. FALSE with ERROR_INVALID_PARAMETER for a missing record, an empty or too long target, a blob over
 * 2,560 bytes (or a size without bytes), an unknown persistence, attributes, too long user name or comment;
 * ERROR_NOT_SUPPORTED for a type other than generic; ERROR_INVALID_FLAGS for flags. Any thread.
 */
WINDOWSPLATFORM_API BOOL WINAPI CredWriteW(PCREDENTIALW Credential, DWORD Flags);

/**
 * Reads the entry for TargetName and Type: *Credential receives one block (free it with CredFree) holding the
 * record with its own copies of the strings and of the blob, exactly as written. FALSE with ERROR_NOT_FOUND when
 * there is no such entry. Any thread.
 */
WINDOWSPLATFORM_API BOOL WINAPI CredReadW(LPCWSTR TargetName, DWORD Type, DWORD Flags, PCREDENTIALW* Credential);

/** Frees (after zeroing) a block from CredReadW; null is ignored. */
WINDOWSPLATFORM_API VOID WINAPI CredFree(PVOID Buffer);

/** Removes the entry; FALSE with ERROR_NOT_FOUND when there is none. Any thread. */
WINDOWSPLATFORM_API BOOL WINAPI CredDeleteW(LPCWSTR TargetName, DWORD Type, DWORD Flags);

// CredRead -> CredReadW and the rest, as the real header maps them.
#include "Standin/WindowsCredentialTextMacros.h"
