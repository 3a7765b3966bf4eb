#pragma once

// The engine's switches for windows.h: the lean header set, without the parts the engine never uses (GDI masks,
// sound, services, RPC, min/max and the rest). The text functions keep their plain-name macros (CreateFile ->
// CreateFileW); Windows/PostWindowsApi.h takes back the ones that would rewrite engine names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define NOGDICAPMASKS
#define OEMRESOURCE
#define NOATOM
#define NODRAWTEXT
#define NOKERNEL
#define NOMEMMGR
#define NOMETAFILE
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define NOOPENFILE
#define NOSCROLL
#define NOSERVICE
#define NOSOUND
#define NOCOMM
#define NOKANJI
#define NOHELP
#define NOPROFILER
#define NODEFERWINDOWPOS
#define NOMCX
#define NOCRYPT
#define NOTAPE
#define NOIMAGE
#define NOPROXYSTUB
#define NORPC

#include <windows.h>
