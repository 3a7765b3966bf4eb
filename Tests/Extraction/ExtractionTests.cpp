#include "ExtractionTestSupport.h"
#include "Archive/KolvexArchiveExtractor.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <signal.h>
#include <sys/resource.h>

// Safe extraction where the automation checks "Kolvex.Archive.Safety" and "Kolvex.Archive.Layout" do not reach:
// archives written at run time with every kind of refused entry, the size limit at its edges, the nested archive
// with its failures, existing destinations, and write failures that only show when a file is closed.

using namespace KolvexExtractionTest;

namespace
{
	constexpr int64 MiB = 1024 * 1024;
	constexpr int64 MinLimit = 32 * MiB;

	/** Bytes this process has handed to write calls so far (the kernel's count, every thread included). */
	int64 BytesWrittenByProcess()
	{
		std::ifstream Io("/proc/self/io");
		std::string Key;
		long long Value = 0;
		while (Io >> Key >> Value)
		{
			if (Key == "wchar:")
			{
				return Value;
			}
		}
		ADD_FAILURE() << "no write count in /proc/self/io";
		return 0;
	}

	/** A refused extraction leaves only what the test itself put into the scratch folder. */
	void ExpectNothingLeft(const FTempFolder& Scratch, const TArray<FString>& Before, const FString& What)
	{
		EXPECT_EQ(Scratch.Tree(), Before) << What;
	}
}

TEST(KolvexExtraction, RefusedEntriesRemoveTheStage)
{
	struct FCase
	{
		FEntry Entry;
		EKolvexExtractError Error;
		FString Detail;
	};
	auto Make = [](const FString& Path, const EEntryKind Kind, const FString& Target = FString())
	{
		FEntry Entry = File(Path, TEXT("x"));
		Entry.Kind = Kind;
		Entry.LinkTarget = Target;
		return Entry;
	};
	const FString NotRegular = TEXT(" (not a regular file)");
	const FCase Cases[] = {
		{File(TEXT("../evil.txt"), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("../evil.txt")},
		{File(TEXT("a/../../b"), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("a/../../b")},
		{File(TEXT("Content\\..\\..\\b"), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("Content\\..\\..\\b")},
		{File(TEXT("/tmp/kolvex-extraction-absolute.txt"), TEXT("x")), EKolvexExtractError::UnsafePath,
			TEXT("/tmp/kolvex-extraction-absolute.txt")},
		{File(TEXT("C:/x"), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("C:/x")},
		{File(TEXT("a/CON"), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("a/CON")},
		{File(TEXT("a/nul.txt"), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("a/nul.txt")},
		{File(TEXT("a/b."), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("a/b.")},
		{File(TEXT("a/b "), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("a/b ")},
		{File(TEXT("a/b\tc"), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("a/b\tc")},
		{File(TEXT("a/b|c"), TEXT("x")), EKolvexExtractError::UnsafePath, TEXT("a/b|c")},
		{Directory(TEXT("./")), EKolvexExtractError::UnsafePath, TEXT("./")},
		{Make(TEXT("Content/passwd"), EEntryKind::Symlink, TEXT("../../../../etc/passwd")), EKolvexExtractError::Link,
			TEXT("Content/passwd")},
		{Make(TEXT("Content/inside"), EEntryKind::Symlink, TEXT("first.txt")), EKolvexExtractError::Link,
			TEXT("Content/inside")},
		{Make(TEXT("Content/hard"), EEntryKind::Hardlink, TEXT("Content/first.txt")), EKolvexExtractError::Link,
			TEXT("Content/hard")},
		{Make(TEXT("Content/pipe"), EEntryKind::Fifo), EKolvexExtractError::UnsafePath, TEXT("Content/pipe") + NotRegular},
		{Make(TEXT("Content/null"), EEntryKind::CharDevice), EKolvexExtractError::UnsafePath,
			TEXT("Content/null") + NotRegular},
	};

	for (const FCase& Case : Cases)
	{
		FTempFolder Scratch;
		// A good file and folder first, so the refusal has something of its own to clean up.
		const FString Archive = MakeArchive(Scratch, TEXT("case.tgz"), EFormat::TarGz,
			{Directory(TEXT("Content/")), File(TEXT("Content/first.txt"), TEXT("first")), Case.Entry});
		const TArray<FString> Before = Scratch.Tree();

		const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Archive}, Scratch.Path(TEXT("stage")), 0);
		EXPECT_EQ(Result.Error, Case.Error) << Case.Detail << ": " << Result.Detail;
		EXPECT_EQ(Result.ArchiveStatus, EKolvexArchiveStatus::Ok) << Case.Detail;
		EXPECT_TRUE(Result.Detail.Equals(Case.Detail, ESearchCase::CaseSensitive)) << Result.Detail;
		EXPECT_TRUE(Result.Root.IsEmpty()) << Case.Detail;
		EXPECT_EQ(Result.FileCount, 1) << Case.Detail;
		ExpectNothingLeft(Scratch, Before, Case.Detail);
	}
	EXPECT_FALSE(IFileManager::Get().FileExists(TEXT("/tmp/kolvex-extraction-absolute.txt")));
}

TEST(KolvexExtraction, PathsAreWrittenInTheirSafeForm)
{
	FTempFolder Scratch;
	const FString Archive = MakeArchive(Scratch, TEXT("paths.zip"), EFormat::Zip,
		{File(TEXT("a\\b\\c.txt"), TEXT("backslashes")), File(TEXT("./a//b.txt"), TEXT("dots")),
			File(TEXT("设计稿/模型.txt"), TEXT("unicode"))});
	const FString Stage = Scratch.Path(TEXT("stage"));

	const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Archive}, Stage, 0);
	ASSERT_EQ(Result.Error, EKolvexExtractError::None) << Result.Detail;
	EXPECT_TRUE(Result.Detail.IsEmpty());
	EXPECT_EQ(Result.FileCount, 3);
	EXPECT_EQ(Result.TotalBytes, int64(11 + 4 + 7));
	EXPECT_EQ(ReadText(Stage / TEXT("a/b/c.txt")), FString(TEXT("backslashes")));
	EXPECT_EQ(ReadText(Stage / TEXT("a/b.txt")), FString(TEXT("dots")));
	EXPECT_EQ(ReadText(Stage / TEXT("设计稿/模型.txt")), FString(TEXT("unicode")));
	EXPECT_EQ(Result.Root, Stage);
}

// The limit is 20 times the declared size (or the archive's own size), at least 32 MiB, counted over all entries,
// exactly the limit allowed; a bomb stops within one block of it.
TEST(KolvexExtraction, SizeLimit)
{
	struct FCase
	{
		const TCHAR* Name;
		TArray<FEntry> Entries;
		int64 DeclaredSize;
		EKolvexExtractError Error;
		FString Detail;
	};
	const FCase Cases[] = {
		{TEXT("40 MiB, nothing declared"), {Zeros(TEXT("big.bin"), 40 * MiB)}, 0, EKolvexExtractError::TooLarge,
			TEXT("big.bin")},
		{TEXT("40 MiB, 2 MiB declared"), {Zeros(TEXT("big.bin"), 40 * MiB)}, 2 * MiB, EKolvexExtractError::None,
			FString()},
		{TEXT("exactly 32 MiB"), {Zeros(TEXT("a.bin"), MinLimit)}, 0, EKolvexExtractError::None, FString()},
		{TEXT("one byte over"), {Zeros(TEXT("a.bin"), MinLimit - 1), Zeros(TEXT("b.bin"), 2)}, 0,
			EKolvexExtractError::TooLarge, TEXT("b.bin")},
		{TEXT("over across entries"), {Zeros(TEXT("a.bin"), 20 * MiB), Zeros(TEXT("b.bin"), 20 * MiB)}, 0,
			EKolvexExtractError::TooLarge, TEXT("b.bin")},
		{TEXT("absurd declared size"), {Zeros(TEXT("a.bin"), 40 * MiB)}, std::numeric_limits<int64>::max(),
			EKolvexExtractError::None, FString()},
	};

	for (const FCase& Case : Cases)
	{
		FTempFolder Scratch;
		const FString Archive = MakeArchive(Scratch, TEXT("zeros.tgz"), EFormat::TarGz, Case.Entries);
		ASSERT_LT(IFileManager::Get().FileSize(*Archive), MiB) << Case.Name;
		const TArray<FString> Before = Scratch.Tree();
		int64 Unpacked = 0;
		for (const FEntry& Entry : Case.Entries)
		{
			Unpacked += Entry.FillBytes;
		}

		const FKolvexExtractResult Result =
			FKolvexArchiveExtractor::Extract({Archive}, Scratch.Path(TEXT("stage")), Case.DeclaredSize);
		EXPECT_EQ(Result.Error, Case.Error) << Case.Name << ": " << Result.Detail;
		EXPECT_EQ(Result.Detail, Case.Detail) << Case.Name;
		if (Case.Error == EKolvexExtractError::None)
		{
			EXPECT_EQ(Result.TotalBytes, Unpacked) << Case.Name;
			EXPECT_EQ(Result.FileCount, Case.Entries.Num()) << Case.Name;
			EXPECT_EQ(IFileManager::Get().FileSize(*Scratch.Path(TEXT("stage/") + Case.Entries[0].Path)),
				Case.Entries[0].FillBytes) << Case.Name;
		}
		else
		{
			const int64 Limit = FMath::Max(Case.DeclaredSize * 20, MinLimit);
			EXPECT_GT(Result.TotalBytes, Limit) << Case.Name;
			EXPECT_LE(Result.TotalBytes, Limit + FKolvexArchiveReader::BlockSize) << Case.Name;
			ExpectNothingLeft(Scratch, Before, Case.Name);
		}
	}
}

TEST(KolvexExtraction, PackageRootIsASingleWrapperFolder)
{
	struct FCase
	{
		const TCHAR* Name;
		TArray<FEntry> Entries;
		FString Root;
	};
	const FCase Cases[] = {
		{TEXT("flat"), {File(TEXT("Content/A.uasset"), TEXT("a"))}, FString()},
		{TEXT("wrapped"), {Directory(TEXT("My Pack/")), File(TEXT("My Pack/Content/A.uasset"), TEXT("a"))},
			TEXT("My Pack")},
		{TEXT("wrapper without folder entries"), {File(TEXT("TreePack/Content/A.uasset"), TEXT("a"))},
			TEXT("TreePack")},
		{TEXT("folder and file"), {File(TEXT("My Pack/Content/A.uasset"), TEXT("a")), File(TEXT("readme.txt"), TEXT("r"))},
			FString()},
		{TEXT("two folders"), {File(TEXT("A/x.txt"), TEXT("a")), File(TEXT("B/y.txt"), TEXT("b"))}, FString()},
		{TEXT("engine folder, any case"), {File(TEXT("plugins/Tree/Tree.uplugin"), TEXT("{}"))}, FString()},
		{TEXT("binaries"), {File(TEXT("Binaries/Win64/x.dll"), TEXT("x"))}, FString()},
	};
	for (const FCase& Case : Cases)
	{
		FTempFolder Scratch;
		const FString Archive = MakeArchive(Scratch, TEXT("layout.zip"), EFormat::Zip, Case.Entries);
		const FString Stage = Scratch.Path(TEXT("stage"));
		const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Archive}, Stage, 0);
		ASSERT_EQ(Result.Error, EKolvexExtractError::None) << Case.Name << ": " << Result.Detail;
		EXPECT_EQ(Result.Root, Case.Root.IsEmpty() ? Stage : Stage / Case.Root) << Case.Name;
		EXPECT_FALSE(Result.Root.EndsWith(TEXT("/"))) << Case.Name;
	}
}

// The engine's Move waits five seconds and logs an error when a move fails, unless told not to; the extraction
// answers a failed final move of a nested archive's contents itself, at once and without an error line.
TEST(KolvexExtraction, FailedMoveOfTheNestedContentsIsAnsweredAtOnce)
{
	FTempFolder Scratch;
	const FString Inner = MakeArchive(Scratch, TEXT("inner.zip"), EFormat::Zip, {File(TEXT("Content/A.txt"), TEXT("a"))});
	const FString Outer = MakeArchive(Scratch, TEXT("outer.zip"), EFormat::Zip, {FileFrom(TEXT("Pack.zip"), Inner)});
	const FString Stage = Scratch.Path(TEXT("stage"));
	int32 Errors = 0;
	const int32 Listener = StandinLog::AddListener([&Errors](const TCHAR*, ELogVerbosity::Type Verbosity, const FString&)
		{
			Errors += Verbosity <= ELogVerbosity::Error ? 1 : 0;
		});
	StandinFileFaults::SetFailMovesInto(Stage);

	const double Start = FPlatformTime::Seconds();
	const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Outer}, Stage, 0);
	const double Seconds = FPlatformTime::Seconds() - Start;
	StandinFileFaults::Reset();
	StandinLog::RemoveListener(Listener);

	EXPECT_EQ(Result.Error, EKolvexExtractError::WriteFailed);
	EXPECT_EQ(Result.Detail, FString(TEXT("cannot move the nested archive's contents into place")));
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(Stage + TEXT(".inner"))));
	EXPECT_LT(Seconds, 2.0);
	EXPECT_EQ(Errors, 0);
}

TEST(KolvexExtraction, LoneInnerArchiveIsUnwrappedOneLevel)
{
	FTempFolder Scratch;
	const FString Inner = MakeArchive(Scratch, TEXT("inner.zip"), EFormat::Zip,
		{File(TEXT("TreePack/Content/A.txt"), TEXT("a")), File(TEXT("TreePack/Content/B.txt"), TEXT("bb"))});
	const int64 InnerSize = IFileManager::Get().FileSize(*Inner);
	const FString Outer = MakeArchive(Scratch, TEXT("outer.zip"), EFormat::Zip, {FileFrom(TEXT("TreePack.zip"), Inner)});
	const FString Stage = Scratch.Path(TEXT("stage"));
	// A stale sibling from an earlier run must not get in the way.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("stale"), *(Stage + TEXT(".inner/old.txt"))));

	const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Outer}, Stage, 0);
	ASSERT_EQ(Result.Error, EKolvexExtractError::None) << Result.Detail;
	EXPECT_EQ(Result.FileCount, 2);
	EXPECT_EQ(Result.TotalBytes, InnerSize + 3);
	EXPECT_EQ(Result.Root, Stage / TEXT("TreePack"));
	EXPECT_EQ(ReadText(Stage / TEXT("TreePack/Content/B.txt")), FString(TEXT("bb")));
	EXPECT_FALSE(IFileManager::Get().FileExists(*(Stage / TEXT("TreePack.zip"))));
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(Stage + TEXT(".inner"))));
	EXPECT_FALSE(IFileManager::Get().FileExists(*(Stage / TEXT("old.txt"))));

	// Only one level: an archive that holds only an archive that holds only an archive keeps the innermost.
	const FString Middle = MakeArchive(Scratch, TEXT("middle.zip"), EFormat::Zip, {FileFrom(TEXT("inner.zip"), Inner)});
	const FString Twice = MakeArchive(Scratch, TEXT("twice.zip"), EFormat::Zip, {FileFrom(TEXT("middle.zip"), Middle)});
	const FKolvexExtractResult Once = FKolvexArchiveExtractor::Extract({Twice}, Scratch.Path(TEXT("twice")), 0);
	ASSERT_EQ(Once.Error, EKolvexExtractError::None) << Once.Detail;
	EXPECT_EQ(Once.FileCount, 1);
	EXPECT_EQ(IFileManager::Get().FileSize(*Scratch.Path(TEXT("twice/inner.zip"))), InnerSize);
}

TEST(KolvexExtraction, OnlyALoneArchiveFileIsUnwrapped)
{
	FTempFolder Scratch;
	const FString Inner =
		MakeArchive(Scratch, TEXT("inner.zip"), EFormat::Zip, {File(TEXT("Content/A.txt"), TEXT("a"))});
	const FString EmptyInner = MakeArchive(Scratch, TEXT("empty.zip"), EFormat::Zip, {});
	struct FCase
	{
		const TCHAR* Name;
		TArray<FEntry> Entries;
		FString Kept;
	};
	const FCase Cases[] = {
		{TEXT("inside a folder"), {FileFrom(TEXT("sub/pack.zip"), Inner)}, TEXT("sub/pack.zip")},
		{TEXT("with a folder beside it"), {FileFrom(TEXT("pack.zip"), Inner), Directory(TEXT("Docs/"))}, TEXT("pack.zip")},
		{TEXT("no archive"), {File(TEXT("readme.txt"), TEXT("just text"))}, TEXT("readme.txt")},
		{TEXT("an archive with no entries"), {FileFrom(TEXT("empty.zip"), EmptyInner)}, TEXT("empty.zip")},
	};
	for (const FCase& Case : Cases)
	{
		const FString Stage = Scratch.Path(FString(TEXT("stage-")) + Case.Name);
		const FString Archive = MakeArchive(Scratch, FString(Case.Name) + TEXT(".zip"), EFormat::Zip, Case.Entries);
		const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Archive}, Stage, 0);
		ASSERT_EQ(Result.Error, EKolvexExtractError::None) << Case.Name << ": " << Result.Detail;
		EXPECT_EQ(Result.FileCount, 1) << Case.Name;
		EXPECT_TRUE(IFileManager::Get().FileExists(*(Stage / Case.Kept))) << Case.Name;
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(Stage + TEXT(".inner")))) << Case.Name;
	}
}

TEST(KolvexExtraction, FailedInnerArchiveRemovesBothFolders)
{
	struct FCase
	{
		const TCHAR* Name;
		TArray<FEntry> InnerEntries;
		EKolvexExtractError Error;
		FString Detail;
	};
	const FCase Cases[] = {
		{TEXT("unsafe"), {File(TEXT("ok.txt"), TEXT("ok")), File(TEXT("../evil.txt"), TEXT("x"))},
			EKolvexExtractError::UnsafePath, TEXT("../evil.txt")},
	};
	for (const FCase& Case : Cases)
	{
		FTempFolder Scratch;
		const FString Inner = MakeArchive(Scratch, TEXT("inner.tgz"), EFormat::TarGz, Case.InnerEntries);
		const FString Outer = MakeArchive(Scratch, TEXT("outer.zip"), EFormat::Zip, {FileFrom(TEXT("pack.tgz"), Inner)});
		const TArray<FString> Before = Scratch.Tree();

		const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Outer}, Scratch.Path(TEXT("stage")), 0);
		EXPECT_EQ(Result.Error, Case.Error) << Case.Name << ": " << Result.Detail;
		EXPECT_EQ(Result.Detail, Case.Detail) << Case.Name;
		EXPECT_TRUE(Result.Root.IsEmpty()) << Case.Name;
		ExpectNothingLeft(Scratch, Before, Case.Name);
	}
}

// The nested archive's probe and its extraction each get the outer limit, whatever the nested file's own size. Both
// inner archives unpack far past the 32 MiB limit: one is a 29 MiB zip (so twenty times its own size would let it
// through), the other a small bomb. The probe refuses both, having read at most one block past the limit and written
// nothing; the outer pass is all that was ever written.
TEST(KolvexExtraction, NestedArchiveIsHeldToTheOuterLimit)
{
	struct FCase
	{
		const TCHAR* Name;
		EFormat Format;
		TArray<FEntry> InnerEntries;
	};
	const FCase Cases[] = {
		{TEXT("large inner zip"), EFormat::Zip,
			{StoredZeros(TEXT("pad.bin"), 29 * MiB), Zeros(TEXT("Content/zeros.bin"), 64 * MiB)}},
		{TEXT("inner bomb"), EFormat::TarGz, {Zeros(TEXT("zeros.bin"), 256 * MiB)}},
	};
	for (const FCase& Case : Cases)
	{
		FTempFolder Scratch;
		const FString InnerName = Case.Format == EFormat::Zip ? TEXT("pack.zip") : TEXT("pack.tgz");
		const FString Inner = MakeArchive(Scratch, TEXT("inner"), Case.Format, Case.InnerEntries);
		const int64 InnerSize = IFileManager::Get().FileSize(*Inner);
		const FString Outer = MakeArchive(Scratch, TEXT("outer.zip"), EFormat::Zip, {FileFrom(InnerName, Inner)});
		ASSERT_LT(IFileManager::Get().FileSize(*Outer), MiB) << Case.Name;
		const TArray<FString> Before = Scratch.Tree();
		const FString Stage = Scratch.Path(TEXT("stage"));

		const int64 WrittenBefore = BytesWrittenByProcess();
		const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Outer}, Stage, 0);
		const int64 Written = BytesWrittenByProcess() - WrittenBefore;

		EXPECT_EQ(Result.Error, EKolvexExtractError::TooLarge) << Case.Name << ": " << Result.Detail;
		EXPECT_EQ(Result.ArchiveStatus, EKolvexArchiveStatus::Ok) << Case.Name;
		EXPECT_EQ(Result.Detail, Stage / InnerName) << Case.Name;
		EXPECT_TRUE(Result.Root.IsEmpty()) << Case.Name;
		// The outer pass unpacked the inner file; the rest is what the probe read before it stopped.
		const int64 Probed = Result.TotalBytes - InnerSize;
		EXPECT_GT(Probed, MinLimit) << Case.Name;
		EXPECT_LE(Probed, MinLimit + FKolvexArchiveReader::BlockSize) << Case.Name;
		EXPECT_GE(Written, InnerSize) << Case.Name;
		EXPECT_LE(Written, MinLimit + FKolvexArchiveReader::BlockSize) << Case.Name;
		ExpectNothingLeft(Scratch, Before, Case.Name);
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(Stage + TEXT(".inner")))) << Case.Name;
	}
}

TEST(KolvexExtraction, ExistingDestinationIsLeftUntouched)
{
	FTempFolder Scratch;
	const FString Archive = MakeArchive(Scratch, TEXT("pack.zip"), EFormat::Zip, {File(TEXT("Content/A.txt"), TEXT("new"))});

	const FString Folder = Scratch.Path(TEXT("folder"));
	ASSERT_EQ(FKolvexArchiveExtractor::Extract({Archive}, Folder, 0).Error, EKolvexExtractError::None);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("mine"), *(Folder / TEXT("Content/A.txt"))));
	const FString PlainFile = Scratch.Path(TEXT("file"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("a file"), *PlainFile));

	for (const FString& Destination : {Folder, PlainFile, Folder + TEXT("/")})
	{
		const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Archive}, Destination, 0);
		EXPECT_EQ(Result.Error, EKolvexExtractError::WriteFailed) << Destination;
		EXPECT_EQ(Result.ArchiveStatus, EKolvexArchiveStatus::Ok);
		EXPECT_EQ(Result.Detail, FString(TEXT("destination already exists"))) << Destination;
	}
	EXPECT_EQ(ReadText(Folder / TEXT("Content/A.txt")), FString(TEXT("mine")));
	EXPECT_EQ(ReadText(PlainFile), FString(TEXT("a file")));

	// An entry whose path happens to read like that message is still the extraction's own failure to clean up.
	const FString Tricky = MakeArchive(Scratch, TEXT("tricky.tgz"), EFormat::TarGz,
		{Directory(TEXT("destination already exists/")), File(TEXT("destination already exists"), TEXT("x"))});
	const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Tricky}, Scratch.Path(TEXT("tricky")), 0);
	EXPECT_EQ(Result.Error, EKolvexExtractError::WriteFailed);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Scratch.Path(TEXT("tricky"))));
}

TEST(KolvexExtraction, MissingVolumesAndUnreadableArchives)
{
	FTempFolder Scratch;
	const FString Stage = Scratch.Path(TEXT("stage"));
	const FString Missing = Scratch.Path(TEXT("pack.part02.rar"));

	FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Fixture(TEXT("rar5-multi.part01.rar")), Missing}, Stage, 0);
	EXPECT_EQ(Result.Error, EKolvexExtractError::Archive);
	EXPECT_EQ(Result.ArchiveStatus, EKolvexArchiveStatus::MissingVolume);
	EXPECT_EQ(Result.Detail, Missing);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Stage));

	Result = FKolvexArchiveExtractor::Extract({}, Stage, 0);
	EXPECT_EQ(Result.Error, EKolvexExtractError::Archive);
	EXPECT_EQ(Result.ArchiveStatus, EKolvexArchiveStatus::Failed);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Stage));

	TArray<uint8> Truncated;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Truncated, *Fixture(TEXT("tar.tgz"))));
	Truncated.SetNum(Truncated.Num() / 2);
	const FString TruncatedPath = Scratch.Path(TEXT("truncated.tgz"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Truncated, *TruncatedPath));
	const FString TextPath = Scratch.Path(TEXT("notes.zip"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("no archive at all"), *TextPath));

	struct FCase
	{
		FString Path;
		EKolvexArchiveStatus Status;
	};
	const FCase Cases[] = {
		{TextPath, EKolvexArchiveStatus::Unrecognized},
		{TruncatedPath, EKolvexArchiveStatus::Failed},
		{Fixture(TEXT("7z-encrypted.7z")), EKolvexArchiveStatus::Encrypted},
		{Fixture(TEXT("rar5-encrypted.rar")), EKolvexArchiveStatus::Encrypted},
	};
	for (const FCase& Case : Cases)
	{
		const TArray<FString> Before = Scratch.Tree();
		Result = FKolvexArchiveExtractor::Extract({Case.Path}, Stage, 0);
		EXPECT_EQ(Result.Error, EKolvexExtractError::Archive) << Case.Path;
		EXPECT_EQ(Result.ArchiveStatus, Case.Status) << Case.Path << ": " << Result.Detail;
		EXPECT_FALSE(Result.Detail.IsEmpty()) << Case.Path;
		ExpectNothingLeft(Scratch, Before, Case.Path);
	}
}

TEST(KolvexExtraction, VolumeSetExtractsAsOneArchive)
{
	FTempFolder Scratch;
	TArray<FString> Volumes;
	for (int32 Part = 1; Part <= 8; ++Part)
	{
		Volumes.Add(Fixture(FString::Printf(TEXT("rar5-multi.part%02d.rar"), Part)));
	}
	const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe(Volumes);
	ASSERT_EQ(Probe.Status, EKolvexArchiveStatus::Ok) << Probe.Error;
	int32 Files = 0;
	int64 Bytes = 0;
	for (const FKolvexArchiveEntry& Entry : Probe.Entries)
	{
		Files += Entry.bDirectory ? 0 : 1;
		Bytes += Entry.Size;
	}

	const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract(Volumes, Scratch.Path(TEXT("stage")), 0);
	ASSERT_EQ(Result.Error, EKolvexExtractError::None) << Result.Detail;
	EXPECT_EQ(Result.FileCount, Files);
	EXPECT_EQ(Result.TotalBytes, Bytes);
}

// A disk that fills up: the writer buffers small files whole, so their write fails only when the file is closed.
// A file size limit on the process stands in for the full disk (writes past it fail with EFBIG).
TEST(KolvexExtraction, WriteThatFailsOnlyAtCloseIsAWriteFailure)
{
	struct FCase
	{
		const TCHAR* Name;
		FEntry Entry;
	};
	FEntry Small = File(TEXT("Content/small.txt"), FString::ChrN(40 * 1024, TEXT('s')));
	const FCase Cases[] = {
		{TEXT("buffered until close"), Small},
		{TEXT("written in blocks"), Zeros(TEXT("Content/big.bin"), 4 * MiB)},
	};
	for (const FCase& Case : Cases)
	{
		FTempFolder Scratch;
		const FString Archive = MakeArchive(Scratch, TEXT("pack.tgz"), EFormat::TarGz, {Case.Entry});
		ASSERT_LT(IFileManager::Get().FileSize(*Archive), 16 * 1024) << Case.Name;
		const TArray<FString> Before = Scratch.Tree();

		struct rlimit Old;
		ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
		struct rlimit Small16K = Old;
		Small16K.rlim_cur = 16 * 1024;
		void (*OldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
		ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small16K), 0);
		const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Archive}, Scratch.Path(TEXT("stage")), 0);
		setrlimit(RLIMIT_FSIZE, &Old);
		signal(SIGXFSZ, OldHandler);

		EXPECT_EQ(Result.Error, EKolvexExtractError::WriteFailed) << Case.Name;
		EXPECT_EQ(Result.Detail, Case.Entry.Path) << Case.Name;
		EXPECT_EQ(Result.FileCount, 0) << Case.Name;
		ExpectNothingLeft(Scratch, Before, Case.Name);
	}
}

// The worker alone: no clean-up, no nested archive, no package root.
TEST(KolvexExtraction, ExtractToFolderLeavesCleanUpToItsCaller)
{
	FTempFolder Scratch;
	const FString Inner = MakeArchive(Scratch, TEXT("inner.zip"), EFormat::Zip, {File(TEXT("Content/A.txt"), TEXT("a"))});
	const FString Wrapped = MakeArchive(Scratch, TEXT("wrapped.zip"), EFormat::Zip, {FileFrom(TEXT("Pack/pack.zip"), Inner)});
	const FString Lone = MakeArchive(Scratch, TEXT("lone.zip"), EFormat::Zip, {FileFrom(TEXT("pack.zip"), Inner)});
	const FString Evil = MakeArchive(Scratch, TEXT("evil.tgz"), EFormat::TarGz,
		{File(TEXT("Content/first.txt"), TEXT("first")), File(TEXT("../evil.txt"), TEXT("x"))});

	const FString WrappedStage = Scratch.Path(TEXT("wrapped"));
	FKolvexExtractResult Result = FKolvexArchiveExtractor::ExtractToFolder({Wrapped}, WrappedStage, MinLimit);
	ASSERT_EQ(Result.Error, EKolvexExtractError::None) << Result.Detail;
	EXPECT_EQ(Result.Root, WrappedStage);

	Result = FKolvexArchiveExtractor::ExtractToFolder({Lone}, Scratch.Path(TEXT("lone")), MinLimit);
	ASSERT_EQ(Result.Error, EKolvexExtractError::None) << Result.Detail;
	EXPECT_TRUE(IFileManager::Get().FileExists(*Scratch.Path(TEXT("lone/pack.zip"))));

	Result = FKolvexArchiveExtractor::ExtractToFolder({Evil}, Scratch.Path(TEXT("evil")), MinLimit);
	EXPECT_EQ(Result.Error, EKolvexExtractError::UnsafePath);
	EXPECT_EQ(Result.FileCount, 1);
	EXPECT_TRUE(Result.Root.IsEmpty());
	EXPECT_EQ(ReadText(Scratch.Path(TEXT("evil/Content/first.txt"))), FString(TEXT("first")));
	EXPECT_FALSE(IFileManager::Get().FileExists(*Scratch.Path(TEXT("evil.txt"))));

	// The limit is the caller's: exactly MaxTotalBytes passes, one byte less does not.
	Result = FKolvexArchiveExtractor::ExtractToFolder({Evil}, Scratch.Path(TEXT("tight")), 4);
	EXPECT_EQ(Result.Error, EKolvexExtractError::TooLarge);
	EXPECT_EQ(Result.Detail, FString(TEXT("Content/first.txt")));
	const FString Five = MakeArchive(Scratch, TEXT("five.zip"), EFormat::Zip, {File(TEXT("five.txt"), TEXT("12345"))});
	Result = FKolvexArchiveExtractor::ExtractToFolder({Five}, Scratch.Path(TEXT("exact")), 5);
	EXPECT_EQ(Result.Error, EKolvexExtractError::None) << Result.Detail;
	EXPECT_EQ(Result.TotalBytes, 5);
}
