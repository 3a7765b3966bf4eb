#pragma once

#include "CoreTypes.h"

// GLog, GError and GWarn, declared beside their device classes.
#include "Misc/FeedbackContext.h"
#include "Misc/OutputDeviceError.h"
#include "Misc/OutputDeviceRedirector.h"

/** True in the editor, which is the only kind of process the stand-in runs. */
CORE_API extern bool GIsEditor;

/** True while automation checks run (set by the check runner). */
CORE_API extern bool GIsAutomationTesting;

/** Id of the thread that runs the frame loop, recorded by StandinProcess::Initialize. */
CORE_API extern uint32 GGameThreadId;

/** FPlatformTime::Seconds() when the process started (StandinProcess::Initialize). */
CORE_API extern double GStartTime;

/** Counts frames; advanced by the frame loop at the end of each frame. Read on any thread, written on the game thread. */
CORE_API extern uint64 GFrameCounter;

/** The base name of the open project ("KolvexDev"); empty when no project is open. Tests may set it. */
CORE_API extern TCHAR GInternalProjectName[64];

/** True only on the thread that runs the frame loop. Any thread. */
CORE_API bool IsInGameThread();

/** Asks the frame loop of the stand-in editor to end after the current frame. Any thread. */
CORE_API void RequestEngineExit(const TCHAR* ReasonString);

/** Whether RequestEngineExit was called. Any thread. */
CORE_API bool IsEngineExitRequested();
