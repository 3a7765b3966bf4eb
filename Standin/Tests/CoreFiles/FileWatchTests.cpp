#include "CoreFilesTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Misc/FileHelper.h"
#include "Misc/ScopeExit.h"
#include "Standin/StandinFileWatch.h"
#include "Templates/UniquePtr.h"

// The read count sees every way the file layer reads, follows a file through a rename and counts nothing while off.
TEST_F(FCoreFilesTest, ReadCountFollowsTheFileThroughARename)
{
	ON_SCOPE_EXIT
	{
		StandinFileWatch::StopCountingReads();
	};
	WriteBytes("a.bin", std::string(3000, 'a'));
	WriteBytes("b.bin", std::string(10, 'b'));

	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Path("a.bin")));
	EXPECT_EQ(StandinFileWatch::BytesReadFrom(Path("a.bin")), 0) << "nothing is counted before the start";

	StandinFileWatch::StartCountingReads();
	{
		TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Path("a.bin")));
		ASSERT_TRUE(Handle.IsValid());
		uint8 Buffer[100];
		ASSERT_TRUE(Handle->Read(Buffer, 100));
	}
	{
		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path("a.bin")));
		ASSERT_TRUE(Reader.IsValid());
		uint8 Buffer[20];
		Reader->Serialize(Buffer, 20);
		EXPECT_FALSE(Reader->IsError());
	}
	const int64 AfterTwoReaders = StandinFileWatch::BytesReadFrom(Path("a.bin"));
	// The archive reader reads ahead into its buffer: at least what was asked, at most the file.
	EXPECT_GE(AfterTwoReaders, 120);
	EXPECT_LE(AfterTwoReaders, 3100);
	EXPECT_EQ(StandinFileWatch::BytesReadFrom(Path("b.bin")), 0);

	ASSERT_TRUE(IFileManager::Get().Move(*Path("c.bin"), *Path("a.bin")));
	EXPECT_EQ(StandinFileWatch::BytesReadFrom(Path("c.bin")), AfterTwoReaders);
	EXPECT_EQ(StandinFileWatch::BytesReadFrom(Path("a.bin")), 0) << "a missing file";

	StandinFileWatch::StartCountingReads();
	EXPECT_EQ(StandinFileWatch::BytesReadFrom(Path("c.bin")), 0) << "a new start forgets the counts";
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Path("c.bin")));
	EXPECT_EQ(StandinFileWatch::BytesReadFrom(Path("c.bin")), 3000);
	StandinFileWatch::StopCountingReads();
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Path("c.bin")));
	EXPECT_EQ(StandinFileWatch::BytesReadFrom(Path("c.bin")), 0);
}

// The write hook runs before the bytes land, with the written file's path, for handles and writers alike.
TEST_F(FCoreFilesTest, WriteHookRunsBeforeEachWriteWithThePath)
{
	ON_SCOPE_EXIT
	{
		StandinFileWatch::SetBeforeWrite(nullptr);
	};
	std::vector<std::string> Seen;
	StandinFileWatch::SetBeforeWrite([this, &Seen](const FString& Written)
	{
		Seen.push_back(ToUtf8(Written) + ":" + std::to_string(ReadBytes("d.part").size()));
	});
	{
		TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*Path("d.part"), true));
		ASSERT_TRUE(Handle.IsValid());
		const uint8 Data[4] = {1, 2, 3, 4};
		ASSERT_TRUE(Handle->Write(Data, 4));
		ASSERT_TRUE(Handle->Write(Data, 2));
	}
	EXPECT_EQ(Seen, (std::vector<std::string>{Native("d.part") + ":0", Native("d.part") + ":4"}));

	StandinFileWatch::SetBeforeWrite(nullptr);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("x"), *Path("e.txt")));
	EXPECT_EQ(Seen.size(), 2u) << "no hook, no calls";
}
