#include "InstallPipelineTestSupport.h"

#include "HAL/FileManager.h"
#include "Download/KolvexDownloadManager.h"
#include "Package/KolvexEditorEnvironment.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Platform/KolvexCrypto.h"

#include <archive.h>
#include <archive_entry.h>

FPipelineRig::FPipelineRig()
	: Fake(MakeShared<FKolvexFakeServer>())
{
	Harness.Temp.Write("Project/Project.uproject", "{ \"EngineAssociation\": \"4.26\" }");
	Confirm = [](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, FDone Done)
	{
		Done(KolvexInstallDialog::MakeDefaultChoices(Report));
	};
}

FPipelineRig::~FPipelineRig()
{
	// Background deletions of the controller finish before the harness removes its folders.
	Harness.Controller.Reset();
}

void FPipelineRig::Start(bool bKeepArchives, bool bConfirmHook)
{
	const FString SiteUrl = Fake->BaseUrl();
	Harness.Controller = Harness.Make([SiteUrl, bKeepArchives](FKolvexControllerConfig& Config)
	{
		Config.SiteBaseUrl = SiteUrl;
		Config.bKeepArchives = bKeepArchives;
	});
	FKolvexController& Made = *Harness.Controller;
	Made.GetEnvironment = []()
	{
		FKolvexEditorEnvironment Environment;
		Environment.Version = FEngineVersion(4, 26, 2, 0, TEXT("++UE4+Release-4.26"));
		return Environment;
	};
	Made.GetPluginInventory = []()
	{
		return TArray<FKolvexProjectPlugin>();
	};
	Made.EnablePlugins = [](const TArray<FString>&, FString&, FString&)
	{
		return false;
	};
	Made.OnNotify = [this](const FText& Message)
	{
		Notices.Add(Message.ToString());
	};
	Made.OnInstallFinished = [this](const FKolvexInstallResult& Result)
	{
		Finished.Add(Result);
	};
	Made.OnItemStateChanged = [this](const FGuid& Id, const FKolvexItemState& State)
	{
		States.Emplace(Id, State);
	};
	if (bConfirmHook)
	{
		Made.OnConfirmInstall = [this](const FKolvexPackageReport& Report, const FKolvexDownloadJob& Job, FDone Done)
		{
			ConfirmedJobs.Add(Job);
			ConfirmedReports.Add(Report);
			PhaseAtConfirm.Add(Controller().GetItemState(Job.Id).Phase);
			Confirm(Report, Job, MoveTemp(Done));
		};
	}
}

TArray<uint8> FPipelineRig::Zip(const FPipelineFiles& Files) const
{
	const FString Path = Harness.Temp.Path("Scratch") / FGuid::NewGuid().ToString() + TEXT(".zip");
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	struct archive* const Writer = archive_write_new();
	archive_write_set_format_zip(Writer);
	EXPECT_EQ(archive_write_open_filename(Writer, TCHAR_TO_UTF8(*Path)), ARCHIVE_OK);
	for (const std::pair<std::string, std::string>& File : Files)
	{
		struct archive_entry* const Entry = archive_entry_new();
		archive_entry_set_pathname(Entry, File.first.c_str());
		archive_entry_set_filetype(Entry, AE_IFREG);
		archive_entry_set_perm(Entry, 0644);
		archive_entry_set_size(Entry, static_cast<la_int64_t>(File.second.size()));
		EXPECT_EQ(archive_write_header(Writer, Entry), ARCHIVE_OK);
		EXPECT_EQ(archive_write_data(Writer, File.second.data(), File.second.size()), static_cast<la_ssize_t>(File.second.size()));
		archive_entry_free(Entry);
	}
	EXPECT_EQ(archive_write_close(Writer), ARCHIVE_OK);
	archive_write_free(Writer);

	TArray<uint8> Bytes;
	EXPECT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Path));
	IFileManager::Get().Delete(*Path);
	return Bytes;
}

FGuid FPipelineRig::Request(const FString& Slug, const TArray<uint8>& Archive)
{
	Fake->Payload = Archive;
	Fake->PayloadSha256 = KolvexCrypto::Sha256Hex(Archive);
	EXPECT_EQ(ToStd(Controller().RequestInstall(Slug, TEXT("device-0001"))), "queued");
	const TArray<FKolvexDownloadJob> Jobs = Controller().Downloads->Snapshot();
	const FKolvexDownloadJob* Job = Harness.FindJobBySlug(Jobs, Slug);
	return Job ? Job->Id : FGuid();
}

bool FPipelineRig::WaitFinished(int32 Count)
{
	return KolvexTestUtil::WaitUntil([this, Count]() { return Finished.Num() >= Count; });
}

FString FPipelineRig::StageOf(const FGuid& Id) const
{
	return Harness.Temp.Path("Staging") / Id.ToString().Left(8);
}

TArray<FString> FPipelineRig::FilesBelow(const FString& Dir)
{
	TArray<FString> Found;
	IFileManager::Get().FindFilesRecursive(Found, *Dir, TEXT("*"), true, false);
	for (FString& File : Found)
	{
		File.RightChopInline(Dir.Len() + 1);
	}
	Found.Sort();
	return Found;
}

TArray<FString> FPipelineRig::Events(const TCHAR* Name) const
{
	return Harness.Recorder->EventsNamed(Name);
}

FKolvexController& FPipelineRig::Controller() const
{
	return *Harness.Controller;
}
