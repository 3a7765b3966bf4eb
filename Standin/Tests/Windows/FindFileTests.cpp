#include "CoreMinimal.h"
#include "Standin/StandinReparsePoints.h"
#include "Windows/WindowsHWrapper.h"
#include "WindowsFileTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
	/** One entry as a listing reports it. */
	struct FListed
	{
		std::string Name;
		DWORD Attributes;
		DWORD Tag;

		bool operator==(const FListed& Other) const
		{
			return Name == Other.Name && Attributes == Other.Attributes && Tag == Other.Tag;
		}
	};

	void PrintTo(const FListed& Listed, std::ostream* Out)
	{
		*Out << Listed.Name << " attributes=0x" << std::hex << Listed.Attributes << " tag=0x" << Listed.Tag << std::dec;
	}

	FListed ToListed(const WIN32_FIND_DATAW& Data)
	{
		return FListed{ std::string(TCHAR_TO_UTF8(Data.cFileName)), Data.dwFileAttributes, Data.dwReserved0 };
	}

	/** Every entry FindFirstFileW / FindNextFileW give for Pattern, in order; the listing is closed. */
	std::vector<FListed> List(const FString& Pattern)
	{
		std::vector<FListed> Entries;
		WIN32_FIND_DATAW Data;
		const HANDLE Find = FindFirstFileW(*Pattern, &Data);
		if (Find == INVALID_HANDLE_VALUE)
		{
			return Entries;
		}
		do
		{
			Entries.push_back(ToListed(Data));
		}
		while (FindNextFileW(Find, &Data));
		EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
		EXPECT_TRUE(FindClose(Find));
		return Entries;
	}

	/**
	 * A folder holding every kind of entry: a file, a read-only file, a folder, links to a file, a folder and nothing,
	 * a cloud placeholder file and folder, and a de-duplicated file.
	 */
	class FFindFileTest : public FWindowsFileTest
	{
	public:
		virtual void SetUp() override
		{
			FWindowsFileTest::SetUp();
			WriteFile("list/b-file.txt", "x");
			WriteFile("list/C-readonly.txt", "x");
			std::filesystem::permissions(Root + "/list/C-readonly.txt", std::filesystem::perms::owner_read);
			std::filesystem::create_directory(Root + "/list/d-folder");
			std::filesystem::create_symlink(Root + "/list/b-file.txt", Root + "/list/e-file-link");
			std::filesystem::create_directory_symlink(Root + "/list/d-folder", Root + "/list/F-junction");
			std::filesystem::create_symlink(Root + "/gone", Root + "/list/g-dangling");
			WriteFile("list/h-cloud.txt", "x");
			std::filesystem::create_directory(Root + "/list/i-cloud-folder");
			WriteFile("list/j-dedup.bin", "x");
			ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(PathOf("list/h-cloud.txt"), IO_REPARSE_TAG_CLOUD));
			ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(PathOf("list/i-cloud-folder"), IO_REPARSE_TAG_CLOUD_1));
			ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(PathOf("list/j-dedup.bin"), IO_REPARSE_TAG_DEDUP));
		}
	};
}

// A listing names every entry as itself, a link never followed, with its reparse tag; only links are name surrogates.
TEST_F(FFindFileTest, ListsEntriesWithTheirReparseTags)
{
	const DWORD Reparse = FILE_ATTRIBUTE_REPARSE_POINT;
	const std::vector<FListed> Expected = {
		{ ".", FILE_ATTRIBUTE_DIRECTORY, 0 },
		{ "..", FILE_ATTRIBUTE_DIRECTORY, 0 },
		{ "b-file.txt", FILE_ATTRIBUTE_NORMAL, 0 },
		{ "C-readonly.txt", FILE_ATTRIBUTE_READONLY, 0 },
		{ "d-folder", FILE_ATTRIBUTE_DIRECTORY, 0 },
		{ "e-file-link", Reparse, IO_REPARSE_TAG_SYMLINK },
		{ "F-junction", Reparse | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT },
		{ "g-dangling", Reparse, IO_REPARSE_TAG_SYMLINK },
		{ "h-cloud.txt", Reparse, IO_REPARSE_TAG_CLOUD },
		{ "i-cloud-folder", Reparse | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_CLOUD_1 },
		{ "j-dedup.bin", Reparse, IO_REPARSE_TAG_DEDUP },
	};
	EXPECT_EQ(List(PathOf("list/*")), Expected);
	EXPECT_EQ(List(PathOf("list\\*").Replace(TEXT("/"), TEXT("\\"))), Expected) << "backslashes read as separators";
	EXPECT_EQ(List(PathOf("list/*.TXT")), (std::vector<FListed>{ Expected[2], Expected[3], Expected[8] }));
	EXPECT_EQ(List(PathOf("list/?-junction")), std::vector<FListed>{ Expected[6] });

	// An exact name is the entry itself, however it is written; GetFileAttributesW agrees on every entry.
	for (size_t Index = 2; Index < Expected.size(); ++Index)
	{
		const FString Path = PathOf(("list/" + Expected[Index].Name).c_str());
		EXPECT_EQ(List(Path), std::vector<FListed>{ Expected[Index] });
		EXPECT_EQ(GetFileAttributesW(*Path), Expected[Index].Attributes) << Expected[Index].Name;
		EXPECT_EQ(IsReparseTagNameSurrogate(Expected[Index].Tag) != 0, Index >= 5 && Index <= 7) << Expected[Index].Name;
	}

	// Listing through a junction lists the folder it points to.
	WriteFile("list/d-folder/inside.txt", "x");
	EXPECT_EQ(List(PathOf("list/F-junction/*")).size(), 3u);
}

// Failures: a missing folder, nothing matching, a bad handle; a placeholder mark needs a real file and a non-link tag.
TEST_F(FFindFileTest, FailuresAndMarks)
{
	struct FCase
	{
		const char* Pattern;
		DWORD Error;
	};
	const FCase Cases[] = {
		{ "nofolder/*", ERROR_PATH_NOT_FOUND },
		{ "list/b-file.txt/*", ERROR_DIRECTORY },
		{ "list/b-file.txt/sub/*", ERROR_PATH_NOT_FOUND },
		{ "list/*.none", ERROR_FILE_NOT_FOUND },
		{ "list/missing.txt", ERROR_FILE_NOT_FOUND },
		{ "nofolder/missing.txt", ERROR_PATH_NOT_FOUND },
		{ "list/", ERROR_FILE_NOT_FOUND },
	};
	for (const FCase& Case : Cases)
	{
		WIN32_FIND_DATAW Data;
		SetLastError(0);
		EXPECT_EQ(FindFirstFileW(*PathOf(Case.Pattern), &Data), INVALID_HANDLE_VALUE) << Case.Pattern;
		EXPECT_EQ(GetLastError(), Case.Error) << Case.Pattern;
	}

	WIN32_FIND_DATAW Data;
	const HANDLE Find = FindFirstFileW(*PathOf("list/b-file.txt"), &Data);
	ASSERT_NE(Find, INVALID_HANDLE_VALUE);
	EXPECT_FALSE(CloseHandle(Find)) << "a listing is no file handle";
	EXPECT_FALSE(FindNextFileW(Find, &Data));
	EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
	EXPECT_TRUE(FindClose(Find));
	EXPECT_FALSE(FindClose(Find));
	EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
	EXPECT_FALSE(FindNextFileW(Find, &Data));

	EXPECT_FALSE(StandinReparsePoints::MarkPlaceholder(PathOf("list/b-file.txt"), IO_REPARSE_TAG_SYMLINK));
	EXPECT_FALSE(StandinReparsePoints::MarkPlaceholder(PathOf("list/e-file-link"), IO_REPARSE_TAG_CLOUD));
	EXPECT_FALSE(StandinReparsePoints::MarkPlaceholder(PathOf("list/missing.txt"), IO_REPARSE_TAG_CLOUD));
	EXPECT_EQ(GetFileAttributesW(*PathOf("list/b-file.txt")), DWORD(FILE_ATTRIBUTE_NORMAL));

	// The mark is the file's: it moves with a rename.
	ASSERT_TRUE(MoveFileExW(*PathOf("list/h-cloud.txt"), *PathOf("list/renamed.txt"), 0));
	EXPECT_EQ(GetFileAttributesW(*PathOf("list/renamed.txt")), DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
}
