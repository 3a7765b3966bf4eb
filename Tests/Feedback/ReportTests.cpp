// The problem report the controller sends: its body, its outcome codes, and that nothing of a token, a sign-in value
// or a ticket the plugin was given reaches the log or the report.

#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "Download/KolvexDownloadManager.h"
#include "Common/KolvexJson.h"
#include "Service/KolvexMemorySecretStore.h"
#include "KolvexScriptedService.h"
#include "Misc/FileHelper.h"
#include "Standin/StandinLog.h"
#include "Standin/StandinTime.h"
#include "Tests/KolvexFakeServer.h"
#include "UI/KolvexController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KolvexTestUtil;

namespace
{
	/** A controller on a scripted service, its folders in a temporary folder, its opener recording what it opens. */
	struct FReportHarness
	{
		explicit FReportHarness(const FString& SiteBaseUrl = FString())
			: Folder("kolvex-report")
			, Service(MakeUnique<FKolvexScriptedService>())
		{
			FKolvexControllerConfig Config;
			Config.SiteBaseUrl = SiteBaseUrl.IsEmpty() ? Service->BaseUrl() : SiteBaseUrl;
			Config.PortalBaseUrl = Config.SiteBaseUrl + TEXT("/kolvex/");
			Config.ProjectDir = Folder.Path("project");
			Config.DownloadDir = Folder.Path("downloads");
			Config.StagingRoot = Folder.Path("s");
			Config.PluginVersion = TEXT("1.0.0");
			Config.SecretStore = MakeShared<FKolvexMemorySecretStore>();
			Config.OpenUrl = [this](const FString& Url) { OpenedUrls.Add(Url); };
			Controller = FKolvexController::Create(Config);
		}

		~FReportHarness()
		{
			Controller.Reset();
		}

		FString Send(const FString& Message, const FString& Email, bool bDiagnostics)
		{
			const TFuture<FString> Outcome = Controller->SendProblemReport(Message, Email, bDiagnostics);
			EXPECT_TRUE(WaitFor(Outcome));
			return Outcome.IsReady() ? Outcome.Get() : FString(TEXT("<not answered>"));
		}

		FString LastReportBody() const
		{
			const TArray<FKolvexScriptedRequest> Reports = Service->RequestsTo(FKolvexScriptedService::FeedbackRoute);
			return Reports.Num() > 0 ? Reports.Last().Body : FString();
		}

		FTempFolder Folder;
		TUniquePtr<FKolvexScriptedService> Service;
		TArray<FString> OpenedUrls;
		TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
	};

	/** The member names of Object, in order. */
	std::string MemberNames(const TSharedPtr<FJsonObject>& Object)
	{
		std::string Names;
		if (Object.IsValid())
		{
			for (const auto& Pair : Object->Values)
			{
				Names += (Names.empty() ? "" : ",") + ToStd(Pair.Key);
			}
		}
		return Names;
	}

	/** Counts the Warning lines of LogKolvex while it lives. */
	struct FWarningCounter
	{
		FWarningCounter()
		{
			Handle = StandinLog::AddListener([this](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
			{
				if (FString(Category) == TEXT("LogKolvex") && Verbosity == ELogVerbosity::Warning)
				{
					Lines.Add(Message);
				}
			});
		}

		~FWarningCounter()
		{
			StandinLog::RemoveListener(Handle);
		}

		int32 Handle = 0;
		TArray<FString> Lines;
	};
}

TEST(KolvexFeedbackReport, BodyHoldsItsMembersInOrderCutAndTrimmed)
{
	FReportHarness Harness;
	Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, 201, TEXT("{}"));
	Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, 201, TEXT("{}"));
	Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, 201, TEXT("{}"));

	const FString LongAddress = FString::ChrN(290, TEXT('a')) + TEXT("@example.org");
	EXPECT_EQ(ToStd(Harness.Send(FString::ChrN(5000, TEXT('m')), TEXT(" \t") + LongAddress + TEXT("  "), true)), "");
	const TSharedPtr<FJsonObject> Body = KolvexJson::Parse(Harness.LastReportBody());
	ASSERT_TRUE(Body.IsValid()) << ToStd(Harness.LastReportBody());
	EXPECT_EQ(MemberNames(Body), "message,email,pluginVersion,engineVersion,platform,diagnostics");
	EXPECT_EQ(ToStd(Body->GetStringField(TEXT("message"))), std::string(4000, 'm'));
	EXPECT_EQ(ToStd(Body->GetStringField(TEXT("email"))), ToStd(LongAddress.Left(254)));
	EXPECT_EQ(ToStd(Body->GetStringField(TEXT("platform"))), "Win64");
	EXPECT_EQ(ToStd(Body->GetStringField(TEXT("engineVersion"))), ToStd(FEngineVersion::Current().ToString()));
	const TSharedPtr<FJsonObject> Diagnostics = Body->GetObjectField(TEXT("diagnostics"));
	EXPECT_EQ(MemberNames(Diagnostics), "pluginVersion,engineVersion,platform,os,language,project,loggedIn,member,update,latest,downloads,log");
	EXPECT_EQ(ToStd(Diagnostics->GetStringField(TEXT("update"))), "unknown");
	EXPECT_EQ(ToStd(Diagnostics->GetStringField(TEXT("project"))), "blueprint");
	EXPECT_FALSE(Diagnostics->GetBoolField(TEXT("loggedIn")));

	// A blank contact sends no address; diagnostics only when asked; an empty message still goes.
	EXPECT_EQ(ToStd(Harness.Send(TEXT("short"), TEXT("   "), false)), "");
	EXPECT_EQ(MemberNames(KolvexJson::Parse(Harness.LastReportBody())), "message,pluginVersion,engineVersion,platform");
	EXPECT_EQ(ToStd(Harness.Send(FString(), FString(), false)), "");
	EXPECT_EQ(ToStd(Harness.LastReportBody()).rfind("{\"message\":\"\",", 0), 0u) << ToStd(Harness.LastReportBody());
}

TEST(KolvexFeedbackReport, OutcomeIsTheServiceCodeWithOneWarningPerFailure)
{
	const struct
	{
		int32 Status;
		const TCHAR* Body;
		const char* Expected;
		const char* Warning;
	} Cases[] = {
		{ 201, TEXT("{\"id\":\"1\"}"), "", nullptr },
		{ 429, TEXT("{}"), "rate_limited", "Problem report not accepted: HTTP 429, rate_limited" },
		{ 400, TEXT("{\"error\":\"message_too_long\"}"), "message_too_long", "Problem report not accepted: HTTP 400, message_too_long" },
		{ 500, TEXT("{}"), "server", "Problem report not accepted: HTTP 500, server" },
	};
	FReportHarness Harness;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Status);
		Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, Case.Status, Case.Body);
		FWarningCounter Warnings;
		EXPECT_EQ(ToStd(Harness.Send(TEXT("report"), FString(), false)), Case.Expected);
		ASSERT_EQ(Warnings.Lines.Num(), Case.Warning != nullptr ? 1 : 0);
		if (Case.Warning != nullptr)
		{
			EXPECT_EQ(ToStd(Warnings.Lines[0]), Case.Warning);
		}
	}

	// Nothing listens at the discard port: the report never reaches a service.
	FReportHarness Unreachable(TEXT("http://127.0.0.1:9"));
	FWarningCounter Warnings;
	EXPECT_EQ(ToStd(Unreachable.Send(TEXT("report"), FString(), false)), "network");
	ASSERT_EQ(Warnings.Lines.Num(), 1);
	EXPECT_EQ(ToStd(Warnings.Lines[0]), "Problem report not accepted: HTTP 0, network");
}

TEST(KolvexFeedbackReport, NoPieceOfAnyTokenOrTicketReachesTheLogOrTheReport)
{
	FTempFolder Logs("kolvex-report-log");
	const FString LogFile = Logs.Path("Editor.log");
	ASSERT_TRUE(StandinLog::SetLogFile(LogFile));

	std::vector<std::string> Secrets;
	{
		FReportHarness Harness;
		const FString Code = TEXT("c0deAuthorization9XyZ-4k7Lm2Np8Qr5St1Uv3Wx6Yz0Ab");
		const FString Access1 = TEXT("qzt.Q2w8E4r6T1y9U3i7O5p0A2s8D4f6G1h9J3k7L5z0X2c8V4b6N1m9");
		const FString Access2 = TEXT("qzt.M5n1B7v3C9x5Z1l7K3j9H5g1F7d3S9a5P1o7I3u9Y5t1R7e3W9q5");
		const FString Refresh1 = TEXT("Rf1aT9bY3cU7dI1eO5fP9gA3hS7jD1kF5lG9zH3xJ7cK1vL5bM9nQ3wE7");
		const FString Refresh2 = TEXT("Rf2zX8cV2bN6mQ0wE4rT8yU2iO6pA0sD4fG8hJ2kL6zX0cV4bN8mQ2wE6");
		const FString Ticket = TEXT("TkT4Gh8Jk2Lm6Np0Qr4St8Uv2Wx6Yz0Ab4Cd8Ef2Gh6Ij0Kl4Mn");

		Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(Access1, Refresh1));
		// The first account call is refused: the session refreshes and the call is made again.
		Harness.Service->Script(FKolvexScriptedService::MeRoute, 401, TEXT("{\"error\":\"not_logged_in\"}"));
		Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(Access2, Refresh2));
		Harness.Service->Script(FKolvexScriptedService::MeRoute, 200, TEXT("{\"account\":{\"id\":\"acct-1\"}}"));
		// The ticket points at a download that is not there.
		const FString TicketAnswer = FString::Printf(TEXT("{\"ticket\":{\"url\":\"%s/d/%s\",\"size\":10,\"tier\":\"free\"}}"), *Harness.Service->BaseUrl(), *Ticket);
		for (int32 Index = 0; Index < 8; ++Index)
		{
			Harness.Service->Script(FKolvexScriptedService::TicketRoute, 200, TicketAnswer);
		}
		Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, 201, TEXT("{}"));

		const TFuture<bool> Login = Harness.Controller->Login();
		ASSERT_EQ(Harness.OpenedUrls.Num(), 1);
		const FString Authorize = Harness.OpenedUrls[0];
		KolvexTest::BrowseTo(QueryParameter(Authorize, TEXT("redirect_uri")) + TEXT("?code=") + Code + TEXT("&state=") + QueryParameter(Authorize, TEXT("state")));
		ASSERT_TRUE(WaitFor(Login));
		ASSERT_TRUE(Login.Get());
		ASSERT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute).Num(), 2);
		const FString Verifier = Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute)[0].FormField(TEXT("code_verifier"));
		ASSERT_GE(Verifier.Len(), 43);

		ASSERT_EQ(ToStd(Harness.Controller->RequestInstall(TEXT("pack"), FString())), "queued");
		ASSERT_TRUE(WaitUntil([&Harness]()
		{
			const TArray<FKolvexDownloadJob> Jobs = Harness.Controller->Downloads->Snapshot();
			if (Jobs.Num() == 1 && Jobs[0].State == EKolvexDownloadState::Queued)
			{
				// Waiting for its back-off: let the clocks jump past it.
				StandinTime::AddOffsetSeconds(9.0);
			}
			return Jobs.Num() == 1 && (Jobs[0].State == EKolvexDownloadState::Failed || Jobs[0].State == EKolvexDownloadState::Paused);
		}));

		ASSERT_EQ(ToStd(Harness.Send(TEXT("It stopped."), TEXT("marta@example.org"), true)), "");
		const FString Report = Harness.LastReportBody();
		StandinLog::Flush();
		FString LogText;
		ASSERT_TRUE(FFileHelper::LoadFileToString(LogText, *LogFile));
		// The download really failed and the report really carried the diagnostics.
		EXPECT_NE(ToStd(Report).find("\"state\":\"failed\""), std::string::npos) << ToStd(Report);

		for (const FString& Secret : { Code, Verifier, Access1, Access2, Refresh1, Refresh2, Ticket })
		{
			for (int32 Offset = 0; Offset + 8 <= Secret.Len(); ++Offset)
			{
				const FString Piece = Secret.Mid(Offset, 8);
				EXPECT_FALSE(LogText.Contains(Piece, ESearchCase::CaseSensitive)) << ToStd(Piece) << " of " << ToStd(Secret) << " in the log";
				EXPECT_FALSE(Report.Contains(Piece, ESearchCase::CaseSensitive)) << ToStd(Piece) << " of " << ToStd(Secret) << " in the report";
			}
		}
	}
	StandinLog::CloseLogFile();
}
