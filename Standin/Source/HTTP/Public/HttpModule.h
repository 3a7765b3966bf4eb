#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Interfaces/IHttpRequest.h"

class FStandinHttpManager;

/**
 * The HTTP module: makes requests and holds the module-wide settings. Real transfers run on libcurl's multi
 * interface on one worker thread; delivery to delegates happens on the game thread in the frame's HTTP step.
 */
class HTTP_API FHttpModule : public IModuleInterface
{
public:
	FHttpModule();
	virtual ~FHttpModule() override;

	/** The module, loaded on first use. Any thread (the first load should happen on the game thread). */
	static FHttpModule& Get();

	/**
	 * A new request: verb "GET", no address, no headers, no body, no time-out of its own, status NotStarted.
	 * Any thread.
	 */
	virtual TSharedRef<IHttpRequest, ESPMode::ThreadSafe> CreateRequest();

	/** The module-wide proxy, "host:port" or empty. Read when a request starts. */
	const FString& GetProxyAddress() const;

	/**
	 * Sets the module-wide proxy. Empty sets none of the module's own, which leaves libcurl's environment in force
	 * (http_proxy, https_proxy, ALL_PROXY and no_proxy), as in the engine. Affects requests processed afterwards.
	 */
	void SetProxyAddress(const FString& InProxyAddress);

	//~ Begin IModuleInterface Interface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

private:
	FString ProxyAddress;
	TSharedPtr<FStandinHttpManager, ESPMode::ThreadSafe> Manager;
};
