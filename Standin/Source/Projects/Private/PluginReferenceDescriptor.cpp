/*
 * Reads plugin references from a descriptor's JSON: ReadArray walks the array and has Read check
 * each entry, stopping at the first that fails.
 */
#include "PluginReferenceDescriptor.h"
#include "Dom/JsonObject.h"

FPluginReferenceDescriptor::FPluginReferenceDescriptor(const FString& InName, bool bInEnabled)
	: Name(InName)
	, bEnabled(bInEnabled)
	, bOptional(false)
{
}

bool FPluginReferenceDescriptor::Read(const FJsonObject& Object, FText& OutFailReason)
{
	FString NewName;
	if (!Object.TryGetStringField(TEXT("Name"), NewName) || NewName.IsEmpty())
	{
		OutFailReason = FText::FromString(TEXT("Plugin reference without a 'Name' field"));
		return false;
	}
	// The JSON type is checked first, so the string "true" or the number 1 is refused and not
	// converted.
	const TSharedPtr<FJsonValue> Enabled = Object.TryGetField(TEXT("Enabled"));
	if (!Enabled.IsValid() || Enabled->Type != EJson::Boolean)
	{
		OutFailReason = FText::FromString(FString::Printf(TEXT("Plugin reference '%s' has no boolean 'Enabled' field"), *NewName));
		return false;
	}
	bool bNewOptional = false;
	Object.TryGetBoolField(TEXT("Optional"), bNewOptional);

	// Assigned only after all checks, so a failed read leaves this reference as it was.
	Name = NewName;
	bEnabled = Enabled->AsBool();
	bOptional = bNewOptional;
	return true;
}

// An absent member succeeds and adds nothing, but one that is not an array fails. Entries read
// before a failing one stay in OutPlugins; the descriptor readers pass the list of a temporary
// value and drop it on failure.
bool FPluginReferenceDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FPluginReferenceDescriptor>& OutPlugins, FText& OutFailReason)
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
		FPluginReferenceDescriptor Reference;
		if (!Reference.Read(**EntryObject, OutFailReason))
		{
			return false;
		}
		OutPlugins.Add(Reference);
	}
	return true;
}
