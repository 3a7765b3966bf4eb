// The controller's item states: the install phase of each download and the events that tell the page and the front end.

#include "UI/KolvexController.h"

namespace KolvexItemStatePriority
{
	/** How much a phase matters when one item is picked for the status row: a running install first, an open confirmation last. */
	static int32 Of(EKolvexInstallPhase Phase)
	{
		switch (Phase)
		{
		case EKolvexInstallPhase::Extracting:
			return 2;
		case EKolvexInstallPhase::Checking:
			return 3;
		case EKolvexInstallPhase::ReadyToInstall:
			return 1;
		case EKolvexInstallPhase::WaitingToInstall:
			return 4;
		case EKolvexInstallPhase::Installing:
		case EKolvexInstallPhase::WaitingForOtherInstall:
			// The running install, waiting or not: one at a time, so the two never compete.
			return 6;
		case EKolvexInstallPhase::Importing:
			return 5;
		default:
			return 0;
		}
	}
}

void FKolvexController::SetItemState(const FGuid& Id, const FKolvexItemState& State)
{
	if (State.Phase == EKolvexInstallPhase::None)
	{
		ClearItemState(Id);
		return;
	}
	ItemStates.Add(Id, State);
	const TFunction<void(const FGuid&, const FKolvexItemState&)> Hook = OnItemStateChanged;
	if (Hook)
	{
		Hook(Id, State);
	}
}

void FKolvexController::ClearItemState(const FGuid& Id)
{
	ItemStates.Remove(Id);
	const TFunction<void(const FGuid&, const FKolvexItemState&)> Hook = OnItemStateChanged;
	if (Hook)
	{
		Hook(Id, FKolvexItemState());
	}
}

FKolvexItemState FKolvexController::GetItemState(const FGuid& Id) const
{
	const FKolvexItemState* State = ItemStates.Find(Id);
	return State ? *State : FKolvexItemState();
}

FKolvexItemState FKolvexController::GetCurrentItemState() const
{
	FKolvexItemState Current;
	int32 CurrentPriority = 0;
	for (const TPair<FGuid, FKolvexItemState>& Entry : ItemStates)
	{
		const int32 Priority = KolvexItemStatePriority::Of(Entry.Value.Phase);
		if (Priority > CurrentPriority)
		{
			Current = Entry.Value;
			CurrentPriority = Priority;
		}
	}
	return Current;
}
