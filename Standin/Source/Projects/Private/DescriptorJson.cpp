#include "DescriptorJson.h"
#include "Dom/JsonObject.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

namespace ProjectsPrivate
{
	bool LoadDescriptorObject(const FString& FileName, TSharedPtr<FJsonObject>& OutObject, FText& OutFailReason)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *FileName))
		{
			OutFailReason = FText::FromString(FString::Printf(TEXT("Failed to open descriptor file '%s'"), *FileName));
			return false;
		}
		return ParseDescriptorObject(Text, OutObject, OutFailReason);
	}

	bool ParseDescriptorObject(const FString& Text, TSharedPtr<FJsonObject>& OutObject, FText& OutFailReason)
	{
		const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
		if (!FJsonSerializer::Deserialize(Reader, OutObject) || !OutObject.IsValid())
		{
			OutFailReason = FText::FromString(FString::Printf(TEXT("Failed to read file. %s"), *Reader->GetErrorMessage()));
			return false;
		}
		return true;
	}

	bool ReadFileVersion(const FJsonObject& Object, int32& OutFileVersion, FText& OutFailReason)
	{
		double Number = 0.0;
		const TSharedPtr<FJsonValue> Field = Object.TryGetField(TEXT("FileVersion"));
		if (!Field.IsValid() || Field->Type != EJson::Number || !Field->TryGetNumber(Number))
		{
			OutFailReason = FText::FromString(TEXT("File version is missing"));
			return false;
		}
		if (Number != 1.0 && Number != 2.0 && Number != 3.0)
		{
			OutFailReason = FText::FromString(TEXT("File version is not supported"));
			return false;
		}
		OutFileVersion = static_cast<int32>(Number);
		return true;
	}
}
