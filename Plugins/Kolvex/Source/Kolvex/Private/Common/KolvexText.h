#pragma once

#include "CoreMinimal.h"

/**
 * The plugin's user-visible texts. Every text exists as an English and a Chinese literal written where it is used;
 * these functions pick one by the language setting, and turn the plugin's error codes into messages. Texts are
 * culture-invariant (they are already in the chosen language). Game thread (the settings object is read unlocked).
 */
namespace KolvexText
{
	/**
	 * Whether texts are to be Chinese now: the Language setting "zh" or "en" (ignoring case) decides; any other value
	 * follows the editor's current language (Chinese when its name begins with "zh"). Read anew at every call.
	 */
	bool IsChinese();

	/** The Chinese literal when IsChinese() holds, else the English one; a null or empty literal gives empty text. */
	FText Get(const TCHAR* English, const TCHAR* Chinese);

	/** The Chinese literal when bChinese is set, else the English one, for callers that decided the language once. */
	FText Choose(const TCHAR* English, const TCHAR* Chinese, bool bChinese);

	/** The message for an error code (ignoring case) in the current language; a general message for unknown codes. */
	FText ErrorText(const FString& Code);

	/**
	 * The message of a self-update whose rollback failed ("update_rollback_failed"): what the user must do by hand,
	 * a line break and the backup folder to copy the old files from.
	 */
	FText UpdateRollbackFailed(const FString& BackupDir);

	/** Lines at most listed under a message; a longer list ends in the overflow line "… +<lines not shown>". */
	constexpr int32 MaxListedLines = 50;

	/** Appends up to MaxListedLines of Items to Lines, each a line of its own, then the overflow line for the rest. */
	void AppendListed(TArray<FString>& Lines, const TArray<FString>& Items);

	/**
	 * The notice for an interrupted install of Name that start-up cannot undo yet because Folder (the project's
	 * Saved/Kolvex, where the install lock is made) cannot be written; its journal stays for the next start.
	 */
	FText InterruptedInstallNotWritable(const FString& Name, const FString& Folder);

	/** The phase of an install of Name that waits for another editor's install into this project to end. */
	FText WaitingForOtherInstall(const FString& Name);

	/** Whether the error table holds the code (ignoring case). */
	bool IsKnownError(const FString& Code);
}
