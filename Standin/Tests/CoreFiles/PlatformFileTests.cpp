#include "CoreFilesTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Templates/UniquePtr.h"

#include <cstring>

namespace
{
	IPlatformFile& PlatformFile()
	{
		return FPlatformFileManager::Get().GetPlatformFile();
	}

	bool WriteText(IFileHandle& Handle, const char* Text)
	{
		return Handle.Write(reinterpret_cast<const uint8*>(Text), int64(std::strlen(Text)));
	}

	/** Records every visit; stops after StopAfter visits when it is set. */
	class FRecordingVisitor : public IPlatformFile::FDirectoryVisitor
	{
	public:
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
		{
			Visits.push_back(ToUtf8(FString(FilenameOrDirectory)) + (bIsDirectory ? " [dir]" : ""));
			return StopAfter == 0 || int(Visits.size()) < StopAfter;
		}

		std::vector<std::string> Visits;
		int StopAfter = 0;
	};
}

TEST_F(FCoreFilesTest, PartFileAppendsTruncatesAndSeeks)
{
	{
		TUniquePtr<IFileHandle> Handle(PlatformFile().OpenWrite(*Path("download.part")));
		ASSERT_TRUE(Handle.IsValid());
		EXPECT_TRUE(WriteText(*Handle, "0123456789"));
	}
	EXPECT_EQ(ReadBytes("download.part"), "0123456789");

	{
		// Resuming: the position starts at the end, the file is cut back to the verified size, writing goes on there.
		TUniquePtr<IFileHandle> Handle(PlatformFile().OpenWrite(*Path("download.part"), true));
		ASSERT_TRUE(Handle.IsValid());
		EXPECT_EQ(Handle->Tell(), 10);
		EXPECT_EQ(Handle->Size(), 10);
		EXPECT_TRUE(WriteText(*Handle, "AB"));
		EXPECT_EQ(Handle->Size(), 12);
		EXPECT_TRUE(Handle->Truncate(4));
		EXPECT_EQ(Handle->Size(), 4);
		EXPECT_EQ(Handle->Tell(), 4);
		EXPECT_TRUE(WriteText(*Handle, "xy"));
		// Unlike O_APPEND, a seek in an appending handle is honoured.
		EXPECT_TRUE(Handle->Seek(1));
		EXPECT_TRUE(WriteText(*Handle, "Q"));
		EXPECT_TRUE(Handle->SeekFromEnd(0));
		EXPECT_EQ(Handle->Tell(), 6);
		EXPECT_TRUE(Handle->Flush(true));
	}
	EXPECT_EQ(ReadBytes("download.part"), "0Q23xy");

	{
		TUniquePtr<IFileHandle> Handle(PlatformFile().OpenWrite(*Path("download.part"), false, true));
		ASSERT_TRUE(Handle.IsValid());
		EXPECT_EQ(Handle->Size(), 0) << "without append the file is truncated";
		EXPECT_TRUE(WriteText(*Handle, "fresh"));
		EXPECT_TRUE(Handle->Seek(1));
		uint8 Read[3] = {};
		EXPECT_TRUE(Handle->Read(Read, 3)) << "bAllowRead lets the handle read";
		EXPECT_EQ(std::string(reinterpret_cast<char*>(Read), 3), "res");
	}
	EXPECT_EQ(ReadBytes("download.part"), "fresh");

	EXPECT_FALSE(TUniquePtr<IFileHandle>(PlatformFile().OpenWrite(*Path("no/folder/x.part"))).IsValid()) << "OpenWrite makes no folders";
	MakeDir("dir");
	EXPECT_FALSE(TUniquePtr<IFileHandle>(PlatformFile().OpenWrite(*Path("dir"))).IsValid());
}

TEST_F(FCoreFilesTest, ReadHandleFailsOnAShortReadAndWriteHandleOnAFullDevice)
{
	WriteBytes("five.bin", "12345");
	TUniquePtr<IFileHandle> Reader(PlatformFile().OpenRead(*Path("five.bin")));
	ASSERT_TRUE(Reader.IsValid());
	EXPECT_EQ(Reader->Size(), 5);
	uint8 Buffer[8] = {};
	EXPECT_TRUE(Reader->SeekFromEnd(-2));
	EXPECT_TRUE(Reader->Read(Buffer, 2));
	EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer), 2), "45");
	EXPECT_TRUE(Reader->Seek(1));
	EXPECT_FALSE(Reader->Read(Buffer, 8));
	EXPECT_FALSE(Reader->Seek(-1));
	EXPECT_FALSE(TUniquePtr<IFileHandle>(PlatformFile().OpenRead(*Path("missing"))).IsValid());
	MakeDir("folder");
	EXPECT_FALSE(TUniquePtr<IFileHandle>(PlatformFile().OpenRead(*Path("folder"))).IsValid());

	std::filesystem::create_symlink("/dev/full", Native("full.part"));
	TUniquePtr<IFileHandle> Writer(PlatformFile().OpenWrite(*Path("full.part"), true));
	ASSERT_TRUE(Writer.IsValid());
	EXPECT_FALSE(WriteText(*Writer, "no room"));
}

// As on Windows, a link to a folder (a junction there) is listed as a folder and walked into.
TEST_F(FCoreFilesTest, RecursiveIterationIsDepthFirstSortedAndEntersFolderLinks)
{
	WriteBytes("tree/b.txt", "");
	WriteBytes("tree/A/z.txt", "");
	WriteBytes("tree/A/Inner/deep.txt", "");
	WriteBytes("tree/c/file", "");
	WriteBytes("outside/secret.txt", "");
	std::filesystem::create_directory_symlink(Native("outside"), Native("tree/A/link"));

	const std::string Tree = Root + "/tree";
	FRecordingVisitor Visitor;
	EXPECT_TRUE(PlatformFile().IterateDirectoryRecursively(*Path("tree"), Visitor));
	const std::vector<std::string> Expected = {
		Tree + "/A [dir]",
		Tree + "/A/Inner [dir]",
		Tree + "/A/Inner/deep.txt",
		Tree + "/A/link [dir]",
		Tree + "/A/link/secret.txt",
		Tree + "/A/z.txt",
		Tree + "/b.txt",
		Tree + "/c [dir]",
		Tree + "/c/file",
	};
	EXPECT_EQ(Visitor.Visits, Expected);

	FRecordingVisitor Stopping;
	Stopping.StopAfter = 3;
	EXPECT_FALSE(PlatformFile().IterateDirectoryRecursively(*Path("tree/"), Stopping));
	EXPECT_EQ(Stopping.Visits, std::vector<std::string>(Expected.begin(), Expected.begin() + 3));

	// A walk that starts at a linked folder goes through the link.
	std::vector<std::string> ThroughLink;
	EXPECT_TRUE(IFileManager::Get().IterateDirectoryRecursively(*Path("tree/A/link"), [&ThroughLink](const TCHAR* Name, bool bIsDirectory)
	{
		ThroughLink.push_back(ToUtf8(FString(Name)));
		return true;
	}));
	EXPECT_EQ(ThroughLink, std::vector<std::string>{ Tree + "/A/link/secret.txt" });

	// A link back up is walked into once; the walk stops where the loop closes (the engine's would go round until the
	// path grew too long for Windows).
	std::filesystem::create_directory_symlink(Native("tree/c"), Native("tree/c/again"));
	FRecordingVisitor Looped;
	EXPECT_TRUE(PlatformFile().IterateDirectoryRecursively(*Path("tree/c"), Looped));
	EXPECT_EQ(Looped.Visits, (std::vector<std::string>{ Tree + "/c/again [dir]", Tree + "/c/file" }));

	EXPECT_FALSE(PlatformFile().IterateDirectory(*Path("missing"), Visitor));
}

TEST_F(FCoreFilesTest, PlatformFolderAndCopyCalls)
{
	EXPECT_FALSE(PlatformFile().CreateDirectory(*Path("x/y")));
	EXPECT_TRUE(PlatformFile().CreateDirectoryTree(*Path("x/y")));
	EXPECT_TRUE(PlatformFile().CreateDirectory(*Path("x/y")));
	WriteBytes("x/y/file.txt", "data");
	EXPECT_FALSE(PlatformFile().DeleteDirectory(*Path("x/y"))) << "only an empty folder";
	EXPECT_EQ(PlatformFile().FileSize(*Path("x/y/file.txt")), 4);
	EXPECT_EQ(PlatformFile().FileSize(*Path("x/y")), -1);

	WriteBytes("to.txt", "old contents");
	EXPECT_TRUE(PlatformFile().CopyFile(*Path("to.txt"), *Path("x/y/file.txt")));
	EXPECT_EQ(ReadBytes("to.txt"), "data");
	EXPECT_FALSE(PlatformFile().CopyFile(*Path("absent/to.txt"), *Path("x/y/file.txt"))) << "CopyFile makes no folders";

	// As on Windows with a junction, the recursive delete empties what a folder link points to.
	WriteBytes("outside/keep.txt", "keep");
	std::filesystem::create_directory_symlink(Native("outside"), Native("x/y/link"));
	EXPECT_TRUE(PlatformFile().DeleteDirectoryRecursively(*Path("x")));
	EXPECT_FALSE(Exists("x"));
	EXPECT_TRUE(Exists("outside"));
	EXPECT_FALSE(Exists("outside/keep.txt"));
	EXPECT_TRUE(PlatformFile().DeleteDirectoryRecursively(*Path("x"))) << "nothing left is success";
	EXPECT_FALSE(PlatformFile().DeleteDirectoryRecursively(*Path("to.txt"))) << "a file is not a folder";
	EXPECT_TRUE(Exists("to.txt"));
}
