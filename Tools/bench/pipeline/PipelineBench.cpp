// One timed trip through the controller's post-download pipeline for Tools/bench/pipeline/run.sh:
//   KolvexPipelineBench <archive> <sha256 of the archive> <work folder>
// The archive is served by the in-process fake service and requested through RequestInstall with a device key, so
// the download manager fetches and verifies it as it would in the editor (not timed). The timed span runs from the
// download's completion (the controller shows the job as Extracting) to OnInstallFinished: extraction, package check,
// install into <work folder>/Project and clean-up. The confirmation answers at once with the default choices.
// Prints one line: ok=<0|1> code=<error code> files=<files installed> seconds=<span> download_seconds=<untimed fetch>
// baseline_kib=<resident set at the span's start> peak_kib=<highest resident set during the span>
// frame_max_ms=<longest game-thread frame during the span> frame_max_all_ms=<longest frame of the whole run>.
// Exits 1 when the install did not succeed.

#include "CoreMinimal.h"
#include "BenchMemory.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "Download/KolvexDownloadManager.h"
#include "Package/KolvexEditorEnvironment.h"
#include "Service/KolvexMemorySecretStore.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinProcess.h"
#include "Tests/KolvexFakeServer.h"
#include "UI/KolvexController.h"

#include <cstdio>
#include <unistd.h>

namespace
{
	/** Everything the run learns, set on the game thread by the controller's hooks. */
	struct FPipelineBenchRun
	{
		double DownloadStart = 0.0;
		double SpanStart = 0.0;
		double SpanEnd = 0.0;
		long BaselineKiB = 0;
		bool bFinished = false;
		FKolvexInstallResult Result;
		TArray<FString> Notices;
	};

	int RunPipelineBench(const FString& Archive, const FString& Sha256, const FString& Work)
	{
		FHttpModule::Get();
		const TSharedRef<FKolvexFakeServer> Fake = MakeShared<FKolvexFakeServer>();
		if (!FFileHelper::LoadFileToArray(Fake->Payload, *Archive))
		{
			std::fprintf(stderr, "cannot read %s\n", TCHAR_TO_UTF8(*Archive));
			return 2;
		}
		Fake->PayloadSha256 = Sha256.ToLower();
		Fake->MaxBytesPerRequest = 16 * 1024 * 1024;

		const FString ProjectDir = Work / TEXT("Project");
		FFileHelper::SaveStringToFile(TEXT("{ \"EngineAssociation\": \"4.26\" }"), *(ProjectDir / TEXT("Project.uproject")));

		FKolvexControllerConfig Config;
		Config.SiteBaseUrl = Fake->BaseUrl();
		Config.PortalBaseUrl = Fake->BaseUrl() + TEXT("/kolvex/");
		Config.ProjectDir = ProjectDir;
		Config.DownloadDir = Work / TEXT("Downloads");
		Config.StagingRoot = Work / TEXT("Staging");
		Config.PluginVersion = TEXT("1.0.0");
		Config.SecretStore = MakeShared<FKolvexMemorySecretStore>();
		Config.OpenUrl = [](const FString&) {};
		TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller = FKolvexController::Create(Config);

		FPipelineBenchRun Run;
		Controller->GetEnvironment = []()
		{
			FKolvexEditorEnvironment Environment;
			Environment.Version = FEngineVersion(4, 26, 2, 0, TEXT("++UE4+Release-4.26"));
			return Environment;
		};
		Controller->GetPluginInventory = []()
		{
			return TArray<FKolvexProjectPlugin>();
		};
		Controller->OnItemStateChanged = [&Run](const FGuid&, const FKolvexItemState& State)
		{
			// Extracting is set inside the download's completion handler, before the worker starts.
			if (State.Phase == EKolvexInstallPhase::Extracting && Run.SpanStart == 0.0)
			{
				BenchMemory::ResetPeak();
				Run.BaselineKiB = BenchMemory::ReadStatusKiB("VmRSS");
				Run.SpanStart = FPlatformTime::Seconds();
			}
		};
		Controller->OnConfirmInstall = [](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, TFunction<void(const FKolvexInstallChoices&)> Done)
		{
			Done(KolvexInstallDialog::MakeDefaultChoices(Report));
		};
		Controller->OnNotify = [&Run](const FText& Message)
		{
			Run.Notices.Add(Message.ToString());
			Run.bFinished = true;
		};
		Controller->OnInstallFinished = [&Run](const FKolvexInstallResult& Result)
		{
			Run.SpanEnd = FPlatformTime::Seconds();
			Run.Result = Result;
			Run.bFinished = true;
		};

		Run.DownloadStart = FPlatformTime::Seconds();
		const FString Answer = Controller->RequestInstall(TEXT("bench-pack"), TEXT("bench-device-0001"));
		if (Answer != TEXT("queued"))
		{
			std::fprintf(stderr, "RequestInstall answered %s\n", TCHAR_TO_UTF8(*Answer));
			return 1;
		}

		// The frame loop of the editor, each frame timed without its sleep.
		double FrameMaxSpan = 0.0;
		double FrameMaxAll = 0.0;
		const double Deadline = FPlatformTime::Seconds() + 3600.0;
		while (!Run.bFinished && FPlatformTime::Seconds() < Deadline)
		{
			const double FrameStart = FPlatformTime::Seconds();
			StandinFrame::RunOneFrame();
			const double Frame = FPlatformTime::Seconds() - FrameStart;
			FrameMaxAll = FMath::Max(FrameMaxAll, Frame);
			if (Run.SpanStart != 0.0)
			{
				FrameMaxSpan = FMath::Max(FrameMaxSpan, Frame);
			}
			if (!Run.bFinished)
			{
				StandinFrame::SleepRestOfFrame();
			}
		}
		const long PeakKiB = BenchMemory::ReadStatusKiB("VmHWM");
		Controller.Reset();

		const bool bOk = Run.Result.bOk && Run.SpanStart != 0.0;
		std::printf("ok=%d code=%s files=%d seconds=%.3f download_seconds=%.3f baseline_kib=%ld peak_kib=%ld "
			"frame_max_ms=%.1f frame_max_all_ms=%.1f\n",
			bOk ? 1 : 0, TCHAR_TO_UTF8(*Run.Result.Code), Run.Result.Execute.Files.Num(), Run.SpanEnd - Run.SpanStart,
			Run.SpanStart - Run.DownloadStart, Run.BaselineKiB, PeakKiB, FrameMaxSpan * 1000.0, FrameMaxAll * 1000.0);
		for (const FString& Notice : Run.Notices)
		{
			std::fprintf(stderr, "notice: %s\n", TCHAR_TO_UTF8(*Notice));
		}
		std::fflush(stdout);
		return bOk ? 0 : 1;
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC != 4)
	{
		std::fprintf(stderr, "usage: %s <archive> <sha256> <work folder>\n", ArgV[0]);
		return 2;
	}
	StandinProcess::Initialize(ArgC, ArgV);

	// The engine resolves relative paths against the executable's folder; a command line means the working folder.
	char WorkingDir[4096];
	const FString Cwd = getcwd(WorkingDir, sizeof(WorkingDir)) != nullptr ? FString(UTF8_TO_TCHAR(WorkingDir)) : FString();
	const int Result = RunPipelineBench(FPaths::ConvertRelativePathToFull(Cwd, UTF8_TO_TCHAR(ArgV[1])),
		UTF8_TO_TCHAR(ArgV[2]), FPaths::ConvertRelativePathToFull(Cwd, UTF8_TO_TCHAR(ArgV[3])));
	FModuleManager::Get().UnloadModule(TEXT("HTTP"));
	StandinProcess::Shutdown();
	return Result;
}
