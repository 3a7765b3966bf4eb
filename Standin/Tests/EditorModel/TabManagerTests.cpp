#include "EditorModelTestSupport.h"

#include "Framework/Docking/TabManager.h"
#include "Standin/StandinSlate.h"
#include "Widgets/Docking/SDockTab.h"

namespace
{
	/** Spawns tabs whose content reports its destruction. */
	class FTabManagerTestSpawner
	{
	public:
		TSharedRef<SDockTab> Spawn(const FSpawnTabArgs& Args)
		{
			++Spawned;
			LastTabId = Args.GetTabId().TabType;
			TSharedRef<STestPanel> Content = SNew(STestPanel, MakeShared<FEditorModelTestState>());
			Content->DestroyedFlag = &bContentDestroyed;
			bContentDestroyed = false;
			return SNew(SDockTab)
				.TabRole(ETabRole::NomadTab)
				.Label(FText::FromString(Label))
				[
					Content
				];
		}

		int32 Spawned = 0;
		FName LastTabId;
		FString Label = TEXT("first");
		bool bContentDestroyed = false;
	};

	class TabManagerTest : public FEditorModelTest
	{
	protected:
		virtual void TearDown() override
		{
			FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TabId);
			FEditorModelTest::TearDown();
		}

		const FName TabId = TEXT("KolvexTest");
		FTabManagerTestSpawner Spawner;
		FTabManagerTestSpawner OtherSpawner;
	};
}

TEST_F(TabManagerTest, TwoInvocationsSpawnOnceAndReturnOneTab)
{
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateRaw(&Spawner, &FTabManagerTestSpawner::Spawn))
		.SetDisplayName(FText::FromString(TEXT("Kolvex")))
		.SetIcon(FSlateIcon(TEXT("KolvexStyle"), TEXT("Kolvex.Icon")))
		.SetMenuType(ETabSpawnerMenuType::Hidden);
	EXPECT_TRUE(FGlobalTabmanager::Get()->HasTabSpawner(TabId));

	const TSharedPtr<SDockTab> First = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId));
	const TSharedPtr<SDockTab> Second = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId));
	ASSERT_TRUE(First.IsValid());
	EXPECT_EQ(First, Second);
	EXPECT_EQ(Spawner.Spawned, 1);
	EXPECT_EQ(Spawner.LastTabId, TabId);
	EXPECT_EQ(First->GetTabRole(), ETabRole::NomadTab);

	const StandinSlate::FTabRecord Record = StandinSlate::GetTabRecord(TabId);
	EXPECT_TRUE(Record.bRegistered);
	EXPECT_EQ(Record.DisplayName.ToString(), TEXT("Kolvex"));
	EXPECT_EQ(Record.Icon, FSlateIcon(TEXT("KolvexStyle"), TEXT("Kolvex.Icon")));
	EXPECT_EQ(Record.MenuType, ETabSpawnerMenuType::Hidden);
	EXPECT_EQ(Record.SpawnCount, 1);
	EXPECT_EQ(Record.InvokeCount, 2);
	EXPECT_EQ(Record.LiveTab, First);
}

TEST_F(TabManagerTest, SecondRegistrationReplacesTheFirstWithAWarning)
{
	FTabManagerTestSpawner& Other = OtherSpawner;
	Other.Label = TEXT("second");
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateRaw(&Spawner, &FTabManagerTestSpawner::Spawn));
	FEditorModelLogCapture Log;
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateRaw(&Other, &FTabManagerTestSpawner::Spawn));
	EXPECT_EQ(Log.CountWarningsAndErrors(), 1);

	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId));
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_EQ(Tab->GetTabLabel().ToString(), TEXT("second"));
	EXPECT_EQ(Spawner.Spawned, 0);
}

TEST_F(TabManagerTest, ClosingReleasesTheContentAndTheNextInvocationSpawnsAgain)
{
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateRaw(&Spawner, &FTabManagerTestSpawner::Spawn));
	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId));
	ASSERT_EQ(StandinSlate::GetLiveTabs().Num(), 1);
	EXPECT_FALSE(Spawner.bContentDestroyed);

	ASSERT_TRUE(StandinSlate::CloseTab(TabId));
	EXPECT_TRUE(Spawner.bContentDestroyed) << "the content's destructor runs when its tab closes";
	EXPECT_TRUE(StandinSlate::GetLiveTabs().IsEmpty());
	EXPECT_FALSE(StandinSlate::CloseTab(TabId));

	EXPECT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId)).IsValid());
	EXPECT_EQ(Spawner.Spawned, 2);
}

TEST_F(TabManagerTest, InvokingAfterUnregistrationGivesNull)
{
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateRaw(&Spawner, &FTabManagerTestSpawner::Spawn));
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TabId);
	EXPECT_FALSE(FGlobalTabmanager::Get()->HasTabSpawner(TabId));
	FEditorModelLogCapture Log;
	EXPECT_FALSE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId)).IsValid());
	EXPECT_EQ(Log.CountWarningsAndErrors(), 1);
	EXPECT_EQ(Spawner.Spawned, 0);
}

TEST_F(TabManagerTest, TabWithoutALabelShowsTheSpawnersDisplayName)
{
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateLambda([](const FSpawnTabArgs&)
	{
		return SNew(SDockTab).TabRole(ETabRole::NomadTab);
	}))
		.SetDisplayName(FText::FromString(TEXT("Kolvex")));
	const TSharedPtr<SDockTab> Unlabelled = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId));
	ASSERT_TRUE(Unlabelled.IsValid());
	EXPECT_EQ(Unlabelled->GetTabLabel().ToString(), TEXT("Kolvex"));
	ASSERT_TRUE(StandinSlate::CloseTab(TabId));

	// A label of the tab's own wins.
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TabId);
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateRaw(&Spawner, &FTabManagerTestSpawner::Spawn))
		.SetDisplayName(FText::FromString(TEXT("Kolvex")));
	const TSharedPtr<SDockTab> Labelled = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId));
	ASSERT_TRUE(Labelled.IsValid());
	EXPECT_EQ(Labelled->GetTabLabel().ToString(), TEXT("first"));
}
