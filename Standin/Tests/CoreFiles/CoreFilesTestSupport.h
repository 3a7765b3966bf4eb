#pragma once

#include "CoreMinimal.h"
#include "StandinTestTemp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

/** Exact (case-sensitive) UTF-8 text of an FString, so expectations compare code units and print readably. */
inline std::string ToUtf8(const FString& Text)
{
	return std::string(TCHAR_TO_UTF8(*Text));
}

inline FString FromUtf8(const std::string& Text)
{
	return FString(UTF8_TO_TCHAR(Text.c_str()));
}

inline std::vector<std::string> ToUtf8(const TArray<FString>& Texts)
{
	std::vector<std::string> Result;
	for (const FString& Text : Texts)
	{
		Result.push_back(ToUtf8(Text));
	}
	return Result;
}

/**
 * A fresh folder under /tmp per test, removed afterwards. Fixtures are built and inspected with the C++ standard
 * library, so the code under test never checks itself.
 */
class FCoreFilesTest : public ::testing::Test
{
protected:
	virtual void SetUp() override
	{
		Root = StandinTestTemp::MakeFolder("standin-corefiles");
		ASSERT_FALSE(Root.empty());
	}

	virtual void TearDown() override
	{
		std::error_code Ignored;
		// Read-only bits never stop root, but a non-root run needs write permission back to clean up.
		for (auto It = std::filesystem::recursive_directory_iterator(Root, Ignored); It != std::filesystem::recursive_directory_iterator(); It.increment(Ignored))
		{
			if (!It->is_symlink())
			{
				std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ignored);
			}
		}
		std::filesystem::remove_all(Root, Ignored);
	}

	/** The native path of Relative inside the test folder. */
	std::string Native(const std::string& Relative) const
	{
		return Relative.empty() ? Root : Root + "/" + Relative;
	}

	/** The engine path of Relative inside the test folder. */
	FString Path(const std::string& Relative) const
	{
		return FromUtf8(Native(Relative));
	}

	void WriteBytes(const std::string& Relative, const std::string& Bytes) const
	{
		std::filesystem::create_directories(std::filesystem::path(Native(Relative)).parent_path());
		std::ofstream Out(Native(Relative), std::ios::binary | std::ios::trunc);
		Out.write(Bytes.data(), std::streamsize(Bytes.size()));
		ASSERT_TRUE(Out.good());
	}

	std::string ReadBytes(const std::string& Relative) const
	{
		std::ifstream In(Native(Relative), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
	}

	bool Exists(const std::string& Relative) const
	{
		struct stat Stat;
		return lstat(Native(Relative).c_str(), &Stat) == 0;
	}

	mode_t Mode(const std::string& Relative) const
	{
		struct stat Stat;
		return stat(Native(Relative).c_str(), &Stat) == 0 ? (Stat.st_mode & 07777) : 0;
	}

	void MakeDir(const std::string& Relative) const
	{
		std::filesystem::create_directories(Native(Relative));
	}

	std::string Root;
};
