#include "EditorModelTestSupport.h"

#include "Interfaces/IMainFrameModule.h"
#include "Standin/StandinMainFrame.h"
#include "Standin/StandinSlateCore.h"
#include "Widgets/SWindow.h"

namespace
{
	class MainFrameTest : public FEditorModelTest
	{
	protected:
		virtual void TearDown() override
		{
			StandinMainFrame::Reset();
			FEditorModelTest::TearDown();
		}
	};
}

// The main frame is announced once, with its window (an open window of the application), and is there from then on;
// listeners that came after it find it through IsWindowInitialized. A reset lets a test make it again.
TEST_F(MainFrameTest, CreationIsAnnouncedOnceWithTheMainWindow)
{
	IMainFrameModule& MainFrame = IMainFrameModule::Get();
	TArray<TPair<TSharedPtr<SWindow>, bool>> Calls;
	const FDelegateHandle Handle = MainFrame.OnMainFrameCreationFinished().AddLambda([&Calls](TSharedPtr<SWindow> Window, bool bIsNewProjectWindow)
	{
		Calls.Emplace(Window, bIsNewProjectWindow);
	});
	EXPECT_FALSE(MainFrame.IsWindowInitialized());

	const TSharedRef<SWindow> Window = StandinMainFrame::CreateMainFrame(FText::FromString(TEXT("Project - Unreal Editor")));
	ASSERT_EQ(Calls.Num(), 1);
	EXPECT_EQ(Calls[0].Key, TSharedPtr<SWindow>(Window));
	EXPECT_FALSE(Calls[0].Value);
	EXPECT_TRUE(MainFrame.IsWindowInitialized());
	EXPECT_TRUE(StandinSlateCore::GetWindows().Contains(Window));
	EXPECT_EQ(Window->GetTitle().ToString(), TEXT("Project - Unreal Editor"));

	EXPECT_EQ(StandinMainFrame::CreateMainFrame(FText::FromString(TEXT("Other"))), Window) << "one main frame";
	EXPECT_EQ(Calls.Num(), 1);

	StandinMainFrame::Reset();
	EXPECT_FALSE(MainFrame.IsWindowInitialized());
	MainFrame.OnMainFrameCreationFinished().Remove(Handle);
	StandinMainFrame::CreateMainFrame(FText::FromString(TEXT("Again")));
	EXPECT_EQ(Calls.Num(), 1) << "a removed listener hears nothing";
	EXPECT_TRUE(MainFrame.IsWindowInitialized());
}
