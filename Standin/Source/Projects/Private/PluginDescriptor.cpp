/*
 * Turns a plugin descriptor file or JSON text into plugin metadata. Load and the text form of Read
 * both get a JSON object from the shared helpers and hand it to the object form of Read, which
 * does the field work. Optional fields fall back to the constructor's values, while a refused file
 * version, module list or plugin list fails the whole read and passes the reason back.
 */
#include "PluginDescriptor.h"
#include "DescriptorJson.h"
#include "Dom/JsonObject.h"

FPluginDescriptor::FPluginDescriptor()
	: FileVersion(3)
	, Version(0)
	, EnabledByDefault(EPluginEnabledByDefault::Unspecified)
	, bCanContainContent(false)
	, bIsBetaVersion(false)
	, bIsExperimentalVersion(false)
	, bInstalled(false)
{
}

bool FPluginDescriptor::Load(const FString& FileName, FText& OutFailReason)
{
	TSharedPtr<FJsonObject> Object;
	// The order of the && matters: Object is dereferenced only after the helper reports success.
	return ProjectsPrivate::LoadDescriptorObject(FileName, Object, OutFailReason) && Read(*Object, OutFailReason);
}

bool FPluginDescriptor::Read(const FString& Text, FText& OutFailReason)
{
	TSharedPtr<FJsonObject> Object;
	return ProjectsPrivate::ParseDescriptorObject(Text, Object, OutFailReason) && Read(*Object, OutFailReason);
}

bool FPluginDescriptor::Read(const FJsonObject& Object, FText& OutFailReason)
{
	// Everything is read into a fresh value first, so a descriptor that fails leaves this one as it was.
	FPluginDescriptor Result;
	if (!ProjectsPrivate::ReadFileVersion(Object, Result.FileVersion, OutFailReason))
	{
		return false;
	}
	// The TryGet calls leave their target untouched when the field is missing, so such a field
	// keeps its constructor default and is no error.
	Object.TryGetNumberField(TEXT("Version"), Result.Version);
	Object.TryGetStringField(TEXT("VersionName"), Result.VersionName);
	Object.TryGetStringField(TEXT("FriendlyName"), Result.FriendlyName);
	Object.TryGetStringField(TEXT("Description"), Result.Description);
	Object.TryGetStringField(TEXT("Category"), Result.Category);
	Object.TryGetStringField(TEXT("CreatedBy"), Result.CreatedBy);
	Object.TryGetStringField(TEXT("CreatedByURL"), Result.CreatedByURL);
	Object.TryGetStringField(TEXT("DocsURL"), Result.DocsURL);
	Object.TryGetStringField(TEXT("MarketplaceURL"), Result.MarketplaceURL);
	Object.TryGetStringField(TEXT("SupportURL"), Result.SupportURL);
	Object.TryGetStringField(TEXT("EngineVersion"), Result.EngineVersion);
	Object.TryGetBoolField(TEXT("CanContainContent"), Result.bCanContainContent);
	Object.TryGetBoolField(TEXT("IsBetaVersion"), Result.bIsBetaVersion);
	Object.TryGetBoolField(TEXT("IsExperimentalVersion"), Result.bIsExperimentalVersion);
	Object.TryGetBoolField(TEXT("Installed"), Result.bInstalled);

	// Read into a separate bool so that a missing field stays Unspecified: true gives Enabled,
	// false gives Disabled, and absence leaves the choice to FPlugin::IsEnabledByDefault.
	bool bEnabledByDefault = false;
	if (Object.TryGetBoolField(TEXT("EnabledByDefault"), bEnabledByDefault))
	{
		Result.EnabledByDefault = bEnabledByDefault ? EPluginEnabledByDefault::Enabled : EPluginEnabledByDefault::Disabled;
	}

	if (!FModuleDescriptor::ReadArray(Object, TEXT("Modules"), Result.Modules, OutFailReason)
		|| !FPluginReferenceDescriptor::ReadArray(Object, TEXT("Plugins"), Result.Plugins, OutFailReason))
	{
		return false;
	}
	*this = MoveTemp(Result);
	return true;
}
