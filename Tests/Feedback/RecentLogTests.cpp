// Reading the end of the editor log for a problem report: which lines, how many, in what order, and what a read
// from inside a large file leaves out.

#include "Containers/StringConv.h"
#include "Maintenance/KolvexFeedback.h"
#include "KolvexTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	std::string JoinLines(const TArray<FString>& Lines)
	{
		std::string Joined;
		for (const FString& Line : Lines)
		{
			Joined += ToStd(Line) + "\n";
		}
		return Joined;
	}

	/** Writes Bytes at Offset of the file at Path, which grows (sparsely) as needed. */
	void WriteAt(const FString& Path, int64 Offset, const std::string& Bytes)
	{
		const int File = ::open(TCHAR_TO_UTF8(*Path), O_WRONLY | O_CREAT, 0644);
		ASSERT_GE(File, 0);
		ASSERT_EQ(::pwrite(File, Bytes.data(), Bytes.size(), Offset), static_cast<ssize_t>(Bytes.size()));
		::close(File);
	}
}

TEST(KolvexFeedbackRecentLog, GivesTheNewestRelevantLinesOldestFirst)
{
	FTempFolder Folder("kolvex-feedback");
	std::string Text;
	for (int Index = 0; Index < 500; ++Index)
	{
		Text += "LogStreaming: Display: unrelated " + std::to_string(Index) + "\n";
		Text += "[2026.12.18-01.02.03:456][  7]LogKolvex: Display: step " + std::to_string(Index) + "\r\n";
	}
	Text += "LogHttp: Warning: GET https://cdn.brinmar.example/d/x completed with reason 'Other'\n\n";
	Text += "LogSlate: Error: something broke\n";
	const FString Path = Folder.Write("Editor.log", Text);

	std::string Expected;
	for (int Index = 452; Index < 500; ++Index)
	{
		Expected += "[2026.12.18-01.02.03:456][  7]LogKolvex: Display: step " + std::to_string(Index) + "\n";
	}
	Expected += "LogHttp: Warning: GET https://cdn.brinmar.example/d/x completed with reason 'Other'\n";
	Expected += "LogSlate: Error: something broke\n";
	EXPECT_EQ(JoinLines(KolvexFeedback::ReadRecentLog(Path, 50)), Expected);
}

TEST(KolvexFeedbackRecentLog, TakesOnlyPluginHttpErrorAndFatalLines)
{
	FTempFolder Folder("kolvex-feedback");
	const FString Path = Folder.Write("Editor.log",
		"LogHttp: Display: request done\n"
		"loghttp: something about a warning\n"
		"LogHttp: Error: refused\n"
		"LogTemp: the kolvex tab\n"
		"LogTemp: Display: nothing here\n"
		"LogLinker: Error: missing\n"
		"LogTemp: Fatal error\n"
		"LogTemp: Warning: an Error word without the form\n");
	EXPECT_EQ(JoinLines(KolvexFeedback::ReadRecentLog(Path, 10)),
		"loghttp: something about a warning\n"
		"LogHttp: Error: refused\n"
		"LogTemp: the kolvex tab\n"
		"LogLinker: Error: missing\n"
		"LogTemp: Fatal error\n");
}

TEST(KolvexFeedbackRecentLog, MissingFileOrNoLinesAskedGivesNothing)
{
	FTempFolder Folder("kolvex-feedback");
	const FString Path = Folder.Write("Editor.log", "LogKolvex: Display: one\n");
	EXPECT_EQ(KolvexFeedback::ReadRecentLog(Path, 0).Num(), 0);
	EXPECT_EQ(KolvexFeedback::ReadRecentLog(Path, -1).Num(), 0);
	EXPECT_EQ(KolvexFeedback::ReadRecentLog(Folder.Path("none.log"), 50).Num(), 0);
	EXPECT_EQ(KolvexFeedback::ReadRecentLog(Folder.Path(), 50).Num(), 0);
}

TEST(KolvexFeedbackRecentLog, LongLinesAreRedactedWholeThenCut)
{
	FTempFolder Folder("kolvex-feedback");
	const std::string Token = "qzt.Zr8Kp2Lw9Qx4Nv7Ty3Ub6Mc1";
	const std::string Line = "LogKolvex: Display: " + std::string(470, 'a') + " " + Token + " and after";
	ASSERT_GT(Line.find(Token), 490u);
	const FString Path = Folder.Write("Editor.log", Line + "\n");

	// The plain reader cuts at 500 characters.
	const TArray<FString> Plain = KolvexFeedback::ReadRecentLog(Path, 5);
	ASSERT_EQ(Plain.Num(), 1);
	EXPECT_EQ(ToStd(Plain[0]), Line.substr(0, 500));

	// The report's reader blanks the token out before the cut, so not even the piece before the cut is left.
	const TArray<FString> Redacted = KolvexFeedback::ReadRecentRedactedLog(Path, 5, TArray<FKolvexPathReplacement>());
	ASSERT_EQ(Redacted.Num(), 1);
	EXPECT_LE(Redacted[0].Len(), 500);
	const std::string Sent = ToStd(Redacted[0]);
	for (size_t Offset = 4; Offset + 4 <= Token.size(); ++Offset)
	{
		EXPECT_EQ(Sent.find(Token.substr(Offset, 4)), std::string::npos) << Sent;
	}
	EXPECT_NE(Sent.find("qzt.<tok"), std::string::npos) << Sent;
}

TEST(KolvexFeedbackRecentLog, ReadsOnlyTheLastTwoMebibytesAndNoPartialFirstLine)
{
	FTempFolder Folder("kolvex-feedback");
	const FString Path = Folder.Path("Big.log");
	const int64 Size = 64ll * 1024 * 1024;
	const int64 Window = Size - KolvexFeedback::RecentLogBytes;
	const std::string Last = "LogKolvex: Display: the newest line\n";

	WriteAt(Path, Window - 4096, "LogKolvex: Display: too old\n");
	// The read starts inside this line, after its "LogTemp: ": what is left of it names the plugin.
	WriteAt(Path, Window - 9, "LogTemp: partial Kolvex tail\n");
	// The gaps read as zero bytes: each written line starts after a line break of its own.
	WriteAt(Path, Window + 100, "\nLogKolvex: Display: inside the window\n");
	WriteAt(Path, Size - static_cast<int64>(Last.size()) - 1, "\n" + Last);

	EXPECT_EQ(JoinLines(KolvexFeedback::ReadRecentLog(Path, 50)),
		"LogKolvex: Display: inside the window\n"
		"LogKolvex: Display: the newest line\n");
}
