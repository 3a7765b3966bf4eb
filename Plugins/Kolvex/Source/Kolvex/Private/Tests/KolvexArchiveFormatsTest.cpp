// Automation checks of the archive formats the extractor reads.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Archive/KolvexArchiveExtractor.h"
#include "Tests/KolvexTestFixtures.h"

namespace KolvexTest
{
	/** Probes one fixture and expects it to read without error and to list at least MinEntries entries. */
	static bool ExpectProbeOk(FAutomationTestBase& Check, const FString& Name, const int32 MinEntries)
	{
		const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({ FixturePath(Name) });
		Check.TestEqual(FString::Printf(TEXT("%s: no error (%s)"), *Name, *Probe.Error), Probe.Status,
			EKolvexArchiveStatus::Ok);
		Check.TestTrue(FString::Printf(TEXT("%s: has entries"), *Name), Probe.Entries.Num() >= MinEntries);
		return Probe.Status == EKolvexArchiveStatus::Ok;
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexArchiveFormatsTest, "Kolvex.Archive.Formats",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexArchiveFormatsTest::RunTest(const FString& Parameters)
{
	const TCHAR* const Readable[] = { TEXT("7z-lzma2.7z"), TEXT("7z-bcj-lzma2.7z"), TEXT("7z-copy.7z"), TEXT("rar4.rar"),
		TEXT("rar5.rar"), TEXT("rar5-solid.rar"), TEXT("zip.zip"), TEXT("tar.tgz") };
	for (const TCHAR* Name : Readable)
	{
		KolvexTest::ExpectProbeOk(*this, Name, 1);
	}

	// Detection goes by content, never by the file name.
	const FKolvexArchiveProbe Reference = FKolvexArchiveExtractor::Probe({ KolvexTest::FixturePath(TEXT("7z-lzma2.7z")) });
	const TCHAR* const Misnamed[] = { TEXT("7z-misnamed.zip"), TEXT("7z-no-extension") };
	for (const TCHAR* Name : Misnamed)
	{
		const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({ KolvexTest::FixturePath(Name) });
		TestEqual(FString::Printf(TEXT("%s: read as 7z"), Name), Probe.Format, Reference.Format);
		TestEqual(FString::Printf(TEXT("%s: same entries"), Name), Probe.Entries.Num(), Reference.Entries.Num());
	}
	TestTrue(TEXT("7z format is named"), Reference.Format.Contains(TEXT("7-Zip"), ESearchCase::IgnoreCase));

	const FKolvexArchiveProbe Gbk = FKolvexArchiveExtractor::Probe({ KolvexTest::FixturePath(TEXT("zip-gbk.zip")) });
	TestEqual(TEXT("zip-gbk: no error"), Gbk.Status, EKolvexArchiveStatus::Ok);
	TestEqual(TEXT("zip-gbk: one entry"), Gbk.Entries.Num(), 1);
	if (Gbk.Entries.Num() == 1)
	{
		TestEqual(TEXT("zip-gbk: name decoded from GBK"), Gbk.Entries[0].Path, FString(TEXT("设计稿.txt")));
	}

	const TCHAR* const Encrypted[] = { TEXT("7z-encrypted.7z"), TEXT("rar5-encrypted.rar") };
	for (const TCHAR* Name : Encrypted)
	{
		const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({ KolvexTest::FixturePath(Name) });
		TestEqual(FString::Printf(TEXT("%s: encrypted"), Name), Probe.Status, EKolvexArchiveStatus::Encrypted);
	}

	TArray<FString> Volumes;
	for (int32 Part = 1; Part <= 8; ++Part)
	{
		Volumes.Add(KolvexTest::FixturePath(FString::Printf(TEXT("rar5-multi.part0%d.rar"), Part)));
	}
	const FKolvexArchiveProbe AllVolumes = FKolvexArchiveExtractor::Probe(Volumes);
	TestEqual(FString::Printf(TEXT("all volumes: no error (%s)"), *AllVolumes.Error), AllVolumes.Status,
		EKolvexArchiveStatus::Ok);
	// Every listed file exists, so the gap must be found while reading: Failed, not MissingVolume.
	Volumes.RemoveAt(4);
	TestEqual(TEXT("a missing volume is reported"), FKolvexArchiveExtractor::Probe(Volumes).Status,
		EKolvexArchiveStatus::Failed);

	TestEqual(TEXT("a file that does not exist"),
		FKolvexArchiveExtractor::Probe({ KolvexTest::FixturePath(TEXT("nope.7z")) }).Status,
		EKolvexArchiveStatus::MissingVolume);

	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
