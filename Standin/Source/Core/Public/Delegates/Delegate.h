#pragma once

// Single-cast and multicast delegates, their declaration macros and the predeclared simple delegates.

#include "CoreTypes.h"
#include "Delegates/IDelegateInstance.h"
#include "Delegates/DelegateSignatureImpl.h"
#include "Delegates/MulticastDelegateBase.h"
#include "Delegates/DelegateCombinations.h"

/** A delegate with no parameters and no return value. */
DECLARE_DELEGATE(FSimpleDelegate);

/** A multicast delegate with no parameters. */
DECLARE_MULTICAST_DELEGATE(FSimpleMulticastDelegate);
