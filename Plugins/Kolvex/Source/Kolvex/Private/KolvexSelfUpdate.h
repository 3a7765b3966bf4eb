#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"

/** How the running plugin stands against the service's versions. */
enum class EKolvexUpdateState : uint8
{
	/** No answer yet, or the running or the latest version is empty. */
	Unknown = 0,
	/** The running version is not older than the latest. */
	UpToDate = 1,
	/** A newer version exists; the running one may still download. */
	Available = 2,
	/** The running version is older than the service's minimum. */
	Required = 3,
};

/** The release archive picked for this editor. All three empty means no release. */
struct FKolvexRelease
{
	FString Version;
	FString Url;

	/** Lower-case hexadecimal. */
	FString Sha256;
};

/** One version answer as the controller applies it and the check cache keeps it. Every field may be empty. */
struct FKolvexUpdateInfo
{
	FString Latest;
	FString Minimum;
	FString DownloadUrl;
	FString ReleaseVersion;
	FString ReleaseUrl;
	FString ReleaseSha256;
};

/** The outcome of one self-update application. */
struct FKolvexSelfUpdateResult
{
	/** The error code; empty on success. */
	FString Error;

	/** The run's backup folder once the backup step has begun, else empty. */
	FString BackupDir;
};

namespace KolvexSelfUpdate
{
	/**
	 * Whether the service should be asked again: true without a last check (null), when the clock went back, or when
	 * an hour or more has passed since LastCheckedAt.
	 */
	bool IsCheckDue(const FDateTime* LastCheckedAt, const FDateTime& Now);

	/** Reads the check cache at Path into OutCheckedAt and OutInfo; false when the file does not serve. */
	bool LoadCheckCache(const FString& Path, FDateTime& OutCheckedAt, FKolvexUpdateInfo& OutInfo);

	/** Writes the check cache at Path; whether the file was saved. */
	bool SaveCheckCache(const FString& Path, const FDateTime& CheckedAt, const FKolvexUpdateInfo& Info);
}
