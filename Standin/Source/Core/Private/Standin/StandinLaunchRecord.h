#pragma once

#include "Standin/StandinLaunch.h"

namespace StandinLaunchPrivate
{
	/** Appends one recorded launch. Any thread. */
	void AddRecord(StandinLaunch::FRecord&& Record);
}
