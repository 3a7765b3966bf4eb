#pragma once

#include "CoreMinimal.h"
#include "KolvexArchiveReader.h"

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
};
