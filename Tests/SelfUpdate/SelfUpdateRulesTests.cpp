#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Common/KolvexJson.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "KolvexTestSupport.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Common/KolvexFileLock.h"

#include <gtest/gtest.h>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

// Dotted versions compare part by part as numbers, whatever follows a part's digits.
TEST(KolvexSelfUpdateRules, ComparesVersionsNumerically)
{
	struct FCase
	{
		const TCHAR* A;
		const TCHAR* B;
		int32 Expected;
	};
	const FCase Cases[] =
	{
		{ TEXT("1.9.2"), TEXT("1.10.0"), -1 },
		{ TEXT("1.2"), TEXT("1.2.0"), 0 },
		{ TEXT("1.2.0-beta"), TEXT("1.2.0"), 0 },
		{ TEXT("0-beta"), TEXT("0"), 0 },
		{ TEXT("beta"), TEXT("0.0"), 0 },
		{ TEXT(""), TEXT(""), 0 },
		{ TEXT("1..2"), TEXT("1.2"), 0 },
		{ TEXT("2.0"), TEXT("1.99.99"), 1 },
		// A run of digits too long for 64 bits is held at the largest value, not wrapped into a small or negative one.
		{ TEXT("1.123456789012345678901234567890"), TEXT("1.9223372036854775806"), 1 },
		{ TEXT("1.123456789012345678901234567890"), TEXT("1.987654321098765432109876543210"), 0 },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(KolvexSelfUpdate::CompareVersions(Case.A, Case.B), Case.Expected) << ToStd(Case.A) << " vs " << ToStd(Case.B);
		EXPECT_EQ(KolvexSelfUpdate::CompareVersions(Case.B, Case.A), -Case.Expected) << ToStd(Case.B) << " vs " << ToStd(Case.A);
	}
}

TEST(KolvexSelfUpdateRules, StateFromRunningLatestAndMinimum)
{
	struct FCase
	{
		const TCHAR* Running;
		const TCHAR* Latest;
		const TCHAR* Minimum;
		EKolvexUpdateState Expected;
	};
	const FCase Cases[] =
	{
		{ TEXT("1.0.0"), TEXT("1.2.0"), TEXT("1.1.0"), EKolvexUpdateState::Required },
		{ TEXT("1.0.0"), TEXT("1.2.0"), TEXT(""), EKolvexUpdateState::Available },
		{ TEXT("1.2.0"), TEXT("1.2.0"), TEXT("1.1.0"), EKolvexUpdateState::UpToDate },
		{ TEXT("1.3.0"), TEXT("1.2.0"), TEXT(""), EKolvexUpdateState::UpToDate },
		{ TEXT("1.0.0"), TEXT(""), TEXT("2.0.0"), EKolvexUpdateState::Unknown },
		{ TEXT(""), TEXT("1.2.0"), TEXT("1.1.0"), EKolvexUpdateState::Unknown },
	};
	for (const FCase& Case : Cases)
	{
		FKolvexUpdateInfo Info;
		Info.Latest = Case.Latest;
		Info.Minimum = Case.Minimum;
		EXPECT_EQ(KolvexSelfUpdate::GetUpdateState(Case.Running, Info), Case.Expected)
			<< ToStd(Case.Running) << " against " << ToStd(Case.Latest) << "/" << ToStd(Case.Minimum);
	}
	EXPECT_EQ(ToStd(KolvexSelfUpdate::GetUpdateStateName(EKolvexUpdateState::UpToDate)), "up_to_date");
}

// The cache file is exactly the condensed object, UTF-8 without a mark, and reads back whole.
TEST(KolvexSelfUpdateRules, CacheFileBytesAndRoundTrip)
{
	const FTempFolder Temp("kolvex-update-cache");
	const FString Path = Temp.Path("Kolvex/update-check.json");
	FKolvexUpdateInfo Info;
	Info.Latest = TEXT("1.1.0");
	Info.Minimum = TEXT("1.0.0");
	Info.DownloadUrl = TEXT("https://brinmar.example/unreal-plugin/");
	Info.ReleaseVersion = TEXT("1.1.0");
	Info.ReleaseUrl = TEXT("https://brinmar.example/k.zip");
	Info.ReleaseSha256 = TEXT("ab");
	const FDateTime CheckedAt(2026, 12, 18, 1, 2, 3, 45);
	ASSERT_TRUE(KolvexSelfUpdate::SaveCheckCache(Path, CheckedAt, Info));
	EXPECT_EQ(Temp.Read("Kolvex/update-check.json"),
		"{\"checkedAt\":\"2026-12-18T01:02:03.045Z\",\"latest\":\"1.1.0\",\"minimum\":\"1.0.0\","
		"\"downloadUrl\":\"https://brinmar.example/unreal-plugin/\",\"releaseVersion\":\"1.1.0\","
		"\"releaseUrl\":\"https://brinmar.example/k.zip\",\"releaseSha256\":\"ab\"}");

	FDateTime Loaded;
	FKolvexUpdateInfo LoadedInfo;
	ASSERT_TRUE(KolvexSelfUpdate::LoadCheckCache(Path, Loaded, LoadedInfo));
	EXPECT_EQ(Loaded, CheckedAt);
	EXPECT_EQ(ToStd(LoadedInfo.ReleaseUrl), ToStd(Info.ReleaseUrl));
	EXPECT_EQ(ToStd(LoadedInfo.DownloadUrl), ToStd(Info.DownloadUrl));
}

// Editors on other projects share the cache file: while another editor holds its lock, a save leaves the file as it
// is and reports that nothing was saved, at once (it runs on the game thread, which must not wait).
TEST(KolvexSelfUpdateRules, CacheIsSavedOnlyUnderItsLock)
{
	const FTempFolder Temp("kolvex-update-cache-lock");
	const FString Path = Temp.Path("Kolvex/update-check.json");
	FKolvexUpdateInfo Info;
	Info.Latest = TEXT("1.1.0");
	ASSERT_TRUE(KolvexSelfUpdate::SaveCheckCache(Path, FDateTime(2026, 1, 1), Info));
	EXPECT_FALSE(Temp.Exists("Kolvex/update-check.json.lock")) << "no lock file stays";
	const std::string Saved = Temp.Read("Kolvex/update-check.json");

	TUniquePtr<FKolvexFileLock> OtherEditor = FKolvexFileLock::Acquire(Path + TEXT(".lock"), 0.0);
	ASSERT_TRUE(OtherEditor.IsValid());
	Info.Latest = TEXT("2.0.0");
	const double Start = FPlatformTime::Seconds();
	EXPECT_FALSE(KolvexSelfUpdate::SaveCheckCache(Path, FDateTime(2026, 1, 2), Info));
	EXPECT_LT(FPlatformTime::Seconds() - Start, 0.5) << "the save waited for the lock";
	EXPECT_EQ(Temp.Read("Kolvex/update-check.json"), Saved);
	TArray<FString> Temps;
	IFileManager::Get().FindFiles(Temps, *Temp.Path("Kolvex/*.tmp"), true, false);
	EXPECT_EQ(Temps.Num(), 0);

	OtherEditor.Reset();
	EXPECT_TRUE(KolvexSelfUpdate::SaveCheckCache(Path, FDateTime(2026, 1, 2), Info));
	EXPECT_NE(Temp.Read("Kolvex/update-check.json"), Saved);
}

TEST(KolvexSelfUpdateRules, CacheThatDoesNotServe)
{
	const FTempFolder Temp("kolvex-update-cache");
	struct FCase
	{
		const char* Name;
		const char* Bytes;
		bool bServes;
	};
	const FCase Cases[] =
	{
		{ "no-checked-at.json", "{\"latest\":\"1.1.0\"}", false },
		{ "bad-checked-at.json", "{\"checkedAt\":\"yesterday\",\"latest\":\"1.1.0\"}", false },
		{ "not-json.json", "checkedAt=2026-12-18", false },
		{ "array.json", "[{\"checkedAt\":\"2026-12-18T01:02:03.045Z\"}]", false },
		// Members that are missing come back empty, even over what the caller's record held.
		{ "sparse.json", "{\"checkedAt\":\"2026-12-18T01:02:03.045Z\",\"latest\":\"1.1.0\"}", true },
	};
	for (const FCase& Case : Cases)
	{
		Temp.Write(Case.Name, Case.Bytes);
		FDateTime CheckedAt;
		FKolvexUpdateInfo Info;
		Info.Minimum = TEXT("stale");
		EXPECT_EQ(KolvexSelfUpdate::LoadCheckCache(Temp.Path(Case.Name), CheckedAt, Info), Case.bServes) << Case.Name;
		if (Case.bServes)
		{
			EXPECT_EQ(ToStd(Info.Latest), "1.1.0");
			EXPECT_TRUE(Info.Minimum.IsEmpty());
		}
	}
	FDateTime CheckedAt;
	FKolvexUpdateInfo Info;
	EXPECT_FALSE(KolvexSelfUpdate::LoadCheckCache(Temp.Path("missing.json"), CheckedAt, Info));
}

TEST(KolvexSelfUpdateRules, CheckIsDueAfterAnHourOrWhenTheClockWentBack)
{
	const FDateTime Now(2026, 12, 18, 12, 0, 0);
	struct FCase
	{
		int64 AgoTicks;
		bool bDue;
	};
	const FCase Cases[] =
	{
		{ 0, false },
		{ 35999999999LL, false },
		{ 36000000000LL, true },
		{ -1, true },
	};
	for (const FCase& Case : Cases)
	{
		const FDateTime Last = Now - FTimespan(Case.AgoTicks);
		EXPECT_EQ(KolvexSelfUpdate::IsCheckDue(&Last, Now), Case.bDue) << Case.AgoTicks;
	}
	EXPECT_TRUE(KolvexSelfUpdate::IsCheckDue(nullptr, Now));
}

// A release version names a file in the update folder: nothing that could climb out of it is picked.
TEST(KolvexSelfUpdateRules, ReleaseVersionMustNameAFile)
{
	struct FCase
	{
		FString Version;
		bool bValid;
	};
	const FCase Cases[] =
	{
		{ TEXT("1.1.0"), true },
		{ TEXT("1.1.0-beta+7_b"), true },
		{ FString::ChrN(64, TEXT('9')), true },
		{ FString::ChrN(65, TEXT('9')), false },
		{ TEXT(""), false },
		{ TEXT("../../x"), false },
		{ TEXT("1.0/../x"), false },
		{ TEXT("1.0\\x"), false },
		{ TEXT(".1"), false },
		{ TEXT("-1"), false },
		{ TEXT("1 0"), false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(KolvexSelfUpdate::IsValidReleaseVersion(Case.Version), Case.bValid) << ToStd(Case.Version);
	}

	const FString Sha = FString::ChrN(64, TEXT('A'));
	const FString Files = FString::Printf(TEXT("\"files\":[{\"engine\":\"5.8\",\"url\":\"https://h/a.zip\",\"sha256\":\"%s\"}]"), *Sha);
	FKolvexRelease Release;
	EXPECT_FALSE(KolvexSelfUpdate::PickRelease(KolvexJson::Parse(TEXT("{\"latest\":\"1.0/../x\",") + Files + TEXT("}")), TEXT("5.8"), TEXT("Win64"), Release));
	EXPECT_TRUE(Release.Url.IsEmpty());
	ASSERT_TRUE(KolvexSelfUpdate::PickRelease(KolvexJson::Parse(TEXT("{\"latest\":\"1.0.1\",") + Files + TEXT("}")), TEXT("5.8"), TEXT("win64"), Release));
	EXPECT_EQ(ToStd(Release.Sha256), ToStd(Sha.ToLower()));
	EXPECT_FALSE(KolvexSelfUpdate::PickRelease(nullptr, TEXT("5.8"), TEXT("Win64"), Release));
}
