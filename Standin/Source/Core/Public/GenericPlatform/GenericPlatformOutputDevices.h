#pragma once

#include "CoreTypes.h"

class FOutputDevice;
class FOutputDeviceError;
class FFeedbackContext;

/** The process's standard output devices. */
struct CORE_API FGenericPlatformOutputDevices
{
	/**
	 * Absolute path of the log file being written ("" before one is chosen). The stand-in editor chooses
	 * ProjectLogDir() + project name + ".log", or -ABSLOG=; a second process meeting a file in use writes
	 * "<name>_2.log" and so on. The pointer stays valid for the life of the process. Any thread.
	 */
	static const TCHAR* GetAbsoluteLogFilename();

	/** The log (GLog). */
	static FOutputDevice* GetLog();

	/** The error device (GError). */
	static FOutputDeviceError* GetError();

	/** The feedback context (GWarn). */
	static FFeedbackContext* GetFeedbackContext();
};
