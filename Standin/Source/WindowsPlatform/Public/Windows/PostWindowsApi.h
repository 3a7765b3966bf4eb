#pragma once

// After windows.h, the engine takes back the plain-name macros that would rewrite its own names (IPlatformFile's
// DeleteFile, MoveFile, CopyFile, CreateDirectory, GetFileAttributes; FPlatformMisc's GetEnvironmentVariable; ...)
// and the Interlocked family (FPlatformAtomics). Every other text macro stays defined (GetTempPath -> GetTempPathW,
// GetModuleFileName -> GetModuleFileNameW, ...): in every source that includes the Windows headers, and in a unity
// file in every source after the first such one. So no name of ours may be one of them.
#undef PlaySound
#undef DrawText
#undef CaptureStackBackTrace
#undef MemoryBarrier
#undef DeleteFile
#undef MoveFile
#undef CopyFile
#undef CreateDirectory
#undef GetCurrentTime
#undef SendMessage
#undef LoadString
#undef UpdateResource
#undef FindWindow
#undef GetObject
#undef GetEnvironmentVariable
#undef CreateFont
#undef CreateDesktop
#undef GetMessage
#undef PostMessage
#undef GetCommandLine
#undef GetProp
#undef SetPort
#undef SetProp
#undef GetFileAttributes
#undef ReportEvent
#undef GetClassName
#undef GetClassInfo
#undef Yield
#undef GetTempFileName

#undef InterlockedIncrement
#undef InterlockedDecrement
#undef InterlockedAdd
#undef InterlockedExchange
#undef InterlockedExchangeAdd
#undef InterlockedCompareExchange
#undef InterlockedCompareExchangePointer
#undef InterlockedExchangePointer
#undef InterlockedExchange64
#undef InterlockedExchangeAdd64
#undef InterlockedCompareExchange64
#undef InterlockedIncrement64
#undef InterlockedDecrement64
#undef InterlockedAnd
#undef InterlockedOr
#undef InterlockedXor
