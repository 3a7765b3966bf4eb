#include "Archive/KolvexArchiveExtractor.h"
#include "Archive/KolvexArchiveReader.h"

#include "HAL/FileManager.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The archive reader and the probe where the automation check "Kolvex.Archive.Formats" does not reach: inputs that
// are no archive at all, damaged and truncated archives, gaps in a volume set, links, and how data is streamed.

static std::ostream& operator<<(std::ostream& Stream, const FString& Text)
{
	return Stream << TCHAR_TO_UTF8(*Text);
}

static std::ostream& operator<<(std::ostream& Stream, const EKolvexArchiveStatus Status)
{
	static const char* const Names[] = {"Ok", "MissingVolume", "Unrecognized", "Encrypted", "Failed"};
	return Stream << Names[static_cast<uint8>(Status)];
}

namespace
{
	FString Fixture(const FString& Name)
	{
		return FPaths::Combine(FString(UTF8_TO_TCHAR(KOLVEX_ARCHIVE_FIXTURE_DIR)), Name);
	}

	TArray<uint8> LoadFixture(const FString& Name)
	{
		TArray<uint8> Bytes;
		EXPECT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Fixture(Name))) << Name;
		return Bytes;
	}

	TArray<FString> MultiVolumeSet()
	{
		TArray<FString> Volumes;
		for (int32 Part = 1; Part <= 8; ++Part)
		{
			Volumes.Add(Fixture(FString::Printf(TEXT("rar5-multi.part%02d.rar"), Part)));
		}
		return Volumes;
	}


	/** What a walk over a whole archive saw. */
	struct FWalk
	{
		int32 Result = 0;
		TArray<FString> Paths;
		TArray<bool> Links;
		TArray<bool> RegularFiles;
		TArray<bool> Directories;
	};

	FWalk WalkEntries(const FString& Path)
	{
		FWalk Walk;
		FKolvexArchiveReader Reader({Path});
		EXPECT_EQ(Reader.Status, EKolvexArchiveStatus::Ok) << Reader.GetErrorString();
		while ((Walk.Result = Reader.NextEntry()) == 0)
		{
			Walk.Paths.Add(Reader.GetEntryPath());
			Walk.Links.Add(Reader.IsLink());
			Walk.RegularFiles.Add(Reader.IsRegularFile());
			Walk.Directories.Add(Reader.IsDirectory());
		}
		return Walk;
	}

	/** A gnutar archive with one file and a hard link to it, written through libarchive. */
	void WriteTarWithHardLink(const FString& Path)
	{
		struct archive* Writer = archive_write_new();
		archive_write_set_format_gnutar(Writer);
		ASSERT_EQ(archive_write_open_filename(Writer, TCHAR_TO_UTF8(*Path)), ARCHIVE_OK);

		struct archive_entry* File = archive_entry_new();
		archive_entry_set_pathname(File, "Content/original.txt");
		archive_entry_set_filetype(File, AE_IFREG);
		archive_entry_set_perm(File, 0644);
		archive_entry_set_size(File, 5);
		ASSERT_EQ(archive_write_header(Writer, File), ARCHIVE_OK);
		ASSERT_EQ(archive_write_data(Writer, "hello", 5), 5);
		archive_entry_free(File);

		struct archive_entry* Link = archive_entry_new();
		archive_entry_set_pathname(Link, "Content/link.txt");
		archive_entry_set_filetype(Link, AE_IFREG);
		archive_entry_set_perm(Link, 0644);
		archive_entry_set_hardlink(Link, "Content/original.txt");
		ASSERT_EQ(archive_write_header(Writer, Link), ARCHIVE_OK);
		archive_entry_free(Link);

		ASSERT_EQ(archive_write_close(Writer), ARCHIVE_OK);
		archive_write_free(Writer);
	}

	/** One empty, stored zip entry: its name as raw bytes and its general-purpose flags (bit 0: encrypted). */
	struct FRawZipEntry
	{
		std::string Name;
		uint16 Flags = 0;
	};

	/** A zip of empty stored entries, laid out byte by byte, so names and flags are exactly as given (no UTF-8
	 *  flag unless asked for). */
	TArray<uint8> MakeRawZip(const TArray<FRawZipEntry>& Entries)
	{
		TArray<uint8> Bytes;
		auto Put = [&Bytes](const uint32 Value, const int32 Size)
		{
			for (int32 Index = 0; Index < Size; ++Index)
			{
				Bytes.Add(static_cast<uint8>(Value >> (8 * Index)));
			}
		};
		auto PutName = [&Bytes](const std::string& Name)
		{
			Bytes.Append(reinterpret_cast<const uint8*>(Name.data()), static_cast<int32>(Name.size()));
		};
		// Version needed, flags, method (stored), time, date (1980-01-01), CRC, packed and unpacked sizes, name and
		// extra lengths: the same in the local and the central header.
		auto PutCommon = [&Put](const FRawZipEntry& Entry)
		{
			Put(20, 2);
			Put(Entry.Flags, 2);
			Put(0, 2);
			Put(0, 2);
			Put(0x21, 2);
			Put(0, 4);
			Put(0, 4);
			Put(0, 4);
			Put(static_cast<uint32>(Entry.Name.size()), 2);
			Put(0, 2);
		};

		TArray<uint32> Offsets;
		for (const FRawZipEntry& Entry : Entries)
		{
			Offsets.Add(static_cast<uint32>(Bytes.Num()));
			Put(0x04034b50, 4);
			PutCommon(Entry);
			PutName(Entry.Name);
		}
		const uint32 DirectoryOffset = static_cast<uint32>(Bytes.Num());
		for (int32 Index = 0; Index < Entries.Num(); ++Index)
		{
			Put(0x02014b50, 4);
			Put(20, 2);
			PutCommon(Entries[Index]);
			Put(0, 2);
			Put(0, 2);
			Put(0, 2);
			Put(0, 4);
			Put(Offsets[Index], 4);
			PutName(Entries[Index].Name);
		}
		const uint32 DirectorySize = static_cast<uint32>(Bytes.Num()) - DirectoryOffset;
		Put(0x06054b50, 4);
		Put(0, 2);
		Put(0, 2);
		Put(static_cast<uint32>(Entries.Num()), 2);
		Put(static_cast<uint32>(Entries.Num()), 2);
		Put(DirectorySize, 4);
		Put(DirectoryOffset, 4);
		Put(0, 2);
		return Bytes;
	}

	/** A gzip-compressed file that holds plain text, no tar: a raw format libarchive can read, but we never enable. */
	void WriteGzipOfText(const FString& Path)
	{
		struct archive* Writer = archive_write_new();
		archive_write_add_filter_gzip(Writer);
		archive_write_set_format_raw(Writer);
		ASSERT_EQ(archive_write_open_filename(Writer, TCHAR_TO_UTF8(*Path)), ARCHIVE_OK);
		struct archive_entry* Entry = archive_entry_new();
		archive_entry_set_pathname(Entry, "notes.txt");
		archive_entry_set_filetype(Entry, AE_IFREG);
		archive_entry_set_size(Entry, 15);
		ASSERT_EQ(archive_write_header(Writer, Entry), ARCHIVE_OK);
		ASSERT_EQ(archive_write_data(Writer, "just some text\n", 15), 15);
		archive_entry_free(Entry);
		ASSERT_EQ(archive_write_close(Writer), ARCHIVE_OK);
		archive_write_free(Writer);
	}
}

// A lone file that is no archive (a model file, text, an empty file, gzip-compressed text) must be refused as
// Unrecognized, without libarchive being asked about encrypted entries after the failed open.
TEST(KolvexArchiveReader, NonArchivesAreUnrecognized)
{
	KolvexTestUtil::FTempFolder Scratch("kolvex-archive");
	const char Model[] = "Kaydara FBX Binary  \x00\x1a\x00 vertices and normals";
	const char Text[] = "just some text\n";

	TArray<FString> Paths;
	Paths.Add(Scratch.WriteBytes(TEXT("tree.fbx"), TArray<uint8>(reinterpret_cast<const uint8*>(Model), sizeof(Model))));
	Paths.Add(Scratch.WriteBytes(TEXT("notes.txt"), TArray<uint8>(reinterpret_cast<const uint8*>(Text), sizeof(Text) - 1)));
	Paths.Add(Scratch.WriteBytes(TEXT("empty.zip"), TArray<uint8>()));
	Paths.Add(Scratch.Path(TEXT("notes.txt.gz")));
	WriteGzipOfText(Paths.Last());

	for (const FString& Path : Paths)
	{
		FKolvexArchiveReader Reader({Path});
		EXPECT_EQ(Reader.Status, EKolvexArchiveStatus::Unrecognized) << Path;
		EXPECT_EQ(Reader.ClassifyError(), EKolvexArchiveStatus::Unrecognized) << Path;
		EXPECT_EQ(Reader.NextEntry(), 2) << Path;

		const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({Path});
		EXPECT_EQ(Probe.Status, EKolvexArchiveStatus::Unrecognized) << Path;
		EXPECT_TRUE(Probe.Error.Contains(TEXT("Unrecognized archive format"))) << Probe.Error;
		EXPECT_EQ(Probe.Entries.Num(), 0);
		EXPECT_TRUE(Probe.Format.IsEmpty());
	}
}

// Cut in half, every format fails (during the open, a header or the data) and the probe lists nothing.
TEST(KolvexArchiveReader, TruncatedArchivesFail)
{
	KolvexTestUtil::FTempFolder Scratch("kolvex-archive");
	const TCHAR* const Names[] = {TEXT("7z-lzma2.7z"), TEXT("7z-copy.7z"), TEXT("zip.zip"), TEXT("tar.tgz"),
		TEXT("rar4.rar"), TEXT("rar5.rar"), TEXT("rar5-solid.rar")};
	for (const TCHAR* Name : Names)
	{
		TArray<uint8> Bytes = LoadFixture(Name);
		ASSERT_GT(Bytes.Num(), 2);
		Bytes.SetNum(Bytes.Num() / 2);
		const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({Scratch.WriteBytes(Name, Bytes)});
		EXPECT_EQ(Probe.Status, EKolvexArchiveStatus::Failed) << Name << ": " << Probe.Error;
		EXPECT_FALSE(Probe.Error.IsEmpty()) << Name;
		EXPECT_EQ(Probe.Entries.Num(), 0) << Name;
	}
}

// The eight volumes read as one archive; leaving out any middle volume is found while reading (Failed), and a
// volume that does not exist is found before anything is opened (MissingVolume, its path as the error).
TEST(KolvexArchiveReader, VolumeSetGaps)
{
	const TArray<FString> Volumes = MultiVolumeSet();

	const FKolvexArchiveProbe Whole = FKolvexArchiveExtractor::Probe(Volumes);
	ASSERT_EQ(Whole.Status, EKolvexArchiveStatus::Ok) << Whole.Error;
	ASSERT_EQ(Whole.Entries.Num(), 2);
	EXPECT_EQ(Whole.Entries[0].Path, FString(TEXT("Content/Maps/alpha.bin")));
	EXPECT_EQ(Whole.Entries[0].Size, 7000);
	EXPECT_EQ(Whole.Entries[1].Path, FString(TEXT("Content/Maps/beta.bin")));
	EXPECT_EQ(Whole.Entries[1].Size, 5000);
	EXPECT_EQ(Whole.Format, FString(TEXT("RAR5")));

	for (int32 Gap = 1; Gap < 7; ++Gap)
	{
		TArray<FString> WithGap = Volumes;
		WithGap.RemoveAt(Gap);
		const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe(WithGap);
		EXPECT_EQ(Probe.Status, EKolvexArchiveStatus::Failed) << "without volume " << Gap + 1;
		EXPECT_EQ(Probe.Entries.Num(), 0) << "without volume " << Gap + 1;
	}

	TArray<FString> WithMissing = Volumes;
	WithMissing[3] = Fixture(TEXT("rar5-multi.part99.rar"));
	const FKolvexArchiveProbe Missing = FKolvexArchiveExtractor::Probe(WithMissing);
	EXPECT_EQ(Missing.Status, EKolvexArchiveStatus::MissingVolume);
	EXPECT_EQ(Missing.Error, WithMissing[3]);
	EXPECT_TRUE(Missing.Format.IsEmpty());
}

// An empty list would make libarchive read standard input; it is refused instead.
TEST(KolvexArchiveReader, EmptyVolumeListIsRefused)
{
	FKolvexArchiveReader Reader({});
	EXPECT_EQ(Reader.Status, EKolvexArchiveStatus::Failed);
	EXPECT_EQ(Reader.NextEntry(), 2);
	EXPECT_EQ(FKolvexArchiveExtractor::Probe({}).Status, EKolvexArchiveStatus::Failed);
}

// A valid archive without entries probes Ok, with no entries and no format name.
TEST(KolvexArchiveReader, ArchiveWithoutEntries)
{
	KolvexTestUtil::FTempFolder Scratch("kolvex-archive");
	// A zip holding nothing is its end-of-central-directory record alone.
	TArray<uint8> EndRecord = {0x50, 0x4B, 0x05, 0x06};
	EndRecord.AddZeroed(18);
	const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({Scratch.WriteBytes(TEXT("nothing.zip"), EndRecord)});
	EXPECT_EQ(Probe.Status, EKolvexArchiveStatus::Ok) << Probe.Error;
	EXPECT_EQ(Probe.Entries.Num(), 0);
	EXPECT_TRUE(Probe.Format.IsEmpty());
	EXPECT_TRUE(Probe.Error.IsEmpty());
}

// Symbolic links and hard links are links and never regular files; a tar hard link carries the regular-file type.
TEST(KolvexArchiveReader, LinksAreNotRegularFiles)
{
	const FWalk Symlinks = WalkEntries(Fixture(TEXT("evil-symlink.tgz")));
	EXPECT_EQ(Symlinks.Result, 1);
	const int32 SymlinkIndex = Symlinks.Paths.IndexOfByKey(FString(TEXT("Content/Props/passwd")));
	const int32 FileIndex = Symlinks.Paths.IndexOfByKey(FString(TEXT("Content/Props/readme.txt")));
	const int32 FolderIndex = Symlinks.Paths.IndexOfByKey(FString(TEXT("Content/Props/")));
	ASSERT_NE(SymlinkIndex, INDEX_NONE);
	ASSERT_NE(FileIndex, INDEX_NONE);
	ASSERT_NE(FolderIndex, INDEX_NONE);
	EXPECT_TRUE(Symlinks.Links[SymlinkIndex]);
	EXPECT_FALSE(Symlinks.RegularFiles[SymlinkIndex]);
	EXPECT_FALSE(Symlinks.Links[FileIndex]);
	EXPECT_TRUE(Symlinks.RegularFiles[FileIndex]);
	EXPECT_TRUE(Symlinks.Directories[FolderIndex]);
	EXPECT_FALSE(Symlinks.RegularFiles[FolderIndex]);

	KolvexTestUtil::FTempFolder Scratch("kolvex-archive");
	const FString TarPath = Scratch.Path(TEXT("hardlink.tar"));
	WriteTarWithHardLink(TarPath);
	const FWalk HardLinks = WalkEntries(TarPath);
	EXPECT_EQ(HardLinks.Result, 1);
	ASSERT_EQ(HardLinks.Paths.Num(), 2);
	EXPECT_FALSE(HardLinks.Links[0]);
	EXPECT_TRUE(HardLinks.RegularFiles[0]);
	EXPECT_TRUE(HardLinks.Links[1]);
	EXPECT_FALSE(HardLinks.RegularFiles[1]);
}

// Data reaches the sink as it is decompressed, in blocks no larger than the reader's buffer, never whole.
TEST(KolvexArchiveReader, DataIsStreamedInBoundedBlocks)
{
	FKolvexArchiveReader Reader({Fixture(TEXT("bomb.zip"))});
	ASSERT_EQ(Reader.Status, EKolvexArchiveStatus::Ok);
	ASSERT_EQ(Reader.NextEntry(), 0);
	const int64 Size = Reader.GetEntrySize();
	EXPECT_EQ(Size, 24 * 1024 * 1024);

	int64 Total = 0;
	int64 Largest = 0;
	int32 Blocks = 0;
	bool bAllZero = true;
	EXPECT_TRUE(Reader.ReadData([&](const uint8* Data, const int64 Count)
	{
		Total += Count;
		Largest = FMath::Max(Largest, Count);
		++Blocks;
		for (int64 Index = 0; Index < Count && bAllZero; ++Index)
		{
			bAllZero = Data[Index] == 0;
		}
		return true;
	}));
	EXPECT_EQ(Total, Size);
	EXPECT_LE(Largest, static_cast<int64>(FKolvexArchiveReader::BlockSize));
	EXPECT_GE(Blocks, static_cast<int32>(Size / FKolvexArchiveReader::BlockSize));
	EXPECT_TRUE(bAllZero);
}

// A sink that refuses is no read error; the rest of the entry is skipped and the walk goes on.
TEST(KolvexArchiveReader, SinkRefusalIsNoError)
{
	FKolvexArchiveReader Reader({Fixture(TEXT("zip.zip"))});
	ASSERT_EQ(Reader.Status, EKolvexArchiveStatus::Ok);
	ASSERT_EQ(Reader.NextEntry(), 0);
	const FString First = Reader.GetEntryPath();
	int32 Calls = 0;
	EXPECT_TRUE(Reader.ReadData([&Calls](const uint8*, int64)
	{
		++Calls;
		return false;
	}));
	EXPECT_EQ(Calls, 1);
	ASSERT_EQ(Reader.NextEntry(), 0);
	EXPECT_NE(Reader.GetEntryPath(), First);
	EXPECT_EQ(Reader.NextEntry(), 1);
}

// At the reader itself: an encrypted 7-Zip entry is flagged and its data fails as Encrypted; RAR5 header
// encryption fails the first header as Encrypted.
TEST(KolvexArchiveReader, EncryptionIsClassified)
{
	FKolvexArchiveReader SevenZip({Fixture(TEXT("7z-encrypted.7z"))});
	ASSERT_EQ(SevenZip.Status, EKolvexArchiveStatus::Ok);
	ASSERT_EQ(SevenZip.NextEntry(), 0);
	EXPECT_TRUE(SevenZip.IsEncrypted());
	EXPECT_FALSE(SevenZip.ReadData([](const uint8*, int64) { return true; }));
	EXPECT_EQ(SevenZip.ClassifyError(), EKolvexArchiveStatus::Encrypted) << SevenZip.GetErrorString();

	FKolvexArchiveReader Rar5({Fixture(TEXT("rar5-encrypted.rar"))});
	ASSERT_EQ(Rar5.Status, EKolvexArchiveStatus::Ok);
	EXPECT_EQ(Rar5.NextEntry(), 2);
	EXPECT_EQ(Rar5.ClassifyError(), EKolvexArchiveStatus::Encrypted) << Rar5.GetErrorString();
}

// Volume paths reach libarchive as UTF-8, so a folder and file name outside ASCII open like any other.
TEST(KolvexArchiveReader, NonAsciiVolumePath)
{
	KolvexTestUtil::FTempFolder Scratch("kolvex-archive");
	const FString Path = Scratch.WriteBytes(TEXT("压缩包 Ünïcode.zip"), LoadFixture(TEXT("zip.zip")));
	const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({Path});
	EXPECT_EQ(Probe.Status, EKolvexArchiveStatus::Ok) << Probe.Error;
	EXPECT_EQ(Probe.Entries.Num(), 2);
}

// A header that libarchive reads with a warning (a name that is not valid code page 936) still yields its entry, and
// the walk goes on to the next one.
TEST(KolvexArchiveReader, HeaderWarningStillYieldsTheEntry)
{
	KolvexTestUtil::FTempFolder Scratch("kolvex-archive");
	const FString Path = Scratch.WriteBytes(TEXT("warn.zip"), MakeRawZip({{"bad\xff\xff.txt"}, {"good.txt"}}));
	FKolvexArchiveReader Reader({Path});
	ASSERT_EQ(Reader.Status, EKolvexArchiveStatus::Ok) << Reader.GetErrorString();
	ASSERT_EQ(Reader.NextEntry(), 0) << Reader.GetErrorString();
	EXPECT_TRUE(Reader.GetErrorString().Contains(TEXT("cannot be converted"))) << Reader.GetErrorString();
	EXPECT_TRUE(Reader.IsRegularFile());
	ASSERT_EQ(Reader.NextEntry(), 0) << Reader.GetErrorString();
	EXPECT_EQ(Reader.GetEntryPath(), FString(TEXT("good.txt")));
	EXPECT_EQ(Reader.NextEntry(), 1);

	const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({Path});
	EXPECT_EQ(Probe.Status, EKolvexArchiveStatus::Ok) << Probe.Error;
	EXPECT_EQ(Probe.Entries.Num(), 2);
}

// A password-protected zip stops the probe at its first encrypted entry, and the plain entries before it are not
// listed either.
TEST(KolvexArchiveReader, EncryptedEntryEmptiesTheProbe)
{
	KolvexTestUtil::FTempFolder Scratch("kolvex-archive");
	const FString Path = Scratch.WriteBytes(TEXT("locked.zip"),
		MakeRawZip({{"Content/plain.txt"}, {"Content/secret.txt", 0x1}, {"Content/after.txt"}}));
	const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({Path});
	EXPECT_EQ(Probe.Status, EKolvexArchiveStatus::Encrypted) << Probe.Error;
	EXPECT_EQ(Probe.Error, FString(TEXT("archive entry is encrypted")));
	EXPECT_EQ(Probe.Entries.Num(), 0);
	EXPECT_FALSE(Probe.Format.IsEmpty());
}
