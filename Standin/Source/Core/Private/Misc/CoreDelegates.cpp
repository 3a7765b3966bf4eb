#include "Misc/CoreDelegates.h"

FSimpleMulticastDelegate FCoreDelegates::OnFEngineLoopInitComplete;
