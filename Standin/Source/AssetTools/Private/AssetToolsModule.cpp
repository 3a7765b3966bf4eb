#include "AssetToolsModule.h"

#include "AutomatedAssetImportData.h"
#include "CoreGlobals.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "HAL/PlatformFilemanager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Sound/SoundWave.h"
#include "Standin/StandinAssetTools.h"
#include "Templates/UniquePtr.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	struct FAssetToolsState
	{
		TArray<StandinAssetTools::FImportRecord> Imports;
		TSet<FString> RefusedFiles;
		int32 ObjectsPerFile = 1;
	};

	FAssetToolsState& GetAssetToolsState()
	{
		static FAssetToolsState State;
		return State;
	}

	enum class EAssetToolsKind : uint8
	{
		None,
		Texture,
		Mesh,
		Sound,
	};

	EAssetToolsKind GetAssetToolsKind(const FString& Extension)
	{
		static const TSet<FString> Images = {TEXT("png"), TEXT("jpg"), TEXT("jpeg"), TEXT("tga"), TEXT("exr"),
			TEXT("hdr"), TEXT("tif"), TEXT("tiff"), TEXT("psd"), TEXT("bmp")};
		static const TSet<FString> Models = {TEXT("fbx"), TEXT("obj"), TEXT("gltf"), TEXT("glb"), TEXT("usd"),
			TEXT("usda"), TEXT("usdc"), TEXT("usdz"), TEXT("abc")};
		static const TSet<FString> Sounds = {TEXT("wav"), TEXT("mp3"), TEXT("ogg"), TEXT("flac")};
		if (Images.Contains(Extension))
		{
			return EAssetToolsKind::Texture;
		}
		if (Models.Contains(Extension))
		{
			return EAssetToolsKind::Mesh;
		}
		return Sounds.Contains(Extension) ? EAssetToolsKind::Sound : EAssetToolsKind::None;
	}

	/** The first bytes match the format's signature; formats without one need a non-empty file. */
	bool PassesAssetToolsFormTest(const FString& Filename, const FString& Extension)
	{
		const TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Filename));
		if (!Handle.IsValid())
		{
			return false;
		}
		const int64 Size = Handle->Size();
		uint8 Head[8] = {};
		const int64 HeadSize = FMath::Min<int64>(Size, sizeof(Head));
		if (HeadSize <= 0 || !Handle->Read(Head, HeadSize))
		{
			return false;
		}
		const auto StartsWith = [&Head, HeadSize](std::initializer_list<uint8> Signature)
		{
			return HeadSize >= int64(Signature.size()) && std::equal(Signature.begin(), Signature.end(), Head);
		};
		if (Extension == TEXT("png"))
		{
			return StartsWith({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
		}
		if (Extension == TEXT("jpg") || Extension == TEXT("jpeg"))
		{
			return StartsWith({0xFF, 0xD8, 0xFF});
		}
		if (Extension == TEXT("bmp"))
		{
			return StartsWith({'B', 'M'});
		}
		return true;
	}

	/** The file's base name with every character that an object name may not hold replaced by "_". */
	FString MakeAssetToolsObjectName(const FString& Filename)
	{
		static const FString Invalid = TEXT("\"' ,/.:|&!~\n\r\t@#(){}[]=;^%$`\\");
		FString Name = FPaths::GetBaseFilename(Filename);
		for (int32 Index = 0; Index < Name.Len(); ++Index)
		{
			int32 Found = INDEX_NONE;
			if (Invalid.FindChar(Name[Index], Found))
			{
				Name[Index] = TEXT('_');
			}
		}
		return Name;
	}

	bool AssetToolsPackageExists(const FString& PackageName)
	{
		TArray<UObject*> Packages;
		GetObjectsWithOuter(nullptr, Packages, false);
		for (const UObject* Package : Packages)
		{
			if (!Package->IsPendingKill() && Package->GetName() == PackageName)
			{
				return true;
			}
		}
		return FPackageName::DoesPackageExist(PackageName);
	}

	class FStandinAssetTools : public IAssetTools
	{
	public:
		//~ Begin IAssetTools Interface
		virtual TArray<UObject*> ImportAssetsAutomated(const UAutomatedAssetImportData* ImportData) override
		{
			checkf(IsInGameThread(), TEXT("assets are imported on the game thread"));
			StandinAssetTools::FImportRecord Record;
			if (ImportData != nullptr)
			{
				Record.Filenames = ImportData->Filenames;
				Record.DestinationPath = ImportData->DestinationPath;
				Record.bReplaceExisting = ImportData->bReplaceExisting;
			}
			if (ImportData != nullptr && FPackageName::IsValidLongPackageName(ImportData->DestinationPath))
			{
				for (const FString& Filename : ImportData->Filenames)
				{
					Record.Objects.Append(ImportFile(Filename, ImportData->DestinationPath, ImportData->bReplaceExisting));
				}
			}
			UE_LOG(LogStandin, Display, TEXT("Import into %s: %d objects from %d files"), *Record.DestinationPath, Record.Objects.Num(), Record.Filenames.Num());
			GetAssetToolsState().Imports.Add(Record);
			return Record.Objects;
		}
		//~ End IAssetTools Interface

	private:
		static TArray<UObject*> ImportFile(const FString& Filename, const FString& DestinationPath, bool bReplaceExisting)
		{
			TArray<UObject*> Objects;
			const FString Extension = FPaths::GetExtension(Filename).ToLower();
			const EAssetToolsKind Kind = GetAssetToolsKind(Extension);
			if (Kind == EAssetToolsKind::None || GetAssetToolsState().RefusedFiles.Contains(FPaths::GetCleanFilename(Filename))
				|| !PassesAssetToolsFormTest(Filename, Extension))
			{
				return Objects;
			}
			const FString Name = MakeAssetToolsObjectName(Filename);
			const FString PackageName = DestinationPath + TEXT("/") + Name;
			if (!bReplaceExisting && AssetToolsPackageExists(PackageName))
			{
				return Objects;
			}
			UPackage* const Package = CreatePackage(*PackageName);
			const EObjectFlags Flags = RF_Public | RF_Standalone;
			for (int32 Index = 0; Index < FMath::Max(1, GetAssetToolsState().ObjectsPerFile); ++Index)
			{
				const FName ObjectName(*(Index == 0 ? Name : FString::Printf(TEXT("%s_%d"), *Name, Index)));
				switch (Kind)
				{
				case EAssetToolsKind::Texture:
					Objects.Add(NewObject<UTexture2D>(Package, ObjectName, Flags));
					break;
				case EAssetToolsKind::Mesh:
					Objects.Add(NewObject<UStaticMesh>(Package, ObjectName, Flags));
					break;
				default:
					Objects.Add(NewObject<USoundWave>(Package, ObjectName, Flags));
					break;
				}
			}
			Package->SetDirtyFlag(true);
			return Objects;
		}
	};
}

FAssetToolsModule::FAssetToolsModule()
	: AssetTools(MakeUnique<FStandinAssetTools>())
{
}

FAssetToolsModule::~FAssetToolsModule() = default;

IAssetTools& FAssetToolsModule::Get() const
{
	return *AssetTools;
}

FAssetToolsModule& FAssetToolsModule::GetModule()
{
	return FModuleManager::LoadModuleChecked<FAssetToolsModule>(TEXT("AssetTools"));
}

IMPLEMENT_MODULE(FAssetToolsModule, AssetTools)

TArray<StandinAssetTools::FImportRecord> StandinAssetTools::GetImports()
{
	check(IsInGameThread());
	return GetAssetToolsState().Imports;
}

void StandinAssetTools::SetRefusedFiles(const TArray<FString>& FileNames)
{
	check(IsInGameThread());
	GetAssetToolsState().RefusedFiles = TSet<FString>(FileNames);
}

void StandinAssetTools::SetObjectsPerFile(int32 Count)
{
	check(IsInGameThread());
	GetAssetToolsState().ObjectsPerFile = Count;
}

void StandinAssetTools::Reset()
{
	check(IsInGameThread());
	GetAssetToolsState() = FAssetToolsState();
}
