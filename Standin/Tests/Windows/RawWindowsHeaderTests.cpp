#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <string>

// windows.h on its own, without the engine's wrapper: every text macro is defined, the ones the engine takes back too.
#include "windows.h"

#define STANDIN_RAW_EXPANDED_TEXT(Name) #Name
#define STANDIN_RAW_EXPANDED(Name) STANDIN_RAW_EXPANDED_TEXT(Name)

TEST(WindowsTextMacros, RawHeaderMapsEveryTextFunction)
{
	EXPECT_EQ(std::string("DeleteFileW"), STANDIN_RAW_EXPANDED(DeleteFile));
	EXPECT_EQ(std::string("GetFileAttributesW"), STANDIN_RAW_EXPANDED(GetFileAttributes));
	EXPECT_EQ(std::string("GetTempPathW"), STANDIN_RAW_EXPANDED(GetTempPath));
}
