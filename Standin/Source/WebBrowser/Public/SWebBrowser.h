#pragma once

#include "CoreMinimal.h"
#include "IWebBrowserWindow.h"
#include "WebJSFunction.h"
#include "Widgets/SCompoundWidget.h"

class UObject;

/**
 * The embedded browser. There is no browser engine, page or script here: the widget records its arguments, its
 * current address, every load, every script and its bindings, and never fires its own delegates; tests play the
 * page's side through the stand-in's test interface. Game thread.
 */
class WEBBROWSER_API SWebBrowser : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SWebBrowser)
		: _InitialURL(TEXT("https://www.google.com"))
		, _ShowControls(true)
		, _ShowAddressBar(false)
		, _ShowErrorMessage(true)
		, _SupportsTransparency(false)
		, _SupportsThumbMouseButtonNavigation(true)
		, _ShowInitialThrobber(true)
		, _BrowserFrameRate(24)
	{
	}
		SLATE_ARGUMENT(FString, InitialURL)
		SLATE_ARGUMENT(bool, ShowControls)
		SLATE_ARGUMENT(bool, ShowAddressBar)
		SLATE_ARGUMENT(bool, ShowErrorMessage)
		SLATE_ARGUMENT(bool, SupportsTransparency)
		SLATE_ARGUMENT(bool, SupportsThumbMouseButtonNavigation)
		SLATE_ARGUMENT(bool, ShowInitialThrobber)
		SLATE_ARGUMENT(int32, BrowserFrameRate)
		SLATE_EVENT(FSimpleDelegate, OnLoadCompleted)
		SLATE_EVENT(FSimpleDelegate, OnLoadError)
		SLATE_EVENT(FSimpleDelegate, OnLoadStarted)
		SLATE_EVENT(FOnBeforeBrowse, OnBeforeNavigation)
		SLATE_EVENT(FOnBeforePopupDelegate, OnBeforePopup)
	SLATE_END_ARGS()

	SWebBrowser();
	virtual ~SWebBrowser();

	void Construct(const FArguments& InArgs);

	/** Loads an address: recorded, and it becomes the current address. Bindings that are not permanent are dropped. */
	void LoadURL(FString NewURL);

	/** The current address. */
	FString GetUrl() const;

	/** Runs a script in the page: recorded exactly. */
	void ExecuteJavascript(const FString& ScriptText);

	/**
	 * Exposes an object to the page's script under Name; a permanent binding survives page loads. As in the engine,
	 * the page sees the object's name and the names of its UFUNCTIONs in lower case ("GetProjectInfo" is
	 * getprojectinfo() in the page).
	 */
	void BindUObject(const FString& Name, UObject* Object, bool bIsPermanent = true);

	/** Removes a binding. */
	void UnbindUObject(const FString& Name, UObject* Object, bool bIsPermanent = true);

	/** One function of a bound object: the name the page calls it by, and the UFUNCTION it reaches. */
	struct FStandinScriptFunction
	{
		FString ScriptName;
		FString NativeName;
	};

	/** One binding as recorded. */
	struct FStandinBinding
	{
		/** The name as the plugin gave it. */
		FString Name;
		/** The name the page reaches the object by. */
		FString ScriptName;
		UObject* Object = nullptr;
		bool bIsPermanent = true;
		/** The object's UFUNCTIONs as the page sees them, in declaration order. */
		TArray<FStandinScriptFunction> Functions;
	};

	/** What the browser recorded. */
	struct FStandinRecord
	{
		FArguments Arguments;
		FString CurrentUrl;
		TArray<FString> LoadedUrls;
		TArray<FString> Scripts;
		TArray<FStandinBinding> Bindings;
	};

	/** The page itself went to Url (a test playing the page): the current address changes, no load is recorded. */
	void StandinPageNavigated(const FString& Url);

	const FStandinRecord& GetStandinRecord() const
	{
		return Record;
	}

	//~ Begin SWidget
	virtual FText GetDisplayText() const override;
	//~ End SWidget

private:
	FStandinRecord Record;
};
