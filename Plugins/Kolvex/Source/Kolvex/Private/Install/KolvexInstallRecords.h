#pragma once

#include "CoreMinimal.h"
#include "Install/KolvexInstallRecord.h"

/**
 * The project's record of every install, "Saved/Kolvex/installed.json": one pretty-printed object whose "installs"
 * array lists the records oldest first. No state and no lock: the executor appends one install at a time from its
 * worker, the controller reads on the game thread.
 */
namespace KolvexInstall
{
	/** ProjectDir/Saved/Kolvex/installed.json. */
	FString GetInstallRecordsPath(const FString& ProjectDir);

	/**
	 * Appends Record after the existing ones and rewrites the file whole; elements of "installs" that are not records
	 * are written back unchanged, other top-level members are dropped. A file that exists but holds no "installs"
	 * array is first kept aside as "installed.json.bad" (".bad.1", ".bad.2", ... when taken), never overwritten:
	 * it is the only record of the installs' backup folders. True when the new file was written; false, with nothing
	 * written, when the old file cannot be moved aside or the new one cannot be saved. The caller creates the folder.
	 */
	bool AppendInstallRecord(const FString& ProjectDir, const FKolvexInstallRecord& Record);

	/**
	 * The records in file order; elements that are not objects are skipped, missing members read as empty and a
	 * missing or unreadable "installedAt" as the zero time. An absent or unreadable file gives none. Never writes.
	 */
	TArray<FKolvexInstallRecord> LoadInstallRecords(const FString& ProjectDir);
}
