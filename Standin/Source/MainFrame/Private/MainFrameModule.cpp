#include "Interfaces/IMainFrameModule.h"

#include "CoreGlobals.h"
#include "Framework/Application/SlateApplication.h"
#include "Standin/StandinMainFrame.h"
#include "Widgets/SWindow.h"

namespace
{
	class FStandinMainFrameModule : public IMainFrameModule
	{
	public:
		virtual bool IsWindowInitialized() const override
		{
			checkf(IsInGameThread(), TEXT("the main frame is asked on the game thread"));
			return MainWindow.IsValid();
		}

		virtual FMainFrameCreationFinishedEvent& OnMainFrameCreationFinished() override
		{
			checkf(IsInGameThread(), TEXT("the main frame's event is bound on the game thread"));
			return CreationFinished;
		}

		TSharedRef<SWindow> Create(const FText& Title)
		{
			checkf(IsInGameThread(), TEXT("the main frame is made on the game thread"));
			if (MainWindow.IsValid())
			{
				return MainWindow.ToSharedRef();
			}
			const TSharedRef<SWindow> Window = SNew(SWindow).Title(Title);
			FSlateApplication::Get().AddWindow(Window);
			MainWindow = Window;
			CreationFinished.Broadcast(MainWindow, false);
			return Window;
		}

		void Forget()
		{
			checkf(IsInGameThread(), TEXT("the main frame is reset on the game thread"));
			MainWindow.Reset();
		}

	private:
		TSharedPtr<SWindow> MainWindow;
		FMainFrameCreationFinishedEvent CreationFinished;
	};
}

IMPLEMENT_MODULE(FStandinMainFrameModule, MainFrame)

TSharedRef<SWindow> StandinMainFrame::CreateMainFrame(const FText& Title)
{
	return static_cast<FStandinMainFrameModule&>(IMainFrameModule::Get()).Create(Title);
}

void StandinMainFrame::Reset()
{
	if (FStandinMainFrameModule* const Module = FModuleManager::GetModulePtr<FStandinMainFrameModule>(TEXT("MainFrame")))
	{
		Module->Forget();
	}
}
