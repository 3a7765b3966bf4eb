#pragma once

#include "Standin/StandinLaunch.h"

namespace StandinLaunchPrivate
{
	/** Appends one recorded launch. Any thread. */
	void AddRecord(StandinLaunch::FRecord&& Record);

	/** Marks the recorded process launch with that handle as closed. Any thread. */
	void MarkClosed(int32 Handle);
}
