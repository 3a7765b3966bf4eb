#pragma once

#include "CoreMinimal.h"
#include "Archive/KolvexArchiveReader.h"
#include "Archive/KolvexExtractResult.h"

/** One entry as a probe lists it. */
struct FKolvexArchiveEntry
{
	/** The path as stored in the archive, decoded but not sanitised. */
	FString Path;
	/** The size its header gives, 0 when it gives none. */
	int64 Size = 0;
	bool bDirectory = false;
};

/** The result of FKolvexArchiveExtractor::Probe. */
struct FKolvexArchiveProbe
{
	EKolvexArchiveStatus Status = EKolvexArchiveStatus::Ok;
	/** libarchive's failure text, "archive entry is encrypted", or the missing volume's path; empty when Ok. */
	FString Error;
	/** The first non-empty format name libarchive reported while the entries were walked; empty when none was. */
	FString Format;
	/** Every entry in archive order; always empty when the probe failed. */
	TArray<FKolvexArchiveEntry> Entries;
};

/** Reading and unpacking of downloaded archives. All functions are static and keep no state between calls. */
class FKolvexArchiveExtractor
{
public:
	/**
	 * Lists an archive (one file, or the ordered volumes of a set) and reads every byte of every entry without
	 * writing anything, so an Ok probe proves the whole archive can be read. A volume that does not exist is
	 * reported as MissingVolume before anything is opened; the first encrypted entry stops the probe as Encrypted.
	 * Runs on the calling thread (a worker in practice); blocks for a full decompression pass.
	 */
	static FKolvexArchiveProbe Probe(const TArray<FString>& VolumePaths);

	/**
	 * Unpacks an archive (one file, or the ordered volumes of a set) into Destination, a folder that must not exist
	 * yet, refusing unsafe or reserved paths, links, entries that are no plain file, encrypted entries and more
	 * unpacked bytes than 20 times DeclaredSize (or, when DeclaredSize is 0, the volumes' total size), but at least
	 * 32 MiB. A lone archive inside the archive is unwrapped one level, its probe and its extraction each held to
	 * that same limit (a probe that passes it is TooLarge with the nested file's path); Root names the package root
	 * below a single wrapper folder. On failure nothing of its own remains (a destination that existed before is left
	 * untouched). Runs and blocks on the calling thread (a worker in practice); thread-safe.
	 */
	static FKolvexExtractResult Extract(const TArray<FString>& VolumePaths, const FString& Destination,
		int64 DeclaredSize);

	/**
	 * The worker under Extract: creates Destination (which must not exist) and writes the archive's entries into
	 * it, stopping at the first refused entry or once more than MaxTotalBytes were unpacked. Files written before a
	 * failure stay: clean-up is the caller's. No nested archive, no package root (Root is Destination on success).
	 * Runs and blocks on the calling thread; thread-safe.
	 */
	static FKolvexExtractResult ExtractToFolder(const TArray<FString>& VolumePaths, const FString& Destination,
		int64 MaxTotalBytes);

	/**
	 * An archive entry path made safe to join below a folder: forward slashes, no empty or "." parts; or the empty
	 * string when any part is "..", holds a character Windows refuses in names, is a reserved device name or ends
	 * in a dot or a space, when the path is absolute, and when nothing is left. Pure; thread-safe.
	 */
	static FString SanitizeRelativePath(const FString& Path);

	/** True when Windows takes this path component for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any
	 *  extension and in any case). Pure; thread-safe. */
	static bool IsReservedName(const FString& Component);

	/** Path made absolute and normalised: forward slashes, no trailing slash. Pure; thread-safe. */
	static FString MakeFullDirectory(const FString& Path);

private:
	/**
	 * Probe, counting the decompressed bytes into OutTotalBytes and stopping within one block once they pass
	 * MaxTotalBytes (OutTotalBytes is then greater than MaxTotalBytes and the probe is Failed with no entries). Extract
	 * probes a nested archive through it, so a nested bomb is refused after at most the outer size limit of work.
	 */
	static FKolvexArchiveProbe ProbeWithinBudget(const TArray<FString>& VolumePaths, int64 MaxTotalBytes,
		int64& OutTotalBytes);
};
