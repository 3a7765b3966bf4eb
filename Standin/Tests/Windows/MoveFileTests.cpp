#include "CoreMinimal.h"
#include "HAL/PlatformFilemanager.h"
#include "Misc/FileHelper.h"
#include "Misc/ScopeExit.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinFileSync.h"
#include "Windows/WindowsHWrapper.h"
#include "WindowsFileTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
	/** A folder with "from.tmp" (new text) and "to.json" (old text). */
	class FMoveFileTest : public FWindowsFileTest
	{
	public:
		virtual void SetUp() override
		{
			FWindowsFileTest::SetUp();
			WriteFile("from.tmp", "new");
			WriteFile("to.json", "old");
		}
	};
}

// The replace is one rename: the engine's two-step replacing move (and its fault point) is never on its path.
TEST_F(FMoveFileTest, ReplacesInOneStep)
{
	int32 BetweenSteps = 0;
	StandinFileFaults::SetOnReplaceBetweenSteps([&BetweenSteps](const TCHAR*, const TCHAR*)
	{
		++BetweenSteps;
		return false;
	});
	for (const DWORD Flags : {DWORD(MOVEFILE_REPLACE_EXISTING), DWORD(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)})
	{
		WriteFile("from.tmp", "new");
		WriteFile("to.json", "old");
		EXPECT_TRUE(MoveFileExW(*PathOf("from.tmp"), *PathOf("to.json"), Flags)) << Flags;
		EXPECT_EQ(ReadFile("to.json"), "new") << Flags;
		EXPECT_FALSE(std::filesystem::exists(Root + "/from.tmp")) << Flags;
	}
	// Backslashes read as slashes, and a free target needs no replace flag.
	const FString Backslashed = PathOf("from.tmp").Replace(TEXT("/"), TEXT("\\"));
	WriteFile("from.tmp", "free");
	EXPECT_TRUE(MoveFileExW(*Backslashed, *PathOf("free.json"), 0));
	EXPECT_EQ(ReadFile("free.json"), "free");
	EXPECT_EQ(BetweenSteps, 0);
}

// Every refusal leaves both files as they were and names its reason in the last error.
TEST_F(FMoveFileTest, RefusalsKeepBothFiles)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	struct FCase
	{
		const char* Name;
		const char* From;
		const char* To;
		DWORD Flags;
		DWORD Error;
		TFunction<HANDLE(FMoveFileTest&)> Arrange;
	};
	const auto HoldTarget = [](DWORD Share)
	{
		return [Share](FMoveFileTest& Test)
		{
			return CreateFileW(*Test.PathOf("to.json"), GENERIC_READ, Share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		};
	};
	const FCase Cases[] = {
		{"existing target without the replace flag", "from.tmp", "to.json", MOVEFILE_WRITE_THROUGH, ERROR_ALREADY_EXISTS, nullptr},
		{"unsupported flag", "from.tmp", "to.json", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED, ERROR_INVALID_PARAMETER, nullptr},
		{"missing source", "none.tmp", "to.json", MOVEFILE_REPLACE_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
		{"missing target folder", "from.tmp", "no/to.json", MOVEFILE_REPLACE_EXISTING, ERROR_PATH_NOT_FOUND, nullptr},
		{"folder in the target's place", "from.tmp", "folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED,
			[](FMoveFileTest& Test) { std::filesystem::create_directories(Test.Root + "/folder"); return INVALID_HANDLE_VALUE; }},
		{"read-only target", "from.tmp", "to.json", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED,
			[&PlatformFile](FMoveFileTest& Test) { PlatformFile.SetReadOnly(*Test.PathOf("to.json"), true); return INVALID_HANDLE_VALUE; }},
		{"target held without delete sharing", "from.tmp", "to.json", MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION, HoldTarget(FILE_SHARE_READ)},
		{"target held with delete sharing", "from.tmp", "to.json", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, HoldTarget(FILE_SHARE_READ | FILE_SHARE_DELETE)},
		{"target folder made to refuse moves (a test's stand-in for a locked file)", "from.tmp", "to.json", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED,
			[](FMoveFileTest& Test) { StandinFileFaults::SetFailMovesInto(FString(UTF8_TO_TCHAR(Test.Root.c_str()))); return INVALID_HANDLE_VALUE; }},
		{"source held without delete sharing", "from.tmp", "to.json", MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION,
			[](FMoveFileTest& Test) { return CreateFileW(*Test.PathOf("from.tmp"), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr); }},
	};
	for (const FCase& Case : Cases)
	{
		TearDown();
		SetUp();
		const HANDLE Held = Case.Arrange ? Case.Arrange(*this) : INVALID_HANDLE_VALUE;
		ON_SCOPE_EXIT
		{
			if (Held != INVALID_HANDLE_VALUE)
			{
				CloseHandle(Held);
			}
			PlatformFile.SetReadOnly(*PathOf("to.json"), false);
		};
		SetLastError(0);
		EXPECT_FALSE(MoveFileExW(*PathOf(Case.From), *PathOf(Case.To), Case.Flags)) << Case.Name;
		EXPECT_EQ(GetLastError(), Case.Error) << Case.Name;
		EXPECT_EQ(ReadFile("from.tmp"), "new") << Case.Name;
		EXPECT_EQ(ReadFile("to.json"), "old") << Case.Name;
	}
}

// Data written reaches the disk only through a full flush: a rename, write-through or not, carries the file's state
// along and flushes nothing, and FlushFileBuffers needs a handle that may write.
TEST_F(FMoveFileTest, OnlyAFullFlushPutsDataOnDisk)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("new"), *PathOf("from.tmp")));
	EXPECT_FALSE(StandinFileSync::IsOnDisk(PathOf("from.tmp")));

	ASSERT_TRUE(MoveFileExW(*PathOf("from.tmp"), *PathOf("to.json"), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
	EXPECT_FALSE(StandinFileSync::IsOnDisk(PathOf("to.json"))) << "the rename flushed the data";

	const HANDLE Reader = CreateFileW(*PathOf("to.json"), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(Reader, INVALID_HANDLE_VALUE);
	EXPECT_FALSE(FlushFileBuffers(Reader));
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
	EXPECT_TRUE(CloseHandle(Reader));
	EXPECT_FALSE(StandinFileSync::IsOnDisk(PathOf("to.json")));
	EXPECT_FALSE(FlushFileBuffers(INVALID_HANDLE_VALUE));
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

	const HANDLE Writer = CreateFileW(*PathOf("to.json"), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
	EXPECT_TRUE(FlushFileBuffers(Writer));
	EXPECT_TRUE(CloseHandle(Writer));
	EXPECT_TRUE(StandinFileSync::IsOnDisk(PathOf("to.json")));

	// The file layer's own handles: a plain flush leaves the data in the cache, a full one does not.
	TUniquePtr<IFileHandle> Handle(PlatformFile.OpenWrite(*PathOf("to.json"), true));
	ASSERT_TRUE(Handle.IsValid());
	const uint8 Byte = 'x';
	ASSERT_TRUE(Handle->Write(&Byte, 1));
	EXPECT_TRUE(Handle->Flush(false));
	EXPECT_FALSE(StandinFileSync::IsOnDisk(PathOf("to.json")));
	EXPECT_TRUE(Handle->Flush(true));
	EXPECT_TRUE(StandinFileSync::IsOnDisk(PathOf("to.json")));
}
