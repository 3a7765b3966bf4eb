#include "Standin/StandinWebBrowser.h"

#include "CoreGlobals.h"
#include "LiveWebBrowsers.h"
#include "Standin/StandinSlateCore.h"

TArray<TSharedRef<SWebBrowser>> StandinWebBrowser::GetLiveBrowsers()
{
	check(IsInGameThread());
	TArray<TSharedRef<SWebBrowser>> Live;
	for (const TWeakPtr<SWebBrowser>& Weak : GetLiveWebBrowsers())
	{
		if (const TSharedPtr<SWebBrowser> Browser = Weak.Pin())
		{
			Live.Add(Browser.ToSharedRef());
		}
	}
	return Live;
}

TSharedPtr<SWebBrowser> StandinWebBrowser::FindBrowserIn(const TSharedRef<SWidget>& Root)
{
	for (const TSharedRef<SWidget>& Widget : StandinSlateCore::GetAllWidgets(Root))
	{
		if (dynamic_cast<SWebBrowser*>(&Widget.Get()) != nullptr)
		{
			return StaticCastSharedRef<SWebBrowser>(Widget);
		}
	}
	return nullptr;
}

bool StandinWebBrowser::FireLoadCompleted(const TSharedRef<SWebBrowser>& Browser)
{
	check(IsInGameThread());
	const FSimpleDelegate Handler = Browser->GetStandinRecord().Arguments._OnLoadCompleted;
	return Handler.ExecuteIfBound();
}

bool StandinWebBrowser::FireLoadError(const TSharedRef<SWebBrowser>& Browser)
{
	check(IsInGameThread());
	const FSimpleDelegate Handler = Browser->GetStandinRecord().Arguments._OnLoadError;
	return Handler.ExecuteIfBound();
}

bool StandinWebBrowser::FireBeforeNavigation(const TSharedRef<SWebBrowser>& Browser, const FString& Url, const FWebNavigationRequest& Request)
{
	check(IsInGameThread());
	const FOnBeforeBrowse Filter = Browser->GetStandinRecord().Arguments._OnBeforeNavigation;
	const bool bBlocked = Filter.IsBound() ? Filter.Execute(Url, Request) : false;
	if (!bBlocked && Request.bIsMainFrame)
	{
		Browser->StandinPageNavigated(Url);
	}
	return bBlocked;
}

bool StandinWebBrowser::FireBeforePopup(const TSharedRef<SWebBrowser>& Browser, const FString& Url, const FString& Frame)
{
	check(IsInGameThread());
	const FOnBeforePopupDelegate Filter = Browser->GetStandinRecord().Arguments._OnBeforePopup;
	return Filter.IsBound() ? Filter.Execute(Url, Frame) : false;
}

FString StandinWebBrowser::FindScriptFunction(const TSharedRef<SWebBrowser>& Browser, const FString& ObjectName, const FString& FunctionName)
{
	check(IsInGameThread());
	for (const SWebBrowser::FStandinBinding& Binding : Browser->GetStandinRecord().Bindings)
	{
		if (!Binding.ScriptName.Equals(ObjectName, ESearchCase::CaseSensitive))
		{
			continue;
		}
		for (const SWebBrowser::FStandinScriptFunction& Function : Binding.Functions)
		{
			if (Function.ScriptName.Equals(FunctionName, ESearchCase::CaseSensitive))
			{
				return Function.NativeName;
			}
		}
	}
	return FString();
}

FStandinWebJSAnswer StandinWebBrowser::GetAnswer(const FWebJSResponse& Response)
{
	return Response.GetStandinAnswer();
}
