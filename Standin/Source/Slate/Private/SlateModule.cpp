#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinSlate.h"

namespace
{
	/** The Slate module: puts the Slate step into every frame while it is loaded. */
	class FStandinSlateModule : public IModuleInterface
	{
	public:
		virtual void StartupModule() override
		{
			StepHandle = StandinFrame::AddStep(EStandinFrameStep::Slate, []() { StandinSlate::PumpSlate(); });
		}

		virtual void ShutdownModule() override
		{
			StandinFrame::RemoveStep(StepHandle);
		}

	private:
		int32 StepHandle = 0;
	};
}

IMPLEMENT_MODULE(FStandinSlateModule, Slate)
