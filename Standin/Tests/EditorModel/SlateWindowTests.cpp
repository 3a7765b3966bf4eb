#include "EditorModelTestSupport.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "Widgets/SWindow.h"

namespace
{
	/** A window holding a button that closes the window from its own click handler, as both dialogs do. */
	class SSelfClosingContent : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SSelfClosingContent)
		{
		}
			SLATE_ARGUMENT(TWeakPtr<SWindow>, Window)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs)
		{
			Window = InArgs._Window;
			ChildSlot
			[
				SNew(SButton)
				.Text(FText::FromString(TEXT("Close")))
				.OnClicked(this, &SSelfClosingContent::OnClose)
			];
		}

		FReply OnClose()
		{
			if (const TSharedPtr<SWindow> Pinned = Window.Pin())
			{
				Pinned->RequestDestroyWindow();
			}
			// Still alive and usable after asking for the window's destruction.
			bHandlerFinished = true;
			return FReply::Handled();
		}

		TWeakPtr<SWindow> Window;
		bool bHandlerFinished = false;
	};

	class SlateWindowTest : public FEditorModelTest
	{
	};

	class SlateTimerTest : public FEditorModelTest
	{
	};
}

TEST_F(SlateWindowTest, ButtonClosingItsOwnWindowFinishesAndTheWindowGoesAtTheNextStep)
{
	TSharedRef<SWindow> Window = SNew(SWindow)
		.Title(FText::FromString(TEXT("Install with Kolvex")))
		.ClientSize(FVector2D(720.0f, 560.0f))
		.SupportsMaximize(false);
	TSharedPtr<SSelfClosingContent> Content = SNew(SSelfClosingContent).Window(Window);
	Window->SetContent(Content.ToSharedRef());
	int32 ClosedCalls = 0;
	Window->SetOnWindowClosed(FOnWindowClosed::CreateLambda([&ClosedCalls](const TSharedRef<SWindow>&) { ++ClosedCalls; }));
	FSlateApplication::Get().AddWindow(Window);
	EXPECT_EQ(FSlateApplication::Get().FindBestParentWindowHandleForDialogs(nullptr), nullptr);

	const TSharedPtr<SWindow> Listed = StandinSlateCore::FindWindowByTitle(TEXT("Install with Kolvex"));
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_EQ(Listed->GetClientSizeInScreen(), FVector2D(720.0f, 560.0f));
	EXPECT_FALSE(Listed->HasMaximizeBox());
	EXPECT_TRUE(Listed->HasMinimizeBox());

	const TWeakPtr<SSelfClosingContent> WeakContent = Content;
	const TSharedRef<SWidget> Button = StandinSlateCore::FindWidgetByText(Window, TEXT("Close"), TEXT("SButton")).ToSharedRef();
	ASSERT_TRUE(StandinSlate::Click(Button));
	EXPECT_TRUE(Content->bHandlerFinished);
	EXPECT_EQ(ClosedCalls, 0) << "destruction waits for the next Slate step";
	EXPECT_EQ(StandinSlateCore::GetWindows().Num(), 1);

	StandinSlate::PumpSlate();
	EXPECT_EQ(ClosedCalls, 1);
	EXPECT_EQ(StandinSlateCore::GetWindows().Num(), 0);
	EXPECT_EQ(StandinSlateCore::GetClosedWindowTitles(), TArray<FString>({TEXT("Install with Kolvex")}));
	Content.Reset();
	EXPECT_FALSE(WeakContent.IsValid()) << "the window released its content";

	Window->RequestDestroyWindow();
	StandinSlate::PumpSlate();
	EXPECT_EQ(ClosedCalls, 1) << "a second request changes nothing";
	EXPECT_EQ(StandinSlateCore::GetClosedWindowTitles().Num(), 1);
}

TEST_F(SlateTimerTest, TimerFallsDueOnePeriodAfterRegistrationAndAfterEachCall)
{
	StandinSlateCore::SetCurrentTime(10.0);
	TSharedRef<STestPanel> Panel = SNew(STestPanel, MakeShared<FEditorModelTestState>());
	Panel->StartTimer();
	for (const double Time : {10.4, 10.5, 10.9, 11.0})
	{
		StandinSlateCore::TickActiveTimers(Panel, Time);
	}
	EXPECT_EQ(Panel->TimerCalls, TArray<double>({10.5, 11.0}));
	ASSERT_EQ(Panel->TimerDeltas.Num(), 2);
	EXPECT_FLOAT_EQ(Panel->TimerDeltas[0], 0.5f);
	EXPECT_FLOAT_EQ(Panel->TimerDeltas[1], 0.5f);

	Panel->TimerAnswer = EActiveTimerReturnType::Stop;
	StandinSlateCore::TickActiveTimers(Panel, 11.5);
	StandinSlateCore::TickActiveTimers(Panel, 12.0);
	EXPECT_EQ(Panel->TimerCalls.Num(), 3) << "Stop ends the timer";
	EXPECT_TRUE(Panel->GetActiveTimers().IsEmpty());
}

TEST_F(SlateTimerTest, UnregisteredTimerStopsAndTimersDieWithTheirWidget)
{
	StandinSlateCore::SetCurrentTime(1.0);
	TSharedPtr<STestPanel> Panel = SNew(STestPanel, MakeShared<FEditorModelTestState>());
	Panel->StartTimer();
	Panel->UnRegisterActiveTimer(Panel->Timer.ToSharedRef());
	StandinSlateCore::TickActiveTimers(Panel.ToSharedRef(), 5.0);
	EXPECT_TRUE(Panel->TimerCalls.IsEmpty());

	Panel->StartTimer();
	const TWeakPtr<FActiveTimerHandle> WeakTimer = Panel->Timer;
	Panel->Timer.Reset();
	Panel.Reset();
	EXPECT_FALSE(WeakTimer.IsValid());
}

TEST_F(SlateTimerTest, FrameStepTicksWidgetsOfOpenWindowsOnly)
{
	ASSERT_NE(FModuleManager::Get().LoadModule(TEXT("Slate")), nullptr) << "the Slate module adds the frame step";
	StandinSlateCore::SetCurrentTime(20.0);
	TSharedRef<STestPanel> Shown = SNew(STestPanel, MakeShared<FEditorModelTestState>());
	TSharedRef<STestPanel> HeldByTest = SNew(STestPanel, MakeShared<FEditorModelTestState>());
	Shown->StartTimer();
	HeldByTest->StartTimer();
	TSharedRef<SWindow> Window = SNew(SWindow).Title(FText::FromString(TEXT("timers")));
	Window->SetContent(Shown);
	FSlateApplication::Get().AddWindow(Window);

	StandinSlateCore::SetCurrentTime(20.5);
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Shown->TimerCalls, TArray<double>({20.5}));
	EXPECT_TRUE(HeldByTest->TimerCalls.IsEmpty());

	StandinSlateCore::CloseWindow(Window);
	StandinSlateCore::SetCurrentTime(21.0);
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Shown->TimerCalls.Num(), 1) << "a closed window's widgets tick no more";
	FModuleManager::Get().UnloadModule(TEXT("Slate"));
}

TEST_F(SlateWindowTest, ClosingEverythingRunsClosedCallbacksAndReleasesTabContent)
{
	TSharedRef<SWindow> Window = SNew(SWindow).Title(FText::FromString(TEXT("Report")));
	int32 ClosedCalls = 0;
	Window->SetOnWindowClosed(FOnWindowClosed::CreateLambda([&ClosedCalls](const TSharedRef<SWindow>&) { ++ClosedCalls; }));
	FSlateApplication::Get().AddWindow(Window);
	bool bTabContentDestroyed = false;
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TEXT("ClosingTab"), FOnSpawnTab::CreateLambda([&bTabContentDestroyed](const FSpawnTabArgs&)
	{
		TSharedRef<STestPanel> Content = SNew(STestPanel, MakeShared<FEditorModelTestState>());
		Content->DestroyedFlag = &bTabContentDestroyed;
		return SNew(SDockTab).TabRole(ETabRole::NomadTab)[Content];
	}));
	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("ClosingTab")));

	StandinSlate::CloseEverything();
	EXPECT_EQ(ClosedCalls, 1);
	EXPECT_TRUE(StandinSlateCore::GetWindows().IsEmpty());
	EXPECT_TRUE(bTabContentDestroyed);
	EXPECT_TRUE(StandinSlate::GetLiveTabs().IsEmpty());
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TEXT("ClosingTab"));
}
