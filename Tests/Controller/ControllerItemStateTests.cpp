#include "KolvexControllerHarness.h"

namespace
{
	FKolvexItemState MakeItem(EKolvexInstallPhase Phase, const TCHAR* Name)
	{
		FKolvexItemState State;
		State.Phase = Phase;
		State.Name = Name;
		return State;
	}
}

TEST(KolvexControllerItemState, SetClearAndTheHookSeeEveryChange)
{
	FControllerHarness Harness;
	Harness.Controller = Harness.Make();
	FKolvexController& Controller = *Harness.Controller;
	TArray<TPair<FGuid, EKolvexInstallPhase>> Seen;
	Controller.OnItemStateChanged = [&Seen](const FGuid& Id, const FKolvexItemState& State)
	{
		Seen.Add(TPair<FGuid, EKolvexInstallPhase>(Id, State.Phase));
	};
	const FGuid A = FGuid::NewGuid();
	const FGuid Unknown = FGuid::NewGuid();

	Controller.SetItemState(A, MakeItem(EKolvexInstallPhase::Extracting, TEXT("Oak")));
	EXPECT_EQ(Controller.GetItemState(A).Name, TEXT("Oak"));
	// A None phase is never stored: it clears.
	Controller.SetItemState(A, MakeItem(EKolvexInstallPhase::None, TEXT("Oak")));
	EXPECT_FALSE(Controller.ItemStates.Contains(A));
	EXPECT_EQ(Controller.GetItemState(A).Phase, EKolvexInstallPhase::None);
	EXPECT_TRUE(Controller.GetItemState(A).Name.IsEmpty());
	// Clearing an id without a state still tells the host.
	Controller.ClearItemState(Unknown);

	ASSERT_EQ(Seen.Num(), 3);
	EXPECT_EQ(Seen[0].Value, EKolvexInstallPhase::Extracting);
	EXPECT_EQ(Seen[1].Key, A);
	EXPECT_EQ(Seen[1].Value, EKolvexInstallPhase::None);
	EXPECT_EQ(Seen[2].Key, Unknown);
	EXPECT_EQ(Seen[2].Value, EKolvexInstallPhase::None);
}

TEST(KolvexControllerItemState, CurrentItemFollowsThePhasePriority)
{
	FControllerHarness Harness;
	Harness.Controller = Harness.Make();
	FKolvexController& Controller = *Harness.Controller;
	EXPECT_EQ(Controller.GetCurrentItemState().Phase, EKolvexInstallPhase::None);

	// Each row adds one more item; the pick is the highest priority so far (install > import > queued > checking >
	// extracting > confirmation), and an equal phase added later never displaces the first.
	struct FStep
	{
		EKolvexInstallPhase Phase;
		const TCHAR* Name;
		const TCHAR* ExpectedPick;
	};
	const FStep Steps[] = {
		{ EKolvexInstallPhase::ReadyToInstall, TEXT("dialog"), TEXT("dialog") },
		{ EKolvexInstallPhase::Extracting, TEXT("extract"), TEXT("extract") },
		{ EKolvexInstallPhase::Checking, TEXT("check"), TEXT("check") },
		{ EKolvexInstallPhase::WaitingToInstall, TEXT("queued"), TEXT("queued") },
		{ EKolvexInstallPhase::Importing, TEXT("import"), TEXT("import") },
		{ EKolvexInstallPhase::Installing, TEXT("install"), TEXT("install") },
		{ EKolvexInstallPhase::Installing, TEXT("install-2"), TEXT("install") },
		{ EKolvexInstallPhase::Importing, TEXT("import-2"), TEXT("install") },
	};
	for (const FStep& Step : Steps)
	{
		Controller.SetItemState(FGuid::NewGuid(), MakeItem(Step.Phase, Step.Name));
		EXPECT_EQ(Controller.GetCurrentItemState().Name, Step.ExpectedPick) << ToStd(Step.Name);
	}

	// An install that waits for another editor's install is the running install: above an import, equal to installing.
	FControllerHarness Other;
	Other.Controller = Other.Make();
	const FStep Waiting[] = {
		{ EKolvexInstallPhase::Importing, TEXT("import"), TEXT("import") },
		{ EKolvexInstallPhase::WaitingForOtherInstall, TEXT("waiting"), TEXT("waiting") },
		{ EKolvexInstallPhase::Installing, TEXT("install"), TEXT("waiting") },
	};
	for (const FStep& Step : Waiting)
	{
		Other.Controller->SetItemState(FGuid::NewGuid(), MakeItem(Step.Phase, Step.Name));
		EXPECT_EQ(Other.Controller->GetCurrentItemState().Name, Step.ExpectedPick) << ToStd(Step.Name);
	}
}
