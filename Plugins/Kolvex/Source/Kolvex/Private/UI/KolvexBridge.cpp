// The page bridge: the functions the store page calls, answered from the controller.

#include "UI/KolvexBridge.h"

#include "UI/KolvexController.h"

#include <cwctype>

namespace KolvexBridgeKey
{
	/** Shortest and longest device key the page may hand over, in UTF-16 code units. */
	constexpr int32 MinLength = 8;
	constexpr int32 MaxLength = 128;
}

FString UKolvexBridge::FilterDeviceKey(const FString& DeviceId)
{
	// TCHAR is a UTF-16 code unit here as on Windows, so a character outside the basic plane is two surrogate halves,
	// neither of which the C library counts as alphanumeric: such a key is dropped.
	static_assert(sizeof(TCHAR) == 2, "the device key is counted and classified in UTF-16 code units");
	const int32 Length = DeviceId.Len();
	if (Length < KolvexBridgeKey::MinLength || Length > KolvexBridgeKey::MaxLength)
	{
		return FString();
	}
	for (const TCHAR Unit : DeviceId)
	{
		const bool bAllowed = Unit == TEXT('_') || Unit == TEXT('-') || std::iswalnum(static_cast<std::wint_t>(static_cast<uint16>(Unit))) != 0;
		if (!bAllowed)
		{
			return FString();
		}
	}
	return DeviceId;
}

void UKolvexBridge::GetAccessToken(FWebJSResponse Response)
{
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Pinned = Controller.Pin();
	if (!Pinned.IsValid())
	{
		Response.Success(FString());
		return;
	}
	// Only the response travels with the continuation: the answer still arrives after the tab and this bridge are gone.
	Pinned->GetAccessToken().Next([Response](const FString& Token)
		{
			Response.Success(Token);
		});
}

FString UKolvexBridge::GetProjectInfo()
{
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Pinned = Controller.Pin();
	return Pinned.IsValid() ? Pinned->GetProjectInfo() : FString(TEXT("{}"));
}

FString UKolvexBridge::Install(const FString& Slug, const FString& DeviceId)
{
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Pinned = Controller.Pin();
	if (!Pinned.IsValid())
	{
		return TEXT("not_logged_in");
	}
	return Pinned->RequestInstall(Slug, FilterDeviceKey(DeviceId));
}

void UKolvexBridge::Login(FWebJSResponse Response)
{
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Pinned = Controller.Pin();
	if (!Pinned.IsValid())
	{
		Response.Success(false);
		return;
	}
	Pinned->Login().Next([Response](bool bSignedIn)
		{
			Response.Success(bSignedIn);
		});
}

void UKolvexBridge::Logout()
{
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Pinned = Controller.Pin();
	if (Pinned.IsValid())
	{
		// The page learns the outcome from the "account" event; the revoke at the service is not waited for.
		Pinned->Logout();
	}
}

bool UKolvexBridge::OpenExternal(const FString& Url)
{
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Pinned = Controller.Pin();
	return Pinned.IsValid() && Pinned->OpenExternal(Url);
}
