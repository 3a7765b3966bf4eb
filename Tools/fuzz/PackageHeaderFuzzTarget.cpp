// libFuzzer target for the package header reader.
//
// Each input is written to a package file named Rock_1.uasset (a base name with a number, so the name-table
// fallback for numbered names is exercised too) and read twice, without and with references, as the install planner
// and the dependency scan read it. The run stops (abort, so libFuzzer keeps the input) when the result breaks the
// reader's promises: a valid result without a long name, a result that is both valid and from a newer engine,
// references that are no long names, or references asked for without asking. AddressSanitizer (with leak
// detection) watches the memory side, and run.sh sets a malloc limit, so an allocation sized by an unchecked count
// from the file stops the run as well.
//
// Started with KOLVEX_FUZZ_WRITE_SEEDS=<folder>, the program writes its seeds there instead and exits: packages
// saved by the stand-in's package writer (narrow and wide names, a redirector to another package, the same package
// in the other byte order) and the 256-byte header from the future that the detection checks use.

#include "Curves/CurveFloat.h"
#include "HAL/FileManagerLog.h"
#include "Package/KolvexPackageHeaders.h"
#include "Misc/PackageName.h"
#include "Standin/StandinPackageFiles.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
	fs::path InputFile;

	[[noreturn]] void Violation(const char* What)
	{
		std::fprintf(stderr, "\n*** package header invariant broken: %s\n", What);
		std::fflush(stderr);
		std::abort();
	}

	FString ToFString(const fs::path& Path)
	{
		return FString(UTF8_TO_TCHAR(Path.string().c_str()));
	}

	void SaveCurve(const fs::path& Folder, const TCHAR* PackageName)
	{
		UPackage* Package = CreatePackage(PackageName);
		UCurveFloat* Curve = NewObject<UCurveFloat>(Package, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
		const FString File = ToFString(Folder / (std::string(TCHAR_TO_UTF8(*FPackageName::GetShortName(PackageName))) + ".uasset"));
		if (!UPackage::SavePackage(Package, Curve, RF_Public | RF_Standalone, *File))
		{
			Violation("a seed could not be saved");
		}
	}

	void WriteSeeds(const fs::path& Folder)
	{
		fs::create_directories(Folder);
		const fs::path Narrow = Folder / "narrow";
		const fs::path Wide = Folder / "wide";
		const fs::path Redirect = Folder / "redirect";
		for (const fs::path& Each : {Narrow, Wide, Redirect})
		{
			fs::create_directories(Each);
		}
		SaveCurve(Narrow, TEXT("/Game/Props/Rock_1"));
		SaveCurve(Wide, TEXT("/Game/森林/Rock_1"));

		UPackage* Target = CreatePackage(TEXT("/Game/Target/Thing"));
		UCurveFloat* TargetCurve = NewObject<UCurveFloat>(Target, FName(TEXT("Target")), RF_Public | RF_Standalone);
		UPackage* Package = CreatePackage(TEXT("/TreeTools/Meshes/Rock_1"));
		UObjectRedirector* Redirector = NewObject<UObjectRedirector>(Package, FName(TEXT("Rock_1")), RF_Public | RF_Standalone);
		Redirector->DestinationObject = TargetCurve;
		if (!UPackage::SavePackage(Package, Redirector, RF_Public | RF_Standalone, *ToFString(Redirect / "Rock_1.uasset")))
		{
			Violation("the redirector seed could not be saved");
		}

		// libFuzzer reads every file of the corpus folder: move the packages up and drop the sub-folders.
		fs::rename(Narrow / "Rock_1.uasset", Folder / "seed-narrow.uasset");
		fs::rename(Wide / "Rock_1.uasset", Folder / "seed-wide.uasset");
		fs::rename(Redirect / "Rock_1.uasset", Folder / "seed-redirector.uasset");
		for (const fs::path& Each : {Narrow, Wide, Redirect})
		{
			fs::remove_all(Each);
		}
		if (!StandinPackageFiles::SaveSwapped(ToFString(Folder / "seed-narrow.uasset"), ToFString(Folder / "seed-swapped.uasset")))
		{
			Violation("the swapped seed could not be written");
		}

		// Tag, legacy file version -99, zeros.
		unsigned char Future[256] = {0xC1, 0x83, 0x2A, 0x9E, 0x9D, 0xFF, 0xFF, 0xFF};
		FILE* File = std::fopen((Folder / "seed-future.uasset").c_str(), "wb");
		if (File == nullptr || std::fwrite(Future, 1, sizeof(Future), File) != sizeof(Future) || std::fclose(File) != 0)
		{
			Violation("the future seed could not be written");
		}
	}

	bool IsLongName(const FString& Name)
	{
		return Name.StartsWith(TEXT("/"));
	}
}

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
	// Short reads of hostile files are warnings of the file layer; printing each would drown the run.
	LogFileManager.SetVerbosity(ELogVerbosity::Error);
	if (const char* SeedFolder = std::getenv("KOLVEX_FUZZ_WRITE_SEEDS"))
	{
		WriteSeeds(SeedFolder);
		std::exit(0);
	}
	const char* Base = std::getenv("KOLVEX_FUZZ_WORK");
	std::string Template = std::string(Base != nullptr ? Base : "/tmp") + "/kolvex-package-fuzz-XXXXXX";
	if (mkdtemp(Template.data()) == nullptr)
	{
		Violation("no work folder");
	}
	InputFile = fs::path(Template) / "Rock_1.uasset";
	std::atexit([]
	{
		std::error_code Ignored;
		fs::remove_all(InputFile.parent_path(), Ignored);
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FILE* File = std::fopen(InputFile.c_str(), "wb");
	if (File == nullptr || (Size > 0 && std::fwrite(Data, 1, Size, File) != Size) || std::fclose(File) != 0)
	{
		Violation("the input could not be written");
	}
	const FString Path = ToFString(InputFile);

	const FKolvexPackageDetails Plain = KolvexDetect::ReadPackageDetails(Path, false);
	const FKolvexPackageDetails WithReferences = KolvexDetect::ReadPackageDetails(Path, true);
	for (const FKolvexPackageDetails* Details : {&Plain, &WithReferences})
	{
		if (Details->bValid != IsLongName(Details->PackageName))
		{
			Violation("bValid disagrees with the package name");
		}
		if (Details->bValid && Details->bNewerEngine)
		{
			Violation("valid and from a newer engine at once");
		}
	}
	if (Plain.References.Num() != 0)
	{
		Violation("references read without being asked for");
	}
	if (Plain.bNewerEngine != WithReferences.bNewerEngine || Plain.SavedBy != WithReferences.SavedBy
		|| !Plain.PackageName.Equals(WithReferences.PackageName, ESearchCase::CaseSensitive))
	{
		Violation("the header read differently with references");
	}
	for (const FString& Reference : WithReferences.References)
	{
		if (!IsLongName(Reference))
		{
			Violation("a reference that is no long name");
		}
	}
	return 0;
}
