#pragma once

#include "CoreMinimal.h"
#include "Archive/KolvexArchiveReader.h"

/** Why an extraction was refused or failed. */
enum class EKolvexExtractError : uint8
{
	/** Success. */
	None = 0,
	/** The archive cannot be read; FKolvexExtractResult::ArchiveStatus says why. */
	Archive = 1,
	/** An entry path is unsafe, or the entry is neither a folder nor a regular file. */
	UnsafePath = 2,
	/** A symbolic-link or hard-link entry. */
	Link = 3,
	/** The unpacked bytes passed the size limit. */
	TooLarge = 4,
	/** The destination or a file cannot be created or written. */
	WriteFailed = 5,
};

/** The outcome of FKolvexArchiveExtractor::Extract and ExtractToFolder. A plain value. */
struct FKolvexExtractResult
{
	EKolvexExtractError Error = EKolvexExtractError::None;

	/** Set together with EKolvexExtractError::Archive; Ok otherwise. */
	EKolvexArchiveStatus ArchiveStatus = EKolvexArchiveStatus::Ok;

	/** The entry path concerned (as stored, before sanitising) or a message; empty on success. */
	FString Detail;

	/** On success the package root folder (absolute, forward slashes); empty on failure. */
	FString Root;

	/** Regular files written (also the count reached when it failed). */
	int32 FileCount = 0;

	/** Unpacked bytes counted against the size limit (also the count reached when it failed). */
	int64 TotalBytes = 0;
};
