// Generic credentials of the Windows Credential Manager.

#include "Platform/KolvexCredentials.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
THIRD_PARTY_INCLUDES_START
#include <wincred.h>
THIRD_PARTY_INCLUDES_END
#include "Windows/HideWindowsPlatformTypes.h"
// Windows BOOL results are compared with 0: the bracket above takes TRUE and FALSE away again in the engine.

bool KolvexCredentials::WriteGeneric(const FString& TargetName, const FString& UserName, const uint8* Secret, int32 Count)
{
	CREDENTIALW Credential = {};
	Credential.Flags = 0;
	Credential.Type = CRED_TYPE_GENERIC;
	Credential.TargetName = const_cast<LPWSTR>(*TargetName);
	Credential.Comment = nullptr;
	Credential.CredentialBlobSize = static_cast<DWORD>(Count);
	Credential.CredentialBlob = Count > 0 ? const_cast<LPBYTE>(Secret) : nullptr;
	Credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
	Credential.AttributeCount = 0;
	Credential.Attributes = nullptr;
	Credential.TargetAlias = nullptr;
	Credential.UserName = const_cast<LPWSTR>(*UserName);

	return CredWriteW(&Credential, 0) != 0;
}

bool KolvexCredentials::ReadGeneric(const FString& TargetName, TArray<uint8>& OutSecret)
{
	PCREDENTIALW Credential = nullptr;
	if (CredReadW(*TargetName, CRED_TYPE_GENERIC, 0, &Credential) == 0 || Credential == nullptr)
	{
		return false;
	}
	OutSecret.Reset();
	if (Credential->CredentialBlob != nullptr && Credential->CredentialBlobSize > 0)
	{
		OutSecret.Append(Credential->CredentialBlob, static_cast<int32>(Credential->CredentialBlobSize));
	}
	CredFree(Credential);
	return true;
}

void KolvexCredentials::DeleteGeneric(const FString& TargetName)
{
	CredDeleteW(*TargetName, CRED_TYPE_GENERIC, 0);
}
