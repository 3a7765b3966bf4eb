#pragma once

// The engine's way of including windows.h: with its switches, then taking back the macros that clash with engine
// names. On Linux windows.h is the stand-in's subset; in the Win64 syntax check it is the real one.
#include "Windows/MinWindows.h"
#include "Windows/PostWindowsApi.h"
