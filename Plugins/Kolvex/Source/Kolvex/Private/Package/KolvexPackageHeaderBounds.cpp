// The walk over a package's summary and name table that checks every count and length before the engine's readers see them.

#include "Package/KolvexPackageHeaderBounds.h"

#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectVersion.h"

namespace
{
	/** The legacy file version of 4.26's own layout; the versions between it and -1 are older layouts. */
	constexpr int32 BoundsCurrentLegacyFileVersion = -7;

	/** Entries of a name table beyond this are never read (the name-table reader's own limit). */
	constexpr int32 BoundsMaxNameCount = 1000000;

	/** A cursor over the reader that reads int32 numbers in the file's byte order and steps over everything else. */
	class FHeaderBoundsCursor
	{
	public:
		explicit FHeaderBoundsCursor(FArchive& InReader)
			: Reader(InReader)
			, Size(InReader.TotalSize())
		{
		}

		int64 Left()
		{
			return Size - Reader.Tell();
		}

		bool Int32(int32& Out)
		{
			if (Left() < int64(sizeof(uint32)))
			{
				bTruncated = true;
				return false;
			}
			uint8 Bytes[4];
			Reader.Serialize(Bytes, sizeof(Bytes));
			if (Reader.IsError())
			{
				return false;
			}
			Out = bSwapped
				? int32(uint32(Bytes[3]) | uint32(Bytes[2]) << 8 | uint32(Bytes[1]) << 16 | uint32(Bytes[0]) << 24)
				: int32(uint32(Bytes[0]) | uint32(Bytes[1]) << 8 | uint32(Bytes[2]) << 16 | uint32(Bytes[3]) << 24);
			return true;
		}

		/** Fields of fixed size: a file that ends among them is merely short. */
		bool Skip(int64 Bytes)
		{
			if (Bytes > Left())
			{
				bTruncated = true;
				return false;
			}
			Reader.Seek(Reader.Tell() + Bytes);
			return !Reader.IsError();
		}

		/** Bytes that a stored length or count asks for: more than the file holds is a forged number. */
		bool Payload(int64 Bytes)
		{
			if (Bytes < 0 || Bytes > Left())
			{
				return false;
			}
			Reader.Seek(Reader.Tell() + Bytes);
			return !Reader.IsError();
		}

		/** A count of elements of at least MinElementBytes each: not negative, and no more than the bytes left hold. */
		bool Count(int32& Out, int64 MinElementBytes)
		{
			return Int32(Out) && Out >= 0 && Out <= Left() / MinElementBytes;
		}

		/** A length-prefixed string (narrow when positive, UTF-16 when negative), stepped over. */
		bool String()
		{
			int32 SaveNum = 0;
			if (!Int32(SaveNum) || SaveNum == MIN_int32)
			{
				return false;
			}
			return Payload(SaveNum < 0 ? -int64(SaveNum) * 2 : int64(SaveNum));
		}

		/** Major, minor and patch (uint16 each), the changelist (uint32), then the branch text. */
		bool EngineVersion()
		{
			return Skip(10) && String();
		}

		FArchive& Reader;
		const int64 Size;
		bool bSwapped = false;

		/** The file ended inside a field of fixed size: the engine's reader meets the end too and stops there. */
		bool bTruncated = false;
	};

	/** The layouts' forms of the custom version list; 0 bytes: no list. */
	int64 CustomVersionMinBytes(int32 LegacyFileVersion)
	{
		if (LegacyFileVersion > -2)
		{
			return 0;
		}
		if (LegacyFileVersion == -2)
		{
			return 8;
		}
		// A GUID and a version; from -3 to -5 a friendly name follows (at least its length).
		return LegacyFileVersion >= -5 ? 24 : 20;
	}

	/**
	 * The name table as the name-table reader would read it: only when its count and offset let that reader read it
	 * at all. Every entry's length must leave a name that fits the engine's buffer and the file.
	 */
	bool NameTableWithinBounds(FHeaderBoundsCursor& Cursor, int32 NameCount, int32 NameOffset, int32 Version)
	{
		if (NameCount < 0)
		{
			return false;
		}
		if (NameCount == 0 || NameOffset <= 0 || NameOffset >= Cursor.Size)
		{
			return true;
		}
		Cursor.Reader.Seek(NameOffset);
		const int64 HashBytes = Version >= VER_UE4_NAME_HASHES_SERIALIZED ? 4 : 0;
		if (NameCount > Cursor.Left() / (4 + HashBytes))
		{
			return false;
		}
		if (NameCount > BoundsMaxNameCount)
		{
			return true;
		}
		for (int32 Index = 0; Index < NameCount; ++Index)
		{
			int32 Length = 0;
			if (!Cursor.Int32(Length) || Length == 0 || Length == MIN_int32)
			{
				return false;
			}
			const int64 Units = Length < 0 ? -int64(Length) : int64(Length);
			if (Units > NAME_SIZE || !Cursor.Payload(Units * (Length < 0 ? 2 : 1)) || !Cursor.Skip(HashBytes))
			{
				return false;
			}
		}
		return true;
	}

	/** The summary's numbers that later sections depend on. */
	struct FHeaderSummary
	{
		int32 Legacy = 0;
		int32 Version = 0;
		int32 Licensee = 0;
		int32 NameCount = 0;
		int32 NameOffset = 0;
		bool bHasEditorData = false;
	};

	/** How a section of the header ends: the walk reads on, the engine's reader stops there, or a number is forged. */
	enum class EHeaderSection : uint8
	{
		ReadOn,
		EngineStops,
		OutOfBounds,
	};

	/** The tag and the file versions. */
	EHeaderSection ReadFileVersions(FHeaderBoundsCursor& Cursor, FHeaderSummary& Summary)
	{
		int32 Tag = 0;
		if (!Cursor.Int32(Tag))
		{
			return EHeaderSection::OutOfBounds;
		}
		if (uint32(Tag) == PACKAGE_FILE_TAG_SWAPPED)
		{
			Cursor.bSwapped = true;
		}
		else if (uint32(Tag) != PACKAGE_FILE_TAG)
		{
			// The engine's reader stops at a wrong tag.
			return EHeaderSection::EngineStops;
		}
		if (!Cursor.Int32(Summary.Legacy))
		{
			return EHeaderSection::OutOfBounds;
		}
		if (Summary.Legacy < BoundsCurrentLegacyFileVersion || Summary.Legacy >= 0)
		{
			// A newer engine's layout, or none the engine reads: its reader stops here.
			return EHeaderSection::EngineStops;
		}
		if ((Summary.Legacy != -4 && !Cursor.Skip(4)) || !Cursor.Int32(Summary.Version) || !Cursor.Int32(Summary.Licensee))
		{
			return EHeaderSection::OutOfBounds;
		}
		if (Summary.Version == 0 && Summary.Licensee == 0)
		{
			// An unversioned file is read on at the engine's own version.
			Summary.Version = VER_LATEST_ENGINE_UE4;
		}
		return EHeaderSection::ReadOn;
	}

	/** The custom version list in the layout's form. */
	bool CustomVersionsWithinBounds(FHeaderBoundsCursor& Cursor, int32 Legacy)
	{
		const int64 CustomBytes = CustomVersionMinBytes(Legacy);
		if (CustomBytes == 0)
		{
			return true;
		}
		int32 CustomCount = 0;
		if (!Cursor.Count(CustomCount, CustomBytes))
		{
			return false;
		}
		const bool bNamed = CustomBytes == 24;
		for (int32 Index = 0; Index < CustomCount; ++Index)
		{
			if (!Cursor.Skip(CustomBytes == 8 ? 8 : 20) || (bNamed && !Cursor.String()))
			{
				return false;
			}
		}
		return true;
	}

	/** The header size, the folder name, the package flags, where the name table is, and the localization id. */
	bool SummaryFieldsWithinBounds(FHeaderBoundsCursor& Cursor, FHeaderSummary& Summary)
	{
		int32 PackageFlags = 0;
		if (!Cursor.Skip(4) || !Cursor.String() || !Cursor.Int32(PackageFlags) || !Cursor.Int32(Summary.NameCount)
			|| !Cursor.Int32(Summary.NameOffset))
		{
			return false;
		}
		Summary.bHasEditorData = (uint32(PackageFlags) & PKG_FilterEditorOnly) == 0;
		return Summary.Version < VER_UE4_ADDED_PACKAGE_SUMMARY_LOCALIZATION_ID || !Summary.bHasEditorData || Cursor.String();
	}

	/** The fixed-size tables' places, the generations and the engine versions that saved the file. */
	bool GenerationsWithinBounds(FHeaderBoundsCursor& Cursor, const FHeaderSummary& Summary)
	{
		const int32 Version = Summary.Version;
		// Gatherable text, exports, imports, depends, soft references, searchable names, thumbnails, the GUID and
		// the persistent GUIDs: fixed sizes only.
		int64 FixedBytes = 20 + 4 + 16;
		FixedBytes += Version >= VER_UE4_SERIALIZE_TEXT_IN_PACKAGES ? 8 : 0;
		FixedBytes += Version >= VER_UE4_ADD_STRING_ASSET_REFERENCES_MAP ? 8 : 0;
		FixedBytes += Version >= VER_UE4_ADDED_SEARCHABLE_NAMES ? 4 : 0;
		if (Summary.bHasEditorData && Version >= VER_UE4_ADDED_PACKAGE_OWNER)
		{
			FixedBytes += Version < VER_UE4_NON_OUTER_PACKAGE_IMPORT ? 32 : 16;
		}
		int32 GenerationCount = 0;
		if (!Cursor.Skip(FixedBytes) || !Cursor.Count(GenerationCount, 8) || !Cursor.Skip(int64(GenerationCount) * 8))
		{
			return false;
		}
		if (Version >= VER_UE4_ENGINE_VERSION_OBJECT ? !Cursor.EngineVersion() : !Cursor.Skip(4))
		{
			return false;
		}
		return Version < VER_UE4_PACKAGE_SUMMARY_HAS_COMPATIBLE_ENGINE_VERSION || Cursor.EngineVersion();
	}

	/** Compression, the additional packages to cook, texture allocations, the trailing offsets and the chunk ids. */
	bool SummaryRestWithinBounds(FHeaderBoundsCursor& Cursor, const FHeaderSummary& Summary)
	{
		int32 CompressedChunkCount = 0;
		int32 AdditionalCount = 0;
		if (!Cursor.Skip(4) || !Cursor.Count(CompressedChunkCount, 16) || !Cursor.Skip(int64(CompressedChunkCount) * 16)
			|| !Cursor.Skip(4) || !Cursor.Count(AdditionalCount, 4))
		{
			return false;
		}
		for (int32 Index = 0; Index < AdditionalCount; ++Index)
		{
			if (!Cursor.String())
			{
				return false;
			}
		}
		if (Summary.Legacy > BoundsCurrentLegacyFileVersion)
		{
			int32 TextureAllocationCount = 0;
			if (!Cursor.Int32(TextureAllocationCount) || TextureAllocationCount != 0)
			{
				return false;
			}
		}
		// Asset registry offset, bulk data offset, world tile offset.
		if (!Cursor.Skip(4 + 8 + (Summary.Version >= VER_UE4_WORLD_LEVEL_INFO ? 4 : 0)))
		{
			return false;
		}
		int32 ChunkIdCount = 0;
		return Summary.Version < VER_UE4_CHANGED_CHUNKID_TO_BE_AN_ARRAY_OF_CHUNKIDS
			|| (Cursor.Count(ChunkIdCount, 4) && Cursor.Skip(int64(ChunkIdCount) * 4));
	}

	/** False at the first number that the engine's readers must not see. */
	bool HeaderWithinBounds(FHeaderBoundsCursor& Cursor)
	{
		FHeaderSummary Summary;
		const EHeaderSection Start = ReadFileVersions(Cursor, Summary);
		if (Start != EHeaderSection::ReadOn)
		{
			return Start == EHeaderSection::EngineStops;
		}
		return CustomVersionsWithinBounds(Cursor, Summary.Legacy)
			&& SummaryFieldsWithinBounds(Cursor, Summary)
			&& GenerationsWithinBounds(Cursor, Summary)
			&& SummaryRestWithinBounds(Cursor, Summary)
			&& NameTableWithinBounds(Cursor, Summary.NameCount, Summary.NameOffset, Summary.Version);
	}
}

namespace KolvexDetect
{
	bool IsPackageHeaderWithinBounds(FArchive& Reader)
	{
		if (Reader.TotalSize() < 0)
		{
			return false;
		}
		Reader.Seek(0);
		FHeaderBoundsCursor Cursor(Reader);
		// A short file is no threat: the engine's readers stop at its end with the archive's error flag.
		return HeaderWithinBounds(Cursor) || Cursor.bTruncated;
	}
}
