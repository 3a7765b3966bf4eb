#pragma once

#include "CoreMinimal.h"
#include "Templates/Atomic.h"
#include "Templates/SharedPointer.h"

/**
 * The signal that tells background work to stop: raised once (by the controller's destructor, or by a caller that
 * cancels) and never lowered. Copies share one flag, so a worker takes its own copy by value and still sees the
 * raise; a copy is one reference count. A new flag is down. Any thread.
 */
class FKolvexStopFlag
{
public:
	FKolvexStopFlag()
		: bRaised(MakeShared<TAtomic<bool>, ESPMode::ThreadSafe>(false))
	{
	}

	/** Raises the flag for every copy. Const because it changes the shared flag, not this handle. */
	void Raise() const
	{
		bRaised->Store(true);
	}

	bool IsRaised() const
	{
		return bRaised->Load();
	}

private:
	TSharedRef<TAtomic<bool>, ESPMode::ThreadSafe> bRaised;
};
