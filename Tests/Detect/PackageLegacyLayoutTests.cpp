#include "DetectTestSupport.h"
#include "Package/KolvexPackageHeaders.h"
#include "Misc/EngineVersion.h"
#include "Standin/StandinPackageFiles.h"

#include <gtest/gtest.h>

using namespace KolvexDetectTest;

namespace
{
	/** Bytes the summary of Legacy with CustomCount custom versions adds to a -7 summary without custom versions. */
	int64 ExpectedExtraSummaryBytes(int32 Legacy, int32 CustomCount)
	{
		int64 Extra = 0;
		if (Legacy == -4)
		{
			// No UE3 version.
			Extra -= 4;
		}
		if (Legacy > -2)
		{
			// No custom version count.
			Extra -= 4;
		}
		else
		{
			// An int32 tag and version; a GUID, version and the name "StandinCustom<n>" as an FString; a GUID and version.
			const int64 EntryBytes = Legacy == -2 ? 8 : (Legacy >= -5 ? 20 + 4 + 15 : 20);
			Extra += CustomCount * EntryBytes;
		}
		if (Legacy > -7)
		{
			// The texture-allocation count.
			Extra += 4;
		}
		return Extra;
	}
}

// Packages saved by older engines, in each legacy layout the engine still loads, read exactly as the same package in
// 4.26's own layout at the same file version: name, saved-by version (from the bare changelist before the engine
// version object) and references. A layout from a newer engine reads as a newer engine's.
TEST(KolvexPackageLegacyLayouts, EveryLegacyLayoutReadsAsTheCurrentOne)
{
	FTempFolder Scratch;
	const FString Saved = SavePackage(Scratch.Folder(TEXT("saved")), TEXT("/Game/Props/Rock"), TEXT("/TreeTools/Trees/Oak"));
	const TArray<FString> References = {TEXT("/Game/Props/Rock"), TEXT("/Script/CoreUObject"), TEXT("/Script/Engine"),
		TEXT("/TreeTools/Trees/Oak")};
	// A 4.5-era changelist for the files that store only a changelist.
	constexpr int64 OldChangelist = 2370471;

	int32 Index = 0;
	for (const int32 Version : {335, 336, 443, 444, 503, 504, 522})
	{
		for (const int64 Changelist : {int64(0), OldChangelist})
		{
			const FEngineVersion& Saving = FEngineVersion::Current();
			FEngineVersion ExpectedSavedBy(Saving.GetMajor(), Saving.GetMinor(), Saving.GetPatch(), uint32(Changelist),
				Saving.GetBranch());
			if (Version < 336)
			{
				ExpectedSavedBy = Changelist != 0 ? FEngineVersion(4, 0, 0, uint32(Changelist), FString()) : FEngineVersion();
			}
			StandinPackageFiles::FLegacyForm CurrentForm;
			CurrentForm.FileVersionUE4 = Version;
			CurrentForm.Changelist = Changelist;
			const FString Current = Scratch.Folder(FString::Printf(TEXT("current-%d-%d"), Version, int32(Changelist != 0)))
				/ TEXT("Rock.uasset");
			ASSERT_TRUE(StandinPackageFiles::SaveLegacy(Saved, Current, CurrentForm));
			const FKolvexPackageDetails Expected = KolvexDetect::ReadPackageDetails(Current, true);
			EXPECT_TRUE(Expected.bValid) << Version;
			EXPECT_EQ(Expected.PackageName, TEXT("/Game/Props/Rock")) << Version;
			EXPECT_EQ(Expected.SavedBy, ExpectedSavedBy) << Version << " changelist " << Changelist;
			EXPECT_EQ(Expected.References, References) << Version;
			const int32 CurrentNameOffset = ReadInt32(Current, Offsets::NameOffset);

			for (const int32 Legacy : {-1, -2, -3, -4, -5, -6, -7})
			{
				for (const int32 CustomCount : {0, 2})
				{
					const FString Case = FString::Printf(TEXT("legacy %d, file version %d, %d custom versions, changelist %d"),
						Legacy, Version, CustomCount, int32(Changelist));
					StandinPackageFiles::FLegacyForm Form = CurrentForm;
					Form.LegacyFileVersion = Legacy;
					Form.CustomVersionCount = CustomCount;
					const FString Folder = Scratch.Folder(FString::Printf(TEXT("%d"), Index++));
					const FString File = Folder / TEXT("Rock.uasset");
					ASSERT_TRUE(StandinPackageFiles::SaveLegacy(Saved, File, Form)) << Case;

					// The name table starts where the layout's fields end: the writer wrote the layout described above.
					const int64 NameOffsetField = Offsets::NameOffset + (Legacy == -4 ? -4 : 0) + (Legacy > -2 ? -4 : 0)
						+ (Legacy <= -2 ? CustomCount * (Legacy == -2 ? 8 : (Legacy >= -5 ? 39 : 20)) : 0);
					EXPECT_EQ(ReadInt32(File, NameOffsetField), CurrentNameOffset + ExpectedExtraSummaryBytes(Legacy, CustomCount)) << Case;

					const FKolvexPackageDetails Details = KolvexDetect::ReadPackageDetails(File, true);
					EXPECT_EQ(Details.bValid, Expected.bValid) << Case;
					EXPECT_EQ(Details.bNewerEngine, Expected.bNewerEngine) << Case;
					EXPECT_EQ(Details.PackageName, Expected.PackageName) << Case;
					EXPECT_EQ(Details.SavedBy, Expected.SavedBy) << Case;
					EXPECT_EQ(Details.References, Expected.References) << Case;
					const FKolvexPackageInfo Info = KolvexDetect::ReadPackageInfo(File);
					EXPECT_TRUE(Info.bValid) << Case;
					EXPECT_EQ(Info.PackageName, Expected.PackageName) << Case;
					EXPECT_EQ(Info.SavedBy, Expected.SavedBy) << Case;
				}
			}
		}
	}

	// Below -7: a newer engine's layout, whatever follows.
	StandinPackageFiles::FLegacyForm Newer;
	Newer.LegacyFileVersion = -8;
	Newer.CustomVersionCount = 2;
	const FString NewerFile = Scratch.Folder(TEXT("newer")) / TEXT("Rock.uasset");
	ASSERT_TRUE(StandinPackageFiles::SaveLegacy(Saved, NewerFile, Newer));
	const FKolvexPackageDetails NewerDetails = KolvexDetect::ReadPackageDetails(NewerFile, true);
	EXPECT_TRUE(NewerDetails.bNewerEngine);
	EXPECT_FALSE(NewerDetails.bValid);
	EXPECT_EQ(NewerDetails.PackageName, FString());
	EXPECT_EQ(NewerDetails.SavedBy, FEngineVersion());
}
