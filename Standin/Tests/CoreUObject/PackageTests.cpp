#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "StandinTestTemp.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string PackageUtf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}
}

// One package per long name, ignoring case; a package marked pending kill counts as gone.
TEST(CoreUObjectPackages, CreatePackageFindsOrMakes)
{
	UPackage* const Package = CreatePackage(TEXT("/Game/StandinTests/Rock_1"));
	EXPECT_EQ(PackageUtf8(Package->GetName()), "/Game/StandinTests/Rock_1");
	EXPECT_EQ(CreatePackage(TEXT("/game/standintests/ROCK_1")), Package);
	EXPECT_NE(CreatePackage(TEXT("/Game/StandinTests/Rock_2")), Package);
	Package->MarkPendingKill();
	EXPECT_NE(CreatePackage(TEXT("/Game/StandinTests/Rock_1")), Package);
}

// Saving writes the file, clears the dirty flag, and refuses what the stand-in does not write.
TEST(CoreUObjectPackages, SavePackageWritesAndRefuses)
{
	const std::string Made = StandinTestTemp::MakeFolder("standin-packages");
	ASSERT_FALSE(Made.empty());
	const FString Dir = UTF8_TO_TCHAR(Made.c_str());

	UPackage* const Package = CreatePackage(TEXT("/Game/StandinTests/Saved"));
	UObjectRedirector* const Redirector = NewObject<UObjectRedirector>(Package, FName(TEXT("Saved")), RF_Public | RF_Standalone);
	Package->SetDirtyFlag(true);
	const FString File = Dir / TEXT("Sub/Saved.uasset");
	EXPECT_TRUE(UPackage::SavePackage(Package, Redirector, RF_Public | RF_Standalone, *File));
	EXPECT_FALSE(Package->IsDirty());
	EXPECT_GT(IFileManager::Get().FileSize(*File), 64);

	UObjectRedirector* const Elsewhere = NewObject<UObjectRedirector>(CreatePackage(TEXT("/Game/StandinTests/Other")));
	Package->SetDirtyFlag(true);
	EXPECT_FALSE(UPackage::SavePackage(Package, Elsewhere, RF_Public, *(Dir / TEXT("Other.uasset")), GError, nullptr, false, true, SAVE_NoError));
	EXPECT_FALSE(UPackage::SavePackage(Package, Redirector, RF_Public, *(Dir / TEXT("Swapped.uasset")), GError, nullptr, true, true, SAVE_NoError));
	EXPECT_TRUE(Package->IsDirty());
	EXPECT_FALSE(IFileManager::Get().FileExists(*(Dir / TEXT("Other.uasset"))));
	EXPECT_FALSE(IFileManager::Get().FileExists(*(Dir / TEXT("Swapped.uasset"))));
	IFileManager::Get().DeleteDirectory(*Dir, false, true);
}

// Long package names: valid roots and characters, short names, files under the mount table.
TEST(CoreUObjectPackages, PackageNamesAndMountPoints)
{
	struct FCase
	{
		const TCHAR* Name;
		bool bValid;
		bool bValidWithReadOnlyRoots;
	};
	const FCase Cases[] = {
		{TEXT("/Game/Trees/Oak"), true, true},
		{TEXT("/Game/森林"), true, true},
		{TEXT("/Script/Engine"), false, true},
		{TEXT("/Unmounted/Oak"), false, false},
		{TEXT("Game/Oak"), false, false},
		{TEXT("/Game/Oak/"), false, false},
		{TEXT("/Game//Oak"), false, false},
		{TEXT("/Game/Oak.Oak"), false, false},
		{TEXT("/Game/Big Oak"), false, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPackageName::IsValidLongPackageName(Case.Name), Case.bValid) << PackageUtf8(Case.Name);
		EXPECT_EQ(FPackageName::IsValidLongPackageName(Case.Name, true), Case.bValidWithReadOnlyRoots) << PackageUtf8(Case.Name);
	}
	EXPECT_EQ(PackageUtf8(FPackageName::GetShortName(TEXT("/Game/Trees/Oak"))), "Oak");
	EXPECT_EQ(PackageUtf8(FPackageName::GetShortName(TEXT("Oak"))), "Oak");

	const std::string Made = StandinTestTemp::MakeFolder("standin-mounts");
	ASSERT_FALSE(Made.empty());
	const FString Content = FString(UTF8_TO_TCHAR(Made.c_str())) + TEXT("/");
	EXPECT_FALSE(FPackageName::MountPointExists(TEXT("/TreeTools/")));
	FPackageName::RegisterMountPoint(TEXT("/TreeTools/"), Content);
	EXPECT_TRUE(FPackageName::MountPointExists(TEXT("/treetools/")));
	EXPECT_TRUE(FPackageName::IsValidLongPackageName(TEXT("/TreeTools/Leaf")));
	EXPECT_EQ(PackageUtf8(FPackageName::LongPackageNameToFilename(TEXT("/TreeTools/Icons/Leaf"), TEXT(".uasset"))),
		PackageUtf8(Content + TEXT("Icons/Leaf.uasset")));
	EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/TreeTools/Icons/Leaf")));
	UPackage* const Leaf = CreatePackage(TEXT("/TreeTools/Icons/Leaf"));
	ASSERT_TRUE(UPackage::SavePackage(Leaf, nullptr, RF_Public, *(Content + TEXT("Icons/Leaf.umap"))));
	FString Found;
	EXPECT_TRUE(FPackageName::DoesPackageExist(TEXT("/TreeTools/Icons/Leaf"), nullptr, &Found));
	EXPECT_EQ(PackageUtf8(Found), PackageUtf8(Content + TEXT("Icons/Leaf.umap")));
	FString Unused;
	EXPECT_FALSE(FPackageName::TryConvertLongPackageNameToFilename(TEXT("/Script/Engine"), Unused));
	FPackageName::UnRegisterMountPoint(TEXT("/TreeTools/"), Content);
	EXPECT_FALSE(FPackageName::MountPointExists(TEXT("/TreeTools/")));
	IFileManager::Get().DeleteDirectory(*Content, false, true);
}
