#include "SWebBrowser.h"

#include "CoreGlobals.h"
#include "Misc/ScopeLock.h"
#include "Standin/StandinSlateCore.h"
#include "Standin/StandinWebBrowser.h"
#include "WebJSFunction.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	TArray<TWeakPtr<SWebBrowser>>& GetLiveWebBrowsers()
	{
		static TArray<TWeakPtr<SWebBrowser>> Browsers;
		return Browsers;
	}

	/** Scripts carry page events; the log keeps only their start, enough to tell which event went out. */
	FString WebBrowserScriptForLog(const FString& ScriptText)
	{
		constexpr int32 MaxLogged = 120;
		return ScriptText.Len() > MaxLogged ? ScriptText.Left(MaxLogged) + TEXT("...") : ScriptText;
	}
}

FWebJSResponse::FWebJSResponse()
	: Record(MakeShared<FRecord, ESPMode::ThreadSafe>())
{
}

void FWebJSResponse::Answer(bool bSuccess, const FStandinWebJSValue& Value) const
{
	bool bRepeated = false;
	{
		FScopeLock Lock(&Record->Lock);
		FStandinWebJSAnswer& Answer = Record->Answer;
		++Answer.AnswerCount;
		if (!Answer.bAnswered)
		{
			Answer.bAnswered = true;
			Answer.bSuccess = bSuccess;
			Answer.Kind = Value.Kind;
			Answer.Text = Value.Text;
			Answer.bValue = Value.bValue;
			Answer.Number = Value.Number;
		}
		else
		{
			bRepeated = true;
		}
	}
	// The value is never logged: it can be an access token.
	if (bRepeated)
	{
		UE_LOG(LogStandin, Error, TEXT("A page callback was answered more than once; the later answer is ignored"));
	}
}

FStandinWebJSAnswer FWebJSResponse::GetStandinAnswer() const
{
	FScopeLock Lock(&Record->Lock);
	return Record->Answer;
}

SWebBrowser::SWebBrowser() = default;

SWebBrowser::~SWebBrowser() = default;

void SWebBrowser::Construct(const FArguments& InArgs)
{
	checkf(IsInGameThread(), TEXT("browsers are made on the game thread"));
	Record.Arguments = InArgs;
	Record.CurrentUrl = InArgs._InitialURL;
	TArray<TWeakPtr<SWebBrowser>>& Browsers = GetLiveWebBrowsers();
	Browsers.RemoveAll([](const TWeakPtr<SWebBrowser>& Browser) { return !Browser.IsValid(); });
	Browsers.Add(StaticCastSharedRef<SWebBrowser>(AsShared()));
	UE_LOG(LogStandin, Display, TEXT("Browser created; it loads %s"), *InArgs._InitialURL);
}

void SWebBrowser::LoadURL(FString NewURL)
{
	checkf(IsInGameThread(), TEXT("browsers load on the game thread"));
	Record.CurrentUrl = NewURL;
	Record.LoadedUrls.Add(NewURL);
	Record.Bindings.RemoveAll([](const FStandinBinding& Binding) { return !Binding.bIsPermanent; });
	UE_LOG(LogStandin, Display, TEXT("Browser loads %s"), *NewURL);
}

void SWebBrowser::StandinPageNavigated(const FString& Url)
{
	Record.CurrentUrl = Url;
	Record.Bindings.RemoveAll([](const FStandinBinding& Binding) { return !Binding.bIsPermanent; });
	UE_LOG(LogStandin, Display, TEXT("Browser page navigated to %s"), *Url);
}

FString SWebBrowser::GetUrl() const
{
	return Record.CurrentUrl;
}

void SWebBrowser::ExecuteJavascript(const FString& ScriptText)
{
	checkf(IsInGameThread(), TEXT("browser scripts run on the game thread"));
	Record.Scripts.Add(ScriptText);
	UE_LOG(LogStandin, Display, TEXT("Browser script dispatched: %s"), *WebBrowserScriptForLog(ScriptText));
}

void SWebBrowser::BindUObject(const FString& Name, UObject* Object, bool bIsPermanent)
{
	checkf(IsInGameThread(), TEXT("browser bindings change on the game thread"));
	Record.Bindings.RemoveAll([&Name](const FStandinBinding& Binding) { return Binding.Name.Equals(Name, ESearchCase::CaseSensitive); });
	FStandinBinding Binding;
	Binding.Name = Name;
	Binding.Object = Object;
	Binding.bIsPermanent = bIsPermanent;
	Record.Bindings.Add(Binding);
}

void SWebBrowser::UnbindUObject(const FString& Name, UObject* Object, bool bIsPermanent)
{
	checkf(IsInGameThread(), TEXT("browser bindings change on the game thread"));
	Record.Bindings.RemoveAll([&](const FStandinBinding& Binding) { return Binding.Name.Equals(Name, ESearchCase::CaseSensitive) && Binding.Object == Object; });
}

FText SWebBrowser::GetDisplayText() const
{
	return FText::FromString(Record.CurrentUrl);
}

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

FStandinWebJSAnswer StandinWebBrowser::GetAnswer(const FWebJSResponse& Response)
{
	return Response.GetStandinAnswer();
}
