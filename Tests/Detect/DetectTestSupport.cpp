#include "DetectTestSupport.h"

#include "Curves/CurveFloat.h"
#include "HAL/FileManager.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "StandinTestTemp.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

std::ostream& operator<<(std::ostream& Stream, const FString& Text)
{
	return Stream << KolvexTestUtil::ToStd(Text);
}

namespace KolvexDetectTest
{
	FString SavePackage(const FString& Folder, const FString& PackageName, const FString& TargetPackageName, const FString& FileName)
	{
		const FString ShortName = FPackageName::GetShortName(PackageName);
		UPackage* Package = CreatePackage(*PackageName);
		UObject* Base = nullptr;
		if (TargetPackageName.IsEmpty())
		{
			Base = NewObject<UCurveFloat>(Package, FName(*ShortName), RF_Public | RF_Standalone);
		}
		else
		{
			UPackage* TargetPackage = CreatePackage(*TargetPackageName);
			UCurveFloat* Target = NewObject<UCurveFloat>(TargetPackage, FName(TEXT("Target")), RF_Public | RF_Standalone);
			UObjectRedirector* Redirector = NewObject<UObjectRedirector>(Package, FName(*ShortName), RF_Public | RF_Standalone);
			Redirector->DestinationObject = Target;
			Base = Redirector;
		}
		const FString File = Folder / ((FileName.IsEmpty() ? ShortName : FileName) + TEXT(".uasset"));
		EXPECT_TRUE(UPackage::SavePackage(Package, Base, RF_Public | RF_Standalone, *File)) << File;
		// As the engine's tests do: the objects go, the file stays.
		Base->ClearFlags(RF_Public | RF_Standalone);
		Base->MarkPendingKill();
		Package->MarkPendingKill();
		return File;
	}

	TArray<uint8> ReadBytes(const FString& File)
	{
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *File);
		return Bytes;
	}

	void WriteBytes(const FString& File, const TArray<uint8>& Bytes)
	{
		EXPECT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *File)) << File;
	}

	void PatchInt32(const FString& File, int64 Offset, int32 Value)
	{
		TArray<uint8> Bytes = ReadBytes(File);
		ASSERT_LE(Offset + 4, Bytes.Num()) << File;
		for (int32 Index = 0; Index < 4; ++Index)
		{
			Bytes[Offset + Index] = uint8(uint32(Value) >> (8 * Index));
		}
		WriteBytes(File, Bytes);
	}

	int32 ReadInt32(const FString& File, int64 Offset)
	{
		const TArray<uint8> Bytes = ReadBytes(File);
		if (Offset + 4 > Bytes.Num())
		{
			ADD_FAILURE() << "no int32 at " << Offset << " of " << File;
			return 0;
		}
		uint32 Value = 0;
		for (int32 Index = 0; Index < 4; ++Index)
		{
			Value |= uint32(Bytes[Offset + Index]) << (8 * Index);
		}
		return int32(Value);
	}

	FKolvexInstallPlan MakePlan(const FString& PackageDir, const TArray<FString>& Folders)
	{
		FKolvexInstallPlan Plan;
		Plan.PackageDir = PackageDir;
		Plan.ProjectDir = PackageDir + TEXT("-project");
		for (const FString& Folder : Folders)
		{
			AddItem(Plan, Folder, TEXT("Content/") + Folder);
		}
		return Plan;
	}

	void AddItem(FKolvexInstallPlan& Plan, const FString& Source, const FString& Dest)
	{
		Plan.Items.Add({Plan.PackageDir / Source, Dest});
		if (Dest.StartsWith(TEXT("Plugins/")))
		{
			Plan.PluginNames.Add(Dest.Mid(8));
		}
	}
}
