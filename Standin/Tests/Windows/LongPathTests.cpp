#include "CoreMinimal.h"
#include "Windows/WindowsHWrapper.h"
#include "WindowsFileTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
	/** The long form of a Linux path: "\\?\" and the path with backslashes. */
	FString LongForm(const std::string& Path)
	{
		return (FString(TEXT("\\\\?\\")) + FString(UTF8_TO_TCHAR(Path.c_str()))).Replace(TEXT("/"), TEXT("\\"));
	}

	/** One Windows file call on a path, true when it succeeded; the last error tells why not. */
	struct FCall
	{
		const char* Name;
		std::function<bool(const FString& Path)> Run;
	};

	const FCall Calls[] = {
		{ "GetFileAttributesW", [](const FString& Path)
			{
				return GetFileAttributesW(*Path) != INVALID_FILE_ATTRIBUTES;
			} },
		{ "CreateFileW", [](const FString& Path)
			{
				const HANDLE Handle = CreateFileW(*Path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
				return Handle != INVALID_HANDLE_VALUE && CloseHandle(Handle);
			} },
		{ "FindFirstFileW", [](const FString& Path)
			{
				WIN32_FIND_DATAW Data;
				const HANDLE Find = FindFirstFileW(*Path, &Data);
				return Find != INVALID_HANDLE_VALUE && FindClose(Find);
			} },
		{ "MoveFileExW", [](const FString& Path)
			{
				// There and back under a short name beside it, so the file stays for the next call.
				int32 Separator = INDEX_NONE;
				Path.FindLastChar(Path.StartsWith(TEXT("\\\\?\\")) ? TEXT('\\') : TEXT('/'), Separator);
				const FString Moved = Path.Left(Separator + 1) + TEXT("m");
				return MoveFileExW(*Path, *Moved, 0) && MoveFileExW(*Moved, *Path, 0);
			} },
	};
}

// Without the long-path opt-in Windows refuses a plain path from MAX_PATH characters on, with the code of a missing
// folder (so a caller that reads that code as "nothing there" is misled), and takes the "\\?\" form of any length,
// as written.
TEST_F(FWindowsFileTest, PlainPathsStopAtMaxPathAndTheLongFormDoesNot)
{
	// A file whose path is exactly 259 characters, and one of 260 beside it.
	const std::string Folder = Root + "/d";
	std::filesystem::create_directory(Folder);
	const size_t NameLength = 259 - Folder.size() - 1;
	const std::string Fits = Folder + "/" + std::string(NameLength, 'a');
	const std::string TooLong = Folder + "/" + std::string(NameLength + 1, 'b');
	WriteFile(("d/" + std::string(NameLength, 'a')).c_str(), "x");
	WriteFile(("d/" + std::string(NameLength + 1, 'b')).c_str(), "x");
	ASSERT_EQ(FString(UTF8_TO_TCHAR(Fits.c_str())).Len(), 259);

	// Deeper still, past what a plain path could name at all.
	const std::string Deep = Root + "/" + std::string(120, 'p') + "/" + std::string(120, 'q') + "/" + std::string(120, 'r');
	std::filesystem::create_directories(Deep);
	WriteFile((Deep.substr(Root.size() + 1) + "/deep.txt").c_str(), "x");

	for (const FCall& Call : Calls)
	{
		EXPECT_TRUE(Call.Run(FString(UTF8_TO_TCHAR(Fits.c_str())))) << Call.Name << " 259 characters";
		SetLastError(0);
		EXPECT_FALSE(Call.Run(FString(UTF8_TO_TCHAR(TooLong.c_str())))) << Call.Name << " 260 characters";
		EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND)) << Call.Name;
		EXPECT_TRUE(Call.Run(LongForm(TooLong))) << Call.Name << " long form";
		EXPECT_TRUE(Call.Run(LongForm(Deep + "/deep.txt"))) << Call.Name << " long form, deep";

		// The long form is not normalised: a "/" or a ".." in it is a bad name.
		SetLastError(0);
		EXPECT_FALSE(Call.Run(LongForm(Root) + TEXT("\\d/") + FString(UTF8_TO_TCHAR(std::string(NameLength, 'a').c_str())))) << Call.Name;
		EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME)) << Call.Name;
		SetLastError(0);
		EXPECT_FALSE(Call.Run(LongForm(Folder + "/../d/" + std::string(NameLength, 'a')))) << Call.Name;
		EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME)) << Call.Name;
	}
	EXPECT_EQ(ReadFile((Deep.substr(Root.size() + 1) + "/deep.txt").c_str()), "x");
}
