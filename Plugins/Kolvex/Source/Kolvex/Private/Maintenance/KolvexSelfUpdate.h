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

	/**
	 * Writes the check cache at Path under its lock (Path with ".lock" added), through a temporary file of this write's
	 * own, and clears temporary files that dead writers left; whether the file was saved. Never waits for the lock:
	 * false, with the file untouched, while another editor holds it. A reader of the file is waited for off the game
	 * thread (KolvexJsonFile::SaveTextReplacing); the controller saves on a worker.
	 */
	bool SaveCheckCache(const FString& Path, const FDateTime& CheckedAt, const FKolvexUpdateInfo& Info);
}

class FJsonObject;

/**
 * The rest of the update check's rules and the self-update's file work: free functions that keep no state between
 * calls. The rules are pure and run on any thread; the file functions block and run on the self-update's worker (or
 * at module start-up), touching only the folders they are given.
 */
namespace KolvexSelfUpdate
{
	/**
	 * Compares dotted versions: -1 when A is older than B, 0 when equal, 1 when newer. Parts are split at "." (empty
	 * parts dropped), a missing part counts 0 and each part is the number of its leading decimal digits (none: 0; a
	 * run too long for 64 bits is clamped), so "1.2.0-beta" equals "1.2.0" and "1.10" is newer than "1.9".
	 */
	int32 CompareVersions(const FString& A, const FString& B);

	/**
	 * The state of RunningVersion against an answer: Unknown when either version is empty, Required below a non-empty
	 * Minimum, Available below Latest, else UpToDate.
	 */
	EKolvexUpdateState GetUpdateState(const FString& RunningVersion, const FKolvexUpdateInfo& Info);

	/** The name a state is written as in diagnostics: "unknown", "up_to_date", "available", "required". */
	const TCHAR* GetUpdateStateName(EKolvexUpdateState State);

	/**
	 * Whether a release version may name a file: 1 to 64 characters, the first an ASCII letter or digit, the others
	 * letters, digits, ".", "_", "+" or "-". It becomes part of "Kolvex-<version>.zip" in the update folder, so "/",
	 * "\" or ".." must never reach it.
	 */
	bool IsValidReleaseVersion(const FString& Version);

	/**
	 * Picks the release archive of a version answer for Engine and Platform: the first element of "files" whose
	 * engine and platform (missing: "Win64") equal them ignoring case, whose url passes the address policy and whose
	 * sha256 is 64 hexadecimal digits. The answer must hold a string "latest" that is a valid release version and an
	 * array "files". On a pick OutRelease becomes {latest, url, sha256 in lower case} and the result is true;
	 * otherwise OutRelease is untouched.
	 */
	bool PickRelease(const TSharedPtr<FJsonObject>& Reply, const FString& Engine, const FString& Platform, FKolvexRelease& OutRelease);

	/** The platform the plugin ships for: always "Win64". */
	FString GetPlatformName();

	/** Exactly 64 characters, each a hexadecimal digit of either case. */
	bool IsSha256Hex(const FString& Text);

	/**
	 * Replaces the plugin's files in PluginDir with the release archive at ArchivePath: verifies its SHA-256,
	 * extracts it into a new run folder below RunsDir, checks the staged plugin against Release, Engine and Platform,
	 * probes that PluginDir can be written, backs every plugin file up, sets aside the files the release no longer
	 * ships and copies the release in, setting aside each file it replaces (a loaded module can be renamed but not
	 * overwritten). A plugin folder that holds a link below it (or a folder that cannot be listed) is left untouched
	 * with "update_not_writable" and a Warning naming the link: the update would treat the linked files as the
	 * plugin's. A failure after the backup puts the old files back. Error is "", "update_corrupt",
	 * "update_mismatch", "update_not_writable", "update_failed" or, when the old files could not all be put back,
	 * "update_rollback_failed" (BackupDir then holds them). The stage is gone on return. Blocks; any thread.
	 */
	FKolvexSelfUpdateResult Apply(const FString& ArchivePath, const FKolvexRelease& Release, const FString& Engine,
		const FString& Platform, const FString& PluginDir, const FString& RunsDir);

	/**
	 * Whether the staged plugin at StagedRoot is this release for this editor: its "Kolvex.uplugin" names Version and
	 * an engine version that is Engine or starts with Engine and ".", and its editor module for Platform exists.
	 */
	bool IsStagedPluginValid(const FString& StagedRoot, const FString& Version, const FString& Engine, const FString& Platform);

	/** The editor module's file name for a platform and an engine version ("UE4Editor-Kolvex.dll" for Win64 and 4.x). */
	FString GetEditorModuleFileName(const FString& Platform, const FString& Engine);

	/**
	 * Renames the file at Path to "<Path>.kolvex-old" (or the first free "<Path>.kolvex-old<N>", N from 1), then tries
	 * to delete that. True when the rename worked, whether or not the delete did.
	 */
	bool MoveAside(const FString& Path);

	/**
	 * Puts the backed-up files back into PluginDir: files the failed update added are set aside, then every path of
	 * BackedUp is set aside and copied back from BackupDir. True when every backed-up file holds its backup's bytes
	 * afterwards (also one that could not be replaced because it never changed); the others are added to
	 * OutNotRestored when given.
	 */
	bool Rollback(const FString& PluginDir, const FString& BackupDir, const TArray<FString>& BackedUp,
		TArray<FString>* OutNotRestored = nullptr);

	/**
	 * Deletes every folder below Root that holds no file at any depth, deepest first; never Root itself, and never a
	 * folder that is or holds a link (a Warning names it): deleting it would delete what the link points to. Links are
	 * not walked through.
	 */
	void RemoveEmptyFolders(const FString& Root);

	/** The files below Root at any depth, relative to Root with "/" separators, in listing order. */
	TArray<FString> ListFilesRelative(const FString& Root);

	/** The JSON object a file holds; null when it cannot be read or holds no JSON object. */
	TSharedPtr<FJsonObject> ReadJsonFile(const FString& Path);

	/**
	 * Deletes, quietly and read-only ones too, every file below PluginDir whose name matches "*.kolvex-old*"; links are
	 * not walked through, so a linked folder's files stay whatever their names.
	 */
	void RemoveLeftovers(const FString& PluginDir);

	/**
	 * Deletes "<RunDir>/stage" with everything in it when it ends armed. The stage is this run's own extraction, which
	 * holds no link, so it is deleted without a look for one.
	 */
	class FStageGuard
	{
	public:
		explicit FStageGuard(const FString& InRunDir);
		~FStageGuard();

		FStageGuard(const FStageGuard&) = delete;
		FStageGuard& operator=(const FStageGuard&) = delete;

		void Arm();

	private:
		FString RunDir;
		bool bArmed = false;
	};
}
