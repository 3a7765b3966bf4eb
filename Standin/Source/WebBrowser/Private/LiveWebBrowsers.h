#pragma once

#include "CoreMinimal.h"

class SWebBrowser;

/** The browsers made so far, held weakly (expired ones are dropped when a browser is added). Game thread. */
TArray<TWeakPtr<SWebBrowser>>& GetLiveWebBrowsers();
