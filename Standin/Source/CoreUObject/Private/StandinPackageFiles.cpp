#include "Standin/StandinPackageFiles.h"

#include "HAL/FileManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"
#include "UObject/PackageFileSummary.h"

namespace
{
	/** The summary and name table of a package file saved by the writer, and where the table ends. */
	struct FStandinPackageHeader
	{
		FPackageFileSummary Summary;
		TArray<FNameEntrySerialized> Names;
		int64 TableEnd = 0;
	};

	bool LoadStandinPackageHeader(const TArray<uint8>& Original, FStandinPackageHeader& Out)
	{
		FMemoryReader Reader(Original);
		Reader << Out.Summary;
		if (Reader.IsError() || uint32(Out.Summary.Tag) != PACKAGE_FILE_TAG || Reader.IsByteSwapping()
			|| Out.Summary.NameOffset < Reader.Tell() || Out.Summary.NameOffset > Original.Num())
		{
			return false;
		}
		Reader.SetUE4Ver(Out.Summary.GetFileVersionUE4());
		Reader.Seek(Out.Summary.NameOffset);
		for (int32 Index = 0; Index < Out.Summary.NameCount && !Reader.IsError(); ++Index)
		{
			FNameEntrySerialized& Entry = Out.Names.Emplace_GetRef(ENAME_LinkerConstructor);
			Reader << Entry;
		}
		Out.TableEnd = Reader.Tell();
		return !Reader.IsError();
	}
}

namespace StandinPackageFiles
{
	int32 FSummaryLayout::GetLegacyFileVersion(const FPackageFileSummary& Summary)
	{
		return Summary.LegacyFileVersion;
	}

	void FSummaryLayout::SetLegacyFileVersion(FPackageFileSummary& Summary, int32 LegacyFileVersion)
	{
		Summary.LegacyFileVersion = LegacyFileVersion;
	}

	int32 FSummaryLayout::NumCustomVersions(const FPackageFileSummary& Summary)
	{
		return Summary.CustomVersions.Num();
	}

	void FSummaryLayout::AddCustomVersion(FPackageFileSummary& Summary, const FGuid& Key, int32 Version, const FString& FriendlyName)
	{
		FPackageFileSummary::FCustomVersionEntry& Entry = Summary.CustomVersions.Emplace_GetRef();
		Entry.Key = Key;
		Entry.Version = Version;
		Entry.FriendlyName = FriendlyName;
	}

	int32 FSummaryLayout::NumCompressedChunks(const FPackageFileSummary& Summary)
	{
		return Summary.CompressedChunks.Num();
	}

	void FSummaryLayout::SetCompressedChunkCount(FPackageFileSummary& Summary, int32 Count)
	{
		Summary.CompressedChunks.SetNum(Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Chunks of 128 KiB one after the other, as older engines cut them; the reader never follows them.
			FPackageFileSummary::FCompressedChunkEntry& Chunk = Summary.CompressedChunks[Index];
			Chunk.UncompressedOffset = Index * 131072;
			Chunk.UncompressedSize = 131072;
			Chunk.CompressedOffset = Index * 65536;
			Chunk.CompressedSize = 65536;
		}
	}

	bool SaveLegacy(const FString& From, const FString& To, const FLegacyForm& Form)
	{
		TArray<uint8> Original;
		FStandinPackageHeader Header;
		if (!FFileHelper::LoadFileToArray(Original, *From) || !LoadStandinPackageHeader(Original, Header))
		{
			return false;
		}
		FPackageFileSummary& Summary = Header.Summary;
		Summary.SetFileVersions(Form.FileVersionUE4, Summary.GetFileVersionLicenseeUE4());
		FSummaryLayout::SetLegacyFileVersion(Summary, Form.LegacyFileVersion);
		for (int32 Index = 0; Index < Form.CustomVersionCount; ++Index)
		{
			FSummaryLayout::AddCustomVersion(Summary, FGuid(uint32(Index + 1), 0x4B4C5658, uint32(Index), 7), Index + 10,
				FString::Printf(TEXT("StandinCustom%d"), Index));
		}
		Summary.CompressionFlags = Form.CompressionFlags;
		FSummaryLayout::SetCompressedChunkCount(Summary, Form.CompressedChunkCount);
		if (Form.Changelist >= 0)
		{
			const FEngineVersion& Saved = Summary.SavedByEngineVersion;
			Summary.SavedByEngineVersion.Set(Saved.GetMajor(), Saved.GetMinor(), Saved.GetPatch(), uint32(Form.Changelist),
				Saved.GetBranch());
		}

		// The summary's size does not depend on the offsets in it: measure, then write with the offsets it implies.
		TArray<uint8> Bytes;
		{
			FMemoryWriter Measure(Bytes);
			Measure.SetUE4Ver(Form.FileVersionUE4);
			Measure << Summary;
			Summary.NameOffset = int32(Bytes.Num());
		}
		Bytes.Reset();
		FMemoryWriter Writer(Bytes);
		Writer.SetUE4Ver(Form.FileVersionUE4);
		Writer << Summary;
		for (FNameEntrySerialized& Entry : Header.Names)
		{
			Writer << Entry;
		}
		Summary.TotalHeaderSize = int32(Bytes.Num());
		Writer.Serialize(Original.GetData() + Header.TableEnd, Original.Num() - Header.TableEnd);
		Summary.BulkDataStartOffset = Bytes.Num();
		Writer.Seek(0);
		Writer << Summary;
		return !Writer.IsError() && FFileHelper::SaveArrayToFile(Bytes, *To);
	}

	bool SaveSwapped(const FString& From, const FString& To)
	{
		TArray<uint8> Original;
		if (!FFileHelper::LoadFileToArray(Original, *From))
		{
			return false;
		}
		FStandinPackageHeader Header;
		if (!LoadStandinPackageHeader(Original, Header))
		{
			return false;
		}
		FPackageFileSummary& Summary = Header.Summary;
		TArray<FNameEntrySerialized>& Names = Header.Names;
		const int64 TableEnd = Header.TableEnd;

		TArray<uint8> Swapped;
		FMemoryWriter Writer(Swapped);
		Writer.SetByteSwapping(true);
		Writer.SetUE4Ver(Summary.GetFileVersionUE4());
		Writer << Summary;
		// Whatever lay between the summary and the table keeps its place.
		const int64 SummaryEnd = Writer.Tell();
		Writer.Serialize(Original.GetData() + SummaryEnd, Summary.NameOffset - SummaryEnd);
		for (FNameEntrySerialized& Entry : Names)
		{
			Writer << Entry;
		}
		Writer.Serialize(Original.GetData() + TableEnd, Original.Num() - TableEnd);
		return !Writer.IsError() && FFileHelper::SaveArrayToFile(Swapped, *To);
	}
}
