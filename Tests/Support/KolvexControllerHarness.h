#pragma once

#include "CoreMinimal.h"
#include "Service/KolvexMemorySecretStore.h"
#include "KolvexScriptedService.h"
#include "KolvexTestSupport.h"
#include "UI/KolvexController.h"

#include <gtest/gtest.h>

using KolvexTestUtil::ToStd;

/** What the controller told its host through the hooks the harness sets. Game thread only. */
struct FControllerRecorder
{
	/** Page events as (name, JSON text), in order. */
	TArray<TPair<FString, FString>> Events;

	/** Addresses handed to the configured opener. */
	TArray<FString> Opened;

	/** The counts of every resume offer, and the answer of the latest. */
	TArray<int32> Offers;
	TFunction<void(bool)> Answer;

	/** The JSON texts of the events named Name, in order. */
	TArray<FString> EventsNamed(const FString& Name) const;
};

/**
 * A controller under test: its own folders under a fresh temporary root, the scripted service as its site, an
 * in-memory token store and an opener that records every address and plays the user's browser on an authorize page
 * (it comes back to the loopback callback with the code "code-1" and the page's state). The recorder's hooks are set
 * on every controller made here; nothing else is.
 */
class FControllerHarness
{
public:
	FControllerHarness();
	~FControllerHarness();

	/** A new controller over the harness's folders; Adjust may change the configuration first. */
	TSharedRef<FKolvexController, ESPMode::ThreadSafe> Make(TFunction<void(FKolvexControllerConfig&)> Adjust = TFunction<void(FKolvexControllerConfig&)>());

	/** Writes a job record into the download folder as an earlier editor run would have left it; returns its id. */
	FGuid PlantJob(const FString& Slug, const FString& AccountId, const FString& DeviceId, const FString& State) const;

	/** The job of the controller's download manager with Slug (ignoring case); null when none. */
	const FKolvexDownloadJob* FindJobBySlug(const TArray<FKolvexDownloadJob>& Jobs, const FString& Slug) const;

	/** Runs frames until every answer the service has written so far has reached the controller. */
	void Settle() const;

	TUniquePtr<FKolvexScriptedService> Service;
	KolvexTestUtil::FTempFolder Temp;
	TSharedRef<FKolvexMemorySecretStore> Store;
	TSharedRef<FControllerRecorder> Recorder;
	FString ProjectDir;
	FString DownloadDir;

	/** The controller of the test, released before the service and the folders. */
	TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
};
