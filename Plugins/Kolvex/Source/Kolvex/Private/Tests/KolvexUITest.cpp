// Automation checks of the front end: bridge rules, the bridge, the install dialog, the road from download to install.

#include "Tests/KolvexUITest.h"

#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "HAL/FileManager.h"
#include "Download/KolvexDownloadManager.h"
#include "Package/KolvexEngineAssociation.h"
#include "Install/KolvexInstallOrigin.h"
#include "Install/KolvexInstallRecords.h"
#include "Common/KolvexServiceHost.h"
#include "Common/KolvexText.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Platform/KolvexCrypto.h"
#include "Tests/KolvexFakeServer.h"
#include "Tests/KolvexTestFixtures.h"
#include "UI/KolvexBridge.h"
#include "UI/KolvexBridgeRules.h"
#include "UI/KolvexDownloadsPanel.h"
#include "UI/KolvexInstallDialog.h"
#include "UObject/StrongObjectPtr.h"

// Slate's declarative layout (SNew chains, their arguments and slots) reads best as laid out by hand, which a
// formatter cannot keep; the file is left out of the format check.
// clang-format off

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

	/** A true or a false expectation, as the case table of a check says. */
	static void ExpectUIFlag(FAutomationTestBase& Check, const TCHAR* Description, bool bValue, bool bExpected)
	{
		if (bExpected)
		{
			Check.TestTrue(Description, bValue);
		}
		else
		{
			Check.TestFalse(Description, bValue);
		}
	}

	/** The number of jobs the harness's download manager knows. */
	static int32 CountUIJobs(const FKolvexUITestHarness& Harness)
	{
		return Harness.Controller->Downloads.IsValid() ? Harness.Controller->Downloads->Snapshot().Num() : 0;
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

	/** The whole text of the file at Path; empty when it cannot be read. */
	static FString ReadUIFile(const FString& Path)
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *Path);
		return Text;
	}

	/** The package check of a tree's stage for its project, as the install dialog check runs it. */
	static FKolvexPackageReport CheckUIPackage(const FKolvexTempProjectTree& Tree,
		const TArray<FKolvexProjectPlugin>& ProjectPlugins = TArray<FKolvexProjectPlugin>())
	{
		return KolvexDetect::CheckPackage(Tree.Stage, Tree.Project, MakeTestEnvironment(), ProjectPlugins, true, FKolvexStopFlag());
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
		KolvexTest::ExpectUIFlag(*this, Case.Description, KolvexBridgeRules::IsAllowedInPageUrl(Case.Url, Portal),
			Case.bExpected);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexBridgeTest, "Kolvex.UI.Bridge",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexBridgeTest::RunTest(const FString& Parameters)
{
	const FString H = KolvexServiceHost::GetHost();
	const FString F = TEXT("lookalike-kolvex.test");
	const TSharedRef<FKolvexUITestHarness> Harness = MakeShared<FKolvexUITestHarness>();
	// A strong reference for the whole check, so that no garbage collection between frames frees the bridge.
	const TStrongObjectPtr<UKolvexBridge> Bridge(NewObject<UKolvexBridge>(GetTransientPackage()));
	Bridge->Controller = Harness->Controller;

	TestEqual(TEXT("a path is not a slug"), Bridge->Install(TEXT("../etc"), FString()), TEXT("invalid_slug"));
	TestEqual(TEXT("a URL is not a slug"), Bridge->Install(TEXT("https://") + F + TEXT("/pack.zip"), FString()),
		TEXT("invalid_slug"));
	TestEqual(TEXT("logged out"), Bridge->Install(TEXT("tree-pack"), FString()), TEXT("not_logged_in"));
	TestEqual(TEXT("a malformed device id cannot bypass login"), Bridge->Install(TEXT("tree-pack"), TEXT("bad id")),
		TEXT("not_logged_in"));
	TestEqual(TEXT("nothing queued"), KolvexTest::CountUIJobs(*Harness), 0);
	TestFalse(TEXT("other sites are refused"), Bridge->OpenExternal(TEXT("https://") + F + TEXT("/")));
	TestEqual(TEXT("and never opened"), Harness->OpenedUrls.Num(), 0);
	const FString Account = TEXT("https://") + H + TEXT("/account/");
	TestTrue(TEXT("BRINMAR pages open in the system browser"), Bridge->OpenExternal(Account));
	TestEqual(TEXT("opened"), Harness->OpenedUrls, TArray<FString>{Account});
	const FString Info = Bridge->GetProjectInfo();
	TestTrue(TEXT("project info names the engine"), Info.Contains(TEXT("\"engine\""), ESearchCase::IgnoreCase));
	TestFalse(TEXT("but not the project's full path"), Info.Contains(Harness->Tree.Project, ESearchCase::IgnoreCase)
		|| Info.Contains(FPaths::ProjectDir(), ESearchCase::IgnoreCase));

	KolvexTest::StartUILogin(this, Harness);
	KolvexTest::RunLatent([this, Harness, Bridge]()
	{
		const FKolvexController& Controller = *Harness->Controller;
		TestTrue(TEXT("logged in"), !Controller.AccountId.IsEmpty());
		TestEqual(TEXT("the account is known"), Controller.AccountId, TEXT("acct-1"));
		TestTrue(TEXT("the page heard"), Harness->PageEvents.ContainsByPredicate([](const FString& Name)
		{
			return Name.Equals(TEXT("account"), ESearchCase::IgnoreCase);
		}));
		TestEqual(TEXT("queued"), Bridge->Install(TEXT("tree-pack"), FString()), TEXT("queued"));
		TestEqual(TEXT("not twice"), Bridge->Install(TEXT("tree-pack"), FString()), TEXT("already_queued"));
		const TArray<FKolvexDownloadJob> Jobs = Controller.Downloads.IsValid()
			? Controller.Downloads->Snapshot()
			: TArray<FKolvexDownloadJob>();
		TestTrue(TEXT("the slug, nothing else"),
			Jobs.Num() == 1 && Jobs[0].Slug.Equals(TEXT("tree-pack"), ESearchCase::IgnoreCase));
	});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexInstallDialogTest, "Kolvex.UI.InstallDialog",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexInstallDialogTest::RunTest(const FString& Parameters)
{
	const FKolvexEnablePlugins RefusingEnabler = [](const TArray<FString>& Names, FString& OutBackup, FString& OutError)
	{
		return false;
	};
	TArray<FString> Enabled;
	const FKolvexEnablePlugins RecordingEnabler = [&Enabled](const TArray<FString>& Names, FString& OutBackup,
		FString& OutError)
	{
		Enabled = Names;
		return true;
	};
	const auto Write = [](const FString& Path, const TCHAR* Text)
	{
		FFileHelper::SaveStringToFile(Text, *Path);
	};

	// Conflicts with what the project already holds, then cancellation.
	{
		const FKolvexTempProjectTree Tree = KolvexTest::MakeTempProjectTree();
		Write(Tree.Project / TEXT("Content/Trees/oak.uasset"), TEXT("old oak"));
		Write(Tree.Project / TEXT("Content/Rocks/stone.uasset"), TEXT("old stone"));
		Write(Tree.Stage / TEXT("Content/Trees/oak.uasset"), TEXT("new oak"));
		Write(Tree.Stage / TEXT("Content/Rocks/stone.uasset"), TEXT("new stone"));
		Write(Tree.Stage / TEXT("Content/Sand/grain.uasset"), TEXT("grain"));
		const FKolvexPackageReport Report = KolvexTest::CheckUIPackage(Tree);
		const TSharedRef<SKolvexInstallDialog> Dialog = SNew(SKolvexInstallDialog)
			.Report(Report)
			.Title(FText::FromString(TEXT("Pack")));

		TestEqual(TEXT("both conflicts listed"), Dialog->Choices.ItemChoices.Num(), 2);
		const EKolvexConflictChoice* TreesChoice = Dialog->Choices.ItemChoices.Find(TEXT("Content/Trees"));
		TestTrue(TEXT("skip by default"), TreesChoice == nullptr || *TreesChoice == EKolvexConflictChoice::Skip);
		Dialog->SetItemChoice(TEXT("Content/Trees"), EKolvexConflictChoice::Replace);
		const FKolvexInstallResult Installed = KolvexInstallDialog::ApplyChoices(Report, Dialog->Choices,
			KolvexTest::UIInstallOrigin, RefusingEnabler);
		TestTrue(FString::Printf(TEXT("installed (%s)"), *Installed.Code), Installed.bOk);
		TestEqual(TEXT("replaced as chosen"), KolvexTest::ReadUIFile(Tree.Project / TEXT("Content/Trees/oak.uasset")),
			TEXT("new oak"));
		TestEqual(TEXT("skipped as chosen"), KolvexTest::ReadUIFile(Tree.Project / TEXT("Content/Rocks/stone.uasset")),
			TEXT("old stone"));
		TestEqual(TEXT("the rest installed"), KolvexTest::ReadUIFile(Tree.Project / TEXT("Content/Sand/grain.uasset")),
			TEXT("grain"));
		Dialog->ClickCancel();
		TestTrue(TEXT("cancel is passed on"), Dialog->Choices.bCancelled);
		const FKolvexInstallResult Cancelled = KolvexInstallDialog::ApplyChoices(Report, Dialog->Choices,
			KolvexTest::UIInstallOrigin, RefusingEnabler);
		TestTrue(TEXT("and installs nothing"), Cancelled.bCancelled);
	}

	// A complete project as a project of its own, switched to this engine; one from a newer engine is refused.
	{
		const FKolvexTempProjectTree Tree = KolvexTest::MakeTempProjectTree();
		const FString StagedProjectFile = Tree.Stage / TEXT("Forest/Forest.uproject");
		Write(StagedProjectFile, TEXT("{ \"FileVersion\": 3, \"EngineAssociation\": \"4.20\" }"));
		Write(Tree.Stage / TEXT("Forest/Content/Forest/Maps/Lake.umap"), TEXT("x"));
		const FKolvexPackageReport Report = KolvexTest::CheckUIPackage(Tree);
		const TSharedRef<SKolvexInstallDialog> Dialog = SNew(SKolvexInstallDialog).Report(Report);

		TestTrue(TEXT("adds to this project by default"),
			Dialog->Choices.Target == EKolvexInstallTarget::AddToThisProject);
		const FString Projects = Tree.Root / TEXT("projects");
		Dialog->SetTarget(EKolvexInstallTarget::OwnProject);
		Dialog->SetProjectFolder(Projects);
		Dialog->SetSwitchEngine(true);
		const FKolvexInstallResult OwnProject = KolvexInstallDialog::ApplyChoices(Report, Dialog->Choices,
			KolvexTest::UIInstallOrigin, RefusingEnabler);
		TestTrue(FString::Printf(TEXT("made its own project (%s)"), *OwnProject.Code), OwnProject.bOk);
		TestTrue(TEXT("in the chosen folder"),
			IFileManager::Get().FileExists(*(Projects / TEXT("Forest/Content/Forest/Maps/Lake.umap"))));
		const FString NewProjectFile = Projects / TEXT("Forest/Forest.uproject");
		TestEqual(TEXT("the new project is reported"), OwnProject.NewProjectFile, NewProjectFile);
		TestEqual(TEXT("converted to this engine"),
			static_cast<int32>(KolvexDetect::CompareEngineAssociation(NewProjectFile, FEngineVersion::Current())),
			static_cast<int32>(EKolvexAssociation::Same));
		TestFalse(TEXT("this project untouched"), IFileManager::Get().DirectoryExists(*(Tree.Project / TEXT("Content/Forest"))));

		// The report is not made again: the engine relation must be read from the staged file when applying.
		Write(StagedProjectFile, TEXT("{ \"FileVersion\": 3, \"EngineAssociation\": \"9.9\" }"));
		const FKolvexInstallResult TooNew = KolvexInstallDialog::ApplyChoices(Report, Dialog->Choices,
			KolvexTest::UIInstallOrigin, RefusingEnabler);
		TestFalse(TEXT("a project from a newer engine is refused"), TooNew.bOk);
		TestEqual(TEXT("with its reason"), TooNew.Code, TEXT("project_too_new"));
	}

	// Plugins to enable, then the same with enabling unticked; the first tree lives until after the second.
	{
		TArray<FKolvexProjectPlugin> ProjectPlugins;
		FKolvexProjectPlugin& Water = ProjectPlugins.AddDefaulted_GetRef();
		Water.Name = TEXT("Water");
		Water.bEnabled = false;
		Water.Modules = {TEXT("Water")};

		const FKolvexTempProjectTree TreeC = KolvexTest::MakeTempProjectTree();
		Write(TreeC.Stage / TEXT("TreeTools/TreeTools.uplugin"), TEXT("{ \"FileVersion\": 3, \"Plugins\": [ { \"Name\": ")
			TEXT("\"Water\", \"Enabled\": true }, { \"Name\": \"FabOnly\", \"Enabled\": true } ] }"));
		const FKolvexPackageReport ReportC = KolvexTest::CheckUIPackage(TreeC, ProjectPlugins);
		const TSharedRef<SKolvexInstallDialog> DialogC = SNew(SKolvexInstallDialog).Report(ReportC);
		TestTrue(TEXT("enabling is offered and on"), DialogC->Choices.bEnablePlugins);
		const FKolvexInstallResult WithPlugins = KolvexInstallDialog::ApplyChoices(ReportC, DialogC->Choices,
			KolvexTest::UIInstallOrigin, RecordingEnabler);
		TestEqual(TEXT("the plugins to enable reach the project"), Enabled, TArray<FString>{TEXT("Water")});
		TestEqual(TEXT("missing ones are reported"), WithPlugins.MissingPlugins, TArray<FString>{TEXT("FabOnly")});
		TestTrue(TEXT("a restart is needed"), WithPlugins.bRestartNeeded);

		const FKolvexTempProjectTree TreeD = KolvexTest::MakeTempProjectTree();
		Write(TreeD.Stage / TEXT("TreeTools/TreeTools.uplugin"),
			TEXT("{ \"FileVersion\": 3, \"Plugins\": [ { \"Name\": \"Water\", \"Enabled\": true } ] }"));
		const FKolvexPackageReport ReportD = KolvexTest::CheckUIPackage(TreeD, ProjectPlugins);
		const TSharedRef<SKolvexInstallDialog> DialogD = SNew(SKolvexInstallDialog).Report(ReportD);
		DialogD->SetEnablePlugins(false);
		Enabled.Empty();
		KolvexInstallDialog::ApplyChoices(ReportD, DialogD->Choices, KolvexTest::UIInstallOrigin, RecordingEnabler);
		TestEqual(TEXT("unticked: nothing enabled"), Enabled.Num(), 0);
	}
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
	// The offer must come before the sign-in's future is ready: the count is taken at the moment it becomes ready.
	const TSharedRef<int32> OfferedWhenSignedIn = MakeShared<int32>(0);
	const TSharedRef<TFuture<bool>> Login = MakeShared<TFuture<bool>>(Harness->Controller->Login().Next(
		[OfferedCount, OfferedWhenSignedIn](bool bSignedIn)
		{
			*OfferedWhenSignedIn = *OfferedCount;
			return bSignedIn;
		}));
	KolvexTest::WaitUntil(this, TEXT("login"), [Login]() { return KolvexTest::IsUIFutureReady(Login); },
		KolvexTest::UIWaitSeconds);

	KolvexTest::RunLatent([this, Harness, OfferedWhenSignedIn, JobId]()
	{
		TestEqual(TEXT("offered to continue the unfinished download"), *OfferedWhenSignedIn, 1);
		const FKolvexDownloadJob* Job = Harness->Controller->Downloads.IsValid()
			? Harness->Controller->Downloads->FindJob(JobId)
			: nullptr;
		TestTrue(TEXT("left paused when declined"), Job != nullptr && Job->State == EKolvexDownloadState::Paused);
	});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDownloadSpeedTest, "Kolvex.UI.DownloadSpeed",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDownloadSpeedTest::RunTest(const FString& Parameters)
{
	struct FSpeedStep
	{
		double Now;
		int64 Bytes;
		double ExpectedRate;
		const TCHAR* Description;
	};
	const FSpeedStep Steps[] = {
		{10.0, 0, 0.0, TEXT("nothing to measure yet")},
		{10.5, 1000, 0.0, TEXT("half a second is too short to judge")},
		{12.0, 4000, 2000.0, TEXT("4000 bytes over two seconds")},
		{12.5, 4000, 2000.0, TEXT("a quiet half second keeps the last speed")},
		{14.0, 10000, 3000.0, TEXT("then measures the next two seconds")},
		{16.0, 10000, 0.0, TEXT("a real stall reads zero")},
		{18.0, 0, 0.0, TEXT("a restart from zero never reads negative")},
	};
	FKolvexSpeedSample Sample;
	Sample.Time = -1.0;
	Sample.Bytes = 0;
	Sample.BytesPerSecond = 0.0;
	for (const FSpeedStep& Step : Steps)
	{
		Sample = SampleDownloadSpeed(Sample, Step.Now, Step.Bytes);
		TestEqual(Step.Description, Sample.BytesPerSecond, Step.ExpectedRate);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexLimitedLabelTest, "Kolvex.UI.LimitedLabel",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexLimitedLabelTest::RunTest(const FString& Parameters)
{
	struct FLimitedCase
	{
		const TCHAR* Tier;
		bool bMember;
		bool bExpected;
		const TCHAR* Description;
	};
	const FLimitedCase LimitedCases[] = {
		{TEXT("free"), false, true, TEXT("a free ticket is limited")},
		{TEXT("free"), true, true, TEXT("even if the account became a member since")},
		{TEXT("member_slow"), true, true, TEXT("a member's slow lane is limited too")},
		{TEXT("premium"), false, false, TEXT("premium is not limited")},
		{TEXT(""), false, true, TEXT("before its ticket: limited for a free account")},
		{TEXT(""), true, false, TEXT("and not for a member")},
	};
	FKolvexDownloadJob Job;
	for (const FLimitedCase& Case : LimitedCases)
	{
		Job.Tier = Case.Tier;
		KolvexTest::ExpectUIFlag(*this, Case.Description, Job.IsLimited(Case.bMember), Case.bExpected);
	}

	TestEqual(TEXT("Chinese label"), GetLimitedSpeedLabel(true).ToString(), TEXT("受限下载"));
	TestEqual(TEXT("English label"), GetLimitedSpeedLabel(false).ToString(), TEXT("Limited speed"));
	TestEqual(TEXT("extracting Chinese"),
		GetInstallPhaseLabel(FKolvexItemState{EKolvexInstallPhase::Extracting, TEXT(""), 0, 0}, true).ToString(), TEXT("解压中…"));
	TestEqual(TEXT("checking English"),
		GetInstallPhaseLabel(FKolvexItemState{EKolvexInstallPhase::Checking, TEXT(""), 0, 0}, false).ToString(), TEXT("Checking..."));
	TestEqual(TEXT("installing count Chinese"),
		GetInstallPhaseLabel(FKolvexItemState{EKolvexInstallPhase::Installing, TEXT("Pack"), 2, 5}, true).ToString(),
		TEXT("正在安装 (2/5)"));
	TestEqual(TEXT("installing count English"),
		GetInstallPhaseLabel(FKolvexItemState{EKolvexInstallPhase::Installing, TEXT("Pack"), 2, 5}, false).ToString(),
		TEXT("Installing (2/5)"));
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
		// Called through copies: a hook that adds to the list while a completion runs cannot move the one being called.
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
// clang-format on
