#include "EditorModelTestSupport.h"

#include "SWebBrowser.h"
#include "Standin/StandinWebBrowser.h"
#include "StandinScriptObject.h"
#include "UObject/StrongObjectPtr.h"
#include "WebJSFunction.h"

#include <string>

namespace
{
	/** Exact text for comparisons: FString's own equality ignores case. */
	std::string ToStd(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	/** Plays the store tab's side: filters and load flags. */
	class SWebBrowserTestHost : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SWebBrowserTestHost)
		{
		}
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs)
		{
			ChildSlot
			[
				SAssignNew(Browser, SWebBrowser)
				.InitialURL(TEXT("https://brinmar.example/kolvex/?lang=en"))
				.ShowControls(false)
				.ShowAddressBar(false)
				.SupportsTransparency(false)
				.OnLoadCompleted_Lambda([this]() { bFailed = false; })
				.OnLoadError_Lambda([this]() { bFailed = true; })
				.OnBeforeNavigation(this, &SWebBrowserTestHost::OnBeforeNavigation)
				.OnBeforePopup(this, &SWebBrowserTestHost::OnBeforePopup)
			];
			Browser->BindUObject(TEXT("kolvex"), nullptr, true);
			Browser->BindUObject(TEXT("temporary"), nullptr, false);
		}

		bool OnBeforeNavigation(const FString& Url, const FWebNavigationRequest& Request)
		{
			Navigations.Add(Url);
			return !Url.StartsWith(TEXT("https://brinmar.example/"));
		}

		bool OnBeforePopup(FString Url, FString Frame)
		{
			Popups.Add(Url + TEXT(" ") + Frame);
			return true;
		}

		TSharedPtr<SWebBrowser> Browser;
		bool bFailed = false;
		TArray<FString> Navigations;
		TArray<FString> Popups;
	};

	class WebBrowserTest : public FEditorModelTest
	{
	};
}

TEST_F(WebBrowserTest, BrowserRecordsArgumentsLoadsScriptsAndBindings)
{
	TSharedPtr<SWebBrowserTestHost> Host = SNew(SWebBrowserTestHost);
	const TSharedPtr<SWebBrowser> Found = StandinWebBrowser::FindBrowserIn(Host.ToSharedRef());
	ASSERT_TRUE(Found.IsValid());
	EXPECT_EQ(Found, Host->Browser);
	ASSERT_EQ(StandinWebBrowser::GetLiveBrowsers().Num(), 1);

	const SWebBrowser::FStandinRecord& Record = Found->GetStandinRecord();
	EXPECT_EQ(Record.Arguments._InitialURL, TEXT("https://brinmar.example/kolvex/?lang=en"));
	EXPECT_FALSE(Record.Arguments._ShowControls);
	EXPECT_FALSE(Record.Arguments._ShowAddressBar);
	EXPECT_FALSE(Record.Arguments._SupportsTransparency);
	EXPECT_EQ(Found->GetUrl(), TEXT("https://brinmar.example/kolvex/?lang=en"));
	ASSERT_EQ(Record.Bindings.Num(), 2);

	const FString Script = TEXT("window.dispatchEvent(new CustomEvent('kolvex',{detail:{type:'auth',data:{\"loggedIn\":true}}}));");
	Found->ExecuteJavascript(Script);
	Found->LoadURL(TEXT("https://brinmar.example/kolvex/?lang=zh"));
	EXPECT_EQ(Record.Scripts, TArray<FString>({Script}));
	EXPECT_EQ(Record.LoadedUrls, TArray<FString>({TEXT("https://brinmar.example/kolvex/?lang=zh")}));
	EXPECT_EQ(Found->GetUrl(), TEXT("https://brinmar.example/kolvex/?lang=zh"));
	ASSERT_EQ(Record.Bindings.Num(), 1) << "a binding that is not permanent goes with the page";
	EXPECT_EQ(Record.Bindings[0].Name, TEXT("kolvex"));
	EXPECT_TRUE(Record.Bindings[0].bIsPermanent);
	EXPECT_FALSE(Host->bFailed) << "loading fires nothing by itself";

	const TWeakPtr<SWebBrowser> Weak = Found;
	Host.Reset();
	EXPECT_TRUE(Weak.IsValid()) << "still held by this test";
	const_cast<TSharedPtr<SWebBrowser>&>(Found).Reset();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_TRUE(StandinWebBrowser::GetLiveBrowsers().IsEmpty());
}

TEST_F(WebBrowserTest, ThePageSeesABoundObjectAndItsReflectedFunctionsInLowerCase)
{
	const TStrongObjectPtr<UStandinScriptObject> Object(NewObject<UStandinScriptObject>());
	const TSharedRef<SWebBrowser> Browser = SNew(SWebBrowser);
	Browser->BindUObject(TEXT("Kolvex"), Object.Get(), true);

	struct FCase
	{
		const TCHAR* ObjectName;
		const TCHAR* FunctionName;
		const TCHAR* Reached;
	};
	const FCase Cases[] = {
		{ TEXT("kolvex"), TEXT("getaccesstoken"), TEXT("GetAccessToken") },
		{ TEXT("kolvex"), TEXT("getprojectinfo"), TEXT("GetProjectInfo") },
		{ TEXT("kolvex"), TEXT("openexternal"), TEXT("openExternal") },
		{ TEXT("kolvex"), TEXT("logout"), TEXT("Logout") },
		// Script names are exact: the native spellings are not there.
		{ TEXT("kolvex"), TEXT("GetAccessToken"), TEXT("") },
		{ TEXT("kolvex"), TEXT("getAccessToken"), TEXT("") },
		{ TEXT("kolvex"), TEXT("openExternal"), TEXT("") },
		{ TEXT("Kolvex"), TEXT("logout"), TEXT("") },
		// A member that is not reflected is not exposed.
		{ TEXT("kolvex"), TEXT("install"), TEXT("") },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToStd(FString(Case.ObjectName) + TEXT(".") + Case.FunctionName));
		EXPECT_EQ(ToStd(StandinWebBrowser::FindScriptFunction(Browser, Case.ObjectName, Case.FunctionName)), ToStd(Case.Reached));
	}

	// A second binding under the same script name replaces the first; unbinding by either spelling removes it.
	Browser->BindUObject(TEXT("kolvex"), Object.Get(), false);
	ASSERT_EQ(Browser->GetStandinRecord().Bindings.Num(), 1);
	EXPECT_FALSE(Browser->GetStandinRecord().Bindings[0].bIsPermanent);
	Browser->UnbindUObject(TEXT("KOLVEX"), Object.Get(), false);
	EXPECT_TRUE(Browser->GetStandinRecord().Bindings.IsEmpty());
	EXPECT_TRUE(StandinWebBrowser::FindScriptFunction(Browser, TEXT("kolvex"), TEXT("logout")).IsEmpty());
}

TEST_F(WebBrowserTest, TestsFireTheBrowsersEventsAndReadTheFiltersAnswers)
{
	TSharedRef<SWebBrowserTestHost> Host = SNew(SWebBrowserTestHost);
	const TSharedRef<SWebBrowser> Browser = Host->Browser.ToSharedRef();
	EXPECT_TRUE(StandinWebBrowser::FireLoadError(Browser));
	EXPECT_TRUE(Host->bFailed);
	EXPECT_TRUE(StandinWebBrowser::FireLoadCompleted(Browser));
	EXPECT_FALSE(Host->bFailed);

	FWebNavigationRequest MainFrame;
	MainFrame.bIsMainFrame = true;
	EXPECT_TRUE(StandinWebBrowser::FireBeforeNavigation(Browser, TEXT("https://elsewhere.example/"), MainFrame));
	EXPECT_EQ(Browser->GetUrl(), TEXT("https://brinmar.example/kolvex/?lang=en")) << "a blocked navigation leaves the page";
	EXPECT_FALSE(StandinWebBrowser::FireBeforeNavigation(Browser, TEXT("https://brinmar.example/kolvex/r/tree"), MainFrame));
	EXPECT_EQ(Browser->GetUrl(), TEXT("https://brinmar.example/kolvex/r/tree"));
	EXPECT_TRUE(Browser->GetStandinRecord().LoadedUrls.IsEmpty()) << "the page's own navigation is no LoadURL";
	EXPECT_TRUE(StandinWebBrowser::FireBeforePopup(Browser, TEXT("https://x.example/"), TEXT("_blank")));
	EXPECT_EQ(Host->Popups, TArray<FString>({TEXT("https://x.example/ _blank")}));

	// Without filters nothing is blocked.
	TSharedRef<SWebBrowser> Plain = SNew(SWebBrowser);
	EXPECT_FALSE(StandinWebBrowser::FireBeforeNavigation(Plain, TEXT("file:///etc/passwd"), MainFrame));
	EXPECT_FALSE(StandinWebBrowser::FireBeforePopup(Plain, TEXT("https://x.example/"), TEXT("")));
	EXPECT_FALSE(StandinWebBrowser::FireLoadCompleted(Plain));
}

TEST_F(WebBrowserTest, ResponseCopiesShareOneAnswerThatOutlivesTheOtherHolders)
{
	FWebJSResponse Kept;
	{
		TSharedPtr<FWebJSResponse> Holder = MakeShared<FWebJSResponse>(Kept);
		const FWebJSResponse InnerCopy = *Holder;
		Holder.Reset();
		FEditorModelLogCapture Log;
		InnerCopy.Success(FString(TEXT("secret-access-token")));
		EXPECT_FALSE(Log.Contains(TEXT("secret-access-token"))) << "an answer's value is never logged";
	}
	FStandinWebJSAnswer Answer = StandinWebBrowser::GetAnswer(Kept);
	EXPECT_TRUE(Answer.bAnswered);
	EXPECT_TRUE(Answer.bSuccess);
	EXPECT_EQ(Answer.Kind, FStandinWebJSAnswer::EKind::Text);
	EXPECT_EQ(Answer.Text, TEXT("secret-access-token"));
	EXPECT_EQ(Answer.AnswerCount, 1);

	// Two responses answer separately; a second answer on one record is a visible fault.
	FWebJSResponse Login;
	FWebJSResponse Other;
	Login.Success(true);
	EXPECT_FALSE(StandinWebBrowser::GetAnswer(Other).bAnswered);
	FEditorModelLogCapture Log;
	Login.Failure(false);
	Answer = StandinWebBrowser::GetAnswer(Login);
	EXPECT_EQ(Answer.AnswerCount, 2);
	EXPECT_TRUE(Answer.bSuccess) << "the first answer stands";
	EXPECT_EQ(Answer.Kind, FStandinWebJSAnswer::EKind::Bool);
	EXPECT_TRUE(Answer.bValue);
	EXPECT_EQ(Log.CountWarningsAndErrors(), 1);
}
