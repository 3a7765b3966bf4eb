#include "Misc/App.h"

#include "CoreGlobals.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

const TCHAR* FApp::GetProjectName()
{
	return GInternalProjectName;
}

void FApp::SetProjectName(const TCHAR* InProjectName)
{
	constexpr int32 Capacity = (int32)(sizeof(GInternalProjectName) / sizeof(GInternalProjectName[0]));
	int32 Index = 0;
	for (; InProjectName != nullptr && InProjectName[Index] != 0 && Index < Capacity - 1; ++Index)
	{
		GInternalProjectName[Index] = InProjectName[Index];
	}
	GInternalProjectName[Index] = 0;
}

bool FApp::IsUnattended()
{
	return FParse::Param(FCommandLine::Get(), TEXT("Unattended"));
}
