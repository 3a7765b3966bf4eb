#pragma once

#include "CoreMinimal.h"
#include "KolvexTestSupport.h"
#include "Archive/KolvexExtractResult.h"

#include <ostream>

// Archives written at run time through libarchive, and a scratch folder, for the extraction tests.

std::ostream& operator<<(std::ostream& Stream, const FString& Text);
std::ostream& operator<<(std::ostream& Stream, EKolvexExtractError Error);
std::ostream& operator<<(std::ostream& Stream, EKolvexArchiveStatus Status);

namespace KolvexExtractionTest
{
	using KolvexTestUtil::FTempFolder;

	enum class EEntryKind
	{
		File,
		Directory,
		Symlink,
		Hardlink,
		Fifo,
		CharDevice,
	};

	/** One entry of a test archive. A file's data is Text followed by FillBytes copies of Fill, streamed. */
	struct FEntry
	{
		FString Path;
		EEntryKind Kind = EEntryKind::File;
		FString Text;
		int64 FillBytes = 0;
		uint8 Fill = 0;
		/** The target of a link. */
		FString LinkTarget;
		/** The bytes of this file on disk become the entry's data (for an archive inside an archive). */
		FString DataFile;
		/** In a zip, stored as it is instead of deflated. */
		bool bStored = false;
	};

	FEntry File(const FString& Path, const FString& Text);
	FEntry Zeros(const FString& Path, int64 Bytes);
	FEntry Directory(const FString& Path);
	FEntry FileFrom(const FString& Path, const FString& DataFile);
	/** Zeros kept uncompressed in a zip, so the archive file itself is that large. */
	FEntry StoredZeros(const FString& Path, int64 Bytes);

	enum class EFormat
	{
		TarGz,
		Zip,
	};

	/** Writes the entries, in order, as a gzip-compressed pax tar or a deflated zip. Returns false on any failure. */
	bool WriteArchive(const FString& ArchivePath, EFormat Format, const TArray<FEntry>& Entries);

	/** The committed archive fixture of that name. */
	FString Fixture(const FString& Name);

	/** An archive of these entries written to Scratch/Name; fails the test when it cannot be made. */
	FString MakeArchive(const KolvexTestUtil::FTempFolder& Scratch, const FString& Name, EFormat Format, const TArray<FEntry>& Entries);

	/** The text of a file, or "<missing>". */
	FString ReadText(const FString& Path);
}
