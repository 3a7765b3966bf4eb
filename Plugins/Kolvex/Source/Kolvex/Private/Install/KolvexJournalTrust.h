#pragma once

#include "CoreMinimal.h"

struct FKolvexInstallJournal;

/**
 * Whether start-up may act on a journal it finds in a project. A project folder can come from elsewhere (an archive
 * of a project with its Saved folder, a repository), and recovery deletes and moves the paths a journal names: only
 * a journal that this user's editor wrote on this machine, and whose paths stay where a run puts them, is undone.
 * Free functions; any thread.
 */
namespace KolvexJournalTrust
{
	/**
	 * The mark a journal for TargetDir carries: the SHA-256 (lower-case hex) of this user's journal secret and
	 * TargetDir. The secret (32 random bytes) lives in the plugin's data folder in the user's settings folder and is
	 * made the first time it is needed. Empty when the secret can neither be read nor made.
	 */
	FString MakeMark(const FString& TargetDir);

	/** Whether Journal carries this user's mark for its own target folder. */
	bool HasOwnMark(const FKolvexInstallJournal& Journal);

	/**
	 * Whether every path of Journal stays where a run of HostProjectDir puts it: each entry's paths at or below its
	 * target folder, its backup folder below <HostProjectDir>/Saved/Kolvex/Backups and its temporary folder below
	 * <HostProjectDir>/Saved/Kolvex/t. Paths are compared by segment, ignoring case, after normalising; a relative
	 * path or a ".." that would climb out is refused.
	 */
	bool StaysInPlace(const FKolvexInstallJournal& Journal, const FString& HostProjectDir);
}
