#pragma once

#include "CoreTypes.h"

/** How many ticker delegates have been called in this process, so the frame loop can tell an idle frame. */
namespace StandinTickerActivity
{
	uint64 GetCallCount();
}
