// In the engine this opens a bracket around Windows headers in which Windows' own type names (INT, UINT, DWORD,
// FLOAT, TRUE, FALSE) may be used. The stand-in does not hide the type names, so only TRUE and FALSE need to be
// there: windows.h defines them once, and the closing bracket (Windows/HideWindowsPlatformTypes.h) takes them away
// again. The bracket does not touch the text macros (GetTempPath -> GetTempPathW): they stay defined after it.

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
