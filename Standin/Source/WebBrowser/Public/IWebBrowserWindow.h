#pragma once

#include "CoreMinimal.h"

/** What kind of navigation a page asks for. */
struct FWebNavigationRequest
{
	bool bIsRedirect = false;
	bool bIsMainFrame = false;
	bool bIsExplicitTransition = false;
};

/** The navigation filter: true blocks the navigation. */
DECLARE_DELEGATE_RetVal_TwoParams(bool, FOnBeforeBrowse, const FString&, const FWebNavigationRequest&);

/** The pop-up filter (address, target frame): true blocks the pop-up. */
DECLARE_DELEGATE_RetVal_TwoParams(bool, FOnBeforePopupDelegate, FString, FString);
