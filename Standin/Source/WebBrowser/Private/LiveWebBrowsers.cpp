#include "LiveWebBrowsers.h"

#include "SWebBrowser.h"

TArray<TWeakPtr<SWebBrowser>>& GetLiveWebBrowsers()
{
	static TArray<TWeakPtr<SWebBrowser>> Browsers;
	return Browsers;
}
