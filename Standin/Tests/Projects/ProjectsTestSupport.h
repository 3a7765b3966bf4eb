#pragma once

#include "CoreMinimal.h"
#include "StandinTestTemp.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

/** A temporary folder tree for descriptor fixtures, removed again by the destructor. */
class FProjectsTestTree
{
public:
	FProjectsTestTree()
	{
		Root = StandinTestTemp::MakeFolder("standin-projects");
	}

	~FProjectsTestTree()
	{
		if (!Root.empty())
		{
			std::filesystem::remove_all(Root);
		}
	}

	/** Writes Text to Root/Relative, creating folders; returns the absolute path. */
	FString Write(const std::string& Relative, const std::string& Text) const
	{
		const std::filesystem::path FilePath = std::filesystem::path(Root) / Relative;
		std::filesystem::create_directories(FilePath.parent_path());
		std::ofstream(FilePath, std::ios::binary) << Text;
		return Path(Relative);
	}

	/** Reads Root/Relative as bytes. */
	std::string Read(const std::string& Relative) const
	{
		std::ifstream Stream(std::filesystem::path(Root) / Relative, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}

	/** Root/Relative as an FString. */
	FString Path(const std::string& Relative) const
	{
		return FString(UTF8_TO_TCHAR((std::filesystem::path(Root) / Relative).string().c_str()));
	}

	std::string Root;
};

inline std::string ToUtf8(const FString& Text)
{
	return std::string(TCHAR_TO_UTF8(*Text));
}
