#pragma once

#include "CoreMinimal.h"
#include "SWebBrowser.h"
#include "WebJSFunction.h"

/**
 * Stand-in hooks for the web browser: find the live browsers, read what they recorded, and play the page's side
 * (load results, navigations, pop-ups). The plugin never includes this header. Game thread only.
 */
namespace StandinWebBrowser
{
	/** The browsers alive now, in order of creation. */
	WEBBROWSER_API TArray<TSharedRef<SWebBrowser>> GetLiveBrowsers();

	/** The first browser in a widget tree (a tab's content, a window), or null. */
	WEBBROWSER_API TSharedPtr<SWebBrowser> FindBrowserIn(const TSharedRef<SWidget>& Root);

	/** The page finished loading: OnLoadCompleted. Returns whether a handler was bound. */
	WEBBROWSER_API bool FireLoadCompleted(const TSharedRef<SWebBrowser>& Browser);

	/** The page failed to load: OnLoadError. Returns whether a handler was bound. */
	WEBBROWSER_API bool FireLoadError(const TSharedRef<SWebBrowser>& Browser);

	/**
	 * The page navigates to Url: the navigation filter's answer (true blocks; false, "allowed", without a filter). An
	 * allowed main-frame navigation becomes the current address and drops bindings that are not permanent.
	 */
	WEBBROWSER_API bool FireBeforeNavigation(const TSharedRef<SWebBrowser>& Browser, const FString& Url, const FWebNavigationRequest& Request);

	/** The page asks for a pop-up: the pop-up filter's answer (true blocks; false without a filter). */
	WEBBROWSER_API bool FireBeforePopup(const TSharedRef<SWebBrowser>& Browser, const FString& Url, const FString& Frame);

	/**
	 * The page looks up window.ue.<ObjectName>.<FunctionName>, names compared exactly as script compares them: the
	 * native name of the UFUNCTION it reaches, or the empty text when the page has no such object or function.
	 */
	WEBBROWSER_API FString FindScriptFunction(const TSharedRef<SWebBrowser>& Browser, const FString& ObjectName, const FString& FunctionName);

	/** What a response's shared record holds (read through any copy). */
	WEBBROWSER_API FStandinWebJSAnswer GetAnswer(const FWebJSResponse& Response);
}
