// The controller's problem reports: preparing and sending one, with its answer for the report window.

#include "UI/KolvexController.h"

#include "Dom/JsonValue.h"
#include "GenericPlatform/GenericPlatformOutputDevices.h"
#include "HAL/PlatformMisc.h"
#include "Service/KolvexApiClient.h"
#include "Download/KolvexDownloadManager.h"
#include "Package/KolvexEditorEnvironment.h"
#include "Maintenance/KolvexFeedback.h"
#include "Common/KolvexJson.h"
#include "KolvexLog.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Common/KolvexText.h"
#include "Misc/EngineVersion.h"

namespace KolvexControllerFeedbackDetail
{
	/** The most characters of the user's description a report carries. */
	static constexpr int32 MaxMessageChars = 4000;

	/** The most characters of the contact address a report carries (the longest address mail allows). */
	static constexpr int32 MaxEmailChars = 254;

	/** The most log lines a report carries. */
	static constexpr int32 MaxLogLines = 200;

	/** A job state as a report writes it; a value outside the enumeration is "unknown". */
	static const TCHAR* GetReportDownloadStateName(EKolvexDownloadState State)
	{
		return static_cast<uint8>(State) <= static_cast<uint8>(EKolvexDownloadState::Cancelled) ? GetDownloadStateName(State) : TEXT("unknown");
	}

	static TSharedPtr<FJsonValue> MakeDownloadEntry(const FKolvexDownloadJob& Job)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("slug"), Job.Slug);
		Entry->SetStringField(TEXT("state"), GetReportDownloadStateName(Job.State));
		Entry->SetStringField(TEXT("tier"), Job.Tier);
		Entry->SetNumberField(TEXT("size"), static_cast<double>(Job.Size));
		Entry->SetNumberField(TEXT("received"), static_cast<double>(Job.Received));
		Entry->SetStringField(TEXT("error"), Job.Error);
		return MakeShared<FJsonValueObject>(Entry);
	}
}

TFuture<FString> FKolvexController::SendProblemReport(const FString& Message, const FString& Email, bool bDiagnostics)
{
	using namespace KolvexControllerFeedbackDetail;

	// The description and the address are the user's own words, shown in the report window before sending: they go
	// as written. Only the log excerpt is blanked out.
	const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
	Body->SetStringField(TEXT("message"), Message.Left(MaxMessageChars));
	const FString Contact = Email.TrimStartAndEnd();
	if (!Contact.IsEmpty())
	{
		Body->SetStringField(TEXT("email"), Contact.Left(MaxEmailChars));
	}
	Body->SetStringField(TEXT("pluginVersion"), Config.PluginVersion);
	Body->SetStringField(TEXT("engineVersion"), FEngineVersion::Current().ToString());
	Body->SetStringField(TEXT("platform"), KolvexSelfUpdate::GetPlatformName());
	if (bDiagnostics)
	{
		Body->SetObjectField(TEXT("diagnostics"), BuildDiagnostics());
	}

	if (!ApiClient.IsValid())
	{
		FKolvexApiResult NoClient;
		NoClient.Error = TEXT("network");
		return MakeFulfilledPromise<FString>(GetReportResultCode(NoClient)).GetFuture();
	}
	return ApiClient->SendFeedback(KolvexJson::Write(Body)).Next([](const FKolvexApiResult& Result)
		{
			return GetReportResultCode(Result);
		});
}

TSharedRef<FJsonObject> FKolvexController::BuildDiagnostics() const
{
	using namespace KolvexControllerFeedbackDetail;

	const TArray<FKolvexPathReplacement> Replacements = KolvexFeedback::MakePathReplacements(Config.ProjectDir);

	const TSharedRef<FJsonObject> Diagnostics = MakeShared<FJsonObject>();
	Diagnostics->SetStringField(TEXT("pluginVersion"), Config.PluginVersion);
	Diagnostics->SetStringField(TEXT("engineVersion"), FEngineVersion::Current().ToString());
	Diagnostics->SetStringField(TEXT("platform"), KolvexSelfUpdate::GetPlatformName());
	Diagnostics->SetStringField(TEXT("os"), FPlatformMisc::GetOSVersion());
	Diagnostics->SetStringField(TEXT("language"), KolvexText::IsChinese() ? TEXT("zh") : TEXT("en"));
	Diagnostics->SetStringField(TEXT("project"), KolvexDetect::IsCodeProject(Config.ProjectDir) ? TEXT("cpp") : TEXT("blueprint"));
	Diagnostics->SetBoolField(TEXT("loggedIn"), !AccountId.IsEmpty());
	Diagnostics->SetBoolField(TEXT("member"), bMember);
	Diagnostics->SetStringField(TEXT("update"), KolvexSelfUpdate::GetUpdateStateName(UpdateState));
	Diagnostics->SetStringField(TEXT("latest"), LatestVersion);

	TArray<TSharedPtr<FJsonValue>> DownloadEntries;
	if (Downloads.IsValid())
	{
		for (const FKolvexDownloadJob& Job : Downloads->Snapshot())
		{
			DownloadEntries.Add(MakeDownloadEntry(Job));
		}
	}
	Diagnostics->SetArrayField(TEXT("downloads"), DownloadEntries);

	// Each line is blanked out whole before it is cut, so a cut never leaves a piece of a secret behind.
	TArray<TSharedPtr<FJsonValue>> LogEntries;
	for (const FString& Line : KolvexFeedback::ReadRecentRedactedLog(FGenericPlatformOutputDevices::GetAbsoluteLogFilename(), MaxLogLines, Replacements))
	{
		LogEntries.Add(MakeShared<FJsonValueString>(Line));
	}
	Diagnostics->SetArrayField(TEXT("log"), LogEntries);
	return Diagnostics;
}

FString FKolvexController::GetReportResultCode(const FKolvexApiResult& Result)
{
	if (Result.Status == EKolvexApiStatus::Ok)
	{
		return FString();
	}
	UE_LOG(LogKolvex, Warning, TEXT("Problem report not accepted: HTTP %d, %s"), Result.HttpCode, *Result.Error);
	return Result.Error.IsEmpty() ? FString(TEXT("server")) : Result.Error;
}
