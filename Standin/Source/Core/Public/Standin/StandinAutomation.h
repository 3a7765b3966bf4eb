#pragma once

#include "CoreTypes.h"

/**
 * Stand-in hook: what the stand-in editor's check runner needs of the automation framework beyond the engine's
 * operations. Plugin code never calls it.
 */
namespace StandinAutomation
{
	/** Whether the framework's latent command queue is empty (a current check is finished when it is). Game thread. */
	CORE_API bool IsLatentQueueEmpty();
}
