#pragma once

#include "CoreMinimal.h"

/**
 * Generic credentials of the Windows Credential Manager, which keeps them for the signed-in user, protected by the
 * system. Windows' limits hold: a secret of at most 2,560 bytes, a target name of at most 32,767 characters and a user
 * name of at most 513; a write past one is refused, never cut. Any thread.
 */
namespace KolvexCredentials
{
	/**
	 * Writes the generic credential TargetName, persisted for this user on this machine, with UserName, no comment and
	 * the Count bytes at Secret (none when Count is 0), replacing one of that name. False when Windows refuses it,
	 * with the Windows last-error code left as the write set it.
	 */
	bool WriteGeneric(const FString& TargetName, const FString& UserName, const uint8* Secret, int32 Count);

	/**
	 * The secret bytes of the generic credential TargetName, exactly as written (empty for an empty secret). False,
	 * with OutSecret left alone, when there is no such credential or it cannot be read.
	 */
	bool ReadGeneric(const FString& TargetName, TArray<uint8>& OutSecret);

	/** Deletes the generic credential TargetName; a missing one is no error. */
	void DeleteGeneric(const FString& TargetName);
}
