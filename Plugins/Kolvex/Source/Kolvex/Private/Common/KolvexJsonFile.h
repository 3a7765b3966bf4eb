#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

/**
 * Replacing a file's text without ever leaving it half-written: the text goes to a file beside the target, which is
 * then renamed over it in one step, so a crash or a full disk leaves the old file or the new one whole. The engine's
 * replacing move (IFileManager::Move) deletes the target before it moves the new file in, and a crash between the two
 * leaves no file at all, so the rename is the platform's own atomic replace. By default the temporary name is fixed,
 * so a leftover is reused rather than piling up, and writers of one target must not overlap; a file that writers of
 * several processes replace takes a name unique to each writer instead. Any thread.
 */

/** Which temporary name a replacing write uses beside its target. */
enum class EKolvexTempName : uint8
{
	/** GetFixedTempPath: one name per target. */
	Fixed,
	/** MakeWriterTempPath: a new name for each write, so two writers never share a temporary file. */
	WriterUnique,
};

namespace KolvexJsonFile
{
	/**
	 * Where the text for Path is written before the rename: Path with ".tmp" added, so no "*.json" or "*.uproject"
	 * listing ever sees a half-written file.
	 */
	FString GetFixedTempPath(const FString& Path);

	/**
	 * A temporary name for Path that no other write uses: Path, ".", a new GUID's 32 hexadecimal digits, ".tmp". It
	 * ends in ".tmp" like the fixed name, so no listing of the target's kind sees it; GetWriterTempWildcard matches it.
	 */
	FString MakeWriterTempPath(const FString& Path);

	/** The file name pattern (no folder) of every MakeWriterTempPath name of Path, for clearing leftovers. */
	FString GetWriterTempWildcard(const FString& Path);

	/**
	 * Writes Text (UTF-8 without byte-order mark) to the temporary file, flushes it to the disk and renames it over
	 * Path, waiting until the rename is on disk too; a missing folder is made by the write. False, with the old file
	 * untouched and the temporary file (not a folder in its place) removed, when the write, the flush or the rename
	 * fails; a read-only Path is refused. A Path that another program or thread has open is waited for, up to about
	 * two seconds, except on the game thread, which makes one try. TempName picks the temporary file's name.
	 */
	bool SaveTextReplacing(const FString& Text, const FString& Path, EKolvexTempName TempName = EKolvexTempName::Fixed);

	/**
	 * Deletes the file at Path, read-only or not; a missing file counts as deleted. A file that another program or
	 * thread has open is waited for as SaveTextReplacing waits for its target (not on the game thread). False when the
	 * file is still there.
	 */
	bool DeleteWaiting(const FString& Path);
}

namespace KolvexDetect
{
	/** The JSON object the file holds; null when the file cannot be read or does not hold a JSON object. Any thread. */
	TSharedPtr<FJsonObject> LoadJsonFile(const FString& Path);

	/**
	 * Writes the object as the engine's pretty JSON (tabs, CR LF, ": "), UTF-8 without byte-order mark, replacing the
	 * file whole (see KolvexJsonFile). False for a null object, a failed serialisation or a failed write. Any thread.
	 */
	bool SaveJsonFile(const TSharedPtr<FJsonObject>& Object, const FString& Path);
}
