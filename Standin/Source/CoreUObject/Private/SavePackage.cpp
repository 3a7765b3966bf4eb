#include "UObject/Package.h"

#include "HAL/FileManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "Misc/OutputDevice.h"
#include "Misc/Paths.h"
#include "Serialization/MemoryWriter.h"
#include "Standin/StandinReflection.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/ObjectVersion.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/UObjectHash.h"

namespace
{
	/** The plain names of a package's name table in the order they are first added, each once ignoring case. */
	class FSavePackageNameList
	{
	public:
		/** Adds the plain part of Text as an FName would store it ("Rock" for "Rock_1"). */
		void Add(const FString& Text)
		{
			const FString Plain = FName(*Text).GetPlainNameString();
			if (!Seen.Contains(Plain))
			{
				Seen.Add(Plain);
				Names.Add(Plain);
			}
		}

		const TArray<FString>& Get() const
		{
			return Names;
		}

	private:
		TArray<FString> Names;
		TSet<FString> Seen;
	};

	/** The class name and script package that package files store for Object's class. */
	void SavePackageClassOf(const UObject* Object, FString& OutClassName, FString& OutScriptPackage)
	{
		const StandinReflection::FClassInfo* Info = StandinReflection::FindClass(typeid(*Object));
		OutClassName = Info != nullptr ? FString(Info->ClassName) : FString(TEXT("Object"));
		OutScriptPackage = Info != nullptr ? FString(Info->ScriptPackage) : FString(TEXT("/Script/CoreUObject"));
	}

	/** The summary and the name table, as they go into the file. NameOffset and sizes are set by the caller. */
	void SavePackageWriteHeader(FArchive& Ar, FPackageFileSummary& Summary, const TArray<FString>& Names)
	{
		Ar << Summary;
		for (const FString& Name : Names)
		{
			FNameEntry Entry;
			Entry.Spelling = Name;
			FNameEntrySerialized Serialized(Entry);
			Ar << Serialized;
		}
	}
}

bool UPackage::SavePackage(UPackage* InOuter, UObject* Base, EObjectFlags TopLevelFlags, const TCHAR* Filename,
	FOutputDevice* Error, FLinkerNull* Conform, bool bForceByteSwapping, bool bWarnOfLongFilename, uint32 SaveFlags,
	const ITargetPlatform* TargetPlatform, const FDateTime& FinalTimeStamp, bool bSlowTask,
	FArchiveDiffMap* InOutDiffMap, FSavePackageContext* SavePackageContext)
{
	const auto Fail = [Error, SaveFlags, Filename](const TCHAR* Reason)
	{
		if ((SaveFlags & SAVE_NoError) == 0 && Error != nullptr)
		{
			Error->Log(ELogVerbosity::Warning, *FString::Printf(TEXT("Cannot save package %s: %s"), Filename != nullptr ? Filename : TEXT(""), Reason));
		}
		return false;
	};

	if (InOuter == nullptr || Filename == nullptr || *Filename == 0)
	{
		return Fail(TEXT("no package or no file name"));
	}
	if (Base != nullptr && Base->GetOutermost() != InOuter)
	{
		return Fail(TEXT("the base object is not in the package"));
	}
	if (bForceByteSwapping || TargetPlatform != nullptr)
	{
		return Fail(TEXT("byte swapping and target platforms are not supported"));
	}

	TArray<UObject*> Objects;
	GetObjectsWithOuter(InOuter, Objects, true, RF_ClassDefaultObject | RF_Transient);
	Objects.RemoveAll([](const UObject* Object)
	{
		return Object->IsPendingKill() || Object->GetFName().IsNone();
	});

	// The engine's order: the package, the object system's script package, the script packages of the other classes
	// involved, the two intrinsic class names, the class names, the object names, what redirectors point to, None.
	TArray<FString> ClassNames;
	TArray<FString> ScriptPackages;
	const auto AddClass = [&ClassNames, &ScriptPackages](const UObject* Object)
	{
		FString ClassName;
		FString ScriptPackage;
		SavePackageClassOf(Object, ClassName, ScriptPackage);
		ClassNames.AddUnique(ClassName);
		ScriptPackages.AddUnique(ScriptPackage);
	};
	for (const UObject* Object : Objects)
	{
		AddClass(Object);
		const UObjectRedirector* Redirector = dynamic_cast<const UObjectRedirector*>(Object);
		if (Redirector != nullptr && Redirector->DestinationObject != nullptr)
		{
			AddClass(Redirector->DestinationObject);
		}
	}

	FSavePackageNameList NameList;
	NameList.Add(InOuter->GetName());
	NameList.Add(TEXT("/Script/CoreUObject"));
	for (const FString& ScriptPackage : ScriptPackages)
	{
		NameList.Add(ScriptPackage);
	}
	NameList.Add(TEXT("Class"));
	NameList.Add(TEXT("Package"));
	for (const FString& ClassName : ClassNames)
	{
		NameList.Add(ClassName);
	}
	for (const UObject* Object : Objects)
	{
		NameList.Add(Object->GetName());
	}
	for (const UObject* Object : Objects)
	{
		const UObjectRedirector* Redirector = dynamic_cast<const UObjectRedirector*>(Object);
		if (Redirector == nullptr || Redirector->DestinationObject == nullptr)
		{
			continue;
		}
		const UObject* Destination = Redirector->DestinationObject;
		FString ClassName;
		FString ScriptPackage;
		SavePackageClassOf(Destination, ClassName, ScriptPackage);
		if (const UPackage* DestinationPackage = Destination->GetOutermost())
		{
			NameList.Add(DestinationPackage->GetName());
		}
		NameList.Add(ClassName);
		NameList.Add(Destination->GetName());
	}
	NameList.Add(TEXT("None"));
	const TArray<FString>& Names = NameList.Get();

	FPackageFileSummary Summary;
	Summary.Tag = int32(PACKAGE_FILE_TAG);
	Summary.SetFileVersions(GPackageFileUE4Version, GPackageFileLicenseeUE4Version);
	// The long name lives in the name table; readers find it there.
	Summary.FolderName = TEXT("None");
	Summary.NameCount = Names.Num();
	Summary.Guid = FGuid::NewGuid();
	Summary.PersistentGuid = FGuid::NewGuid();
	Summary.Generations.Add(FGenerationInfo(0, Names.Num()));
	Summary.SavedByEngineVersion = FEngineVersion::Current();
	Summary.CompatibleWithEngineVersion = FEngineVersion::Current();

	// Two passes: the first measures the summary, the second writes it with the offsets it implies. The summary's
	// size does not depend on the offsets, so the two agree.
	TArray<uint8> Bytes;
	{
		FMemoryWriter Measure(Bytes);
		Measure << Summary;
		Summary.NameOffset = int32(Bytes.Num());
	}
	Bytes.Reset();
	{
		FMemoryWriter Writer(Bytes);
		SavePackageWriteHeader(Writer, Summary, Names);
		Summary.TotalHeaderSize = int32(Bytes.Num());
		Summary.BulkDataStartOffset = Bytes.Num();
		Writer.Seek(0);
		Writer << Summary;
	}

	const FString FinalName = Filename;
	const FString TempName = FinalName + TEXT(".tmp") + FGuid::NewGuid().ToString();
	FArchive* File = IFileManager::Get().CreateFileWriter(*TempName);
	if (File == nullptr)
	{
		return Fail(TEXT("the file cannot be created"));
	}
	File->Serialize(Bytes.GetData(), Bytes.Num());
	const bool bWritten = File->Close();
	delete File;
	if (!bWritten || !IFileManager::Get().Move(*FinalName, *TempName, true, true))
	{
		IFileManager::Get().Delete(*TempName, false, true, true);
		return Fail(TEXT("the file cannot be written"));
	}
	InOuter->SetDirtyFlag(false);
	return true;
}
