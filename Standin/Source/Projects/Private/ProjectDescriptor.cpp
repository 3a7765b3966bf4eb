/*
 * Reads a project descriptor from a file or JSON text: both routes produce a JSON object and pass
 * it to the object form of Read, which fills the fields and the module and plugin lists.
 */
#include "ProjectDescriptor.h"
#include "DescriptorJson.h"
#include "Dom/JsonObject.h"

FProjectDescriptor::FProjectDescriptor()
	: FileVersion(3)
{
}

bool FProjectDescriptor::Load(const FString& FileName, FText& OutFailReason)
{
	TSharedPtr<FJsonObject> Object;
	return ProjectsPrivate::LoadDescriptorObject(FileName, Object, OutFailReason) && Read(*Object, OutFailReason);
}

bool FProjectDescriptor::Read(const FString& Text, FText& OutFailReason)
{
	TSharedPtr<FJsonObject> Object;
	return ProjectsPrivate::ParseDescriptorObject(Text, Object, OutFailReason) && Read(*Object, OutFailReason);
}

bool FProjectDescriptor::Read(const FJsonObject& Object, FText& OutFailReason)
{
	// Filled apart from this object and moved over it only at the end, so a failed read changes
	// nothing here.
	FProjectDescriptor Result;
	if (!ProjectsPrivate::ReadFileVersion(Object, Result.FileVersion, OutFailReason))
	{
		return false;
	}
	// These three are optional; a missing one stays empty.
	Object.TryGetStringField(TEXT("EngineAssociation"), Result.EngineAssociation);
	Object.TryGetStringField(TEXT("Category"), Result.Category);
	Object.TryGetStringField(TEXT("Description"), Result.Description);
	if (!FModuleDescriptor::ReadArray(Object, TEXT("Modules"), Result.Modules, OutFailReason)
		|| !FPluginReferenceDescriptor::ReadArray(Object, TEXT("Plugins"), Result.Plugins, OutFailReason))
	{
		return false;
	}
	*this = MoveTemp(Result);
	return true;
}
