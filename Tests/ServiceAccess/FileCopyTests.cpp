// The plugin's own file copy: every byte or a failure, never a short file.

#include "HAL/PlatformFilemanager.h"
#include "KolvexTestSupport.h"
#include "Common/KolvexFileCopy.h"
#include "Standin/StandinFileFaults.h"

#include <gtest/gtest.h>

#include <string>

using KolvexTestUtil::FTempFolder;

namespace
{
	/** Bytes whose period (251) divides no piece size, so a piece copied twice or skipped shows. */
	std::string Pattern(size_t Size)
	{
		std::string Bytes(Size, '\0');
		for (size_t Index = 0; Index < Size; ++Index)
		{
			Bytes[Index] = char(Index * 31 % 251);
		}
		return Bytes;
	}
}

TEST(KolvexFileCopy, CopiesEveryByteOrFailsAndLeavesNoFile)
{
	const FTempFolder Temp("kolvex-filecopy");
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const std::string Big = Pattern(2 * 1024 * 1024 + 17);
	Temp.Write("big.bin", Big);
	Temp.Write("empty.bin", "");
	Temp.Write("full/old.bin", "older");
	Temp.Write("ro.bin", "read-only");
	ASSERT_TRUE(PlatformFile.SetReadOnly(*Temp.Path("ro.bin"), true));

	struct FCase
	{
		const char* Name;
		std::string From;
		std::string To;
		bool bEvenIfReadOnly;
		/** Room left on the disk of "full", or negative for no full disk. */
		int64 Room;
		bool bCopied;
		/** What is at To afterwards; "<none>" for nothing. */
		std::string After;
	};
	const FCase Cases[] = {
		{"three pieces", "big.bin", "copy.bin", false, -1, true, Big},
		{"an empty file", "empty.bin", "empty-copy.bin", false, -1, true, ""},
		{"over an existing file", "empty.bin", "full/old.bin", false, -1, true, ""},
		{"a disk that fills in the second piece", "big.bin", "full/big.bin", false, 1536 * 1024, false, "<none>"},
		{"a disk full from the start", "empty.bin", "full/empty.bin", false, 0, true, ""},
		{"a missing source", "missing.bin", "copy2.bin", false, -1, false, "<none>"},
		{"no folder for the copy", "big.bin", "nofolder/big.bin", false, -1, false, "<none>"},
		{"a read-only target", "big.bin", "ro.bin", false, -1, false, "read-only"},
		{"a read-only target, even so", "empty.bin", "ro.bin", true, -1, true, ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		StandinFileFaults::Reset();
		if (Case.Room >= 0)
		{
			StandinFileFaults::SetDiskFullAt(Temp.Path("full"), Case.Room);
		}
		EXPECT_EQ(KolvexFileCopy::CopyFile(Temp.Path(Case.To), Temp.Path(Case.From), Case.bEvenIfReadOnly), Case.bCopied);
		if (Case.After == "<none>")
		{
			EXPECT_FALSE(Temp.Exists(Case.To));
		}
		else
		{
			EXPECT_TRUE(Temp.Read(Case.To) == Case.After) << Temp.Read(Case.To).size() << " bytes";
		}
	}
	StandinFileFaults::Reset();
	EXPECT_FALSE(PlatformFile.IsReadOnly(*Temp.Path("ro.bin"))) << "the copy is a plain writable file";
}
