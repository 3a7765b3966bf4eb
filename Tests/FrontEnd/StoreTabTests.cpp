#include "KolvexControllerHarness.h"

#include "Dom/JsonObject.h"
#include "IWebBrowserWindow.h"
#include "KolvexSettings.h"
#include "Misc/EngineVersion.h"
#include "SWebBrowser.h"
#include "Standin/StandinEngineVersion.h"
#include "Standin/StandinLaunch.h"
#include "Standin/StandinMessageDialog.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "Standin/StandinWebBrowser.h"
#include "Styling/CoreStyle.h"
#include "UI/KolvexBridge.h"
#include "UI/KolvexTab.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	typedef TSharedPtr<FKolvexController, ESPMode::ThreadSafe> FControllerPtr;

	const TCHAR* const StoreTabErrorText = TEXT("The BRINMAR page could not be loaded. Downloads below keep working.");

	/**
	 * A controller over the harness (plugin 1.2.3, portal "<service>/kolvex/"), the language setting chosen per test,
	 * and the editor model's records (launches, questions, notifications, windows) emptied before and after.
	 */
	class KolvexStoreTab : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			SavedLanguage = GetDefault<UKolvexSettings>()->Language;
			UseLanguage(TEXT("en"));
			StandinLaunch::ClearRecords();
			StandinMessageDialog::Reset();
			StandinSlate::Reset();
		}

		virtual void TearDown() override
		{
			Harness.Settle();
			StandinSlate::Reset();
			StandinMessageDialog::Reset();
			StandinLaunch::ClearRecords();
			StandinEngineVersion::ResetCurrent();
			GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
		}

		static void UseLanguage(const TCHAR* Language)
		{
			GetMutableDefault<UKolvexSettings>()->Language = Language;
		}

		FControllerPtr MakeController(TFunction<void(FKolvexControllerConfig&)> Adjust = TFunction<void(FKolvexControllerConfig&)>())
		{
			Harness.Controller = Harness.Make(MoveTemp(Adjust));
			return Harness.Controller;
		}

		static TSharedRef<SKolvexTab> MakeTab(const FControllerPtr& Controller)
		{
			return SNew(SKolvexTab).Controller(Controller);
		}

		/** Waits for the answer to the quiet update check the tab starts when it is built. */
		static void WaitForQuietCheck(const FKolvexController& Controller)
		{
			ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Controller]() { return !Controller.bCheckInFlight; }));
		}

		static TSharedRef<SWebBrowser> BrowserOf(const TSharedRef<SKolvexTab>& Tab)
		{
			const TSharedPtr<SWebBrowser> Browser = StandinWebBrowser::FindBrowserIn(Tab);
			EXPECT_TRUE(Browser.IsValid());
			return Browser.ToSharedRef();
		}

		/** The widget showing Text (of TypeName when given); fails the test when there is none. */
		static TSharedRef<SWidget> Find(const TSharedRef<SKolvexTab>& Tab, const TCHAR* Text, const TCHAR* TypeName = TEXT(""))
		{
			const TSharedPtr<SWidget> Found = StandinSlateCore::FindWidgetByText(Tab, Text, TypeName);
			EXPECT_TRUE(Found.IsValid()) << ToStd(Text) << "\n" << ToStd(StandinSlateCore::DumpTree(Tab));
			return Found.IsValid() ? Found.ToSharedRef() : SNullWidget::NullWidget;
		}

		/** The URLs handed to the system browser so far. */
		static TArray<FString> LaunchedUrls()
		{
			TArray<FString> Urls;
			for (const StandinLaunch::FRecord& Record : StandinLaunch::GetRecords())
			{
				if (Record.Kind == StandinLaunch::EKind::Url)
				{
					Urls.Add(Record.Target);
				}
			}
			return Urls;
		}

		static TArray<FString> NotificationTexts()
		{
			TArray<FString> Texts;
			for (const TSharedRef<SNotificationItem>& Item : StandinSlate::GetNotifications())
			{
				Texts.Add(Item->GetText().ToString());
			}
			return Texts;
		}

		FControllerHarness Harness;

	private:
		FString SavedLanguage;
	};

	FKolvexItemState MakeItem(EKolvexInstallPhase Phase, const TCHAR* Name, int32 Done = 0, int32 Total = 0)
	{
		FKolvexItemState State;
		State.Phase = Phase;
		State.Name = Name;
		State.Done = Done;
		State.Total = Total;
		return State;
	}
}

TEST_F(KolvexStoreTab, PortalAddressCarriesLanguageEngineAndEncodedPluginVersion)
{
	struct FCase
	{
		const TCHAR* PortalBaseUrl;
		const TCHAR* Language;
		const TCHAR* PluginVersion;
		int32 EngineMinor;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ TEXT("https://brinmar.example/kolvex/"), TEXT("en"), TEXT("1.4.0"), 26, "https://brinmar.example/kolvex/?lang=en&engine=4.26&plugin=1.4.0" },
		// A query already there gets "&", never a second "?"; nothing of the portal address itself is touched.
		{ TEXT("https://brinmar.example/kolvex/?ref=editor&x=a%20b"), TEXT("zh"), TEXT("1.4.0"), 26, "https://brinmar.example/kolvex/?ref=editor&x=a%20b&lang=zh&engine=4.26&plugin=1.4.0" },
		{ TEXT("https://brinmar.example/kolvex"), TEXT("en"), TEXT("2.0.0-rc 1+b/7&x=ü"), 27, "https://brinmar.example/kolvex?lang=en&engine=4.27&plugin=2.0.0-rc%201%2Bb%2F7%26x%3D%C3%BC" },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.Expected));
		UseLanguage(Case.Language);
		StandinEngineVersion::SetCurrent(FEngineVersion(4, Case.EngineMinor, 0, 0, TEXT("++UE4+Release-4.26")));
		const FControllerPtr Controller = MakeController([&Case](FKolvexControllerConfig& Config)
		{
			Config.PortalBaseUrl = Case.PortalBaseUrl;
			Config.PluginVersion = Case.PluginVersion;
		});
		const TSharedRef<SKolvexTab> Tab = MakeTab(Controller);
		EXPECT_EQ(ToStd(Tab->GetPortalUrl()), Case.Expected);
		EXPECT_EQ(ToStd(BrowserOf(Tab)->GetStandinRecord().Arguments._InitialURL), Case.Expected);
	}

	// Without a controller the page stays blank.
	EXPECT_EQ(ToStd(MakeTab(nullptr)->GetPortalUrl()), "about:blank");
}

TEST_F(KolvexStoreTab, BrowserIsBuiltPlainWithTheBridgeBoundForGood)
{
	const FControllerPtr Controller = MakeController();
	const TSharedRef<SKolvexTab> Tab = MakeTab(Controller);
	const SWebBrowser::FStandinRecord& Record = BrowserOf(Tab)->GetStandinRecord();
	EXPECT_FALSE(Record.Arguments._ShowControls);
	EXPECT_FALSE(Record.Arguments._ShowAddressBar);
	EXPECT_FALSE(Record.Arguments._SupportsTransparency);
	ASSERT_EQ(Record.Bindings.Num(), 1);
	EXPECT_EQ(ToStd(Record.Bindings[0].Name), "kolvex");
	EXPECT_TRUE(Record.Bindings[0].bIsPermanent);
	const UKolvexBridge* Bridge = static_cast<const UKolvexBridge*>(Record.Bindings[0].Object);
	ASSERT_NE(Bridge, nullptr);
	EXPECT_EQ(Bridge->Controller.Pin(), Controller);

	// The page reaches all six functions, by the lower-case names the engine's script binding gives them; the
	// native spellings are not there.
	const TSharedRef<SWebBrowser> Browser = BrowserOf(Tab);
	const TCHAR* const PageCalls[][2] = {
		{ TEXT("getaccesstoken"), TEXT("GetAccessToken") },
		{ TEXT("getprojectinfo"), TEXT("GetProjectInfo") },
		{ TEXT("install"), TEXT("Install") },
		{ TEXT("login"), TEXT("Login") },
		{ TEXT("logout"), TEXT("Logout") },
		{ TEXT("openexternal"), TEXT("OpenExternal") },
	};
	for (const auto& Call : PageCalls)
	{
		EXPECT_EQ(ToStd(StandinWebBrowser::FindScriptFunction(Browser, TEXT("kolvex"), Call[0])), ToStd(Call[1]));
		EXPECT_TRUE(StandinWebBrowser::FindScriptFunction(Browser, TEXT("kolvex"), Call[1]).IsEmpty()) << ToStd(Call[1]);
	}
	EXPECT_TRUE(StandinWebBrowser::FindScriptFunction(Browser, TEXT("kolvex"), TEXT("getAccessToken")).IsEmpty());
}

TEST_F(KolvexStoreTab, NavigationStaysOnTheStoreOriginAndOnlyWebAddressesLeave)
{
	struct FCase
	{
		bool bController;
		const TCHAR* Url;
		bool bMainFrame;
		bool bExpectBlocked;
		bool bExpectLaunched;
	};
	// The portal is "http://127.0.0.1:<port>/kolvex/"; "<own>" stands for its origin.
	const FCase Cases[] = {
		{ true, TEXT("<own>/kolvex/resource/oak"), true, false, false },
		{ true, TEXT("<own>/kolvex/frame"), false, false, false },
		{ true, TEXT("about:blank"), true, false, false },
		{ true, TEXT("https://elsewhere.example/page"), true, true, true },
		{ true, TEXT("http://127.0.0.1:1/kolvex/"), true, true, true },
		{ true, TEXT("https://ads.example/frame"), false, true, false },
		{ true, TEXT("javascript:alert(1)"), true, true, false },
		{ true, TEXT("file:///C:/Windows/win.ini"), true, true, false },
		{ true, TEXT("FILE:///etc/passwd"), false, true, false },
		// Without a controller nothing loads, and a page link still leaves only for the web.
		{ false, TEXT("<own>/kolvex/"), true, true, true },
		{ false, TEXT("<own>/kolvex/frame"), false, true, false },
		{ false, TEXT("javascript:void(0)"), true, true, false },
	};
	const FControllerPtr Controller = MakeController();
	const FString Own = Harness.Service->BaseUrl();
	const TSharedRef<SKolvexTab> WithController = MakeTab(Controller);
	const TSharedRef<SKolvexTab> WithoutController = MakeTab(nullptr);
	for (const FCase& Case : Cases)
	{
		const FString Url = FString(Case.Url).Replace(TEXT("<own>"), *Own);
		SCOPED_TRACE(ToStd(Url) + (Case.bMainFrame ? " main frame" : " sub-frame") + (Case.bController ? "" : " no controller"));
		StandinLaunch::ClearRecords();
		FWebNavigationRequest Request;
		Request.bIsMainFrame = Case.bMainFrame;
		const TSharedRef<SWebBrowser> Browser = BrowserOf(Case.bController ? WithController : WithoutController);
		EXPECT_EQ(StandinWebBrowser::FireBeforeNavigation(Browser, Url, Request), Case.bExpectBlocked);
		const TArray<FString> Launched = LaunchedUrls();
		ASSERT_EQ(Launched.Num(), Case.bExpectLaunched ? 1 : 0);
		if (Case.bExpectLaunched)
		{
			EXPECT_EQ(ToStd(Launched[0]), ToStd(Url));
		}
	}
}

TEST_F(KolvexStoreTab, PopUpsNeverOpenInTheEditorAndOnlyWebAddressesLeave)
{
	struct FCase
	{
		const TCHAR* Url;
		bool bExpectLaunched;
	};
	const FCase Cases[] = {
		{ TEXT("https://brinmar.example/help"), true },
		{ TEXT("HTTP://Elsewhere.example/"), true },
		{ TEXT("javascript:window.close()"), false },
		{ TEXT("file:///C:/x.exe"), false },
		{ TEXT("mailto:help@brinmar.example"), false },
	};
	const TSharedRef<SKolvexTab> WithController = MakeTab(MakeController());
	const TSharedRef<SKolvexTab> WithoutController = MakeTab(nullptr);
	for (const TSharedRef<SKolvexTab>& Tab : { WithController, WithoutController })
	{
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(ToStd(Case.Url));
			StandinLaunch::ClearRecords();
			EXPECT_TRUE(StandinWebBrowser::FireBeforePopup(BrowserOf(Tab), Case.Url, TEXT("_blank")));
			const TArray<FString> Launched = LaunchedUrls();
			ASSERT_EQ(Launched.Num(), Case.bExpectLaunched ? 1 : 0);
			if (Case.bExpectLaunched)
			{
				EXPECT_EQ(ToStd(Launched[0]), ToStd(Case.Url));
			}
		}
	}
}

TEST_F(KolvexStoreTab, PageEventsBecomeTheExactScriptWithTheWritersEscaping)
{
	const FControllerPtr Controller = MakeController();
	const TSharedRef<SKolvexTab> Tab = MakeTab(Controller);
	const TSharedRef<SWebBrowser> Browser = BrowserOf(Tab);

	Controller->SetAccount(TEXT("acct-1"), true);
	// Text a page could have put into a title: quotes of both kinds, a backslash, a line break, a control character
	// and a closing script tag all stay inside the JSON string.
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("slug"), TEXT("it's \"x\" \\ y\n\x01</script>"));
	Data->SetNumberField(TEXT("received"), 5.0);
	Controller->EmitPageEvent(TEXT("installFailed"), Data);

	const TArray<FString>& Scripts = Browser->GetStandinRecord().Scripts;
	ASSERT_EQ(Scripts.Num(), 2);
	EXPECT_EQ(ToStd(Scripts[0]), "window.dispatchEvent(new CustomEvent('kolvex',{detail:{type:'account',data:{\"loggedIn\":true,\"member\":true}}}));");
	EXPECT_EQ(ToStd(Scripts[1]),
		"window.dispatchEvent(new CustomEvent('kolvex',{detail:{type:'installFailed',data:{\"slug\":\"it's \\\"x\\\" \\\\ y\\n\\u0001</script>\",\"received\":5}}}));");
	// The tab took the hook: the harness's recorder hears nothing.
	EXPECT_TRUE(Harness.Recorder->Events.IsEmpty());
}

TEST_F(KolvexStoreTab, EventsWhileClosedAreDroppedAndReachAReopenedTab)
{
	const FControllerPtr Controller = MakeController();
	TSharedPtr<SKolvexTab> First = MakeTab(Controller);
	TWeakPtr<SWebBrowser> FirstBrowser = BrowserOf(First.ToSharedRef());
	First.Reset();
	EXPECT_FALSE(FirstBrowser.IsValid());
	EXPECT_FALSE(static_cast<bool>(Controller->OnPageEvent));
	Controller->SetAccount(TEXT("acct-1"), false);

	const TSharedRef<SKolvexTab> Reopened = MakeTab(Controller);
	const TSharedRef<SWebBrowser> Browser = BrowserOf(Reopened);
	EXPECT_TRUE(Browser->GetStandinRecord().Scripts.IsEmpty());
	Controller->SetAccount(FString(), false);
	ASSERT_EQ(Browser->GetStandinRecord().Scripts.Num(), 1);
	EXPECT_TRUE(Browser->GetStandinRecord().Scripts[0].Contains(TEXT("type:'account',data:{\"loggedIn\":false,\"member\":false}")));
}

TEST_F(KolvexStoreTab, AnOldTabClosedAfterANewOneLeavesTheNewPagesEvents)
{
	const FControllerPtr Controller = MakeController();
	TSharedPtr<SKolvexTab> Old = MakeTab(Controller);
	TSharedPtr<SKolvexTab> New = MakeTab(Controller);
	const TSharedRef<SWebBrowser> NewBrowser = BrowserOf(New.ToSharedRef());

	Old.Reset();
	Controller->SetAccount(TEXT("acct-1"), false);
	EXPECT_EQ(NewBrowser->GetStandinRecord().Scripts.Num(), 1);

	// The newest tab gives the hook back when it goes.
	New.Reset();
	EXPECT_FALSE(static_cast<bool>(Controller->OnPageEvent));
	Controller->SetAccount(FString(), false);
	EXPECT_EQ(NewBrowser->GetStandinRecord().Scripts.Num(), 1);
}

TEST_F(KolvexStoreTab, ATabOutlivingItsControllerClosesQuietly)
{
	FControllerPtr Controller = MakeController();
	TSharedPtr<SKolvexTab> Tab = MakeTab(Controller);
	Harness.Controller.Reset();
	Controller.Reset();
	EXPECT_EQ(ToStd(Tab->GetPortalUrl()), "about:blank");
	EXPECT_TRUE(Tab->GetStatusText().IsEmpty());
	Tab.Reset();

	// A controller made afterwards is not taken for the old one.
	const FControllerPtr Next = MakeController();
	const TSharedRef<SKolvexTab> NextTab = MakeTab(Next);
	Next->SetAccount(TEXT("acct-2"), false);
	EXPECT_EQ(BrowserOf(NextTab)->GetStandinRecord().Scripts.Num(), 1);
}

TEST_F(KolvexStoreTab, ForcedCheckAnswersOnlyAnOpenTab)
{
	const char* const UpToDate = "{\"latest\":\"1.2.3\",\"minimum\":\"1.0.0\",\"downloadUrl\":\"\",\"files\":[]}";
	for (const bool bCloseFirst : { false, true })
	{
		SCOPED_TRACE(bCloseFirst ? "closed before the answer" : "open at the answer");
		StandinSlate::Reset();
		FControllerHarness Local;
		// The tab's own quiet check is the one request; the forced check waits for its answer.
		Local.Service->ScriptHeld(FKolvexScriptedService::VersionRoute, 200, UpToDate);
		Local.Controller = Local.Make();
		TSharedPtr<SKolvexTab> Tab = MakeTab(Local.Controller);
		ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Local]() { return Local.Service->NumHeld() == 1; }));
		ASSERT_TRUE(StandinSlate::Click(Find(Tab.ToSharedRef(), TEXT("Check for updates"), TEXT("SButton"))));
		if (bCloseFirst)
		{
			Tab.Reset();
		}

		EXPECT_EQ(Local.Service->ReleaseHeld(), 1);
		ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Local]() { return !Local.Controller->bCheckInFlight; }));
		EXPECT_EQ(Local.Controller->UpdateState, EKolvexUpdateState::UpToDate);
		EXPECT_EQ(Local.Service->RequestsTo(FKolvexScriptedService::VersionRoute).Num(), 1);
		const TArray<FString> Toasts = NotificationTexts();
		if (bCloseFirst)
		{
			EXPECT_TRUE(Toasts.IsEmpty());
		}
		else
		{
			ASSERT_EQ(Toasts.Num(), 1);
			EXPECT_EQ(ToStd(Toasts[0]), "Kolvex is up to date (1.2.3).");
		}
		Tab.Reset();
	}
}

TEST_F(KolvexStoreTab, UpdateCheckAnswersToastOrAskAndActOnYes)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* Language;
		EKolvexUpdateState State;
		bool bRelease;
		EAppReturnType::Type Answer;
		const char* ExpectedToast;
		const char* ExpectedQuestion;
		bool bExpectInstalling;
		bool bExpectPageOpened;
	};
	const FCase Cases[] = {
		{ "unreachable", TEXT("en"), EKolvexUpdateState::Unknown, false, EAppReturnType::Yes, "Could not reach BRINMAR to check for updates. Try again later.", nullptr, false, false },
		{ "unreachable zh", TEXT("zh"), EKolvexUpdateState::Unknown, false, EAppReturnType::Yes, "无法连接 BRINMAR 检查更新，请稍后再试。", nullptr, false, false },
		{ "up to date", TEXT("en"), EKolvexUpdateState::UpToDate, false, EAppReturnType::Yes, "Kolvex is up to date (1.2.3).", nullptr, false, false },
		{ "up to date zh", TEXT("zh"), EKolvexUpdateState::UpToDate, false, EAppReturnType::Yes, "Kolvex 已是最新版本（1.2.3）。", nullptr, false, false },
		{ "installable, yes", TEXT("en"), EKolvexUpdateState::Available, true, EAppReturnType::Yes, nullptr, "Kolvex 1.3.0 is available. Update now? (Your downloads continue after the editor restarts.)", true, false },
		{ "installable, no", TEXT("zh"), EKolvexUpdateState::Required, true, EAppReturnType::No, nullptr, "发现 Kolvex 新版本 1.3.0，现在更新吗？（重启编辑器后下载会继续。）", false, false },
		{ "page only, yes", TEXT("en"), EKolvexUpdateState::Required, false, EAppReturnType::Yes, nullptr, "Kolvex 1.3.0 is available. Open the download page?", false, true },
		{ "page only, no", TEXT("zh"), EKolvexUpdateState::Available, false, EAppReturnType::No, nullptr, "发现 Kolvex 新版本 1.3.0，打开下载页面吗？", false, false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		StandinSlate::Reset();
		StandinMessageDialog::Reset();
		UseLanguage(Case.Language);
		FControllerHarness Local;
		Local.Controller = Local.Make([&Local](FKolvexControllerConfig& Config)
		{
			Config.PluginBaseDir = Local.Temp.Path("Plugin/Kolvex");
			Config.UpdateDir = Local.Temp.Path("Update");
		});
		FKolvexController& Controller = *Local.Controller;
		const TSharedRef<SKolvexTab> Tab = MakeTab(Local.Controller);
		WaitForQuietCheck(Controller);
		Controller.UpdateState = Case.State;
		Controller.LatestVersion = TEXT("1.3.0");
		Controller.UpdatePageUrl = TEXT("https://brinmar.example/unreal-plugin/");
		if (Case.bRelease)
		{
			Controller.Release.Version = TEXT("1.3.0");
			Controller.Release.Url = Local.Service->BaseUrl() + TEXT("/releases/Kolvex-1.3.0.zip");
		}
		StandinMessageDialog::QueueAnswer(Case.Answer);

		Tab->OnUpdateCheckFinished(Case.State);

		const TArray<FString> Toasts = NotificationTexts();
		const TArray<StandinMessageDialog::FQuestion> Questions = StandinMessageDialog::GetQuestions();
		if (Case.ExpectedToast != nullptr)
		{
			ASSERT_EQ(Toasts.Num(), 1);
			EXPECT_EQ(ToStd(Toasts[0]), Case.ExpectedToast);
			EXPECT_FLOAT_EQ(StandinSlate::GetNotifications()[0]->GetInfo().ExpireDuration, 5.0f);
			EXPECT_EQ(StandinSlate::GetNotifications()[0]->GetCompletionState(), SNotificationItem::CS_None);
			EXPECT_TRUE(Questions.IsEmpty());
		}
		else
		{
			EXPECT_TRUE(Toasts.IsEmpty());
			ASSERT_EQ(Questions.Num(), 1);
			EXPECT_EQ(Questions[0].Type, EAppMsgType::YesNo);
			EXPECT_FALSE(Questions[0].bTitleGiven);
			EXPECT_EQ(ToStd(Questions[0].Message.ToString()), Case.ExpectedQuestion);
		}
		EXPECT_EQ(Controller.bUpdateInFlight, Case.bExpectInstalling);
		EXPECT_EQ(Local.Recorder->Opened.Num(), Case.bExpectPageOpened ? 1 : 0);
		if (Case.bExpectInstalling)
		{
			// The release download fails against the scripted service and ends the attempt.
			ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Controller]() { return !Controller.bUpdateInFlight; }));
		}
	}
}

TEST_F(KolvexStoreTab, RetryHidesTheErrorBoxAtOnceAndLoadsAFreshAddress)
{
	const FControllerPtr Controller = MakeController();
	const TSharedRef<SKolvexTab> Tab = MakeTab(Controller);
	const TSharedRef<SWebBrowser> Browser = BrowserOf(Tab);
	const TSharedRef<SWidget> ErrorText = Find(Tab, StoreTabErrorText, TEXT("STextBlock"));
	EXPECT_FALSE(StandinSlateCore::IsShown(ErrorText));

	EXPECT_TRUE(StandinWebBrowser::FireLoadError(Browser));
	EXPECT_TRUE(StandinSlateCore::IsShown(ErrorText));
	EXPECT_TRUE(NotificationTexts().IsEmpty());

	// The language changed meanwhile: the new load asks for the page in it.
	UseLanguage(TEXT("zh"));
	ASSERT_TRUE(StandinSlate::Click(Find(Tab, TEXT("Retry"), TEXT("SButton"))));
	EXPECT_FALSE(StandinSlateCore::IsShown(ErrorText));
	ASSERT_EQ(Browser->GetStandinRecord().LoadedUrls.Num(), 1);
	EXPECT_EQ(ToStd(Browser->GetStandinRecord().LoadedUrls[0]), ToStd(Controller->Config.PortalBaseUrl + TEXT("?lang=zh&engine=4.26&plugin=1.2.3")));

	EXPECT_TRUE(StandinWebBrowser::FireLoadError(Browser));
	EXPECT_TRUE(StandinWebBrowser::FireLoadCompleted(Browser));
	EXPECT_FALSE(StandinSlateCore::IsShown(ErrorText));
}

TEST_F(KolvexStoreTab, StatusRowFollowsTheCurrentItemInBothLanguages)
{
	struct FCase
	{
		FKolvexItemState State;
		const char* English;
		const char* Chinese;
		TOptional<float> Percent;
	};
	const FCase Cases[] = {
		{ MakeItem(EKolvexInstallPhase::Extracting, TEXT("Oak Pack")), "Extracting Oak Pack...", "正在解压「Oak Pack」…", TOptional<float>() },
		{ MakeItem(EKolvexInstallPhase::Checking, TEXT("Oak Pack")), "Checking Oak Pack...", "正在检查「Oak Pack」…", TOptional<float>() },
		{ MakeItem(EKolvexInstallPhase::ReadyToInstall, TEXT("Oak Pack")), "Oak Pack is ready — confirm in the install dialog.", "「Oak Pack」已准备就绪，请在安装弹窗确认。", 1.0f },
		{ MakeItem(EKolvexInstallPhase::WaitingToInstall, TEXT("Oak Pack")), "Waiting to install Oak Pack...", "排队安装「Oak Pack」…", TOptional<float>() },
		{ MakeItem(EKolvexInstallPhase::Installing, TEXT("Oak Pack"), 2, 5), "Installing Oak Pack (2/5)...", "正在安装「Oak Pack」(2/5)…", 0.4f },
		// More steps reported done than announced: the bar stops at full.
		{ MakeItem(EKolvexInstallPhase::Installing, TEXT("Oak Pack"), 7, 5), "Installing Oak Pack (7/5)...", "正在安装「Oak Pack」(7/5)…", 1.0f },
		{ MakeItem(EKolvexInstallPhase::Installing, TEXT("Oak Pack"), 3, 0), "Installing Oak Pack...", "正在安装「Oak Pack」…", TOptional<float>() },
		{ MakeItem(EKolvexInstallPhase::Importing, TEXT("{1} Oak")), "Importing {1} Oak...", "正在导入「{1} Oak」…", TOptional<float>() },
		{ MakeItem(EKolvexInstallPhase::WaitingForOtherInstall, TEXT("Oak Pack")), "Waiting for another install into this project before installing Oak Pack...",
			"等待本工程的另一项安装结束后再安装「Oak Pack」…", TOptional<float>() },
	};
	const FControllerPtr Controller = MakeController();
	const TSharedRef<SKolvexTab> Tab = MakeTab(Controller);
	const TSharedRef<SWidget> Bar = StandinSlateCore::FindWidgetsOfType(Tab, TEXT("SProgressBar"))[0];
	EXPECT_FALSE(StandinSlateCore::IsShown(Bar));
	EXPECT_TRUE(Tab->GetStatusText().IsEmpty());
	EXPECT_TRUE(MakeItemStatusText(FKolvexItemState()).IsEmpty());

	const FGuid Id = FGuid::NewGuid();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.English);
		Controller->SetItemState(Id, Case.State);
		EXPECT_TRUE(StandinSlateCore::IsShown(Bar));
		UseLanguage(TEXT("en"));
		EXPECT_EQ(ToStd(Tab->GetStatusText().ToString()), Case.English);
		ASSERT_TRUE(StandinSlateCore::FindWidgetByText(Tab, UTF8_TO_TCHAR(Case.English), TEXT("STextBlock")).IsValid());
		UseLanguage(TEXT("zh"));
		EXPECT_EQ(ToStd(MakeItemStatusText(Case.State).ToString()), Case.Chinese);
		const TOptional<float> Percent = StaticCastSharedRef<SProgressBar>(Bar)->GetPercent();
		ASSERT_EQ(Percent.IsSet(), Case.Percent.IsSet());
		if (Case.Percent.IsSet())
		{
			EXPECT_FLOAT_EQ(Percent.GetValue(), Case.Percent.GetValue());
		}
	}

	Controller->ClearItemState(Id);
	EXPECT_FALSE(StandinSlateCore::IsShown(Bar));
}

TEST_F(KolvexStoreTab, UpdateLabelsButtonsAndDotFollowTheControllersState)
{
	struct FCase
	{
		const char* Name;
		EKolvexUpdateState State;
		bool bRelease;
		bool bPageUrl;
		bool bInFlight;
		const char* CheckText;
		const char* CheckTip;
		bool bCheckEnabled;
		bool bDotShown;
		bool bNoticeShown;
		const char* UpdateText;
		bool bUpdateShown;
	};
	const char* const Idle = "Check for updates";
	const char* const PlainTip = "Check whether a newer version of Kolvex is available.";
	const char* const UpdateTip = "Kolvex 1.3.0 is available. Click to update.";
	const FCase Cases[] = {
		{ "up to date", EKolvexUpdateState::UpToDate, false, false, false, Idle, PlainTip, true, false, false, nullptr, false },
		{ "available, installable", EKolvexUpdateState::Available, true, true, false, Idle, UpdateTip, true, true, true, "Update now", true },
		{ "required, page only", EKolvexUpdateState::Required, false, true, false, Idle, UpdateTip, true, true, true, "Download", true },
		{ "available, nowhere to get it", EKolvexUpdateState::Available, false, false, false, Idle, UpdateTip, true, true, true, nullptr, false },
		{ "installing", EKolvexUpdateState::Available, true, true, true, "Updating...", UpdateTip, false, false, true, "Updating...", true },
	};
	const FControllerPtr Controller = MakeController([this](FKolvexControllerConfig& Config)
	{
		Config.PluginBaseDir = Harness.Temp.Path("Plugin/Kolvex");
		Config.UpdateDir = Harness.Temp.Path("Update");
	});
	const TSharedRef<SKolvexTab> Tab = MakeTab(Controller);
	WaitForQuietCheck(*Controller);
	const TSharedRef<SWidget> CheckButton = StandinSlateCore::FindWidgetsOfType(Tab, TEXT("SButton"))[0];
	const TSharedRef<SWidget> UpdateButton = StandinSlateCore::FindWidgetsOfType(Tab, TEXT("SButton"))[2];
	const TSharedRef<SWidget> Dot = Find(Tab, TEXT("\u25CF"), TEXT("STextBlock"));
	const TSharedRef<STextBlock> DotText = StaticCastSharedRef<STextBlock>(Dot);
	EXPECT_EQ(DotText->GetFont(), FCoreStyle::GetDefaultFontStyle(TEXT("Bold"), 8));
	EXPECT_EQ(DotText->GetColorAndOpacity(), FSlateColor(FLinearColor(0.92f, 0.22f, 0.22f, 1.0f)));

	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Controller->UpdateState = Case.State;
		Controller->LatestVersion = TEXT("1.3.0");
		Controller->UpdateMessage = Case.bNoticeShown ? FText::FromString(TEXT("Kolvex 1.3.0 is available.")) : FText::GetEmpty();
		Controller->UpdatePageUrl = Case.bPageUrl ? TEXT("https://brinmar.example/unreal-plugin/") : TEXT("");
		Controller->Release.Version = Case.bRelease ? TEXT("1.3.0") : TEXT("");
		Controller->Release.Url = Case.bRelease ? TEXT("https://cdn.brinmar.example/Kolvex-1.3.0.zip") : TEXT("");
		Controller->bUpdateInFlight = Case.bInFlight;

		EXPECT_EQ(ToStd(CheckButton->GetDisplayText().ToString()), Case.CheckText);
		EXPECT_EQ(ToStd(CheckButton->GetToolTipText().ToString()), Case.CheckTip);
		EXPECT_EQ(StandinSlateCore::CanInteract(CheckButton), Case.bCheckEnabled);
		EXPECT_EQ(Dot->GetVisibility(), Case.bDotShown ? EVisibility::HitTestInvisible : EVisibility::Collapsed);
		const TSharedPtr<SWidget> Notice = StandinSlateCore::FindWidgetByText(Tab, TEXT("Kolvex 1.3.0 is available."), TEXT("STextBlock"));
		EXPECT_EQ(Notice.IsValid() && StandinSlateCore::IsShown(Notice.ToSharedRef()), Case.bNoticeShown);
		EXPECT_EQ(StandinSlateCore::IsShown(UpdateButton), Case.bUpdateShown && Case.bNoticeShown);
		if (Case.UpdateText != nullptr)
		{
			EXPECT_EQ(ToStd(UpdateButton->GetDisplayText().ToString()), Case.UpdateText);
			EXPECT_EQ(StandinSlateCore::CanInteract(UpdateButton), !Case.bInFlight);
		}
	}
	Controller->bUpdateInFlight = false;

	// An update without a version to name keeps the plain tip rather than "Kolvex  is available".
	Controller->LatestVersion.Empty();
	EXPECT_EQ(ToStd(CheckButton->GetToolTipText().ToString()), PlainTip);
	Controller->LatestVersion = TEXT("1.3.0");

	// Bound labels follow the language as they are read; fixed ones keep the language the tab was built in.
	UseLanguage(TEXT("zh"));
	EXPECT_EQ(ToStd(CheckButton->GetDisplayText().ToString()), "检查更新");
	EXPECT_EQ(ToStd(UpdateButton->GetDisplayText().ToString()), "立即更新");
	EXPECT_TRUE(StandinSlateCore::FindWidgetByText(Tab, TEXT("Report a problem"), TEXT("SButton")).IsValid());
	const TSharedRef<SKolvexTab> ChineseTab = MakeTab(Controller);
	for (const TCHAR* Fixed : { TEXT("报告问题"), TEXT("重试"), TEXT("无法加载 BRINMAR 页面，下方的下载不受影响。") })
	{
		EXPECT_TRUE(StandinSlateCore::FindWidgetByText(ChineseTab, Fixed).IsValid()) << ToStd(Fixed);
	}
	EXPECT_EQ(ToStd(Find(ChineseTab, TEXT("报告问题"), TEXT("SButton"))->GetToolTipText().ToString()), "告诉我们遇到的问题，每条反馈我们都会看。");
}

TEST_F(KolvexStoreTab, RowsWithoutAControllerAreInertButTheTabStillWorks)
{
	for (const bool bNeverGiven : { true, false })
	{
		SCOPED_TRACE(bNeverGiven ? "never given" : "gone after construction");
		StandinSlate::Reset();
		FControllerHarness Local;
		if (!bNeverGiven)
		{
			Local.Controller = Local.Make();
			Local.Controller->UpdateState = EKolvexUpdateState::Available;
			Local.Controller->UpdateMessage = FText::FromString(TEXT("Kolvex 9.0.0 is available."));
			Local.Controller->UpdatePageUrl = TEXT("https://brinmar.example/unreal-plugin/");
			Local.Controller->SetItemState(FGuid::NewGuid(), MakeItem(EKolvexInstallPhase::Extracting, TEXT("Oak")));
		}
		const TSharedRef<SKolvexTab> Tab = MakeTab(Local.Controller);
		if (Local.Controller.IsValid())
		{
			WaitForQuietCheck(*Local.Controller);
		}
		const int32 WindowsBefore = StandinSlateCore::GetWindows().Num();
		Local.Controller.Reset();

		EXPECT_EQ(ToStd(Tab->GetPortalUrl()), "about:blank");
		EXPECT_TRUE(Tab->GetStatusText().IsEmpty());
		ASSERT_TRUE(Tab->GetStatusPercent().IsSet());
		EXPECT_EQ(Tab->GetStatusPercent().GetValue(), 0.0f);

		const TArray<TSharedRef<SWidget>> Buttons = StandinSlateCore::FindWidgetsOfType(Tab, TEXT("SButton"));
		// Check for updates, report, update, retry, then the downloads panel's own.
		ASSERT_GE(Buttons.Num(), 4);
		EXPECT_FALSE(StandinSlateCore::CanInteract(Buttons[0]));
		EXPECT_FALSE(StandinSlateCore::IsShown(Buttons[2]));
		EXPECT_FALSE(StandinSlateCore::IsShown(StandinSlateCore::FindWidgetsOfType(Tab, TEXT("SProgressBar"))[0]));
		EXPECT_EQ(Find(Tab, TEXT("\u25CF"))->GetVisibility(), EVisibility::Collapsed);

		// The report button and the handlers reply and do nothing; the page still refuses to go anywhere.
		FReply Reply = FReply::Unhandled();
		ASSERT_TRUE(StandinSlate::Click(Buttons[1], &Reply));
		EXPECT_TRUE(Reply.IsEventHandled());
		EXPECT_EQ(StandinSlateCore::GetWindows().Num(), WindowsBefore);
		EXPECT_TRUE(Tab->OnCheckForUpdatesClicked().IsEventHandled());
		EXPECT_TRUE(Tab->OnUpdateClicked().IsEventHandled());
		Tab->OnUpdateCheckFinished(EKolvexUpdateState::Unknown);
		EXPECT_TRUE(NotificationTexts().IsEmpty());
		EXPECT_TRUE(StandinMessageDialog::GetQuestions().IsEmpty());
		EXPECT_TRUE(StandinWebBrowser::FireBeforeNavigation(BrowserOf(Tab), TEXT("about:blank"), FWebNavigationRequest()));

		// The downloads area is there, open, with its panel.
		const TSharedPtr<SWidget> Downloads = StandinSlateCore::FindWidgetByText(Tab, TEXT("Downloads"), TEXT("SExpandableArea"));
		ASSERT_TRUE(Downloads.IsValid());
		EXPECT_TRUE(StandinSlateCore::IsShown(Downloads.ToSharedRef()));
		EXPECT_EQ(StandinSlateCore::FindWidgetsOfType(Tab, TEXT("SKolvexDownloadsPanel")).Num(), 1);

		// Retry still reloads the blank page.
		EXPECT_TRUE(StandinWebBrowser::FireLoadError(BrowserOf(Tab)));
		ASSERT_TRUE(StandinSlate::Click(Find(Tab, TEXT("Retry"), TEXT("SButton"))));
		EXPECT_EQ(ToStd(BrowserOf(Tab)->GetStandinRecord().LoadedUrls.Last()), "about:blank");
	}
}

TEST_F(KolvexStoreTab, ReportButtonOpensTheReportWindowWithTheController)
{
	const FControllerPtr Controller = MakeController();
	const TSharedRef<SKolvexTab> Tab = MakeTab(Controller);
	const int32 WindowsBefore = StandinSlateCore::GetWindows().Num();
	ASSERT_TRUE(StandinSlate::Click(Find(Tab, TEXT("Report a problem"), TEXT("SButton"))));
	EXPECT_EQ(StandinSlateCore::GetWindows().Num(), WindowsBefore + 1);
	StandinSlate::Reset();
}
