/*
 * Keeps the open project in the shared state, edits its plugin references and writes them back to
 * the project file. SetPluginEnabled changes only the descriptor in memory;
 * SaveCurrentProjectToDisk then reads the file again, replaces its plugin list and swaps the new
 * text in. A caller must therefore save after its edits, or they are lost when the process ends.
 */
#include "Interfaces/IProjectManager.h"
#include "DescriptorJson.h"
#include "ProjectsState.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
	using namespace ProjectsPrivate;

	/** The project's references as the descriptor file writes them. */
	TArray<TSharedPtr<FJsonValue>> MakePluginReferenceValues(const TArray<FPluginReferenceDescriptor>& References)
	{
		TArray<TSharedPtr<FJsonValue>> Values;
		for (const FPluginReferenceDescriptor& Reference : References)
		{
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("Name"), Reference.Name);
			Entry->SetBoolField(TEXT("Enabled"), Reference.bEnabled);
			// Written only when true, because FPluginReferenceDescriptor::Read takes a missing
			// "Optional" as false.
			if (Reference.bOptional)
			{
				Entry->SetBoolField(TEXT("Optional"), true);
			}
			Values.Add(MakeShared<FJsonValueObject>(Entry));
		}
		return Values;
	}

	class FProjectManager final : public IProjectManager
	{
	public:
		//~ Begin IProjectManager Interface
		virtual const FProjectDescriptor* GetCurrentProject() const override
		{
			const FProjectsState& State = GetState();
			// The pointer leads into the shared state, so later edits and loads show through it.
			return State.bHasProject ? &State.Project : nullptr;
		}

		virtual bool LoadProjectFile(const FString& ProjectFile) override
		{
			// Fetched before loading, so that the first-use discovery, which loads a project
			// itself, cannot later overwrite the one loaded here.
			FProjectsState& State = GetState();
			const FString FullPath = FPaths::ConvertRelativePathToFull(ProjectFile);
			FProjectDescriptor Descriptor;
			FText FailReason;
			if (!Descriptor.Load(FullPath, FailReason))
			{
				// A failed load also closes the project that was open before.
				State.bHasProject = false;
				State.ProjectFile.Empty();
				State.Project = FProjectDescriptor();
				return false;
			}
			State.bHasProject = true;
			State.ProjectFile = FullPath;
			State.Project = Descriptor;
			return true;
		}

		virtual bool SetPluginEnabled(const FString& PluginName, bool bEnabled, FText& OutFailReason) override
		{
			FProjectsState& State = GetState();
			const bool bResult = SetPluginEnabledInternal(State, PluginName, bEnabled, OutFailReason);
			// Refused calls are recorded too, with bResult false.
			StandinProjects::FSetPluginEnabledCall Call;
			Call.PluginName = PluginName;
			Call.bEnabled = bEnabled;
			Call.bResult = bResult;
			State.SetPluginEnabledCalls.Add(Call);
			return bResult;
		}

		virtual bool SaveCurrentProjectToDisk(FText& OutFailReason) override;
		//~ End IProjectManager Interface

	private:
		// The checks run before any edit, so a refusal leaves the descriptor unchanged. Only
		// enabling needs a discovered plugin. The FPlugin flag is not touched, so IsEnabled still
		// returns the old state. Example: disabling "Foo" when no reference names it appends {Foo,
		// false}.
		static bool SetPluginEnabledInternal(FProjectsState& State, const FString& PluginName, bool bEnabled, FText& OutFailReason)
		{
			if (!State.bHasProject)
			{
				OutFailReason = FText::FromString(TEXT("No project is open."));
				return false;
			}
			if (const FText* Refusal = State.Refusals.Find(PluginName))
			{
				OutFailReason = *Refusal;
				return false;
			}
			if (bEnabled && !FindPluginByName(State, PluginName).IsValid())
			{
				OutFailReason = FText::FromString(TEXT("The plugin could not be found."));
				return false;
			}
			for (FPluginReferenceDescriptor& Reference : State.Project.Plugins)
			{
				if (Reference.Name == PluginName)
				{
					Reference.bEnabled = bEnabled;
					return true;
				}
			}
			State.Project.Plugins.Add(FPluginReferenceDescriptor(PluginName, bEnabled));
			return true;
		}
	};

	// The steps before the final move work on memory or the temporary file, so a failure there
	// leaves the project file as it was.
	bool FProjectManager::SaveCurrentProjectToDisk(FText& OutFailReason)
	{
		FProjectsState& State = GetState();
		if (!State.bHasProject)
		{
			OutFailReason = FText::FromString(TEXT("No project is open."));
			return false;
		}
		if (State.bSaveFails)
		{
			OutFailReason = FText::FromString(FString::Printf(TEXT("Could not write the project file '%s'."), *State.ProjectFile));
			return false;
		}

		// Only "Plugins" changes: every other member keeps its place and value, unknown ones included.
		TSharedPtr<FJsonObject> Object;
		// State.Project holds only the members it knows, so writing it out alone would drop the
		// others.
		if (!LoadDescriptorObject(State.ProjectFile, Object, OutFailReason))
		{
			return false;
		}
		Object->SetArrayField(TEXT("Plugins"), MakePluginReferenceValues(State.Project.Plugins));

		FString Text;
		const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Text);
		if (!FJsonSerializer::Serialize(Object.ToSharedRef(), Writer))
		{
			OutFailReason = FText::FromString(TEXT("Could not write the project descriptor as JSON."));
			return false;
		}

		// Written beside the file and renamed over it, so no reader ever sees half a descriptor.
		const FString TempFile = State.ProjectFile + TEXT(".saving.tmp");
		IFileManager& FileManager = IFileManager::Get();
		if (!FFileHelper::SaveStringToFile(Text, *TempFile, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			// A failed write may have left part of the file or nothing, so the deletion does not
			// require it to exist.
			FileManager.Delete(*TempFile, false, true, true);
			OutFailReason = FText::FromString(FString::Printf(TEXT("Could not write the project file '%s'."), *State.ProjectFile));
			return false;
		}
		// The temporary file is in the same folder, so the move does not have to cross volumes.
		if (!FileManager.Move(*State.ProjectFile, *TempFile, true, false, false, true))
		{
			FileManager.Delete(*TempFile, false, true, true);
			OutFailReason = FText::FromString(FString::Printf(TEXT("Could not replace the project file '%s'."), *State.ProjectFile));
			return false;
		}
		return true;
	}
}

IProjectManager& IProjectManager::Get()
{
	static FProjectManager Manager;
	return Manager;
}
