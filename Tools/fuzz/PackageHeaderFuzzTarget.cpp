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
// The stand-in's summary and name-table readers trust the file as the engine's do and stop the process (check) where
// the engine's would overrun or allocate without bound, so any input that the reader hands them unchecked ends the
// run as a crash.
//
// Started with KOLVEX_FUZZ_WRITE_SEEDS=<folder>, the program writes its seeds there instead and exits: packages
// saved by the stand-in's package writer (narrow and wide names, a redirector to another package, the same package
// in the other byte order), the same package in every older summary layout (with and without custom versions, before
// and after the engine version object, the compatible version and name hashes), copies with one forged count or
// length each (texture allocations, negative and oversized counts, string and name lengths), and the 256-byte header
// from the future that the detection checks use. Besides libFuzzer's own mutations, a mutator writes the numbers that
// matter to these readers (0, -1, MIN_int32, MAX_int32, the name size and its neighbours, the bytes left and their
// neighbours) over a 32-bit field of the header.

#include "Curves/CurveFloat.h"
#include "HAL/FileManagerLog.h"
#include "Package/KolvexPackageHeaders.h"
#include "Misc/PackageName.h"
#include "Standin/StandinPackageFiles.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdint>
#include <random>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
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

	void WriteLayoutSeeds(const fs::path& Folder);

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

		WriteLayoutSeeds(Folder);

		// Tag, legacy file version -99, zeros.
		unsigned char Future[256] = {0xC1, 0x83, 0x2A, 0x9E, 0x9D, 0xFF, 0xFF, 0xFF};
		FILE* File = std::fopen((Folder / "seed-future.uasset").c_str(), "wb");
		if (File == nullptr || std::fwrite(Future, 1, sizeof(Future), File) != sizeof(Future) || std::fclose(File) != 0)
		{
			Violation("the future seed could not be written");
		}
	}

	std::vector<uint8_t> ReadSeed(const fs::path& File)
	{
		std::vector<uint8_t> Bytes(fs::file_size(File));
		FILE* Stream = std::fopen(File.c_str(), "rb");
		if (Stream == nullptr || std::fread(Bytes.data(), 1, Bytes.size(), Stream) != Bytes.size() || std::fclose(Stream) != 0)
		{
			Violation("a seed could not be read back");
		}
		return Bytes;
	}

	void WriteSeed(const fs::path& File, const std::vector<uint8_t>& Bytes)
	{
		FILE* Stream = std::fopen(File.c_str(), "wb");
		if (Stream == nullptr || std::fwrite(Bytes.data(), 1, Bytes.size(), Stream) != Bytes.size() || std::fclose(Stream) != 0)
		{
			Violation("a seed could not be written");
		}
	}

	int32_t GetInt32(const std::vector<uint8_t>& Bytes, size_t Offset)
	{
		return int32_t(uint32_t(Bytes[Offset]) | uint32_t(Bytes[Offset + 1]) << 8 | uint32_t(Bytes[Offset + 2]) << 16
			| uint32_t(Bytes[Offset + 3]) << 24);
	}

	void PutInt32(std::vector<uint8_t>& Bytes, size_t Offset, int32_t Value)
	{
		for (size_t Index = 0; Index < 4; ++Index)
		{
			Bytes[Offset + Index] = uint8_t(uint32_t(Value) >> (8 * Index));
		}
	}

	/**
	 * Older layouts of the narrow seed, and copies of it with one forged number each. Offsets are those of the writer's
	 * 4.26 layout (no custom versions, folder name "None"); the fields from the compression flags on have fixed sizes
	 * and are counted back from the name table.
	 */
	void WriteLayoutSeeds(const fs::path& Folder)
	{
		const FString Narrow = ToFString(Folder / "seed-narrow.uasset");
		struct FLayoutSeed
		{
			const char* Name;
			int32 Legacy;
			int32 Version;
			int32 CustomCount;
			int64 Changelist;
		};
		const FLayoutSeed Layouts[] = {
			{"seed-legacy-1-v400", -1, 400, 0, -1},
			{"seed-legacy-2-v335", -2, 335, 2, 2370471},
			{"seed-legacy-3-v443", -3, 443, 1, -1},
			{"seed-legacy-4-v503", -4, 503, 0, -1},
			{"seed-legacy-5-v504", -5, 504, 1, -1},
			{"seed-legacy-6-v522", -6, 522, 2, -1},
			{"seed-legacy-8", -8, 522, 2, -1},
		};
		for (const FLayoutSeed& Layout : Layouts)
		{
			StandinPackageFiles::FLegacyForm Form;
			Form.LegacyFileVersion = Layout.Legacy;
			Form.FileVersionUE4 = Layout.Version;
			Form.CustomVersionCount = Layout.CustomCount;
			Form.Changelist = Layout.Changelist;
			if (!StandinPackageFiles::SaveLegacy(Narrow, ToFString(Folder / (std::string(Layout.Name) + ".uasset")), Form))
			{
				Violation("a layout seed could not be written");
			}
		}

		const std::vector<uint8_t> Current = ReadSeed(Folder / "seed-narrow.uasset");
		const std::vector<uint8_t> Older = ReadSeed(Folder / "seed-legacy-6-v522.uasset");
		const size_t NameOffset = size_t(GetInt32(Current, 45));
		const size_t OlderNameOffset = size_t(GetInt32(Older, 45 + 2 * 20));
		struct FForgedSeed
		{
			const char* Name;
			bool bOlder;
			size_t Offset;
			int32_t Value;
		};
		const FForgedSeed Forged[] = {
			{"seed-forged-texture-allocations", true, OlderNameOffset - 32, 1},
			{"seed-forged-custom-count", false, 20, -1},
			{"seed-forged-folder-length", false, 28, 100000},
			{"seed-forged-folder-min", false, 28, INT32_MIN},
			{"seed-forged-generations", false, 129, 1000},
			{"seed-forged-compressed-chunks", false, NameOffset - 40, -1},
			{"seed-forged-packages-to-cook", false, NameOffset - 32, INT32_MAX},
			{"seed-forged-chunk-ids", false, NameOffset - 12, 1000},
			{"seed-forged-name-count", false, 41, 999999},
			{"seed-forged-name-zero", false, NameOffset, 0},
			{"seed-forged-name-min", false, NameOffset, INT32_MIN},
			{"seed-forged-name-1025", false, NameOffset, 1025},
			{"seed-forged-name-wide-1025", false, NameOffset, -1025},
			{"seed-forged-name-past-end", false, Current.size() - 13, 600},
		};
		for (const FForgedSeed& Seed : Forged)
		{
			std::vector<uint8_t> Bytes = Seed.bOlder ? Older : Current;
			PutInt32(Bytes, Seed.Offset, Seed.Value);
			WriteSeed(Folder / (std::string(Seed.Name) + ".uasset"), Bytes);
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

extern "C" size_t LLVMFuzzerMutate(uint8_t* Data, size_t Size, size_t MaxSize);

// Half of the mutations write a number that the header's readers treat specially over a 32-bit field of the first
// kilobyte (counts, lengths and flags all live there in a small package); the rest are libFuzzer's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* Data, size_t Size, size_t MaxSize, unsigned int Seed)
{
	std::minstd_rand Random(Seed);
	if (Size < 8 || Random() % 2 == 0)
	{
		return LLVMFuzzerMutate(Data, Size, MaxSize);
	}
	const size_t Offset = Random() % (std::min<size_t>(Size, 1024) - 3);
	const int32_t Left = int32_t(Size - Offset - 4);
	const int32_t Values[] = {0, 1, -1, 2, -2, INT32_MIN, INT32_MAX, 1023, 1024, 1025, -1024, -1025, Left, Left + 1,
		Left / 2, Left / 2 + 1, -Left, -(Left / 2) - 1, Left / 4 + 1, Left / 8 + 1, Left / 20 + 1};
	const int32_t Value = Values[Random() % (sizeof(Values) / sizeof(Values[0]))];
	for (size_t Index = 0; Index < 4; ++Index)
	{
		Data[Offset + Index] = uint8_t(uint32_t(Value) >> (8 * Index));
	}
	return Size;
}
