#include "ExtractionTestSupport.h"

#include "HAL/FileManager.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "StandinTestTemp.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

std::ostream& operator<<(std::ostream& Stream, const FString& Text)
{
	return Stream << KolvexTestUtil::ToStd(Text);
}

std::ostream& operator<<(std::ostream& Stream, const EKolvexExtractError Error)
{
	static const char* const Names[] = {"None", "Archive", "UnsafePath", "Link", "TooLarge", "WriteFailed"};
	const uint8 Value = static_cast<uint8>(Error);
	return Value < 6 ? Stream << Names[Value] : Stream << "EKolvexExtractError(" << int(Value) << ")";
}

std::ostream& operator<<(std::ostream& Stream, const EKolvexArchiveStatus Status)
{
	static const char* const Names[] = {"Ok", "MissingVolume", "Unrecognized", "Encrypted", "Failed"};
	const uint8 Value = static_cast<uint8>(Status);
	return Value < 5 ? Stream << Names[Value] : Stream << "EKolvexArchiveStatus(" << int(Value) << ")";
}

namespace KolvexExtractionTest
{
	FEntry File(const FString& Path, const FString& Text)
	{
		FEntry Entry;
		Entry.Path = Path;
		Entry.Text = Text;
		return Entry;
	}

	FEntry Zeros(const FString& Path, const int64 Bytes)
	{
		FEntry Entry;
		Entry.Path = Path;
		Entry.FillBytes = Bytes;
		return Entry;
	}

	FEntry Directory(const FString& Path)
	{
		FEntry Entry;
		Entry.Path = Path;
		Entry.Kind = EEntryKind::Directory;
		return Entry;
	}

	FEntry FileFrom(const FString& Path, const FString& DataFile)
	{
		FEntry Entry;
		Entry.Path = Path;
		Entry.DataFile = DataFile;
		return Entry;
	}

	FEntry StoredZeros(const FString& Path, const int64 Bytes)
	{
		FEntry Entry = Zeros(Path, Bytes);
		Entry.bStored = true;
		return Entry;
	}

	static bool WriteEntry(struct archive* Writer, const FEntry& Spec)
	{
		const FTCHARToUTF8 Utf8Text(*Spec.Text);
		TArray<uint8> FileData;
		if (!Spec.DataFile.IsEmpty() && !FFileHelper::LoadFileToArray(FileData, *Spec.DataFile))
		{
			return false;
		}

		struct archive_entry* Entry = archive_entry_new();
		archive_entry_set_pathname_utf8(Entry, TCHAR_TO_UTF8(*Spec.Path));
		archive_entry_set_perm(Entry, 0644);
		archive_entry_set_mtime(Entry, 1700000000, 0);
		int64 Size = 0;
		switch (Spec.Kind)
		{
		case EEntryKind::File:
			Size = Utf8Text.Length() + Spec.FillBytes + FileData.Num();
			archive_entry_set_filetype(Entry, AE_IFREG);
			archive_entry_set_size(Entry, Size);
			break;
		case EEntryKind::Directory:
			archive_entry_set_filetype(Entry, AE_IFDIR);
			archive_entry_set_perm(Entry, 0755);
			break;
		case EEntryKind::Symlink:
			archive_entry_set_filetype(Entry, AE_IFLNK);
			archive_entry_set_symlink_utf8(Entry, TCHAR_TO_UTF8(*Spec.LinkTarget));
			break;
		case EEntryKind::Hardlink:
			archive_entry_set_filetype(Entry, AE_IFREG);
			archive_entry_set_hardlink_utf8(Entry, TCHAR_TO_UTF8(*Spec.LinkTarget));
			break;
		case EEntryKind::Fifo:
			archive_entry_set_filetype(Entry, AE_IFIFO);
			break;
		case EEntryKind::CharDevice:
			archive_entry_set_filetype(Entry, AE_IFCHR);
			archive_entry_set_rdev(Entry, makedev(1, 3));
			break;
		}

		bool bOk = archive_write_header(Writer, Entry) == ARCHIVE_OK;
		archive_entry_free(Entry);
		if (!bOk || Size == 0)
		{
			return bOk;
		}

		if (Utf8Text.Length() > 0)
		{
			bOk = archive_write_data(Writer, Utf8Text.Get(), Utf8Text.Length()) == Utf8Text.Length();
		}
		if (bOk && FileData.Num() > 0)
		{
			bOk = archive_write_data(Writer, FileData.GetData(), FileData.Num()) == FileData.Num();
		}
		TArray<uint8> Block;
		Block.Init(Spec.Fill, 1 << 20);
		for (int64 Left = Spec.FillBytes; bOk && Left > 0;)
		{
			const int64 Count = FMath::Min<int64>(Left, Block.Num());
			bOk = archive_write_data(Writer, Block.GetData(), Count) == Count;
			Left -= Count;
		}
		return bOk;
	}

	bool WriteArchive(const FString& ArchivePath, const EFormat Format, const TArray<FEntry>& Entries)
	{
		struct archive* Writer = archive_write_new();
		if (Format == EFormat::Zip)
		{
			archive_write_set_format_zip(Writer);
		}
		else
		{
			archive_write_add_filter_gzip(Writer);
			archive_write_set_format_pax_restricted(Writer);
		}
		bool bOk = archive_write_open_filename(Writer, TCHAR_TO_UTF8(*ArchivePath)) == ARCHIVE_OK;
		for (const FEntry& Entry : Entries)
		{
			if (Format == EFormat::Zip)
			{
				// The zip writer takes the compression of each entry from the last setting before its header.
				bOk = bOk && (Entry.bStored ? archive_write_zip_set_compression_store(Writer)
					: archive_write_zip_set_compression_deflate(Writer)) == ARCHIVE_OK;
			}
			bOk = bOk && WriteEntry(Writer, Entry);
		}
		bOk = archive_write_close(Writer) == ARCHIVE_OK && bOk;
		archive_write_free(Writer);
		return bOk;
	}

	FString Fixture(const FString& Name)
	{
		return FPaths::Combine(FString(UTF8_TO_TCHAR(KOLVEX_ARCHIVE_FIXTURE_DIR)), Name);
	}

	FString MakeArchive(const KolvexTestUtil::FTempFolder& Scratch, const FString& Name, const EFormat Format, const TArray<FEntry>& Entries)
	{
		const FString ArchivePath = Scratch.Path(Name);
		EXPECT_TRUE(WriteArchive(ArchivePath, Format, Entries)) << ArchivePath;
		return ArchivePath;
	}

	FString ReadText(const FString& Path)
	{
		FString Text;
		return FFileHelper::LoadFileToString(Text, *Path) ? Text : FString(TEXT("<missing>"));
	}
}
