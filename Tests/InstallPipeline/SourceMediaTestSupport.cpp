#include "SourceMediaTestSupport.h"

#include "Standin/StandinAssetTools.h"
#include "Standin/StandinEditorSaving.h"
#include "Standin/StandinSlowTask.h"

void KolvexSourceMediaTest::PrepareImport(bool bRefuseAll, bool bSaveFails)
{
	StandinAssetTools::Reset();
	StandinEditorSaving::Reset();
	StandinSlowTask::Reset();
	if (bRefuseAll)
	{
		StandinAssetTools::SetRefusedFiles({TEXT("cliff.png"), TEXT("moss.png")});
	}
	StandinEditorSaving::SetSaveFails(bSaveFails);
}
