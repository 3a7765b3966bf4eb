#include "Tests/KolvexUITest.h"

#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "HAL/FileManager.h"
#include "KolvexDownloadManager.h"
#include "KolvexInstallOrigin.h"
#include "KolvexInstallRecords.h"
#include "KolvexServiceHost.h"
#include "KolvexText.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Platform/KolvexCrypto.h"
#include "Tests/KolvexFakeServer.h"
#include "Tests/KolvexTestFixtures.h"
#include "UI/KolvexBridgeRules.h"

FKolvexTempProjectTree::~FKolvexTempProjectTree()
{
	if (!Root.IsEmpty())
	{
		IFileManager::Get().DeleteDirectory(*Root, false, true);
	}
}

FKolvexTempProjectTree::FKolvexTempProjectTree(FKolvexTempProjectTree&& Other)
	: Root(MoveTemp(Other.Root))
	, Stage(MoveTemp(Other.Stage))
	, Project(MoveTemp(Other.Project))
{
	// The folder has one owner: the moved-from tree must not delete it.
	Other.Root.Empty();
}

FKolvexTempProjectTree& FKolvexTempProjectTree::operator=(FKolvexTempProjectTree&& Other)
{
	if (this != &Other)
	{
		if (!Root.IsEmpty())
		{
			IFileManager::Get().DeleteDirectory(*Root, false, true);
		}
		Root = MoveTemp(Other.Root);
		Stage = MoveTemp(Other.Stage);
		Project = MoveTemp(Other.Project);
		Other.Root.Empty();
	}
	return *this;
}

FKolvexTempProjectTree KolvexTest::MakeTempProjectTree()
{
	FKolvexTempProjectTree Tree;
	Tree.Root = KolvexTest::MakeSandboxRoot();
	Tree.Stage = FPaths::Combine(Tree.Root, TEXT("stage"));
	Tree.Project = FPaths::Combine(Tree.Root, TEXT("project"));
	IFileManager::Get().MakeDirectory(*FPaths::Combine(Tree.Project, TEXT("Content")), true);
	return Tree;
}

FKolvexEditorEnvironment KolvexTest::MakeTestEnvironment()
{
	FKolvexEditorEnvironment Environment;
	Environment.Version = FEngineVersion::Current();
	Environment.BuildId = TEXT("test-build");
	Environment.bCodeProject = false;
	return Environment;
}

FKolvexUITestHarness::FKolvexUITestHarness()
	: Server(MakeShared<FKolvexFakeServer>())
	, Tree(KolvexTest::MakeTempProjectTree())
{
	FKolvexControllerConfig Config = KolvexTest::MakeFakeServiceConfig(Server->BaseUrl(), Tree.Root);
	Config.ProjectDir = Tree.Project;

	FKolvexUITestHarness* const Harness = this;
	const TWeakPtr<FKolvexFakeServer> WeakServer = Server;
	Config.OpenUrl = [Harness, WeakServer](const FString& Url)
	{
		Harness->OpenedUrls.Add(Url);
		const TSharedPtr<FKolvexFakeServer> PinnedServer = WeakServer.Pin();
		if (!PinnedServer.IsValid())
		{
			return;
		}
		// The fake service plays the browser: only a sign-in address yields a redirect to the loopback callback.
		const FString Redirect = PinnedServer->Authorize(Url);
		if (!Redirect.IsEmpty())
		{
			KolvexTest::BrowseTo(Redirect);
		}
	};

	Controller = FKolvexController::Create(Config);
	Controller->GetEnvironment = []()
	{
		return KolvexTest::MakeTestEnvironment();
	};
	Controller->GetPluginInventory = []()
	{
		return TArray<FKolvexProjectPlugin>();
	};
	Controller->OnPageEvent = [Harness](const FString& Name, const FString& Json)
	{
		Harness->PageEvents.Add(Name);
	};
	Controller->OnNotify = [Harness](const FText& Message)
	{
		Harness->Notices.Add(Message);
	};
	Controller->OnInstallFinished = [Harness](const FKolvexInstallResult& Result)
	{
		Harness->InstallResults.Add(Result);
	};
	Controller->OnConfirmInstall = [Harness](const FKolvexPackageReport& Report, const FKolvexDownloadJob& Job,
		TFunction<void(const FKolvexInstallChoices&)> Done)
	{
		for (const FKolvexPlanItem& Item : Report.Plan.Items)
		{
			Harness->ConfirmedDests.Add(Item.Dest);
		}
		// Answered before the hook returns, so no install window is ever shown.
		if (Done)
		{
			Done(KolvexInstallDialog::MakeDefaultChoices(Report));
		}
	};
}

FKolvexUITestHarness::~FKolvexUITestHarness()
{
	// The lists go before the controller, which may still finish work while it shuts down: nothing it reports from
	// here on may reach them.
	if (Controller.IsValid())
	{
		Controller->OnPageEvent.Reset();
		Controller->OnNotify.Reset();
		Controller->OnInstallFinished.Reset();
		Controller->OnConfirmInstall.Reset();
	}
}

/** A confirmation the asynchronous-install check holds back, to answer later in the order the controller asked. */
struct FKolvexPendingConfirmation
{
	/** The job's slug; kept for a reader of the check, not compared. */
	FString Slug;

	/** A copy of the package report the confirmation was asked for. */
	FKolvexPackageReport Report;

	/** Answers the confirmation. */
	TFunction<void(const FKolvexInstallChoices&)> Done;
};

namespace KolvexTest
{
	/** The install origin of the front-end checks' installs outside the controller. */
	const FKolvexInstallOrigin UIInstallOrigin{TEXT("tree-pack"), TEXT("v1")};

	/** Every wait of the front-end checks on a single operation. */
	static constexpr double UIWaitSeconds = 20.0;

	/** Waits for a whole install road: download, preparation and install. */
	static constexpr double UIInstallRoadWaitSeconds = 30.0;

	/** Whether a future held by a check holds its value, so that reading it cannot block the game thread. */
	static bool IsUIFutureReady(const TSharedRef<TFuture<bool>>& Future)
	{
		return Future->IsValid() && Future->IsReady();
	}

	/** Loads "wrapped.zip" as the payload that every ticket of the harness's fake service points to. */
	static void LoadUIWrappedPayload(FKolvexUITestHarness& Harness)
	{
		FFileHelper::LoadFileToArray(Harness.Server->Payload, *KolvexTest::FixturePath(TEXT("wrapped.zip")));
		Harness.Server->PayloadSha256 = KolvexCrypto::Sha256Hex(Harness.Server->Payload);
	}

	/** The number of files (not folders) anywhere under Folder. */
	static int32 CountUIFilesUnder(const FString& Folder)
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Folder, TEXT("*"), true, false);
		return Files.Num();
	}

	/** Starts the harness's sign-in and queues the wait for it. */
	static void StartUILogin(FAutomationTestBase* Check, const TSharedRef<FKolvexUITestHarness>& Harness)
	{
		const TSharedRef<TFuture<bool>> Login = MakeShared<TFuture<bool>>(Harness->Controller->Login());
		KolvexTest::WaitUntil(Check, TEXT("login"), [Login]() { return IsUIFutureReady(Login); }, UIWaitSeconds);
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexBridgeRulesTest, "Kolvex.UI.BridgeRules",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexBridgeRulesTest::RunTest(const FString& Parameters)
{
	// The service's own host as the rules hold it, and two foreign hosts that neither are it nor contain it.
	const FString H = KolvexServiceHost::GetHost();
	const FString F = TEXT("lookalike-kolvex.test");
	const FString G = TEXT("other-store.test");
	FString FirstLabel = H;
	FString RestOfHost;
	H.Split(TEXT("."), &FirstLabel, &RestOfHost);
	const FString UpperH = RestOfHost.IsEmpty() ? H.ToUpper() : FirstLabel.ToUpper() + TEXT(".") + RestOfHost;
	const FString Site = TEXT("https://") + H;
	const FString Portal = TEXT("https://") + H + TEXT("/kolvex/");

	const TArray<FString> Allowed = {
		TEXT("https://") + H + TEXT("/account/"),
		TEXT("https://www.") + H + TEXT("/"),
		TEXT("https://") + UpperH + TEXT("/"),
	};
	for (const FString& Url : Allowed)
	{
		TestTrue(TEXT("external allowed: ") + Url, KolvexBridgeRules::IsAllowedExternalUrl(Url, Site));
	}
	const TArray<FString> Refused = {
		TEXT("http://") + H + TEXT("/"),
		TEXT("https://") + H + TEXT(".") + F + TEXT("/"),
		TEXT("https://") + F + TEXT("/") + H,
		TEXT("https://user@") + H + TEXT("/"),
		TEXT("https://") + H + TEXT(":8443/"),
		TEXT("https://") + G + TEXT("/"),
		TEXT("https://www.") + G + TEXT("/help#a"),
		TEXT("javascript:alert(1)"),
		TEXT("file:///etc/passwd"),
		TEXT("https://") + F + TEXT("\\@") + H + TEXT("/"),
		FString(),
	};
	for (const FString& Url : Refused)
	{
		TestFalse(TEXT("external refused: ") + Url, KolvexBridgeRules::IsAllowedExternalUrl(Url, Site));
	}

	for (const TCHAR* Slug : {TEXT("tree-pack"), TEXT("TreePack_2"), TEXT("a")})
	{
		TestTrue(FString(TEXT("slug: ")) + Slug, KolvexBridgeRules::IsValidSlug(Slug));
	}
	const TArray<FString> NotSlugs = {FString(), TEXT("../etc"), TEXT("a/b"), TEXT("tree pack"),
		TEXT("https://") + H + TEXT("/x"), TEXT("a.b"), TEXT("x?y"), TEXT("%2e%2e")};
	for (const FString& Slug : NotSlugs)
	{
		TestFalse(TEXT("not a slug: ") + Slug, KolvexBridgeRules::IsValidSlug(Slug));
	}
	TestFalse(TEXT("too long"), KolvexBridgeRules::IsValidSlug(FString::ChrN(129, TEXT('a'))));

	struct FInPageCase
	{
		FString Url;
		bool bExpected;
		const TCHAR* Description;
	};
	const FInPageCase InPageCases[] = {
		{TEXT("https://") + H + TEXT("/kolvex/r/tree-pack"), true, TEXT("the page's own pages")},
		{TEXT("https://") + H + TEXT("/account/"), true, TEXT("same origin")},
		{TEXT("about:blank"), true, TEXT("blank")},
		{TEXT("https://") + G + TEXT("/"), false, TEXT("another site opens outside")},
		{TEXT("https://") + H + TEXT(".") + F + TEXT("/kolvex/"), false, TEXT("look-alike host")},
		{TEXT("http://") + H + TEXT("/kolvex/"), false, TEXT("plain http")},
	};
	for (const FInPageCase& Case : InPageCases)
	{
		const bool bAllowed = KolvexBridgeRules::IsAllowedInPageUrl(Case.Url, Portal);
		if (Case.bExpected)
		{
			TestTrue(Case.Description, bAllowed);
		}
		else
		{
			TestFalse(Case.Description, bAllowed);
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexMessagesTest, "Kolvex.UI.Messages",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexMessagesTest::RunTest(const FString& Parameters)
{
	// Every code the plugin can put in front of a user.
	static const TCHAR* const Codes[] = {
		TEXT("not_logged_in"), TEXT("membership_required"), TEXT("too_large_for_free"), TEXT("cloud_api_not_bound"),
		TEXT("email_verification_required"), TEXT("account_disabled"), TEXT("quota_exhausted"),
		TEXT("invalid_request"), TEXT("resource_unavailable"), TEXT("plugin_outdated"), TEXT("free_quota_exhausted"),
		TEXT("rate_limited"), TEXT("network"), TEXT("server"), TEXT("disk_space"), TEXT("corrupt"),
		TEXT("ticket_rejected"), TEXT("insecure_url"), TEXT("write_failed"), TEXT("archive_encrypted"),
		TEXT("archive_unrecognized"), TEXT("archive_corrupt"), TEXT("archive_unsafe"), TEXT("archive_too_large"),
		TEXT("project_too_new"), TEXT("install_problems"), TEXT("update_corrupt"), TEXT("update_mismatch"),
		TEXT("update_not_writable"), TEXT("update_failed"),
	};
	for (const TCHAR* Code : Codes)
	{
		TestTrue(FString(TEXT("message for ")) + Code, KolvexText::IsKnownError(Code));
		TestFalse(FString(TEXT("not empty: ")) + Code, KolvexText::ErrorText(Code).IsEmpty());
	}
	TestFalse(TEXT("unknown codes are not guessed"), KolvexText::IsKnownError(TEXT("weird")));
	TestFalse(TEXT("but still get a message"), KolvexText::ErrorText(TEXT("weird")).IsEmpty());
	TestTrue(TEXT("Chinese when asked"),
		KolvexText::Choose(TEXT("Install"), TEXT("安装"), true).ToString().Equals(TEXT("安装"), ESearchCase::IgnoreCase));
	TestTrue(TEXT("English otherwise"),
		KolvexText::Choose(TEXT("Install"), TEXT("安装"), false).ToString().Equals(TEXT("Install"), ESearchCase::IgnoreCase));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexPipelineTest, "Kolvex.UI.DownloadToInstall",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexPipelineTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexUITestHarness> Harness = MakeShared<FKolvexUITestHarness>();
	KolvexTest::LoadUIWrappedPayload(*Harness);
	KolvexTest::StartUILogin(this, Harness);

	KolvexTest::RunLatent([this, Harness]()
	{
		TestEqual(TEXT("queued"), Harness->Controller->RequestInstall(TEXT("tree-pack"), FString()), TEXT("queued"));
	});
	KolvexTest::WaitUntil(this, TEXT("installed"), [Harness]()
	{
		return Harness->InstallResults.Num() > 0 || Harness->Notices.Num() > 0;
	}, KolvexTest::UIInstallRoadWaitSeconds);
	KolvexTest::RunLatent([this, Harness]()
	{
		const FKolvexTempProjectTree& Tree = Harness->Tree;
		TestEqual(TEXT("no errors"), Harness->Notices.Num(), 0);
		TestEqual(TEXT("the dialog saw the plan"), Harness->ConfirmedDests, TArray<FString>{TEXT("Content/Trees")});
		TestTrue(TEXT("installed"), Harness->InstallResults.Num() == 1 && Harness->InstallResults[0].bOk);
		TestTrue(TEXT("files in the project"),
			IFileManager::Get().FileExists(*FPaths::Combine(Tree.Project, TEXT("Content/Trees/oak.uasset"))));
		const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Tree.Project);
		TestTrue(TEXT("recorded under the slug and version"), Records.Num() == 1
			&& Records[0].ResourceId.Equals(TEXT("tree-pack"), ESearchCase::IgnoreCase)
			&& Records[0].Version.Equals(TEXT("2026-10-01T00:00:00Z"), ESearchCase::IgnoreCase));
		TestTrue(TEXT("the page shows it installed"),
			Harness->Controller->GetProjectInfo().Contains(TEXT("tree-pack"), ESearchCase::IgnoreCase));
		TestTrue(TEXT("the page heard"), Harness->PageEvents.ContainsByPredicate([](const FString& Name)
		{
			return Name.Equals(TEXT("installed"), ESearchCase::IgnoreCase);
		}));
		TestEqual(TEXT("staging cleared"), KolvexTest::CountUIFilesUnder(FPaths::Combine(Tree.Root, TEXT("s"))), 0);
		TArray<FString> Archives;
		IFileManager::Get().FindFilesRecursive(Archives, *Tree.Root, TEXT("downloads/*.zip"), true, false);
		TestEqual(TEXT("archive deleted after install"), Archives.Num(), 0);
	});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexResumeOfferTest, "Kolvex.UI.ResumeOffer",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexResumeOfferTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexUITestHarness> Harness = MakeShared<FKolvexUITestHarness>();

	// A download an earlier editor run left unfinished for the account that is about to sign in.
	const FGuid JobId = FGuid::NewGuid();
	const FString JobText = JobId.ToString(EGuidFormats::Digits);
	FFileHelper::SaveStringToFile(
		FString::Printf(TEXT("{\"id\":\"%s\",\"slug\":\"tree-pack\",\"accountId\":\"acct-1\",\"state\":\"downloading\",")
			TEXT("\"size\":100,\"received\":0}"), *JobText),
		*FPaths::Combine(Harness->Tree.Root, TEXT("downloads"), JobText + TEXT(".json")));

	const TSharedRef<int32> OfferedCount = MakeShared<int32>(0);
	Harness->Controller->OnOfferResume = [OfferedCount](int32 Count, TFunction<void(bool)> Answer)
	{
		*OfferedCount = Count;
		if (Answer)
		{
			Answer(false);
		}
	};
	KolvexTest::StartUILogin(this, Harness);

	KolvexTest::RunLatent([this, Harness, OfferedCount, JobId]()
	{
		TestEqual(TEXT("offered to continue the unfinished download"), *OfferedCount, 1);
		const FKolvexDownloadJob* Job = Harness->Controller->Downloads.IsValid()
			? Harness->Controller->Downloads->FindJob(JobId)
			: nullptr;
		TestTrue(TEXT("left paused when declined"), Job != nullptr && Job->State == EKolvexDownloadState::Paused);
	});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexAsyncInstallTest, "Kolvex.UI.AsyncInstall",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexAsyncInstallTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexUITestHarness> Harness = MakeShared<FKolvexUITestHarness>();
	// A member's downloads run side by side, so both items wait for their confirmation at the same time.
	Harness->Server->bPremium = true;
	KolvexTest::LoadUIWrappedPayload(*Harness);

	const TSharedRef<TArray<FKolvexPendingConfirmation>> Pending = MakeShared<TArray<FKolvexPendingConfirmation>>();
	const TSharedRef<TArray<EKolvexInstallPhase>> Phases = MakeShared<TArray<EKolvexInstallPhase>>();
	const TSharedRef<int32> HighestInstallingTotal = MakeShared<int32>(0);

	Harness->Controller->OnItemStateChanged = [Phases, HighestInstallingTotal](const FGuid& JobId, const FKolvexItemState& State)
	{
		Phases->Add(State.Phase);
		if (State.Phase == EKolvexInstallPhase::Installing && State.Total > *HighestInstallingTotal)
		{
			*HighestInstallingTotal = State.Total;
		}
	};
	Harness->Controller->OnConfirmInstall = [Pending](const FKolvexPackageReport& Report, const FKolvexDownloadJob& Job,
		TFunction<void(const FKolvexInstallChoices&)> Done)
	{
		Pending->Add(FKolvexPendingConfirmation{Job.Slug, Report, MoveTemp(Done)});
	};
	KolvexTest::StartUILogin(this, Harness);

	KolvexTest::RunLatent([this, Harness]()
	{
		TestEqual(TEXT("first queued"), Harness->Controller->RequestInstall(TEXT("tree-pack"), FString()), TEXT("queued"));
		TestEqual(TEXT("second queued"), Harness->Controller->RequestInstall(TEXT("tree-pack-2"), FString()), TEXT("queued"));
	});
	KolvexTest::WaitUntil(this, TEXT("both downloads extracted and prepared"), [Harness, Pending]()
	{
		return Pending->Num() == 2 || Harness->Notices.Num() > 0;
	}, KolvexTest::UIInstallRoadWaitSeconds);
	KolvexTest::RunLatent([this, Harness, Pending]()
	{
		TestEqual(TEXT("no errors before confirm"), Harness->Notices.Num(), 0);
		TestTrue(TEXT("active activity reports awaiting confirmation"),
			Harness->Controller->GetCurrentItemState().Phase == EKolvexInstallPhase::ReadyToInstall);
		TestEqual(TEXT("duplicate refused while awaiting confirmation"),
			Harness->Controller->RequestInstall(TEXT("tree-pack"), FString()), TEXT("already_queued"));
		if (Pending->Num() < 2)
		{
			// The wait ended early or ran out: there is nothing to answer, and the outcome step reports the rest.
			AddError(FString::Printf(TEXT("expected two confirmations to answer, got %d"), Pending->Num()));
			return;
		}
		const FKolvexInstallChoices FirstChoices = KolvexInstallDialog::MakeDefaultChoices((*Pending)[0].Report);
		FKolvexInstallChoices SecondChoices = KolvexInstallDialog::MakeDefaultChoices((*Pending)[1].Report);
		SecondChoices.ItemChoices.Add(TEXT("Content/Trees"), EKolvexConflictChoice::Replace);
		// Copies: answering may change the list's owner's state, never these calls.
		const TFunction<void(const FKolvexInstallChoices&)> FirstDone = (*Pending)[0].Done;
		const TFunction<void(const FKolvexInstallChoices&)> SecondDone = (*Pending)[1].Done;
		if (FirstDone)
		{
			FirstDone(FirstChoices);
		}
		if (SecondDone)
		{
			SecondDone(SecondChoices);
		}
		TestEqual(TEXT("apply returned asynchronously before outcomes fired"), Harness->InstallResults.Num(), 0);
	});
	KolvexTest::WaitUntil(this, TEXT("both installs finished"), [Harness]()
	{
		return Harness->InstallResults.Num() == 2 || Harness->Notices.Num() > 0;
	}, KolvexTest::UIInstallRoadWaitSeconds);
	KolvexTest::RunLatent([this, Harness, Phases, HighestInstallingTotal]()
	{
		const FKolvexTempProjectTree& Tree = Harness->Tree;
		TestEqual(TEXT("no errors"), Harness->Notices.Num(), 0);
		TestTrue(TEXT("both succeeded"), Harness->InstallResults.Num() == 2 && Harness->InstallResults[0].bOk
			&& Harness->InstallResults[1].bOk);
		TestTrue(TEXT("reported extracting"), Phases->Contains(EKolvexInstallPhase::Extracting));
		TestTrue(TEXT("reported awaiting confirmation"), Phases->Contains(EKolvexInstallPhase::ReadyToInstall));
		TestTrue(TEXT("reported queued to install"), Phases->Contains(EKolvexInstallPhase::WaitingToInstall));
		TestTrue(TEXT("reported installing"), Phases->Contains(EKolvexInstallPhase::Installing));
		TestEqual(TEXT("reported file total"), *HighestInstallingTotal, 2);
		TestEqual(TEXT("both installs recorded without corruption"),
			KolvexInstall::LoadInstallRecords(Tree.Project).Num(), 2);
		TestEqual(TEXT("all staging cleared"), KolvexTest::CountUIFilesUnder(FPaths::Combine(Tree.Root, TEXT("s"))), 0);
		TestTrue(TEXT("active activity cleared after completion"),
			Harness->Controller->GetCurrentItemState().Phase == EKolvexInstallPhase::None);
	});
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
