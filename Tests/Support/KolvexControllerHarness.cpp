#include "KolvexControllerHarness.h"

#include "Download/KolvexDownloadManager.h"
#include "Common/KolvexJson.h"
#include "Misc/FileHelper.h"
#include "Tests/KolvexFakeServer.h"

TArray<FString> FControllerRecorder::EventsNamed(const FString& Name) const
{
	TArray<FString> Result;
	for (const TPair<FString, FString>& Event : Events)
	{
		if (Event.Key.Equals(Name, ESearchCase::CaseSensitive))
		{
			Result.Add(Event.Value);
		}
	}
	return Result;
}

FControllerHarness::FControllerHarness()
	: Service(MakeUnique<FKolvexScriptedService>())
	, Temp("kolvex-controller")
	, Store(MakeShared<FKolvexMemorySecretStore>())
	, Recorder(MakeShared<FControllerRecorder>())
	, ProjectDir(Temp.Path("Project"))
	, DownloadDir(Temp.Path("Downloads"))
{
}

FControllerHarness::~FControllerHarness()
{
	// Requests the controller left behind still complete, so no promise of theirs is dropped without a value.
	Controller.Reset();
	Service->ReleaseHeld();
	Settle();
}

TSharedRef<FKolvexController, ESPMode::ThreadSafe> FControllerHarness::Make(TFunction<void(FKolvexControllerConfig&)> Adjust)
{
	FKolvexControllerConfig Config;
	Config.SiteBaseUrl = Service->BaseUrl();
	Config.PortalBaseUrl = Service->BaseUrl() + TEXT("/kolvex/");
	Config.ProjectDir = ProjectDir;
	Config.DownloadDir = DownloadDir;
	Config.StagingRoot = Temp.Path("Staging");
	Config.PluginVersion = TEXT("1.2.3");
	Config.SecretStore = Store;

	const TSharedRef<FControllerRecorder> Record = Recorder;
	Config.OpenUrl = [Record](const FString& Url)
	{
		Record->Opened.Add(Url);
		if (Url.Contains(TEXT("/oauth/plugin/authorize/")))
		{
			KolvexTest::BrowseTo(KolvexTestUtil::QueryParameter(Url, TEXT("redirect_uri")) + TEXT("?code=code-1&state=")
				+ KolvexTestUtil::QueryParameter(Url, TEXT("state")));
		}
	};
	if (Adjust)
	{
		Adjust(Config);
	}

	const TSharedRef<FKolvexController, ESPMode::ThreadSafe> Made = FKolvexController::Create(Config);
	Made->OnPageEvent = [Record](const FString& Name, const FString& Json)
	{
		Record->Events.Emplace(Name, Json);
	};
	Made->OnOfferResume = [Record](int32 Count, TFunction<void(bool)> Answer)
	{
		Record->Offers.Add(Count);
		Record->Answer = MoveTemp(Answer);
	};
	return Made;
}

FGuid FControllerHarness::PlantJob(const FString& Slug, const FString& AccountId, const FString& DeviceId, const FString& State) const
{
	const FGuid Id = FGuid::NewGuid();
	const TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
	Record->SetStringField(TEXT("id"), Id.ToString(EGuidFormats::Digits));
	Record->SetStringField(TEXT("slug"), Slug);
	Record->SetStringField(TEXT("accountId"), AccountId);
	Record->SetStringField(TEXT("deviceId"), DeviceId);
	Record->SetStringField(TEXT("state"), State);
	Record->SetNumberField(TEXT("size"), 1000.0);
	Record->SetNumberField(TEXT("received"), 0.0);
	if (State == TEXT("completed"))
	{
		// A completed job has its archive; one without it is removed at load.
		const FString Archive = DownloadDir / (Id.ToString(EGuidFormats::Digits) + TEXT("-") + Slug + TEXT(".zip"));
		EXPECT_TRUE(FFileHelper::SaveStringToFile(TEXT("archive"), *Archive));
		Record->SetStringField(TEXT("file"), Archive);
	}
	EXPECT_TRUE(FFileHelper::SaveStringToFile(KolvexJson::Write(Record), *(DownloadDir / (Id.ToString(EGuidFormats::Digits) + TEXT(".json")))));
	return Id;
}

const FKolvexDownloadJob* FControllerHarness::FindJobBySlug(const TArray<FKolvexDownloadJob>& Jobs, const FString& Slug) const
{
	return Jobs.FindByPredicate([&Slug](const FKolvexDownloadJob& Job) { return Job.Slug == Slug; });
}

void FControllerHarness::Settle() const
{
	KolvexTestUtil::Settle(Service->ProbeUrl());
}
