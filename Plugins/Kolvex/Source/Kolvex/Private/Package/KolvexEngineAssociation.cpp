// A project file's engine association: reading it and switching it to this editor.

#include "Package/KolvexEngineAssociation.h"

#include "Common/KolvexJsonFile.h"

bool KolvexDetect::ParseMajorMinor(const FString& Text, int32& OutMajor, int32& OutMinor)
{
	TArray<FString> Parts;
	Text.ParseIntoArray(Parts, TEXT("."), true);
	if (Parts.Num() < 2 || !Parts[0].IsNumeric())
	{
		return false;
	}
	OutMajor = FCString::Atoi(*Parts[0]);
	// The minor is the run of digits the second part starts with: "26" of "26-preview", nothing of "-5" or " 27".
	int32 MinorDigits = 0;
	while (MinorDigits < Parts[1].Len() && FChar::IsDigit(Parts[1][MinorDigits]))
	{
		++MinorDigits;
	}
	OutMinor = FCString::Atoi(*Parts[1].Left(MinorDigits));
	return MinorDigits > 0;
}

uint8 KolvexDetect::CompareEngineAssociation(const FString& ProjectFile, const FEngineVersion& Engine)
{
	const TSharedPtr<FJsonObject> Project = LoadJsonFile(ProjectFile);
	FString Association;
	int32 Major = 0;
	int32 Minor = 0;
	if (!Project.IsValid() || !Project->TryGetStringField(TEXT("EngineAssociation"), Association) || !ParseMajorMinor(Association, Major, Minor))
	{
		return EKolvexAssociation::NotComparable;
	}
	const int32 EngineMajor = Engine.GetMajor();
	const int32 EngineMinor = Engine.GetMinor();
	if (Major == EngineMajor && Minor == EngineMinor)
	{
		return EKolvexAssociation::Same;
	}
	const bool bOlder = Major < EngineMajor || (Major == EngineMajor && Minor < EngineMinor);
	return bOlder ? EKolvexAssociation::Older : EKolvexAssociation::Newer;
}

bool KolvexDetect::SetEngineAssociation(const FString& ProjectFile, const FEngineVersion& Engine)
{
	const TSharedPtr<FJsonObject> Project = LoadJsonFile(ProjectFile);
	if (!Project.IsValid())
	{
		return false;
	}
	Project->SetStringField(TEXT("EngineAssociation"), FString::Printf(TEXT("%d.%d"), static_cast<int32>(Engine.GetMajor()), static_cast<int32>(Engine.GetMinor())));
	return SaveJsonFile(Project, ProjectFile);
}
