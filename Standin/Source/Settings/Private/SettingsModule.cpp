#include "ISettingsModule.h"

#include "CoreGlobals.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinSettings.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	struct FSettingsState
	{
		TArray<StandinSettings::FSectionRecord> Sections;
		TArray<StandinSettings::FCallRecord> Calls;
	};

	FSettingsState& GetSettingsState()
	{
		static FSettingsState State;
		return State;
	}

	class FStandinSettingsSection : public ISettingsSection
	{
	public:
		explicit FStandinSettingsSection(const StandinSettings::FSectionRecord& InRecord)
			: Record(InRecord)
		{
		}

		virtual FName GetName() const override
		{
			return Record.SectionName;
		}

		virtual FText GetDisplayName() const override
		{
			return Record.DisplayName;
		}

		virtual FText GetDescription() const override
		{
			return Record.Description;
		}

	private:
		StandinSettings::FSectionRecord Record;
	};

	bool SettingsSameSection(const StandinSettings::FSectionRecord& Record, const FName& Container, const FName& Category, const FName& Section)
	{
		return Record.ContainerName == Container && Record.CategoryName == Category && Record.SectionName == Section;
	}

	void SettingsRecordCall(bool bRegister, const FName& Container, const FName& Category, const FName& Section)
	{
		StandinSettings::FCallRecord Call;
		Call.bRegister = bRegister;
		Call.ContainerName = Container;
		Call.CategoryName = Category;
		Call.SectionName = Section;
		GetSettingsState().Calls.Add(Call);
	}

	class FStandinSettingsModule : public ISettingsModule
	{
	public:
		virtual ISettingsSectionPtr RegisterSettings(const FName& ContainerName, const FName& CategoryName, const FName& SectionName, const FText& DisplayName,
			const FText& Description, const TWeakObjectPtr<UObject>& SettingsObject) override
		{
			checkf(IsInGameThread(), TEXT("settings sections are registered on the game thread"));
			FSettingsState& State = GetSettingsState();
			StandinSettings::FSectionRecord Record;
			Record.ContainerName = ContainerName;
			Record.CategoryName = CategoryName;
			Record.SectionName = SectionName;
			Record.DisplayName = DisplayName;
			Record.Description = Description;
			Record.SettingsObject = SettingsObject;
			StandinSettings::FSectionRecord* Existing = State.Sections.FindByPredicate([&](const StandinSettings::FSectionRecord& Other) { return SettingsSameSection(Other, ContainerName, CategoryName, SectionName); });
			if (Existing != nullptr)
			{
				*Existing = Record;
			}
			else
			{
				State.Sections.Add(Record);
			}
			SettingsRecordCall(true, ContainerName, CategoryName, SectionName);
			UE_LOG(LogStandin, Display, TEXT("Settings section added: %s / %s / %s (\"%s\")"), *ContainerName.ToString(), *CategoryName.ToString(), *SectionName.ToString(), *DisplayName.ToString());
			return MakeShared<FStandinSettingsSection>(Record);
		}

		virtual void UnregisterSettings(const FName& ContainerName, const FName& CategoryName, const FName& SectionName) override
		{
			checkf(IsInGameThread(), TEXT("settings sections are unregistered on the game thread"));
			FSettingsState& State = GetSettingsState();
			State.Sections.RemoveAll([&](const StandinSettings::FSectionRecord& Other) { return SettingsSameSection(Other, ContainerName, CategoryName, SectionName); });
			SettingsRecordCall(false, ContainerName, CategoryName, SectionName);
		}
	};
}

IMPLEMENT_MODULE(FStandinSettingsModule, Settings)

TArray<StandinSettings::FSectionRecord> StandinSettings::GetSections()
{
	check(IsInGameThread());
	return GetSettingsState().Sections;
}

TArray<StandinSettings::FCallRecord> StandinSettings::GetCalls()
{
	check(IsInGameThread());
	return GetSettingsState().Calls;
}

void StandinSettings::Reset()
{
	check(IsInGameThread());
	GetSettingsState().Sections.Empty();
	GetSettingsState().Calls.Empty();
}
