#pragma once

#include "CoreMinimal.h"

class FJsonObject;

namespace ProjectsPrivate
{
	/** Reads a descriptor file as text and parses it as one JSON object. False with a short reason otherwise. */
	bool LoadDescriptorObject(const FString& FileName, TSharedPtr<FJsonObject>& OutObject, FText& OutFailReason);

	/** Parses descriptor text as one JSON object. */
	bool ParseDescriptorObject(const FString& Text, TSharedPtr<FJsonObject>& OutObject, FText& OutFailReason);

	/** Reads "FileVersion" and checks that it is 1 to 3. */
	bool ReadFileVersion(const FJsonObject& Object, int32& OutFileVersion, FText& OutFailReason);
}
