// In the engine this opens a bracket around Windows headers in which Windows' own type names (INT, UINT, DWORD,
// FLOAT, TRUE, FALSE) may be used. The stand-in does not hide those names, so there is nothing to open. The bracket
// does not touch the text macros (GetTempPath -> GetTempPathW): they stay defined after it.
