#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

struct archive;
struct archive_entry;

/** Why an archive cannot be read. Shared by the reader, the probe and extraction. */
enum class EKolvexArchiveStatus : uint8
{
	/** The archive opened and, for a probe, was read to its end. */
	Ok = 0,
	/** A volume file of the set does not exist (found before anything is opened; never set by the reader). */
	MissingVolume = 1,
	/** None of the enabled formats recognises the data. */
	Unrecognized = 2,
	/** The archive or an entry is encrypted; nothing is ever decrypted. */
	Encrypted = 3,
	/** Any other failure: damaged or truncated data, a read error. */
	Failed = 4,
};

/**
 * A forward-only pass over one archive, or over an ordered set of volume files read as one stream, through
 * libarchive. Opens in its constructor; walk it with NextEntry, query the current entry, stream its data through
 * ReadData. One reader per pass: no rewind, no copies. Not thread-safe, but holds no shared state, so any number of
 * readers may run on different threads. Nothing throws: failures come back as results and ClassifyError.
 */
class FKolvexArchiveReader
{
public:
	/** Size of one data block: libarchive reads the volume files in blocks of this size, and entry data reaches a
	 *  sink in blocks of at most this size. */
	static constexpr int32 BlockSize = 262144;

	/**
	 * Opens the volumes, in the given order, as one archive. Afterwards Status tells whether it opened; the other
	 * operations may be used only when it is Ok. An empty list is refused as Failed.
	 */
	explicit FKolvexArchiveReader(const TArray<FString>& VolumePaths);

	/** Frees the libarchive handle whatever state the walk ended in. */
	~FKolvexArchiveReader();

	FKolvexArchiveReader(const FKolvexArchiveReader&) = delete;
	FKolvexArchiveReader& operator=(const FKolvexArchiveReader&) = delete;

	/** The outcome of opening: Ok, or the class of the failure (never MissingVolume). */
	EKolvexArchiveStatus Status = EKolvexArchiveStatus::Ok;

	/** NextEntry's results: an entry is ready (also after a warning), the end of the archive, an error. */
	static constexpr int32 EntryReady = 0;
	static constexpr int32 EndOfArchive = 1;
	static constexpr int32 EntryFailed = 2;

	/** Moves to the next entry: EntryReady, EndOfArchive or EntryFailed. */
	int32 NextEntry();

	/** Queries of the entry that the last NextEntry returned with EntryReady. */
	bool IsDirectory() const;
	/** Its data or its metadata is encrypted. */
	bool IsEncrypted() const;
	/** A symbolic link, or an entry that names a hard-link target (whatever its file type). */
	bool IsLink() const;
	/** A regular file that names no hard-link target. */
	bool IsRegularFile() const;
	/** The path as stored (not sanitised), decoded from the wide or UTF-8 form libarchive gives; may be empty. */
	FString GetEntryPath() const;
	/** The size its header gives, or 0 when the header gives none. */
	int64 GetEntrySize() const;

	/**
	 * Streams the current entry's data to Sink in blocks of at most BlockSize bytes. The pointer is valid only
	 * during the call. Sink returns false to stop: that is no read error, and ReadData still returns true.
	 * Returns false on a read error (warnings included); ClassifyError and GetErrorString then describe it.
	 */
	bool ReadData(TFunctionRef<bool(const uint8* Data, int64 Count)> Sink);

	/** The class of the last failure, asked after NextEntry gave EntryFailed or ReadData gave false. */
	EKolvexArchiveStatus ClassifyError() const;

	/** libarchive's text for the last failure, or "unknown archive error". */
	FString GetErrorString() const;

	/** libarchive's name for the archive's format, or the empty string while it has none. */
	FString GetFormatName() const;

private:
	/** The classification rule. bAskLibrary is false after a failed open, where libarchive must not be asked
	 *  about encrypted entries. */
	EKolvexArchiveStatus Classify(bool bAskLibrary) const;

	struct archive* Archive = nullptr;
	struct archive_entry* Entry = nullptr;
	bool bOpened = false;
	TArray<uint8> Buffer;
};
