#include "AutomationRunner.h"
#include "CoreGlobals.h"
#include "CoreMinimal.h"
#include "EditorCommandLine.h"
#include "EditorPlugins.h"
#include "EditorSignals.h"
#include "EditorStandinCommands.h"
#include "HAL/PlatformMisc.h"
#include "Interfaces/IProjectManager.h"
#include "Misc/App.h"
#include "Misc/CoreDelegates.h"
#include "Misc/EngineVersion.h"
#include "Misc/Paths.h"
#include "Misc/QueuedThreadPool.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinLaunch.h"
#include "Standin/StandinLog.h"
#include "Standin/StandinMainFrame.h"
#include "Standin/StandinProcess.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinToolMenus.h"

#include <climits>
#include <unistd.h>

DEFINE_LOG_CATEGORY_STATIC(LogStandinEditor, Log, All);

namespace
{
	/** Exit status when nothing could run: no or a bad project file, or a module that did not load. */
	constexpr int32 StartupFailedStatus = 2;

	/** Exit status when an automation run was asked for (-TestExit or an Automation command) and no automation
	 *  command was understood. */
	constexpr int32 NothingRanStatus = 2;

	FString CurrentDirectory()
	{
		char Buffer[PATH_MAX];
		return getcwd(Buffer, sizeof(Buffer)) != nullptr ? FString(UTF8_TO_TCHAR(Buffer)) + TEXT("/") : FString(TEXT("/"));
	}

	/** Paths on the editor's command line are relative to the folder it was started in, as a shell user expects. */
	FString MakeAbsolute(const FString& Path)
	{
		return FPaths::IsRelative(Path) ? FPaths::ConvertRelativePathToFull(CurrentDirectory(), Path) : FPaths::ConvertRelativePathToFull(Path);
	}

	/**
	 * Every Windows process finds its user profile folder in USERPROFILE; a Linux shell has none. The editor gives
	 * itself the home folder there when the environment lacks it, so code that reads the variable sees a user
	 * profile as it would on Windows. Before any thread starts: changing the environment is not thread-safe.
	 */
	void ProvideUserProfile()
	{
		if (FPlatformMisc::GetEnvironmentVariable(TEXT("USERPROFILE")).IsEmpty())
		{
			const FString Home = FPlatformMisc::GetEnvironmentVariable(TEXT("HOME"));
			if (!Home.IsEmpty())
			{
				FPlatformMisc::SetEnvironmentVar(TEXT("USERPROFILE"), *Home);
			}
		}
	}

	/** Opens the project, its log and its modules. False when the editor cannot go on. */
	bool StartUp(const FEditorCommandLine& CommandLine)
	{
		StandinLog::SetEchoToStdout(true);
		if (CommandLine.ProjectFile.IsEmpty())
		{
			UE_LOG(LogStandinEditor, Error, TEXT("Usage: StandinEditor <Project>.uproject [-ExecCmds=\"...\"] [-TestExit] [-unattended] [-abslog=<file>]"));
			return false;
		}
		const FString ProjectFile = MakeAbsolute(CommandLine.ProjectFile);
		if (!FPaths::FileExists(ProjectFile))
		{
			UE_LOG(LogStandinEditor, Error, TEXT("The project file %s does not exist"), *ProjectFile);
			return false;
		}
		FPaths::SetProjectFilePath(ProjectFile);
		const FString ProjectName = FPaths::GetBaseFilename(ProjectFile);
		FApp::SetProjectName(*ProjectName);

		const FString LogFile = CommandLine.AbsoluteLogFile.IsEmpty()
			? FPaths::ProjectLogDir() + ProjectName + TEXT(".log")
			: MakeAbsolute(CommandLine.AbsoluteLogFile);
		if (!StandinLog::SetLogFile(LogFile))
		{
			UE_LOG(LogStandinEditor, Warning, TEXT("The log file could not be opened; logging to standard output only"));
		}
		UE_LOG(LogStandinEditor, Display, TEXT("Stand-in editor %s, project %s"), *FEngineVersion::Current().ToString(), *ProjectName);
		for (const FString& Switch : CommandLine.UnknownSwitches)
		{
			UE_LOG(LogStandinEditor, Display, TEXT("Unknown switch %s ignored"), *Switch);
		}

		if (!IProjectManager::Get().LoadProjectFile(ProjectFile))
		{
			UE_LOG(LogStandinEditor, Error, TEXT("The project file %s could not be read"), *ProjectFile);
			return false;
		}

		// Nothing is launched for real while checks run or nobody watches; interactive use opens the browser, and
		// an idle interactive editor may sleep longer frames.
		if (!CommandLine.HasAutomationCommand() && !FApp::IsUnattended())
		{
			StandinLaunch::SetRecording(false);
			StandinFrame::SetIdleFrameStretch(true);
		}

		EditorPlugins::LoadStandinModules();
		if (!EditorPlugins::LoadPluginModules())
		{
			return false;
		}
		// As in the editor, the menus can be extended once the plugin modules have started.
		StandinToolMenus::SetMenusReady();

		// Only in interactive use: while checks run it would start the plugin's own service traffic.
		if (!CommandLine.HasAutomationCommand())
		{
			FCoreDelegates::OnFEngineLoopInitComplete.Broadcast();
			// The editor makes its main window once the engine loop is up, so modules that started with the editor
			// show their start-up notices then. The checks run without one, as they run without the engine-ready step.
			StandinMainFrame::CreateMainFrame(FText::FromString(ProjectName + TEXT(" - Unreal Editor")));
		}
		return true;
	}

	/** Runs the -ExecCmds commands; returns whether one of them was "Quit". */
	bool RunExecCommands(const FEditorCommandLine& CommandLine)
	{
		bool bQuit = false;
		for (const FString& Command : CommandLine.ExecCommands)
		{
			if (Command.Equals(TEXT("Quit"), ESearchCase::IgnoreCase))
			{
				bQuit = true;
			}
			else if (Command.StartsWith(TEXT("Automation")))
			{
				if (!StandinAutomationRunner::ExecCommand(Command))
				{
					UE_LOG(LogStandinEditor, Warning, TEXT("Command not understood, ignored: %s"), *Command);
				}
			}
			else if (EditorStandinCommands::IsStandinCommand(Command))
			{
				EditorStandinCommands::Exec(Command);
			}
			else
			{
				UE_LOG(LogStandinEditor, Warning, TEXT("Command not understood, ignored: %s"), *Command);
			}
		}
		return bQuit;
	}

	/** Frames until a quit condition holds: a signal, an engine exit request, or -TestExit/Quit with the run done. */
	void RunFrameLoop(bool bQuitWhenRunDone)
	{
		while (!EditorSignals::WasStopRequested() && !IsEngineExitRequested())
		{
			if (bQuitWhenRunDone && !StandinAutomationRunner::IsBusy())
			{
				break;
			}
			StandinFrame::SleepRestOfFrame();
			StandinFrame::RunOneFrame();
		}
	}
}

int main(int ArgC, char** ArgV)
{
	// Before any thread starts, so every thread inherits the mask and only the signal thread takes them.
	EditorSignals::BlockInThisThread();
	ProvideUserProfile();
	StandinProcess::Initialize(ArgC, ArgV);
	EditorSignals::Start();

	TArray<FString> Arguments;
	for (int Index = 1; Index < ArgC; ++Index)
	{
		Arguments.Add(FString(UTF8_TO_TCHAR(ArgV[Index])));
	}
	const FEditorCommandLine CommandLine = FEditorCommandLine::Parse(Arguments);

	int32 ExitStatus = StartupFailedStatus;
	if (StartUp(CommandLine))
	{
		// One frame lets start-up's queued work settle before the commands run.
		StandinFrame::RunOneFrame();
		const bool bQuit = RunExecCommands(CommandLine) || CommandLine.bTestExit;
		RunFrameLoop(bQuit);
		if (StandinAutomationRunner::WasRequested())
		{
			ExitStatus = StandinAutomationRunner::Finish();
			// The closing line stays the last line on standard output; shut-down's lines go to standard error.
			StandinLog::SetEchoToStdout(false);
		}
		else if (CommandLine.bTestExit || CommandLine.HasAutomationCommand())
		{
			// An automation run was asked for but never started (a misspelt command, or none after -TestExit):
			// nothing passed, so this must not read as success to whoever judges the exit status. A plain Quit asks
			// for no run and ends with 0, as in the engine.
			UE_LOG(LogStandinEditor, Error, TEXT("Nothing ran: an automation run was asked for, but no automation command was understood"));
			ExitStatus = NothingRanStatus;
		}
		else
		{
			ExitStatus = 0;
		}
	}

	// Shut-down in the engine's order: the pre-exit event, while everything still runs; the user interface (its widgets
	// hold plugin objects); the thread pool, which the engine's exit destroys before any module shuts down (work that
	// has not started is abandoned and its future is never ready, work under way finishes, work asked for later is
	// abandoned at once); modules in reverse order of loading; then the other workers and the log.
	FCoreDelegates::OnPreExit.Broadcast();
	StandinSlate::CloseEverything();
	if (GThreadPool != nullptr)
	{
		GThreadPool->Destroy();
	}
	FModuleManager::Get().UnloadModulesAtShutdown();
	StandinProcess::Shutdown();
	EditorSignals::Stop();
	UE_LOG(LogStandinEditor, Display, TEXT("Exiting with status %d"), ExitStatus);
	StandinLog::Flush();
	StandinLog::CloseLogFile();
	return ExitStatus;
}
