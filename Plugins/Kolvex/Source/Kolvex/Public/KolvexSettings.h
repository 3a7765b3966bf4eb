#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "KolvexSettings.generated.h"

/**
 * The plugin's user settings, kept per project and per user by the engine's config system and edited on the settings
 * page (Editor > Plugins > Kolvex). Read through the class default object; the plugin never writes them. Game thread.
 */
UCLASS(config = EditorPerProjectUserSettings)
class KOLVEX_API UKolvexSettings : public UObject
{
	GENERATED_BODY()

public:
	/** Sets the defaults; the config system lays the saved values over them. */
	UKolvexSettings(const FObjectInitializer& ObjectInitializer);

	/** Base address of the service: sign-in and every REST call. */
	UPROPERTY(Config, EditAnywhere, Category = "Kolvex", meta = (DisplayName = "BRINMAR address / BRINMAR 地址", ToolTip = "Login and /api/plugin."))
	FString SiteBaseUrl;

	/** Address of the page the store tab shows. */
	UPROPERTY(Config, EditAnywhere, Category = "Kolvex", meta = (DisplayName = "Kolvex page / Kolvex 页面", ToolTip = "The page shown in the Kolvex tab."))
	FString PortalBaseUrl;

	/** Folder of the download jobs; empty selects the default folder outside the project. */
	UPROPERTY(Config, EditAnywhere, Category = "Kolvex", meta = (DisplayName = "Download folder / 下载目录", ToolTip = "Empty: a folder outside the project (Windows: %LOCALAPPDATA%\\Kolvex\\Downloads). 留空：使用工程之外的默认目录。"))
	FString DownloadDirectory;

	/** Whether a downloaded archive and its finished job stay after a successful install. */
	UPROPERTY(Config, EditAnywhere, Category = "Kolvex", meta = (DisplayName = "Keep archives after installing / 安装后保留压缩包", ToolTip = "Keep downloaded archives after a successful install."))
	bool bKeepArchives;

	/** "zh", "en", or anything else (the default "auto") to follow the editor's language; compared ignoring case. */
	UPROPERTY(Config, EditAnywhere, Category = "Kolvex", meta = (DisplayName = "Language / 语言", ToolTip = "auto: follow the editor's language. zh: 中文. en: English. 修改后重启编辑器生效。", GetOptions = "GetLanguageOptions"))
	FString Language;

	/** The values the settings page offers for Language: always "auto", "zh", "en", in that order. */
	UFUNCTION()
	static TArray<FString> GetLanguageOptions();
};
