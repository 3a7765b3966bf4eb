// Automation checks of downloads: resume, restart, tickets, integrity, the queue and live progress.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Async/Future.h"
#include "HAL/FileManager.h"
#include "Service/KolvexApiClient.h"
#include "Service/KolvexAuthConfig.h"
#include "Service/KolvexAuthSession.h"
#include "Download/KolvexDownloadJob.h"
#include "Download/KolvexDownloadManager.h"
#include "Service/KolvexInstallTicket.h"
#include "Service/KolvexMemorySecretStore.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Platform/KolvexCrypto.h"
#include "Tests/KolvexFakeServer.h"

/**
 * The fixture of the download checks: a fake service, a sign-in session that really signs in against it (the fake
 * plays the browser), the REST client that asks it for install tickets and a download manager over a download folder
 * of its own in a sandbox under the project's Saved/KolvexTests. It can pause a download once a given byte count has
 * arrived, and replace the manager by a fresh one over the same folder, as an editor restart would.
 *
 * Made with MakeShared and captured by every step of a check, so it lives until the last step has run; the pause hook
 * is bound to the manager by address, so the fixture never moves. Its destructor deletes the sandbox. Game thread only.
 */
class FKolvexDownloadTestEnv
{
public:
	/** Starts the fake service, the sign-in and a manager signed to "acct-1" (a member only when the fake is premium). */
	FKolvexDownloadTestEnv();

	/** Deletes the sandbox with everything in it (a missing one is fine), then releases manager, client and service. */
	~FKolvexDownloadTestEnv();

	FKolvexDownloadTestEnv(const FKolvexDownloadTestEnv&) = delete;
	FKolvexDownloadTestEnv& operator=(const FKolvexDownloadTestEnv&) = delete;

	/**
	 * Replaces the download manager by a new one over the same folder, knowing no job until its LoadJobs, for
	 * "acct-1" with the fake's premium knob as it stands now as the member flag, and binds the pause hook to it.
	 */
	void RecreateDownloader();

	TSharedPtr<FKolvexFakeServer> Server;
	TSharedPtr<FKolvexAuthSession> Auth;
	TSharedPtr<FKolvexApiClient> Api;
	TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> Downloader;

	/** "<project Saved>/KolvexTests/<sandbox id>/Downloads", absolute; the manager creates it. */
	FString DownloadDir;

	/** The sign-in started at construction. */
	TSharedPtr<TFuture<bool>> Login;

	/** The job under check; all zero until a check enqueues one. */
	FGuid JobId;

	/** Pauses the job whose progress reaches this many bytes, once; 0 means off. */
	int64 PauseAtBytes = 0;

private:
	/** The pause-at-bytes hook, bound to every manager this fixture makes. */
	void OnJobProgress(FGuid Id, int64 Received, int64 Size);
};

FKolvexDownloadTestEnv::FKolvexDownloadTestEnv()
	: Server(MakeShared<FKolvexFakeServer>())
{
	const FString SandboxId = FGuid::NewGuid().ToString(EGuidFormats::Short);
	DownloadDir = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir()) / TEXT("KolvexTests") / SandboxId / TEXT("Downloads");

	FKolvexAuthConfig Config;
	Config.SiteBaseUrl = Server->BaseUrl();
	Config.ClientId = TEXT("kolvex");
	Config.LoginTimeoutSeconds = 300.0f;

	// Plays the user's browser: follows the authorize page's redirect to the session's loopback listener. Weak, so a
	// sign-in that outlives the fixture's service does nothing.
	const TWeakPtr<FKolvexFakeServer> WeakServer = Server;
	Auth = MakeShared<FKolvexAuthSession>(Config, MakeShared<FKolvexMemorySecretStore>(), [WeakServer](const FString& Url)
		{
			const TSharedPtr<FKolvexFakeServer> PinnedServer = WeakServer.Pin();
			if (!PinnedServer.IsValid())
			{
				return;
			}
			KolvexTest::BrowseTo(PinnedServer->Authorize(Url));
		});
	Api = MakeShared<FKolvexApiClient>(Server->BaseUrl(), Auth, TEXT("1.0.0"));
	Login = MakeShared<TFuture<bool>>(Auth->StartLogin());
	RecreateDownloader();
}

FKolvexDownloadTestEnv::~FKolvexDownloadTestEnv()
{
	IFileManager::Get().DeleteDirectory(*FPaths::GetPath(DownloadDir), false, true);
}

void FKolvexDownloadTestEnv::RecreateDownloader()
{
	// Weak: the client goes with the fixture, and a manager kept alive a little longer must not keep it.
	const TWeakPtr<FKolvexApiClient> WeakApi = Api;
	FKolvexTicketProvider TicketProvider = [WeakApi](const FString& Slug, const FString& DeviceId)
	{
		if (const TSharedPtr<FKolvexApiClient> PinnedApi = WeakApi.Pin())
		{
			return PinnedApi->RequestInstallTicket(Slug, DeviceId);
		}
		return MakeFulfilledPromise<FKolvexTicketResult>(FKolvexTicketResult()).GetFuture();
	};
	Downloader = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(DownloadDir, MoveTemp(TicketProvider));
	Downloader->SetAccount(TEXT("acct-1"), Server->bPremium);
	// Raw: the fixture owns the manager, so the hook cannot outlive the fixture.
	Downloader->OnJobProgress.AddRaw(this, &FKolvexDownloadTestEnv::OnJobProgress);
}

void FKolvexDownloadTestEnv::OnJobProgress(FGuid Id, int64 Received, int64 Size)
{
	if (PauseAtBytes > 0 && Received >= PauseAtBytes)
	{
		// Disarmed first: the pause may report progress of its own.
		PauseAtBytes = 0;
		Downloader->Pause(Id);
	}
}

/** What the live-progress check counts while its download runs. */
struct FKolvexProgressCounts
{
	/** Progress events that fell inside a running range. */
	int32 InFlight = 0;

	/** Snapshot entries that showed fewer bytes than the event being broadcast. */
	int32 Lagged = 0;
};

namespace KolvexTest
{
	/** Every wait of the download checks allows this long. */
	static constexpr double DownloadWaitSeconds = 20.0;

	/** The fake service's account. */
	static const TCHAR* const DownloadAccount = TEXT("acct-1");

	/** The sign-in wait that opens every download check; readiness ends it, whatever the outcome. */
	static void WaitForLogin(FAutomationTestBase* Check, const TSharedRef<FKolvexDownloadTestEnv>& Env)
	{
		const TSharedPtr<TFuture<bool>> Login = Env->Login;
		WaitUntil(
			Check, TEXT("login"), [Login]()
			{
				return Login->IsValid() && Login->IsReady();
			},
			DownloadWaitSeconds);
	}

	/** The state of the job under check; Failed when the manager does not know it. */
	static EKolvexDownloadState JobState(const FKolvexDownloadTestEnv& Env)
	{
		const FKolvexDownloadJob* Job = Env.Downloader->FindJob(Env.JobId);
		return Job != nullptr ? Job->State : EKolvexDownloadState::Failed;
	}

	/** How many of the manager's jobs are in State. */
	static int32 CountJobs(const FKolvexDownloadTestEnv& Env, EKolvexDownloadState State)
	{
		int32 Count = 0;
		for (const FKolvexDownloadJob& Job : Env.Downloader->Snapshot())
		{
			Count += Job.State == State ? 1 : 0;
		}
		return Count;
	}

	/** Whether the finished file of the job under check holds exactly the fake service's payload. */
	static bool MatchesPayload(const FKolvexDownloadTestEnv& Env)
	{
		TArray<uint8> Bytes;
		if (const FKolvexDownloadJob* Job = Env.Downloader->FindJob(Env.JobId))
		{
			if (!FFileHelper::LoadFileToArray(Bytes, *Job->File))
			{
				Bytes.Reset();
			}
		}
		return Bytes == Env.Server->Payload;
	}

	/** The manager's own part file (".part") or record (".json") of job Id. */
	static FString JobFilePath(const FKolvexDownloadTestEnv& Env, const FGuid& Id, const TCHAR* Extension)
	{
		return Env.DownloadDir + TEXT("/") + Id.ToString(EGuidFormats::Digits) + Extension;
	}

	/** The Range header the manager sends for a range of a Tier ticket that starts at From. */
	static FString ExpectedRange(const FKolvexDownloadTestEnv& Env, int64 From, const TCHAR* Tier)
	{
		const int64 Size = Env.Server->Payload.Num();
		return FString::Printf(TEXT("bytes=%lld-%lld"), From, FMath::Min(Size, From + FKolvexDownloadManager::GetRangeSize(Tier)) - 1);
	}

	/** Whether the job under check is known and has the tier Tier, ignoring case. */
	static bool HasTier(const FKolvexDownloadTestEnv& Env, const TCHAR* Tier)
	{
		const FKolvexDownloadJob* Job = Env.Downloader->FindJob(Env.JobId);
		return Job != nullptr && Job->Tier.Equals(Tier, ESearchCase::IgnoreCase);
	}

	static bool FileExists(const FString& Path)
	{
		return IFileManager::Get().FileExists(*Path);
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDownloadResumeTest, "Kolvex.Download.Resume",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDownloadResumeTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexDownloadTestEnv> Env = MakeShared<FKolvexDownloadTestEnv>();

	KolvexTest::WaitForLogin(this, Env);
	KolvexTest::RunLatent([Env]()
		{
			// The fake answers 1 MiB at a time: the hook pauses the job inside the first range's progress broadcast.
			Env->PauseAtBytes = 1048576;
			Env->JobId = Env->Downloader->Enqueue(TEXT("pack"), FString());
		});
	KolvexTest::WaitUntil(
		this, TEXT("paused"), [Env]()
		{
			return KolvexTest::JobState(*Env) == EKolvexDownloadState::Paused;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env]()
		{
			TestEqual(TEXT("one chunk on disk"), IFileManager::Get().FileSize(*KolvexTest::JobFilePath(*Env, Env->JobId, TEXT(".part"))),
				static_cast<int64>(1048576));
			TestEqual(TEXT("one request so far"), Env->Server->DownloadRangeHeaders,
				TArray<FString>{ KolvexTest::ExpectedRange(*Env, 0, TEXT("free")) });
			Env->Downloader->Resume(Env->JobId);
		});
	KolvexTest::WaitUntil(
		this, TEXT("completed"), [Env]()
		{
			return KolvexTest::JobState(*Env) == EKolvexDownloadState::Completed;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env]()
		{
			TestTrue(TEXT("byte-for-byte the server's file"), KolvexTest::MatchesPayload(*Env));
			TestTrue(TEXT("resumed where it stopped"),
				Env->Server->DownloadRangeHeaders.Contains(KolvexTest::ExpectedRange(*Env, 1048576, TEXT("free"))));
			TestEqual(TEXT("the ticket was reused, not requested again"), Env->Server->TicketRequests, 1);
			TestTrue(TEXT("the free ticket's tier is kept with the download"), KolvexTest::HasTier(*Env, TEXT("free")));
			TestFalse(TEXT("no .part left"), KolvexTest::FileExists(KolvexTest::JobFilePath(*Env, Env->JobId, TEXT(".part"))));
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDownloadRestartTest, "Kolvex.Download.ResumeAfterRestart",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDownloadRestartTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexDownloadTestEnv> Env = MakeShared<FKolvexDownloadTestEnv>();

	KolvexTest::WaitForLogin(this, Env);
	KolvexTest::RunLatent([Env]()
		{
			Env->PauseAtBytes = 1048576;
			Env->JobId = Env->Downloader->Enqueue(TEXT("pack"), FString());
		});
	KolvexTest::WaitUntil(
		this, TEXT("paused"), [Env]()
		{
			return KolvexTest::JobState(*Env) == EKolvexDownloadState::Paused;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env]()
		{
			// Only the folder's record and part file carry the job across; tickets and requests go with the old manager.
			Env->RecreateDownloader();
			TestEqual(TEXT("one unfinished download"), Env->Downloader->LoadJobs(), 1);
			const FKolvexDownloadJob* Job = Env->Downloader->FindJob(Env->JobId);
			TestTrue(TEXT("restored paused, with its progress"),
				Job != nullptr && Job->State == EKolvexDownloadState::Paused && Job->Received == 1048576);
			TestTrue(TEXT("and still known to be a free (limited) download"), KolvexTest::HasTier(*Env, TEXT("free")));
			Env->Downloader->Resume(Env->JobId);
		});
	KolvexTest::WaitUntil(
		this, TEXT("completed"), [Env]()
		{
			return KolvexTest::JobState(*Env) == EKolvexDownloadState::Completed;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env]()
		{
			TestTrue(TEXT("byte-for-byte the server's file"), KolvexTest::MatchesPayload(*Env));
			TestEqual(TEXT("the new session asked for a fresh ticket"), Env->Server->TicketRequests, 2);
			TestTrue(TEXT("and resumed, not restarted"),
				Env->Server->DownloadRangeHeaders.Contains(KolvexTest::ExpectedRange(*Env, 1048576, TEXT("free"))));
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDownloadTicketTest, "Kolvex.Download.ExpiredTicket",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDownloadTicketTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexDownloadTestEnv> Env = MakeShared<FKolvexDownloadTestEnv>();
	// Every ticket is good for one download request: each of the four ranges needs a fresh one.
	Env->Server->UsesPerTicket = 1;

	KolvexTest::WaitForLogin(this, Env);
	KolvexTest::RunLatent([Env]()
		{
			Env->JobId = Env->Downloader->Enqueue(TEXT("pack"), FString());
		});
	KolvexTest::WaitUntil(
		this, TEXT("completed"), [Env]()
		{
			const EKolvexDownloadState State = KolvexTest::JobState(*Env);
			return State == EKolvexDownloadState::Completed || State == EKolvexDownloadState::Failed;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env]()
		{
			TestTrue(TEXT("completed"), KolvexTest::JobState(*Env) == EKolvexDownloadState::Completed);
			TestTrue(TEXT("byte-for-byte the server's file"), KolvexTest::MatchesPayload(*Env));
			TestEqual(TEXT("a new ticket per expired one"), Env->Server->TicketRequests, 4);
			TestEqual(TEXT("expired answers did not corrupt the file"), Env->Server->DownloadRequests, 7);
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDownloadIntegrityTest, "Kolvex.Download.Integrity",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDownloadIntegrityTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexDownloadTestEnv> Env = MakeShared<FKolvexDownloadTestEnv>();
	// Every ticket states a hash the payload does not have; the whole payload comes in one answer.
	Env->Server->TicketSha256 = FString::ChrN(64, TEXT('0'));
	Env->Server->MaxBytesPerRequest = 16777216;
	const TSharedRef<FString> FailureCode = MakeShared<FString>();

	KolvexTest::WaitForLogin(this, Env);
	KolvexTest::RunLatent([Env, FailureCode]()
		{
			Env->Downloader->OnJobFailed.AddLambda([FailureCode](FGuid Id, const FString& Code)
				{
					*FailureCode = Code;
				});
			Env->JobId = Env->Downloader->Enqueue(TEXT("pack"), FString());
		});
	KolvexTest::WaitUntil(
		this, TEXT("failed"), [Env]()
		{
			return KolvexTest::JobState(*Env) == EKolvexDownloadState::Failed;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env, FailureCode]()
		{
			TestEqual(TEXT("reported as corrupt"), *FailureCode, TEXT("corrupt"));
			const FString FromStart = KolvexTest::ExpectedRange(*Env, 0, TEXT("free"));
			TestEqual(TEXT("downloaded again once before giving up"), Env->Server->DownloadRangeHeaders,
				TArray<FString>{ FromStart, FromStart });
			TestFalse(TEXT("the bad file is deleted"), KolvexTest::FileExists(KolvexTest::JobFilePath(*Env, Env->JobId, TEXT(".part"))));
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDownloadQueueTest, "Kolvex.Download.Queue",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDownloadQueueTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexDownloadTestEnv> Env = MakeShared<FKolvexDownloadTestEnv>();
	// Index 0 "a", 1 "b", 2 "c", 3 "d", 4 "e".
	const TSharedRef<TArray<FGuid>> Ids = MakeShared<TArray<FGuid>>();

	KolvexTest::WaitForLogin(this, Env);
	KolvexTest::RunLatent([this, Env, Ids]()
		{
			// Counted right after the calls: the manager decides what starts before Enqueue returns.
			Ids->Add(Env->Downloader->Enqueue(TEXT("a"), FString()));
			Ids->Add(Env->Downloader->Enqueue(TEXT("b"), FString()));
			TestEqual(TEXT("free: one active"), KolvexTest::CountJobs(*Env, EKolvexDownloadState::Downloading), 1);
			TestEqual(TEXT("free: one queued"), KolvexTest::CountJobs(*Env, EKolvexDownloadState::Queued), 1);
		});
	KolvexTest::WaitUntil(
		this, TEXT("both done"), [Env]()
		{
			return KolvexTest::CountJobs(*Env, EKolvexDownloadState::Completed) == 2;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env, Ids]()
		{
			Env->Downloader->SetAccount(KolvexTest::DownloadAccount, true);
			Ids->Add(Env->Downloader->Enqueue(TEXT("c"), FString()));
			Ids->Add(Env->Downloader->Enqueue(TEXT("d"), FString()));
			Ids->Add(Env->Downloader->Enqueue(TEXT("e"), FString()));
			TestEqual(TEXT("member: two active"), KolvexTest::CountJobs(*Env, EKolvexDownloadState::Downloading), 2);
			Env->Downloader->SetAccount(TEXT("acct-2"), true);
			TestEqual(TEXT("switching accounts pauses the other account's downloads"),
				KolvexTest::CountJobs(*Env, EKolvexDownloadState::Downloading), 0);
			Env->Downloader->Cancel((*Ids)[4]);
		});
	// The check's last command: "e" never ran, so its cancel deletes its record at once.
	KolvexTest::WaitUntil(
		this, TEXT("settled"), [Env, Ids]()
		{
			if (!Ids->IsValidIndex(4))
			{
				return false;
			}
			const FKolvexDownloadJob* Job = Env->Downloader->FindJob((*Ids)[4]);
			return Job != nullptr && Job->State == EKolvexDownloadState::Cancelled
				&& !KolvexTest::FileExists(KolvexTest::JobFilePath(*Env, (*Ids)[4], TEXT(".json")));
		},
		KolvexTest::DownloadWaitSeconds);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDownloadLiveProgressTest, "Kolvex.Download.LiveProgress",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDownloadLiveProgressTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexDownloadTestEnv> Env = MakeShared<FKolvexDownloadTestEnv>();
	// Four whole premium ranges: a count that is not a multiple of R below the size can only come from a tick that
	// fell inside a running range.
	const int64 R = FKolvexDownloadManager::GetRangeSize(TEXT("premium"));
	Env->Server->bPremium = true;
	Env->Server->MaxBytesPerRequest = R;
	TArray<uint8>& Payload = Env->Server->Payload;
	Payload.SetNumUninitialized(static_cast<int32>(4 * R));
	for (int64 Index = 0; Index < Payload.Num(); ++Index)
	{
		Payload[static_cast<int32>(Index)] = static_cast<uint8>((Index * 31) >> 3);
	}
	Env->Server->PayloadSha256 = KolvexCrypto::Sha256Hex(Payload);
	const TSharedRef<FKolvexProgressCounts> Counts = MakeShared<FKolvexProgressCounts>();

	KolvexTest::WaitForLogin(this, Env);
	KolvexTest::RunLatent([Env, Counts, R]()
		{
			Env->Downloader->SetAccount(KolvexTest::DownloadAccount, true);
			// Weak: the fixture owns the manager that holds this observer.
			const TWeakPtr<FKolvexDownloadTestEnv> WeakEnv = Env;
			Env->Downloader->OnJobProgress.AddLambda([WeakEnv, Counts, R](FGuid Id, int64 Received, int64 Size)
				{
					const TSharedPtr<FKolvexDownloadTestEnv> PinnedEnv = WeakEnv.Pin();
					if (!PinnedEnv.IsValid())
					{
						return;
					}
					if (Received % R != 0 && Received < Size)
					{
						++Counts->InFlight;
					}
					for (const FKolvexDownloadJob& Job : PinnedEnv->Downloader->Snapshot())
					{
						if (Job.Id == Id && Job.Received < Received)
						{
							++Counts->Lagged;
						}
					}
				});
			Env->JobId = Env->Downloader->Enqueue(TEXT("pack"), FString());
		});
	KolvexTest::WaitUntil(
		this, TEXT("completed"), [Env]()
		{
			return KolvexTest::JobState(*Env) == EKolvexDownloadState::Completed;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env, Counts]()
		{
			TestTrue(TEXT("byte-for-byte the server's file"), KolvexTest::MatchesPayload(*Env));
			TestTrue(TEXT("a member's download keeps the premium tier"), KolvexTest::HasTier(*Env, TEXT("premium")));
			if (Counts->InFlight == 0)
			{
				AddWarning(TEXT("every span arrived within one tick: progress in flight was not exercised on this machine"));
			}
			TestEqual(TEXT("Items() never lagged behind the bytes already received"), Counts->Lagged, 0);
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDownloadCloudDeviceTest, "Kolvex.Download.CloudDevice",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDownloadCloudDeviceTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexDownloadTestEnv> Env = MakeShared<FKolvexDownloadTestEnv>();
	// The account stays a free one: the tier must come from the device key alone.
	const FString DeviceKey = FString(TEXT("device-")) + TEXT("90817263");

	KolvexTest::WaitForLogin(this, Env);
	KolvexTest::RunLatent([Env, DeviceKey]()
		{
			Env->JobId = Env->Downloader->Enqueue(TEXT("pack"), DeviceKey);
		});
	KolvexTest::WaitUntil(
		this, TEXT("premium download completed"),
		[Env]()
		{
			return KolvexTest::JobState(*Env) == EKolvexDownloadState::Completed;
		},
		KolvexTest::DownloadWaitSeconds);
	KolvexTest::RunLatent([this, Env, DeviceKey]()
		{
			const FKolvexDownloadJob* Job = Env->Downloader->FindJob(Env->JobId);
			TestTrue(TEXT("the device id reached install-ticket"), Env->Server->DeviceIds.Contains(DeviceKey));
			TestTrue(TEXT("the item keeps the device id"), Job != nullptr && Job->DeviceId.Equals(DeviceKey, ESearchCase::CaseSensitive));
			TestTrue(TEXT("a bound accelerator gets premium"), KolvexTest::HasTier(*Env, TEXT("premium")));
			TestFalse(TEXT("premium is not paced"), Job == nullptr || Job->IsLimited(false));
		});
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
