#pragma once

#include "CoreMinimal.h"

class FJsonObject;

/** Where a module may be loaded. */
struct PROJECTS_API EHostType
{
	enum Type
	{
		Runtime,
		RuntimeNoCommandlet,
		RuntimeAndProgram,
		CookedOnly,
		UncookedOnly,
		Developer,
		DeveloperTool,
		Editor,
		EditorNoCommandlet,
		EditorAndProgram,
		Program,
		ServerOnly,
		ClientOnly,
		ClientOnlyNoCommandlet,
		Max
	};

	/** The type named by Text (exact spelling, as descriptors write it); Max when there is none. */
	static Type FromString(const TCHAR* Text);

	/** The name of a type. */
	static const TCHAR* ToString(const Type Value);
};

/** When during start-up a module is loaded. */
struct PROJECTS_API ELoadingPhase
{
	enum Type
	{
		EarliestPossible,
		PostConfigInit,
		PostSplashScreen,
		PreEarlyLoadingScreen,
		PreLoadingScreen,
		PreDefault,
		Default,
		PostDefault,
		PostEngineInit,
		None,
		Max
	};

	/** The phase named by Text (exact spelling); Max when there is none. */
	static Type FromString(const TCHAR* Text);

	/** The name of a phase. */
	static const TCHAR* ToString(const Type Value);
};

/** One entry of a descriptor's "Modules" list. Plain value. */
struct PROJECTS_API FModuleDescriptor
{
	/** The module's name. */
	FName Name;

	/** Where it may be loaded. */
	EHostType::Type Type;

	/** When it is loaded. */
	ELoadingPhase::Type LoadingPhase;

	FModuleDescriptor(const FName InName = NAME_None, EHostType::Type InType = EHostType::Runtime, ELoadingPhase::Type InLoadingPhase = ELoadingPhase::Default);

	/** Reads one entry: "Name" and a known "Type" are required, "LoadingPhase" must be known when present. */
	bool Read(const FJsonObject& Object, FText& OutFailReason);

	/** Reads the array member Name of Object (absent means none); false on the first entry that does not read. */
	static bool ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FModuleDescriptor>& OutModules, FText& OutFailReason);
};
