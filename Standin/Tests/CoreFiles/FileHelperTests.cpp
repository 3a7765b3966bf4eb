#include "CoreFilesTestSupport.h"

#include "Misc/FileHelper.h"

namespace
{
	typedef FFileHelper::EEncodingOptions EEncoding;

	std::string Utf16LE(const std::u16string& Text)
	{
		std::string Bytes;
		for (const char16_t Unit : Text)
		{
			Bytes.push_back(char(Unit & 0xFF));
			Bytes.push_back(char(Unit >> 8));
		}
		return Bytes;
	}

	std::string Utf16BE(const std::u16string& Text)
	{
		std::string Bytes;
		for (const char16_t Unit : Text)
		{
			Bytes.push_back(char(Unit >> 8));
			Bytes.push_back(char(Unit & 0xFF));
		}
		return Bytes;
	}

	const std::string Utf16Mark("\xff\xfe", 2);
	const std::string Utf8Mark("\xef\xbb\xbf", 3);
}

TEST_F(FCoreFilesTest, SaveStringToFileWritesEachEncodingAndLoadsItBack)
{
	struct FCase
	{
		const char16_t* Text;
		EEncoding Encoding;
		std::string Bytes;
		bool bRoundTrips;
	};
	const FCase Cases[] = {
		{ u"plain {\"ascii\": 1}\r\n", EEncoding::AutoDetect, "plain {\"ascii\": 1}\r\n", true },
		{ u"h\u00e9llo", EEncoding::AutoDetect, Utf16Mark + Utf16LE(u"h\u00e9llo"), true },
		{ u"\u65e5\u672c \U0001F600", EEncoding::AutoDetect, Utf16Mark + Utf16LE(u"\u65e5\u672c \U0001F600"), true },
		{ u"plain", EEncoding::ForceUnicode, Utf16Mark + Utf16LE(u"plain"), true },
		{ u"h\u00e9llo", EEncoding::ForceUTF8, Utf8Mark + "h\xc3\xa9llo", true },
		{ u"h\u00e9llo \U0001F600", EEncoding::ForceUTF8WithoutBOM, "h\xc3\xa9llo \xf0\x9f\x98\x80", true },
		{ u"h\u00e9\u20ac", EEncoding::ForceAnsi, "h\xe9?", false },
		{ u"", EEncoding::AutoDetect, "", true },
		{ u"", EEncoding::ForceUnicode, "", true },
	};
	int Index = 0;
	for (const FCase& Case : Cases)
	{
		const std::string Name = "saved/" + std::to_string(Index++) + ".txt";
		const FString Text(Case.Text);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path(Name), Case.Encoding)) << Name;
		EXPECT_EQ(ReadBytes(Name), Case.Bytes) << Name;

		FString Loaded(TEXT("stale"));
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Path(Name))) << Name;
		if (Case.bRoundTrips)
		{
			EXPECT_TRUE(Loaded.Equals(Text, ESearchCase::CaseSensitive)) << Name << ": " << ToUtf8(Loaded);
		}
	}
}

TEST_F(FCoreFilesTest, LoadFileToStringDetectsTheByteOrderMark)
{
	struct FCase
	{
		std::string Bytes;
		const char16_t* Expected;
	};
	const FCase Cases[] = {
		{ "h\xc3\xa9llo", u"h\u00e9llo" },
		{ Utf8Mark + "h\xc3\xa9llo", u"h\u00e9llo" },
		{ Utf16Mark + Utf16LE(u"\u65e5\U0001F600"), u"\u65e5\U0001F600" },
		{ std::string("\xfe\xff", 2) + Utf16BE(u"\u65e5x"), u"\u65e5x" },
		{ Utf16Mark + Utf16LE(u"ab") + "\x63", u"ab" },
		{ "a\xff" "b", u"a\ufffdb" },
		{ "", u"" },
		{ Utf8Mark, u"" },
	};
	int Index = 0;
	for (const FCase& Case : Cases)
	{
		const std::string Name = "load" + std::to_string(Index++) + ".txt";
		WriteBytes(Name, Case.Bytes);
		FString Loaded(TEXT("stale"));
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Path(Name))) << Name;
		EXPECT_TRUE(Loaded.Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << Name << ": " << ToUtf8(Loaded);
	}

	FString Unchanged;
	EXPECT_FALSE(FFileHelper::LoadFileToString(Unchanged, *Path("missing.txt")));
	MakeDir("folder");
	EXPECT_FALSE(FFileHelper::LoadFileToString(Unchanged, *Path("folder")));
}

TEST_F(FCoreFilesTest, LoadFileToStringArraySplitsLinesAndDropsEmptyOnes)
{
	WriteBytes("lines.ini", "[Section]\r\nKey=1\n\n\r\nOther=2\rLast");
	TArray<FString> Lines;
	Lines.Add(TEXT("replaced"));
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *Path("lines.ini")));
	EXPECT_EQ(ToUtf8(Lines), (std::vector<std::string>{ "[Section]", "Key=1", "Other=2", "Last" }));
	EXPECT_FALSE(FFileHelper::LoadFileToStringArray(Lines, *Path("missing.ini")));
}

TEST_F(FCoreFilesTest, ArraysAndLongTextsRoundTripThroughChunkedWrites)
{
	// Larger than the writer's buffer and the save chunks, with zeros and every byte value.
	TArray<uint8> Bytes;
	for (int32 Index = 0; Index < 300 * 1024; ++Index)
	{
		Bytes.Add(uint8(Index * 7 % 256));
	}
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Path("made/on/save/blob.bin")));
	TArray<uint8> Loaded;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Loaded, *Path("made/on/save/blob.bin")));
	EXPECT_TRUE(Loaded == Bytes);
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Loaded, *Path("missing.bin")));

	// A surrogate pair across every chunk boundary the UTF-8 writer could have.
	FString Long;
	for (int32 Index = 0; Index < 40000; ++Index)
	{
		Long += (Index % 3 == 0) ? TEXT("\U0001F600") : TEXT("\u00e9a");
	}
	for (const EEncoding Encoding : { EEncoding::ForceUTF8WithoutBOM, EEncoding::AutoDetect, EEncoding::ForceUTF8 })
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Long, *Path("long.txt"), Encoding));
		FString LoadedText;
		ASSERT_TRUE(FFileHelper::LoadFileToString(LoadedText, *Path("long.txt")));
		EXPECT_TRUE(LoadedText.Equals(Long, ESearchCase::CaseSensitive)) << int(Encoding);
	}
}

TEST_F(FCoreFilesTest, SavingFailsOnAFolderAFileInTheWayOrAFullDevice)
{
	MakeDir("folder");
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("x"), *Path("folder")));
	WriteBytes("blocker", "a file where a folder is needed");
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("x"), *Path("blocker/record.json"), EEncoding::ForceUTF8WithoutBOM));

	std::filesystem::create_symlink("/dev/full", Native("full.json"));
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("{\"small\": true}"), *Path("full.json"), EEncoding::ForceUTF8WithoutBOM));
	const TArray<uint8> Bytes = { 1, 2, 3 };
	EXPECT_FALSE(FFileHelper::SaveArrayToFile(Bytes, *Path("full.json")));
}
