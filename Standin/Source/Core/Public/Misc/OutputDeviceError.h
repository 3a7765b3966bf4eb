#pragma once

#include "CoreTypes.h"
#include "Misc/OutputDevice.h"

/**
 * The error device: GError. In the stand-in it writes what it receives to the log at the verbosity given (a Fatal
 * message stops the process as a failed assertion does). Any thread.
 */
class CORE_API FOutputDeviceError : public FOutputDevice
{
public:
	/** Called after a fatal error was written; the stand-in has nothing more to do there. */
	virtual void HandleError() = 0;
};

CORE_API extern FOutputDeviceError* GError;
