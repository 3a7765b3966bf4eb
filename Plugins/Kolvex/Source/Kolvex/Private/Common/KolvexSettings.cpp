// The plugin's settings object: its defaults and the language options.

#include "KolvexSettings.h"

#include "Common/KolvexServiceHost.h"

UKolvexSettings::UKolvexSettings(const FObjectInitializer& ObjectInitializer)
	: UObject(ObjectInitializer)
	, SiteBaseUrl(KolvexServiceHost::GetDefaultSiteBaseUrl())
	, PortalBaseUrl(KolvexServiceHost::GetDefaultPortalBaseUrl())
	, bKeepArchives(false)
	, Language(TEXT("auto"))
{
}

TArray<FString> UKolvexSettings::GetLanguageOptions()
{
	return { TEXT("auto"), TEXT("zh"), TEXT("en") };
}
