#pragma once

// The engine's way of including windows.h; the stand-in's windows.h declares only the subset the plugin calls.
#include "windows.h"
