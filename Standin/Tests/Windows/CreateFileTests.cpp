#include "CoreMinimal.h"
#include "Windows/WindowsHWrapper.h"
#include "WindowsFileTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
	class FCreateFileTest : public FWindowsFileTest
	{
	public:
		virtual void SetUp() override
		{
			FWindowsFileTest::SetUp();
			std::ofstream(Root + "/held.dll") << "binary";
		}
	};
}

// Opening only what exists, with the Windows error for each kind of failure.
TEST_F(FCreateFileTest, OpenExistingOnly)
{
	struct FCase
	{
		const char* Path;
		DWORD Disposition;
		DWORD Error;
	};
	const FCase Cases[] =
	{
		{ "missing.dll", OPEN_EXISTING, ERROR_FILE_NOT_FOUND },
		{ "nofolder/held.dll", OPEN_EXISTING, ERROR_PATH_NOT_FOUND },
		{ "", OPEN_EXISTING, ERROR_ACCESS_DENIED },
		{ "held.dll", CREATE_ALWAYS, ERROR_NOT_SUPPORTED },
	};
	for (const FCase& Case : Cases)
	{
		SetLastError(0);
		const HANDLE Handle = CreateFileW(*PathOf(Case.Path), GENERIC_READ, FILE_SHARE_READ, nullptr, Case.Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
		EXPECT_EQ(Handle, INVALID_HANDLE_VALUE) << Case.Path;
		EXPECT_EQ(GetLastError(), Case.Error) << Case.Path;
	}

	// Backslashes read as separators.
	FString Backslashed = PathOf("held.dll").Replace(TEXT("/"), TEXT("\\"));
	const HANDLE Handle = CreateFileW(*Backslashed, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(Handle, INVALID_HANDLE_VALUE);
	EXPECT_TRUE(CloseHandle(Handle));
	EXPECT_FALSE(CloseHandle(Handle));
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
	EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

// A handle's share mode decides which later CreateFileW calls on the same file succeed.
TEST_F(FCreateFileTest, ShareModesBetweenHandles)
{
	const FString Held = PathOf("held.dll");
	const HANDLE Reader = CreateFileW(*Held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(Reader, INVALID_HANDLE_VALUE);

	// Another reader that shares reading is fine; a writer is not, nor a reader that refuses to share reading.
	const HANDLE SecondReader = CreateFileW(*Held, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	EXPECT_NE(SecondReader, INVALID_HANDLE_VALUE);
	EXPECT_EQ(CreateFileW(*Held, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr), INVALID_HANDLE_VALUE);
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
	EXPECT_EQ(CreateFileW(*Held, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr), INVALID_HANDLE_VALUE);
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

	EXPECT_TRUE(CloseHandle(SecondReader));
	EXPECT_TRUE(CloseHandle(Reader));
	const HANDLE Writer = CreateFileW(*Held, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	EXPECT_NE(Writer, INVALID_HANDLE_VALUE);
	EXPECT_TRUE(CloseHandle(Writer));
}

// A read-only file opens for reading only: neither a writer nor a delete-on-close opener gets it, and it stays.
TEST_F(FCreateFileTest, ReadOnlyFileOpensForReadingOnly)
{
	std::ofstream(Root + "/readonly.lock") << "x";
	std::filesystem::permissions(Root + "/readonly.lock", std::filesystem::perms::owner_read);
	const FString Path = PathOf("readonly.lock");
	struct FCase
	{
		const char* Name;
		DWORD Access;
		DWORD Flags;
		bool bOpens;
	};
	const FCase Cases[] =
	{
		{ "reader", GENERIC_READ, FILE_ATTRIBUTE_NORMAL, true },
		{ "writer", GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, false },
		{ "reader and writer, opened always", GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, false },
		{ "reader that deletes on close", GENERIC_READ, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, false },
	};
	for (const FCase& Case : Cases)
	{
		SetLastError(0);
		const HANDLE Handle = CreateFileW(*Path, Case.Access, 0, nullptr, OPEN_ALWAYS, Case.Flags, nullptr);
		EXPECT_EQ(Handle != INVALID_HANDLE_VALUE, Case.bOpens) << Case.Name;
		if (Handle != INVALID_HANDLE_VALUE)
		{
			EXPECT_TRUE(CloseHandle(Handle));
		}
		else
		{
			EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << Case.Name;
		}
	}
	EXPECT_EQ(ReadFile("readonly.lock"), "x");
	std::filesystem::permissions(Root + "/readonly.lock", std::filesystem::perms::owner_all);
}

// Attributes name a link as a reparse point without following it, whatever it points to.
TEST_F(FCreateFileTest, AttributesShowLinksWithoutFollowingThem)
{
	std::filesystem::create_directory(Root + "/folder");
	std::ofstream(Root + "/locked.txt") << "x";
	std::filesystem::permissions(Root + "/locked.txt", std::filesystem::perms::owner_read);
	std::filesystem::create_symlink(Root + "/held.dll", Root + "/file-link");
	std::filesystem::create_directory_symlink(Root + "/folder", Root + "/folder-link");
	std::filesystem::create_symlink(Root + "/gone", Root + "/dangling-link");
	struct FCase
	{
		const char* Path;
		DWORD Attributes;
		DWORD Error;
	};
	const FCase Cases[] =
	{
		{ "held.dll", FILE_ATTRIBUTE_NORMAL, 0 },
		{ "locked.txt", FILE_ATTRIBUTE_READONLY, 0 },
		{ "folder", FILE_ATTRIBUTE_DIRECTORY, 0 },
		{ "file-link", FILE_ATTRIBUTE_REPARSE_POINT, 0 },
		{ "folder-link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0 },
		{ "dangling-link", FILE_ATTRIBUTE_REPARSE_POINT, 0 },
		{ "missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND },
		{ "nofolder/missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND },
	};
	for (const FCase& Case : Cases)
	{
		SetLastError(0);
		EXPECT_EQ(GetFileAttributesW(*PathOf(Case.Path)), Case.Attributes) << Case.Path;
		EXPECT_EQ(GetLastError(), Case.Error) << Case.Path;
	}
	EXPECT_EQ(GetFileAttributesW(*PathOf("folder-link").Replace(TEXT("/"), TEXT("\\"))),
		DWORD(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
}

namespace
{
	/**
	 * Whether another process gets an exclusive flock on Path at this moment. The child only makes system calls
	 * between fork and _exit, so a lock held by another thread of this process cannot hang it.
	 */
	bool OtherProcessCanLockExclusively(const std::string& Path)
	{
		const pid_t Child = fork();
		if (Child == 0)
		{
			const int Descriptor = open(Path.c_str(), O_RDWR | O_CLOEXEC);
			_exit(Descriptor >= 0 && flock(Descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
		}
		int Status = 0;
		waitpid(Child, &Status, 0);
		return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
	}
}

// OPEN_ALWAYS creates a missing file; a handle that shares nothing keeps other processes out until it is closed, and
// any handle keeps another process's exclusive open out.
TEST_F(FCreateFileTest, OpenAlwaysAndLocksSeenByOtherProcesses)
{
	const std::string LockPath = Root + "/run.lock";
	SetLastError(99);
	const HANDLE Exclusive = CreateFileW(*PathOf("run.lock"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(Exclusive, INVALID_HANDLE_VALUE);
	EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
	EXPECT_TRUE(std::filesystem::is_regular_file(LockPath));
	EXPECT_FALSE(OtherProcessCanLockExclusively(LockPath));
	EXPECT_EQ(CreateFileW(*PathOf("run.lock"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr), INVALID_HANDLE_VALUE);
	EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
	ASSERT_TRUE(CloseHandle(Exclusive));
	EXPECT_TRUE(OtherProcessCanLockExclusively(LockPath));

	const HANDLE Shared = CreateFileW(*PathOf("run.lock"), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(Shared, INVALID_HANDLE_VALUE);
	EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
	EXPECT_FALSE(OtherProcessCanLockExclusively(LockPath));
	ASSERT_TRUE(CloseHandle(Shared));
	EXPECT_TRUE(std::filesystem::exists(LockPath));

	// Delete-on-close: the file goes with the handle, and only the file the handle has open.
	const HANDLE Removed = CreateFileW(*PathOf("run.lock"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
	ASSERT_NE(Removed, INVALID_HANDLE_VALUE);
	ASSERT_TRUE(CloseHandle(Removed));
	EXPECT_FALSE(std::filesystem::exists(LockPath));
}
