#include "ModuleDescriptor.h"
#include "Dom/JsonObject.h"

namespace
{
	const TCHAR* const HostTypeNames[] =
	{
		TEXT("Runtime"),
		TEXT("RuntimeNoCommandlet"),
		TEXT("RuntimeAndProgram"),
		TEXT("CookedOnly"),
		TEXT("UncookedOnly"),
		TEXT("Developer"),
		TEXT("DeveloperTool"),
		TEXT("Editor"),
		TEXT("EditorNoCommandlet"),
		TEXT("EditorAndProgram"),
		TEXT("Program"),
		TEXT("ServerOnly"),
		TEXT("ClientOnly"),
		TEXT("ClientOnlyNoCommandlet"),
	};
	static_assert(UE_ARRAY_COUNT(HostTypeNames) == EHostType::Max, "Every host type needs its name");

	const TCHAR* const LoadingPhaseNames[] =
	{
		TEXT("EarliestPossible"),
		TEXT("PostConfigInit"),
		TEXT("PostSplashScreen"),
		TEXT("PreEarlyLoadingScreen"),
		TEXT("PreLoadingScreen"),
		TEXT("PreDefault"),
		TEXT("Default"),
		TEXT("PostDefault"),
		TEXT("PostEngineInit"),
		TEXT("None"),
	};
	static_assert(UE_ARRAY_COUNT(LoadingPhaseNames) == ELoadingPhase::Max, "Every loading phase needs its name");

	int32 FindName(const TCHAR* const* Names, int32 Count, const TCHAR* Text)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (FCString::Strcmp(Names[Index], Text) == 0)
			{
				return Index;
			}
		}
		return Count;
	}
}

EHostType::Type EHostType::FromString(const TCHAR* Text)
{
	return static_cast<EHostType::Type>(FindName(HostTypeNames, EHostType::Max, Text));
}

const TCHAR* EHostType::ToString(const EHostType::Type Value)
{
	return (Value >= 0 && Value < EHostType::Max) ? HostTypeNames[Value] : TEXT("");
}

ELoadingPhase::Type ELoadingPhase::FromString(const TCHAR* Text)
{
	return static_cast<ELoadingPhase::Type>(FindName(LoadingPhaseNames, ELoadingPhase::Max, Text));
}

const TCHAR* ELoadingPhase::ToString(const ELoadingPhase::Type Value)
{
	return (Value >= 0 && Value < ELoadingPhase::Max) ? LoadingPhaseNames[Value] : TEXT("");
}

FModuleDescriptor::FModuleDescriptor(const FName InName, EHostType::Type InType, ELoadingPhase::Type InLoadingPhase)
	: Name(InName)
	, Type(InType)
	, LoadingPhase(InLoadingPhase)
{
}

bool FModuleDescriptor::Read(const FJsonObject& Object, FText& OutFailReason)
{
	FString ModuleName;
	if (!Object.TryGetStringField(TEXT("Name"), ModuleName) || ModuleName.IsEmpty())
	{
		OutFailReason = FText::FromString(TEXT("Module without a 'Name' field"));
		return false;
	}

	FString TypeName;
	if (!Object.TryGetStringField(TEXT("Type"), TypeName))
	{
		OutFailReason = FText::FromString(FString::Printf(TEXT("Module '%s' has no 'Type' field"), *ModuleName));
		return false;
	}
	const EHostType::Type NewType = EHostType::FromString(*TypeName);
	if (NewType == EHostType::Max)
	{
		OutFailReason = FText::FromString(FString::Printf(TEXT("Module '%s' has an unknown 'Type' '%s'"), *ModuleName, *TypeName));
		return false;
	}

	ELoadingPhase::Type NewPhase = ELoadingPhase::Default;
	if (Object.HasField(TEXT("LoadingPhase")))
	{
		FString PhaseName;
		Object.TryGetStringField(TEXT("LoadingPhase"), PhaseName);
		NewPhase = ELoadingPhase::FromString(*PhaseName);
		if (NewPhase == ELoadingPhase::Max)
		{
			OutFailReason = FText::FromString(FString::Printf(TEXT("Module '%s' has an unknown 'LoadingPhase' '%s'"), *ModuleName, *PhaseName));
			return false;
		}
	}

	Name = FName(*ModuleName);
	Type = NewType;
	LoadingPhase = NewPhase;
	return true;
}

bool FModuleDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FModuleDescriptor>& OutModules, FText& OutFailReason)
{
	const TSharedPtr<FJsonValue> Field = Object.TryGetField(Name);
	if (!Field.IsValid())
	{
		return true;
	}
	const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
	if (!Field->TryGetArray(Entries))
	{
		OutFailReason = FText::FromString(FString::Printf(TEXT("'%s' is not an array"), Name));
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Entry : *Entries)
	{
		const TSharedPtr<FJsonObject>* EntryObject = nullptr;
		if (!Entry.IsValid() || !Entry->TryGetObject(EntryObject) || !EntryObject->IsValid())
		{
			OutFailReason = FText::FromString(FString::Printf(TEXT("An entry of '%s' is not an object"), Name));
			return false;
		}
		FModuleDescriptor Descriptor;
		if (!Descriptor.Read(**EntryObject, OutFailReason))
		{
			return false;
		}
		OutModules.Add(Descriptor);
	}
	return true;
}
