// Automation checks of problem reports: redaction, the recent log and sending.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Async/Future.h"
#include "HAL/FileManager.h"
#include "Maintenance/KolvexFeedback.h"
#include "Common/KolvexServiceHost.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Optional.h"
#include "Misc/Paths.h"
#include "Tests/KolvexFakeServer.h"
#include "Tests/KolvexTestFixtures.h"
#include "UI/KolvexController.h"

/**
 * The fixture of the report-sending check: a fake service and a controller pointed at it, whose folders all lie in a
 * sandbox under the project's Saved/KolvexTests that is never created by the fixture and is deleted with it.
 *
 * Made with MakeShared and captured by the check's steps. Game thread only: the report's outcome arrives there.
 */
class FKolvexFeedbackTestEnv
{
public:
	/** Fake service, sandbox path, configuration and controller, in this order. */
	FKolvexFeedbackTestEnv();

	/** Deletes the sandbox with everything in it (a missing one is fine), then releases the rest. */
	~FKolvexFeedbackTestEnv();

	FKolvexFeedbackTestEnv(const FKolvexFeedbackTestEnv&) = delete;
	FKolvexFeedbackTestEnv& operator=(const FKolvexFeedbackTestEnv&) = delete;

	TSharedPtr<FKolvexFakeServer> Server;

	/** "<project Saved>/KolvexTests/<new id>", absolute. */
	FString Root;

	/** Thread-safe, as the controller is made: its workers hold it weakly from other threads. */
	TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;

	/** The outcome code of the report sent through this fixture, once it has arrived. */
	TOptional<FString> ReportCode;
};

FKolvexFeedbackTestEnv::FKolvexFeedbackTestEnv()
	: Server(MakeShared<FKolvexFakeServer>())
{
	Root = KolvexTest::MakeSandboxRoot();

	FKolvexControllerConfig Config = KolvexTest::MakeFakeServiceConfig(Server->BaseUrl(), Root);
	Config.bKeepArchives = false;
	Config.OpenUrl = [](const FString&) {};
	Controller = FKolvexController::Create(Config);
}

FKolvexFeedbackTestEnv::~FKolvexFeedbackTestEnv()
{
	IFileManager::Get().DeleteDirectory(*Root, false, true);
	ReportCode.Reset();
	Controller.Reset();
	Root.Empty();
	Server.Reset();
}

namespace KolvexTest
{
	/** Every wait of the report checks allows this long. */
	static constexpr double FeedbackWaitSeconds = 20.0;

	/** Whether any of Lines holds Text, ignoring case. */
	static bool AnyLineContains(const TArray<FString>& Lines, const TCHAR* Text)
	{
		return Lines.ContainsByPredicate([Text](const FString& Line)
			{
				return Line.Contains(Text);
			});
	}

	/** Sends a report through Env's controller and keeps its outcome in Env once it arrives. */
	static void SendReport(const TSharedRef<FKolvexFeedbackTestEnv>& Env, const FString& Message, const FString& Email, bool bDiagnostics)
	{
		const TWeakPtr<FKolvexFeedbackTestEnv> WeakEnv = Env;
		Env->Controller->SendProblemReport(Message, Email, bDiagnostics).Next([WeakEnv](const FString& Code)
			{
				if (const TSharedPtr<FKolvexFeedbackTestEnv> PinnedEnv = WeakEnv.Pin())
				{
					PinnedEnv->ReportCode = Code;
				}
			});
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexFeedbackRedactTest, "Kolvex.Feedback.Redact",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexFeedbackRedactTest::RunTest(const FString& Parameters)
{
	const FString UserName = TEXT("Marta");
	const FString HomeDir = TEXT("C:/Users/") + UserName;
	const FString ProjectName = TEXT("Cave_01");
	const FString ProjectDir = TEXT("D:/Projects/") + ProjectName;
	const FString Ticket = TEXT("K2M8TBW5HQXA1LRD7CZE0VN4GYP3SJ6F9UKT2HMW8BQXLA5R");
	const FString AccessToken = FString(KolvexServiceHost::AccessTokenPrefix) + TEXT(".fKwPbLmNrTsVxYz.HgJkLpQrStUv");
	const FString RefreshToken = TEXT("Lq7XwB2nVt9KcR4mHs6PdJ8yFg3");
	const FString Email = TEXT("marta.k@mail.example.org");
	const FString DownloadHost = FString(TEXT("cdn.")) + KolvexServiceHost::GetHost();

	TArray<FKolvexPathReplacement> Replacements;
	Replacements.Emplace(HomeDir, TEXT("<home>"));
	Replacements.Emplace(ProjectDir, TEXT("<project>"));

	const FString Text =
		TEXT("Mounting ") + ProjectDir.Replace(TEXT("/"), TEXT("\\")) + TEXT("\\Plugins\\Kolvex from ") + HomeDir.ToLower() + TEXT("/AppData/Local/Kolvex\n")
		+ TEXT("GET https://") + DownloadHost + TEXT("/d/") + Ticket + TEXT(" failed\n")
		+ TEXT("Authorization: Bearer ") + AccessToken + TEXT("\n")
		+ TEXT("refresh_token=") + RefreshToken + TEXT(" linked ") + Email + TEXT("\n");

	const FString Result = KolvexFeedback::Redact(Text, Replacements);

	TestFalse(TEXT("no home folder (any case, any slash)"), Result.Contains(UserName));
	TestFalse(TEXT("no project path"), Result.Contains(ProjectName));
	TestTrue(TEXT("placeholders instead"), Result.Contains(TEXT("<project>")) && Result.Contains(TEXT("<home>")));
	TestFalse(TEXT("no download ticket"), Result.Contains(Ticket.Left(8)));
	TestFalse(TEXT("no access token"), Result.Contains(AccessToken.Mid(4, 8)));
	TestFalse(TEXT("no refresh token"), Result.Contains(RefreshToken.Left(8)));
	TestFalse(TEXT("no email address"), Result.Contains(Email));
	TestTrue(TEXT("what happened is still readable"), Result.Contains(TEXT("failed")) && Result.Contains(DownloadHost + TEXT("/d/")));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexFeedbackLogTest, "Kolvex.Feedback.RecentLog",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexFeedbackLogTest::RunTest(const FString& Parameters)
{
	const FString LogPath = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir() / TEXT("KolvexTests") / (FGuid::NewGuid().ToString(EGuidFormats::Digits) + TEXT(".log")));

	FString Text;
	for (int32 Index = 0; Index < 500; ++Index)
	{
		Text += FString::Printf(TEXT("LogStreaming: Display: unrelated %d"), Index) + TEXT("\n");
		Text += FString::Printf(TEXT("LogKolvex: Display: step %d"), Index) + TEXT("\n");
	}
	Text += FString(TEXT("LogHttp: Warning: GET https://cdn.")) + KolvexServiceHost::GetHost() + TEXT("/d/x completed with reason 'Other'\n");
	Text += TEXT("LogSlate: Error: something broke\n");
	FFileHelper::SaveStringToFile(Text, *LogPath);

	const TArray<FString> Lines = KolvexFeedback::ReadRecentLog(LogPath, 50);
	IFileManager::Get().Delete(*LogPath);

	TestEqual(TEXT("at most the asked number"), Lines.Num(), 50);
	TestTrue(TEXT("the newest lines"), Lines.Num() > 0 && Lines.Last().Contains(TEXT("something broke")));
	TestTrue(TEXT("HTTP warnings kept"), KolvexTest::AnyLineContains(Lines, TEXT("LogHttp: Warning")));
	TestFalse(TEXT("unrelated lines left out"), KolvexTest::AnyLineContains(Lines, TEXT("unrelated")));

	TestEqual(TEXT("a missing log is just empty"), KolvexFeedback::ReadRecentLog(LogPath, 50).Num(), 0);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexFeedbackSendTest, "Kolvex.Feedback.Send",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexFeedbackSendTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexFeedbackTestEnv> Accepted = MakeShared<FKolvexFeedbackTestEnv>();
	const TSharedRef<FKolvexFeedbackTestEnv> Refused = MakeShared<FKolvexFeedbackTestEnv>();
	Refused->Server->FeedbackStatus = 429;
	const FString Message = TEXT("The download stops at 50%.");
	const FString Contact = TEXT("marta.k@mail.example.org");

	KolvexTest::RunLatent([Accepted, Refused, Message, Contact]()
		{
			KolvexTest::SendReport(Accepted, Message, Contact, true);
			KolvexTest::SendReport(Refused, TEXT("again"), FString(), false);
		});
	KolvexTest::WaitUntil(
		this, TEXT("reports answered"), [Accepted, Refused]()
		{
			return Accepted->ReportCode.IsSet() && Refused->ReportCode.IsSet();
		},
		KolvexTest::FeedbackWaitSeconds);
	KolvexTest::RunLatent([this, Accepted, Refused, Message, Contact]()
		{
			// An outcome that never arrived reads as a code no answer gives, so the comparisons fail instead of stopping.
			const FString NotAnswered = TEXT("<not answered>");
			const FString Body = Accepted->Server->FeedbackBodies.Num() > 0 ? Accepted->Server->FeedbackBodies[0] : FString();

			TestEqual(TEXT("accepted"), Accepted->ReportCode.Get(NotAnswered), FString());
			TestEqual(TEXT("one report"), Accepted->Server->FeedbackBodies.Num(), 1);
			TestTrue(TEXT("the message"), Body.Contains(Message));
			TestTrue(TEXT("the contact address"), Body.Contains(Contact));
			TestTrue(TEXT("the plugin version"), Body.Contains(TEXT("\"pluginVersion\":\"1.0.0\"")));
			TestTrue(TEXT("the diagnostics"), Body.Contains(TEXT("\"diagnostics\":{")));
			TestFalse(TEXT("no project path"), Body.Contains(Accepted->Root));
			TestEqual(TEXT("too many reports"), Refused->ReportCode.Get(NotAnswered), FString(TEXT("rate_limited")));
		});
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
