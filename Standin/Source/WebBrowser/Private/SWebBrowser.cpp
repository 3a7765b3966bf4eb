#include "SWebBrowser.h"

#include "CoreGlobals.h"
#include "LiveWebBrowsers.h"
#include "Standin/StandinReflection.h"
#include "UObject/Object.h"

#include <typeinfo>

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	/** Scripts carry page events; the log keeps only their start, enough to tell which event went out. */
	FString WebBrowserScriptForLog(const FString& ScriptText)
	{
		constexpr int32 MaxLogged = 120;
		return ScriptText.Len() > MaxLogged ? ScriptText.Left(MaxLogged) + TEXT("...") : ScriptText;
	}

	/** The engine's script binding lower-cases the names it exposes; the page must call them that way. */
	FString ScriptNameOf(const FString& NativeName)
	{
		return NativeName.ToLower();
	}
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
	const FString ScriptName = ScriptNameOf(Name);
	Record.Bindings.RemoveAll([&ScriptName](const FStandinBinding& Binding) { return Binding.ScriptName.Equals(ScriptName, ESearchCase::CaseSensitive); });
	FStandinBinding Binding;
	Binding.Name = Name;
	Binding.ScriptName = ScriptName;
	Binding.Object = Object;
	Binding.bIsPermanent = bIsPermanent;
	const StandinReflection::FClassInfo* const Info = Object != nullptr ? StandinReflection::FindClass(typeid(*Object)) : nullptr;
	for (int32 Index = 0; Info != nullptr && Index < Info->NumFunctions; ++Index)
	{
		FStandinScriptFunction& Function = Binding.Functions.AddDefaulted_GetRef();
		Function.NativeName = Info->FunctionNames[Index];
		Function.ScriptName = ScriptNameOf(Function.NativeName);
	}
	Record.Bindings.Add(Binding);
}

void SWebBrowser::UnbindUObject(const FString& Name, UObject* Object, bool bIsPermanent)
{
	checkf(IsInGameThread(), TEXT("browser bindings change on the game thread"));
	const FString ScriptName = ScriptNameOf(Name);
	Record.Bindings.RemoveAll([&](const FStandinBinding& Binding) { return Binding.ScriptName.Equals(ScriptName, ESearchCase::CaseSensitive) && Binding.Object == Object; });
}

FText SWebBrowser::GetDisplayText() const
{
	return FText::FromString(Record.CurrentUrl);
}
