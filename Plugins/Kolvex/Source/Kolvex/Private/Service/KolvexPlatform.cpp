#include "Service/KolvexPlatform.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

FString KolvexPlatform::DefaultDownloadDirectory()
{
	return FPaths::Combine(FPlatformProcess::UserSettingsDir(), TEXT("Kolvex"), TEXT("Downloads"));
}

void KolvexPlatform::LaunchUrl(const FString& Url)
{
	FPlatformProcess::LaunchURL(*Url, TEXT(""), nullptr);
}
