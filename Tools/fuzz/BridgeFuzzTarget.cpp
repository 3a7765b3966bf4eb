// Fuzzes what the store page hands the plugin through its script object. The page is outside input: its slugs,
// device keys and addresses reach the bridge of a live, signed-out controller whose site is the in-process fake
// service, and its texts come back to it inside page events. The input is UTF-16 code units, little-endian; the unit 0
// separates the fields (slug, device key, address, then the string values of one page event's data), so every
// other unit, unpaired surrogates included, reaches the plugin as it is.
//
// Holds, or the run stops with "invariant broken":
//   - an install request is answered with one of the five codes;
//   - signed out, a request gets through exactly when the slug is valid and the device key passes the key rule
//     (checked here against a reading of the rule of its own);
//   - an outside link is opened, and reported opened, exactly when the external-link rule allows it;
//   - the page-event data the controller writes parses back to the same JSON;
//   - after the input its jobs are cancelled and removed, and the queue and the download folder are empty again.

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Download/KolvexDownloadManager.h"
#include "Common/KolvexJson.h"
#include "Service/KolvexMemorySecretStore.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinProcess.h"
#include "Tests/KolvexFakeServer.h"
#include "UI/KolvexBridge.h"
#include "UI/KolvexBridgeRules.h"
#include "UI/KolvexController.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <unistd.h>

namespace
{
	struct FBridgeFuzzWorld
	{
		FString Root;
		FString DownloadDir;
		TSharedPtr<FKolvexFakeServer> Fake;
		TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
		UKolvexBridge* Bridge = nullptr;
		TArray<FString> Opened;
		TArray<TPair<FString, FString>> Events;
		int32 TicketsAsked = 0;
	};

	FBridgeFuzzWorld* GWorld = nullptr;

	[[noreturn]] void Broken(const char* What)
	{
		std::fprintf(stderr, "invariant broken: %s\n", What);
		std::fflush(stderr);
		std::abort();
	}

	void Require(bool bHolds, const char* What)
	{
		if (!bHolds)
		{
			Broken(What);
		}
	}

	/** The key rule read on its own: 8 to 128 UTF-16 units, each alphanumeric by the C library, "_" or "-". */
	bool KeyPassesRule(const FString& Key)
	{
		if (Key.Len() < 8 || Key.Len() > 128)
		{
			return false;
		}
		for (int32 Index = 0; Index < Key.Len(); ++Index)
		{
			const uint32 Unit = static_cast<uint16>(Key[Index]);
			if (Unit != '_' && Unit != '-' && std::iswalnum(static_cast<std::wint_t>(Unit)) == 0)
			{
				return false;
			}
		}
		return true;
	}

	/** Whether two JSON objects hold the same names with the same string values. */
	bool SameStrings(const FJsonObject& Expected, const FJsonObject& Actual)
	{
		if (Expected.Values.Num() != Actual.Values.Num())
		{
			return false;
		}
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Pair : Expected.Values)
		{
			FString Value;
			if (!Actual.TryGetStringField(Pair.Key, Value) || !Value.Equals(Pair.Value->AsString(), ESearchCase::CaseSensitive))
			{
				return false;
			}
		}
		return true;
	}

	/** Runs frames until every answer the fake service has sent so far has reached the plugin. */
	void SettleNetwork(const FString& ProbeUrl)
	{
		const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
		const TSharedRef<bool> bDone = MakeShared<bool>(false);
		Request->SetVerb(TEXT("GET"));
		Request->SetURL(ProbeUrl);
		Request->OnProcessRequestComplete().BindLambda([bDone](FHttpRequestPtr, FHttpResponsePtr, bool) { *bDone = true; });
		Request->ProcessRequest();
		Require(StandinFrame::RunUntil([bDone]() { return *bDone; }, 30.0), "the fake service stopped answering");
		StandinFrame::RunOneFrame();
	}

	TArray<FString> SplitFields(const uint8* Data, size_t Size)
	{
		TArray<FString> Fields;
		FString Field;
		for (size_t Offset = 0; Offset + 1 < Size; Offset += 2)
		{
			const TCHAR Unit = static_cast<TCHAR>(Data[Offset] | (Data[Offset + 1] << 8));
			if (Unit == 0)
			{
				Fields.Add(MoveTemp(Field));
				Field.Reset();
			}
			else
			{
				Field.AppendChar(Unit);
			}
		}
		Fields.Add(MoveTemp(Field));
		return Fields;
	}
}

extern "C" int LLVMFuzzerInitialize(int* ArgC, char*** ArgV)
{
	StandinProcess::Initialize(*ArgC, *ArgV);
	FModuleManager::Get().LoadModule(TEXT("HTTP"));
	FModuleManager::Get().LoadModule(TEXT("HTTPServer"));

	const char* Base = std::getenv("KOLVEX_FUZZ_WORK");
	if (Base == nullptr || *Base == 0)
	{
		Base = std::getenv("TMPDIR");
	}
	FString Template = FString(Base != nullptr && *Base != 0 ? Base : "/tmp") / TEXT("kolvex-bridge-XXXXXX");
	std::string Path(TCHAR_TO_UTF8(*Template));
	if (mkdtemp(Path.data()) == nullptr)
	{
		Broken("no temporary folder");
	}

	GWorld = new FBridgeFuzzWorld();
	FBridgeFuzzWorld& World = *GWorld;
	World.Root = UTF8_TO_TCHAR(Path.c_str());
	World.DownloadDir = World.Root / TEXT("Downloads");
	World.Fake = MakeShared<FKolvexFakeServer>();
	Require(World.Fake->Port != 0, "the fake service could not listen");

	FKolvexControllerConfig Config;
	Config.SiteBaseUrl = World.Fake->BaseUrl();
	Config.PortalBaseUrl = World.Fake->BaseUrl() + TEXT("/kolvex/");
	Config.ProjectDir = World.Root / TEXT("Project");
	Config.DownloadDir = World.DownloadDir;
	Config.StagingRoot = World.Root / TEXT("Staging");
	Config.PluginVersion = TEXT("1.2.3");
	Config.SecretStore = MakeShared<FKolvexMemorySecretStore>();
	Config.OpenUrl = [](const FString& Url)
	{
		GWorld->Opened.Add(Url);
	};
	World.Controller = FKolvexController::Create(Config);
	World.Controller->OnPageEvent = [](const FString& Name, const FString& Json)
	{
		GWorld->Events.Emplace(Name, Json);
	};
	World.Bridge = NewObject<UKolvexBridge>();
	World.Bridge->Controller = World.Controller;

	// The folder goes with the process; a worker killed at the time limit leaves it to run.sh's clean-up.
	std::atexit([]()
	{
		if (GWorld != nullptr)
		{
			IFileManager::Get().DeleteDirectory(*GWorld->Root, false, true);
		}
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8* Data, size_t Size)
{
	FBridgeFuzzWorld& World = *GWorld;
	FKolvexController& Controller = *World.Controller;
	const TArray<FString> Fields = SplitFields(Data, Size);
	const FString& Slug = Fields[0];
	const FString Key = Fields.Num() > 1 ? Fields[1] : FString();
	const FString Url = Fields.Num() > 2 ? Fields[2] : FString();

	// An install request, signed out.
	const FString Answer = World.Bridge->Install(Slug, Key);
	const bool bKnownAnswer = Answer == TEXT("invalid_slug") || Answer == TEXT("not_logged_in") || Answer == TEXT("plugin_outdated")
		|| Answer == TEXT("already_queued") || Answer == TEXT("queued");
	Require(bKnownAnswer, "an install answer outside the five codes");
	const bool bValidSlug = KolvexBridgeRules::IsValidSlug(Slug);
	const FString Expected = !bValidSlug ? TEXT("invalid_slug") : (KeyPassesRule(Key) ? TEXT("queued") : TEXT("not_logged_in"));
	Require(Answer == Expected, "a signed-out request was let through without a well-formed key, or refused with one");
	if (Answer == TEXT("queued"))
	{
		++World.TicketsAsked;
	}

	// An outside link. The list holds only this input's addresses, so a long run does not grow it.
	World.Opened.Reset();
	const int32 OpenedBefore = World.Opened.Num();
	const bool bOpened = World.Bridge->OpenExternal(Url);
	Require(bOpened == KolvexBridgeRules::IsAllowedExternalUrl(Url, Controller.Config.SiteBaseUrl), "an outside link opened against the link rule");
	Require(World.Opened.Num() == OpenedBefore + (bOpened ? 1 : 0), "the opener was called without the link being reported opened");
	Require(!bOpened || World.Opened.Last() == Url, "a different address was opened");

	// Page-event data: the input's texts as values and as names.
	const TSharedRef<FJsonObject> EventData = MakeShared<FJsonObject>();
	for (int32 Index = 0; Index < Fields.Num(); ++Index)
	{
		EventData->SetStringField(FString::Printf(TEXT("v%d"), Index), Fields[Index]);
		if (Index >= 3)
		{
			EventData->SetStringField(Fields[Index], Fields[Index - 1]);
		}
	}
	World.Events.Reset();
	Controller.EmitPageEvent(TEXT("installFailed"), EventData);
	Require(World.Events.Num() == 1 && World.Events[0].Key == TEXT("installFailed"), "the page event was not dispatched once");
	const TSharedPtr<FJsonObject> Parsed = KolvexJson::Parse(World.Events[0].Value);
	Require(Parsed.IsValid(), "the dispatched data is not JSON");
	Require(SameStrings(*EventData, *Parsed), "the dispatched data parses back to other JSON");

	// Everything this input queued goes again: cancelled, then removed.
	for (const FKolvexDownloadJob& Job : Controller.Downloads->Snapshot())
	{
		Controller.Downloads->Cancel(Job.Id);
		Controller.Downloads->Remove(Job.Id);
	}
	Require(Controller.Downloads->Snapshot().Num() == 0, "a job stayed in the queue");
	if (Answer == TEXT("queued"))
	{
		// The ticket that was asked for still comes back; it must find nothing to act on.
		Require(StandinFrame::RunUntil([&World]() { return World.Fake->TicketRequests >= World.TicketsAsked; }, 30.0), "the ticket request never reached the service");
		SettleNetwork(World.Fake->BaseUrl() + TEXT("/api/plugin/version"));
		Require(Controller.Downloads->Snapshot().Num() == 0, "a late ticket brought a job back");
	}
	TArray<FString> Left;
	IFileManager::Get().FindFiles(Left, *(World.DownloadDir / TEXT("*")), true, true);
	Require(Left.Num() == 0, "the download folder is not empty");
	return 0;
}
