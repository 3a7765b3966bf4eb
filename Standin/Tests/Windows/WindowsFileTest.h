#pragma once

#include "CoreMinimal.h"
#include "Standin/StandinFileFaults.h"
#include "StandinTestTemp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

/**
 * A fresh folder for each test of the Windows file calls, removed afterwards together with any file fault a test set.
 * Files are written and read as raw bytes.
 */
class FWindowsFileTest : public testing::Test
{
public:
	virtual void SetUp() override
	{
		Root = StandinTestTemp::MakeFolder("standin-windows");
		ASSERT_FALSE(Root.empty());
	}

	virtual void TearDown() override
	{
		StandinFileFaults::Reset();
		std::filesystem::remove_all(Root);
	}

	void WriteFile(const char* Relative, const char* Bytes) const
	{
		std::filesystem::create_directories(std::filesystem::path(Root + "/" + Relative).parent_path());
		std::ofstream(Root + "/" + Relative, std::ios::binary) << Bytes;
	}

	std::string ReadFile(const char* Relative) const
	{
		std::ifstream Stream(Root + "/" + Relative, std::ios::binary);
		std::stringstream Bytes;
		Bytes << Stream.rdbuf();
		return Bytes.str();
	}

	FString PathOf(const char* Relative) const
	{
		return FString(UTF8_TO_TCHAR((Root + "/" + Relative).c_str()));
	}

	std::string Root;
};
