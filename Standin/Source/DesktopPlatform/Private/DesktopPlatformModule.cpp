#include "DesktopPlatformModule.h"

#include "CoreGlobals.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinDesktopPlatform.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	struct FDesktopPlatformAnswer
	{
		bool bChosen = false;
		FString Folder;
	};

	struct FDesktopPlatformState
	{
		TArray<FDesktopPlatformAnswer> Answers;
		TArray<StandinDesktopPlatform::FDirectoryDialogCall> Calls;
		bool bUnavailable = false;
	};

	FDesktopPlatformState& GetDesktopPlatformState()
	{
		static FDesktopPlatformState State;
		return State;
	}

	class FStandinDesktopPlatform : public IDesktopPlatform
	{
	public:
		virtual bool OpenDirectoryDialog(const void* ParentWindowHandle, const FString& DialogTitle, const FString& DefaultPath, FString& OutFolderName) override
		{
			checkf(IsInGameThread(), TEXT("the folder picker is opened on the game thread"));
			FDesktopPlatformState& State = GetDesktopPlatformState();
			FDesktopPlatformAnswer Answer;
			if (State.Answers.Num() > 0)
			{
				Answer = State.Answers[0];
				State.Answers.RemoveAt(0);
			}
			StandinDesktopPlatform::FDirectoryDialogCall Call;
			Call.ParentWindowHandle = ParentWindowHandle;
			Call.Title = DialogTitle;
			Call.DefaultPath = DefaultPath;
			Call.bChosen = Answer.bChosen;
			Call.ChosenFolder = Answer.Folder;
			State.Calls.Add(Call);
			if (Answer.bChosen)
			{
				UE_LOG(LogStandin, Display, TEXT("Folder picker \"%s\": chose %s"), *DialogTitle, *Answer.Folder);
				OutFolderName = Answer.Folder;
				return true;
			}
			UE_LOG(LogStandin, Display, TEXT("Folder picker \"%s\": cancelled"), *DialogTitle);
			return false;
		}
	};
}

IMPLEMENT_MODULE(FDesktopPlatformModule, DesktopPlatform)

IDesktopPlatform* FDesktopPlatformModule::Get()
{
	checkf(IsInGameThread(), TEXT("the desktop platform is used on the game thread"));
	FDesktopPlatformModule& Module = FModuleManager::LoadModuleChecked<FDesktopPlatformModule>(TEXT("DesktopPlatform"));
	return GetDesktopPlatformState().bUnavailable ? nullptr : Module.GetSingleton();
}

void FDesktopPlatformModule::StartupModule()
{
	DesktopPlatform = MakeUnique<FStandinDesktopPlatform>();
}

void FDesktopPlatformModule::ShutdownModule()
{
	DesktopPlatform.Reset();
}

void StandinDesktopPlatform::QueueFolder(const FString& Folder)
{
	check(IsInGameThread());
	FDesktopPlatformAnswer Answer;
	Answer.bChosen = true;
	Answer.Folder = Folder;
	GetDesktopPlatformState().Answers.Add(Answer);
}

void StandinDesktopPlatform::QueueCancel()
{
	check(IsInGameThread());
	GetDesktopPlatformState().Answers.Add(FDesktopPlatformAnswer());
}

TArray<StandinDesktopPlatform::FDirectoryDialogCall> StandinDesktopPlatform::GetDirectoryDialogCalls()
{
	check(IsInGameThread());
	return GetDesktopPlatformState().Calls;
}

void StandinDesktopPlatform::SetUnavailable(bool bUnavailable)
{
	check(IsInGameThread());
	GetDesktopPlatformState().bUnavailable = bUnavailable;
}

void StandinDesktopPlatform::Reset()
{
	check(IsInGameThread());
	FDesktopPlatformState& State = GetDesktopPlatformState();
	State.Answers.Empty();
	State.Calls.Empty();
	State.bUnavailable = false;
}
