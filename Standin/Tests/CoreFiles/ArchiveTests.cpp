/*
 * Pins the exact bytes that archives write and read, in memory and on disk, along with how
 * failures are reported. A memory writer fills a byte array that a reader then walks from the
 * start, so values must be loaded in the order they were saved. The file tests do the same through
 * IFileManager, adding seeks, buffer refills and opens that must fail. Errors are not thrown: they
 * set a flag on the archive that IsError shows, and for files Close returns false as well.
 */
#include "CoreFilesTestSupport.h"

#include "HAL/FileManager.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "Templates/UniquePtr.h"

#include <cstring>

namespace
{
	// The explicit length keeps zero bytes, which a plain C string would end at.
	std::string AsString(const TArray<uint8>& Bytes)
	{
		return std::string(reinterpret_cast<const char*>(Bytes.GetData()), size_t(Bytes.Num()));
	}

	TArray<uint8> AsBytes(const std::string& Text)
	{
		return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), int32(Text.size()));
	}
}

TEST(ArchiveWireForm, FStringUsesEightBitOrUtf16FormsWithTerminator)
{
	struct FCase
	{
		const char16_t* Text;
		std::string Bytes;
	};
	// The leading int32 counts units including the terminator: positive for 8-bit text, negative
	// for UTF-16, and a lone 0 for empty. So "ab" gives 3, U+00E9 gives -2 and takes 4 + 2 * 2 = 8
	// bytes, and the last text needs a surrogate pair, giving -4 and 4 + 4 * 2 = 12 bytes. The
	// literals are split so that a hex escape such as \xff doesn't swallow a following letter a.
	const FCase Cases[] = {
		{ u"", std::string("\0\0\0\0", 4) },
		{ u"ab", std::string("\x03\0\0\0" "ab\0", 7) },
		{ u"\u00e9", std::string("\xfe\xff\xff\xff" "\xe9\0" "\0\0", 8) },
		{ u"a\U0001F600", std::string("\xfc\xff\xff\xff" "a\0" "\x3d\xd8" "\x00\xde" "\0\0", 12) },
	};
	for (const FCase& Case : Cases)
	{
		TArray<uint8> Bytes;
		FMemoryWriter Writer(Bytes);
		FString Saved(Case.Text);
		Writer << Saved;
		EXPECT_EQ(AsString(Bytes), Case.Bytes) << ToUtf8(Saved);

		FMemoryReader Reader(Bytes);
		FString Loaded(TEXT("stale"));
		Reader << Loaded;
		EXPECT_FALSE(Reader.IsError());
		EXPECT_TRUE(Loaded.Equals(Saved, ESearchCase::CaseSensitive)) << ToUtf8(Loaded);
		EXPECT_TRUE(Reader.AtEnd());
	}
}

TEST(ArchiveWireForm, UntrustedStringAndArrayCountsSetTheErrorFlag)
{
	// MIN_int32 has no positive counterpart in 32 bits, and 2^30 UTF-16 units would be 2^31 bytes,
	// one more than int32 holds, so these two counts catch size arithmetic that overflows.
	const std::string Cases[] = {
		std::string("\xff\xff\xff\x7f" "abc", 7),   // 2^31-1 bytes claimed, 3 present
		std::string("\x00\x00\x00\x80", 4),           // MIN_int32
		std::string("\x00\x00\x00\xc0" "ab", 6),      // -2^30 units claimed
		std::string("\x05\0\0\0" "ab", 6),            // 5 bytes claimed, 2 present
		std::string("\x01\0", 2),                     // the count itself is cut short
	};
	for (const std::string& Case : Cases)
	{
		const TArray<uint8> Bytes = AsBytes(Case);
		FMemoryReader Reader(Bytes);
		FString Loaded(TEXT("stale"));
		Reader << Loaded;
		EXPECT_TRUE(Reader.IsError()) << Case.size();
		EXPECT_EQ(Loaded.Len(), 0);
	}

	// The count reads as 0x10000000 elements, or 2^30 bytes of int32, while only 4 bytes follow.
	// The old elements 7 and 8 must be gone as well.
	const TArray<uint8> ArrayBytes = AsBytes(std::string("\x00\x00\x00\x10" "\x01\0\0\0", 8));
	FMemoryReader ArrayReader(ArrayBytes);
	TArray<int32> Loaded = { 7, 8 };
	ArrayReader << Loaded;
	EXPECT_TRUE(ArrayReader.IsError());
	EXPECT_EQ(Loaded.Num(), 0);
}

TEST(ArchiveWireForm, ArraysBoolsAndByteSwapping)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	TArray<int32> Numbers = { 1, -2, 0x01020304 };
	TArray<FString> Names = { TEXT("x"), TEXT("Yz") };
	bool bTrue = true;
	Writer << Numbers << Names << bTrue;
	// Each array and string starts with a 4-byte count, each string carries a terminator, and the
	// bool takes 4 bytes: 37 in all.
	EXPECT_EQ(Bytes.Num(), 4 + 12 + 4 + (4 + 2) + (4 + 3) + 4);

	FMemoryReader Reader(Bytes);
	TArray<int32> LoadedNumbers;
	TArray<FString> LoadedNames;
	bool bLoaded = false;
	Reader << LoadedNumbers << LoadedNames << bLoaded;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_TRUE(LoadedNumbers == Numbers);
	ASSERT_EQ(LoadedNames.Num(), 2);
	EXPECT_EQ(ToUtf8(LoadedNames[1]), "Yz");
	EXPECT_TRUE(bLoaded);

	const TArray<uint8> BadBool = AsBytes(std::string("\x02\0\0\0", 4));
	FMemoryReader BoolReader(BadBool);
	BoolReader << bLoaded;
	EXPECT_TRUE(BoolReader.IsError()) << "a bool other than 0 or 1 is corrupt data";

	// Swapping reverses multi-byte values read or written with <<, never raw Serialize, and leaves the source value alone.
	TArray<uint8> Swapped;
	FMemoryWriter SwapWriter(Swapped);
	SwapWriter.SetByteSwapping(true);
	int32 Value = 0x01020304;
	uint16 Short = 0x0A0B;
	uint8 Raw[2] = { 0x11, 0x22 };
	SwapWriter << Value << Short;
	SwapWriter.Serialize(Raw, 2);
	EXPECT_EQ(Value, 0x01020304);
	EXPECT_EQ(AsString(Swapped), std::string("\x01\x02\x03\x04\x0a\x0b\x11\x22", 8));

	FMemoryReader SwapReader(Swapped);
	// The stream doesn't record its byte order, so the reader has to be told; without this the
	// int32 would load as 0x04030201.
	SwapReader.SetByteSwapping(true);
	int32 LoadedValue = 0;
	uint16 LoadedShort = 0;
	SwapReader << LoadedValue << LoadedShort;
	EXPECT_EQ(LoadedValue, 0x01020304);
	EXPECT_EQ(LoadedShort, 0x0A0B);
}

TEST_F(FCoreFilesTest, FileReaderReportsAShortReadAsAnError)
{
	std::string Content(200 * 1024, 'q');
	Content.replace(0, 4, "\x2a\0\0\0", 4);
	WriteBytes("data.bin", Content);

	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path("data.bin")));
	ASSERT_TRUE(Reader.IsValid());
	EXPECT_TRUE(Reader->IsLoading());
	EXPECT_EQ(Reader->TotalSize(), int64(Content.size()));
	int32 First = 0;
	*Reader << First;
	EXPECT_EQ(First, 42);
	EXPECT_EQ(Reader->Tell(), 4);

	// A read larger than the buffer, then a seek back into what was buffered.
	std::vector<char> Block(150 * 1024);
	Reader->Serialize(Block.data(), int64(Block.size()));
	EXPECT_EQ(std::string(Block.data(), Block.size()), Content.substr(4, Block.size()));
	// Bytes 2 and 3 are the zero upper half of the stored 42, so Two, preset to 1, must become 0.
	Reader->Seek(2);
	uint16 Two = 1;
	*Reader << Two;
	EXPECT_EQ(Two, 0);
	EXPECT_FALSE(Reader->IsError());

	// Three bytes remain but eight are asked for. The whole destination is zeroed, including the
	// part the file could have filled, and the error persists so that Close fails too.
	Reader->Seek(Reader->TotalSize() - 3);
	char Tail[8];
	std::memset(Tail, 'x', sizeof(Tail));
	Reader->Serialize(Tail, sizeof(Tail));
	EXPECT_TRUE(Reader->IsError());
	EXPECT_EQ(std::string(Tail, sizeof(Tail)), std::string(sizeof(Tail), '\0')) << "nothing from past the end is handed out";
	EXPECT_FALSE(Reader->Close());

	MakeDir("folder");
	EXPECT_FALSE(TUniquePtr<FArchive>(IFileManager::Get().CreateFileReader(*Path("folder"))).IsValid());
	EXPECT_FALSE(TUniquePtr<FArchive>(IFileManager::Get().CreateFileReader(*Path("missing"))).IsValid());
}

TEST_F(FCoreFilesTest, FileReaderHandsOutTheRightBytesAcrossEveryRefill)
{
	std::string Content(300 * 1024, '\0');
	for (size_t Index = 0; Index < Content.size(); ++Index)
	{
		// The second term keeps the pattern from repeating every 256 bytes: index 0 gives 0, index
		// 256 gives (1792 + 1) % 256 = 1. A refill that hands out the wrong block would therefore
		// show.
		Content[Index] = char((Index * 7 + Index / 251) % 256);
	}
	WriteBytes("data.bin", Content);

	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path("data.bin")));
	ASSERT_TRUE(Reader.IsValid());
	// Uneven pieces, now and then one larger than the buffer, so reads start and end on every side of a refill.
	std::string Read;
	std::vector<char> Piece(100 * 1024);
	for (int64 Step = 0; Reader->Tell() < Reader->TotalSize(); ++Step)
	{
		const int64 Wanted = Step % 17 == 16 ? int64(Piece.size()) : 1 + (Step * 389) % 5003;
		// Clamped, because asking past the end would set the error flag.
		const int64 Length = FMath::Min(Wanted, Reader->TotalSize() - Reader->Tell());
		Reader->Serialize(Piece.data(), Length);
		Read.append(Piece.data(), size_t(Length));
	}
	EXPECT_FALSE(Reader->IsError());
	EXPECT_TRUE(Read == Content) << "the bytes read differ from the file's";

	// Seeks backwards and forwards, into and out of what is buffered.
	for (const int64 Offset : {int64(5), int64(16 * 1024 - 2), int64(64 * 1024 + 3), int64(200 * 1024), int64(17)})
	{
		Reader->Seek(Offset);
		char Bytes[6];
		Reader->Serialize(Bytes, sizeof(Bytes));
		EXPECT_EQ(std::string(Bytes, sizeof(Bytes)), Content.substr(size_t(Offset), sizeof(Bytes))) << "at " << Offset;
	}
	EXPECT_TRUE(Reader->Close());

	// A closed reader hands out nothing, even what it had buffered.
	Reader->Seek(5);
	char After[4];
	Reader->Serialize(After, sizeof(After));
	EXPECT_TRUE(Reader->IsError());
	EXPECT_EQ(std::string(After, sizeof(After)), std::string(sizeof(After), '\0'));
}

TEST_F(FCoreFilesTest, FileWriterMakesParentsAppendsAndTruncates)
{
	// Gives false both when the file can't be opened and when Close reports a failure.
	auto WriteText = [this](const std::string& Relative, const char* Text, uint32 Flags)
	{
		TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Path(Relative), Flags));
		if (!Writer.IsValid())
		{
			return false;
		}
		// The cast is needed because Serialize takes the same mutable pointer for loading and
		// saving; a writer only reads from it.
		Writer->Serialize(const_cast<char*>(Text), int64(std::strlen(Text)));
		return Writer->Close();
	};

	EXPECT_TRUE(WriteText("new/deep/part.bin", "abc", 0));
	EXPECT_EQ(ReadBytes("new/deep/part.bin"), "abc");
	EXPECT_TRUE(WriteText("new/deep/part.bin", "def", FILEWRITE_Append));
	EXPECT_EQ(ReadBytes("new/deep/part.bin"), "abcdef");
	EXPECT_TRUE(WriteText("new/deep/part.bin", "g", 0));
	EXPECT_EQ(ReadBytes("new/deep/part.bin"), "g");
	EXPECT_FALSE(WriteText("new/deep/part.bin", "h", FILEWRITE_NoReplaceExisting));
	EXPECT_EQ(ReadBytes("new/deep/part.bin"), "g");
	EXPECT_FALSE(WriteText("new/deep", "x", 0)) << "a folder is not a file";
	WriteBytes("blocker", "file where a folder is needed");
	EXPECT_FALSE(WriteText("blocker/child.bin", "x", 0));

	// Tell counts buffered bytes; Seek writes over what is there.
	TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Path("seek.bin")));
	ASSERT_TRUE(Writer.IsValid());
	int64 Big = 0x1122334455667788;
	*Writer << Big;
	EXPECT_EQ(Writer->Tell(), 8);
	// Offset 1 holds 0x77 in little-endian order; the patch replaces that byte and the size stays
	// 8.
	Writer->Seek(1);
	uint8 Patch = 0xAA;
	*Writer << Patch;
	EXPECT_EQ(Writer->TotalSize(), 8);
	EXPECT_TRUE(Writer->Close());
	EXPECT_EQ(ReadBytes("seek.bin"), std::string("\x88\xaa\x66\x55\x44\x33\x22\x11", 8));
}

TEST_F(FCoreFilesTest, WriterIntoAFullDeviceFailsAtClose)
{
	// On Linux /dev/full can be opened, but writes to it fail as if the disk had no space.
	std::filesystem::create_symlink("/dev/full", Native("full.bin"));

	// A small write sits in the buffer, so the failure shows only when the final flush happens.
	TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Path("full.bin")));
	ASSERT_TRUE(Writer.IsValid());
	char Data[100] = {};
	Writer->Serialize(Data, sizeof(Data));
	EXPECT_FALSE(Writer->IsError());
	EXPECT_FALSE(Writer->Close());
	EXPECT_TRUE(Writer->IsError());

	// A write bigger than the buffer fails at once.
	TUniquePtr<FArchive> BigWriter(IFileManager::Get().CreateFileWriter(*Path("full.bin")));
	ASSERT_TRUE(BigWriter.IsValid());
	std::vector<char> Big(256 * 1024);
	BigWriter->Serialize(Big.data(), int64(Big.size()));
	EXPECT_TRUE(BigWriter->IsError());
	EXPECT_FALSE(BigWriter->Close());
}
