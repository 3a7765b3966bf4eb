#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "WebJSFunction.h"
#include "KolvexBridge.generated.h"

class FKolvexController;

/**
 * The script object the store page reaches as "kolvex": each function forwards to the controller and answers the
 * page, at once or later through the response the browser's script binding supplies. Keeps nothing but a weak link to
 * the controller; when that is gone every function gives a fixed harmless answer at once. Called on the game thread.
 *
 * The comments above the reflected functions are the page-facing tooltips the header tool takes from them, so the two
 * without one are described here: Logout signs out at once and answers nothing (the page hears of it through the
 * "account" event); OpenExternal opens an outside link in the system browser only when the link rule allows it, and
 * returns whether it did.
 */
UCLASS()
class UKolvexBridge : public UObject
{
	GENERATED_BODY()

public:
	/** Resolves with a current access token (at most 15 minutes old), or "" when logged out. */
	UFUNCTION()
	void GetAccessToken(FWebJSResponse Response);

	/** JSON: project name, engine version, plugin version, installed resources. No paths. */
	UFUNCTION()
	FString GetProjectInfo();

	/** "queued", "already_queued", "invalid_slug" or "not_logged_in". DeviceId is the page's cloud
	 *  accelerator binding anchor; malformed values are ignored. The page always passes both. */
	UFUNCTION()
	FString Install(const FString& Slug, const FString& DeviceId);

	/** Opens the system browser to log in; resolves with true once logged in. */
	UFUNCTION()
	void Login(FWebJSResponse Response);

	UFUNCTION()
	void Logout();

	UFUNCTION()
	bool OpenExternal(const FString& Url);

	/** DeviceId when it is a well-formed device key (8 to 128 letters, digits, "_" or "-"), else "". */
	static FString FilterDeviceKey(const FString& DeviceId);

	/** Set by the store tab right after it made the bridge; never owns the controller. */
	TWeakPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
};
