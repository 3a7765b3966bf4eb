#include "HttpModule.h"

#include "CurlHttpRequest.h"
#include "HttpLog.h"
#include "Modules/ModuleManager.h"
#include "StandinHttpManager.h"

#include <atomic>

DEFINE_LOG_CATEGORY(LogHttp);

IMPLEMENT_MODULE(FHttpModule, HTTP);

namespace
{
	// Set while the module is started, so Get() from a worker thread needs no module-manager call.
	std::atomic<FHttpModule*> GStartedHttpModule{ nullptr };
}

FHttpModule::FHttpModule()
{
}

FHttpModule::~FHttpModule()
{
	if (Manager.IsValid())
	{
		Manager->Shutdown();
	}
}

FHttpModule& FHttpModule::Get()
{
	if (FHttpModule* Started = GStartedHttpModule.load())
	{
		return *Started;
	}
	return FModuleManager::LoadModuleChecked<FHttpModule>(TEXT("HTTP"));
}

TSharedRef<IHttpRequest, ESPMode::ThreadSafe> FHttpModule::CreateRequest()
{
	return MakeShared<FCurlHttpRequest, ESPMode::ThreadSafe>(Manager);
}

const FString& FHttpModule::GetProxyAddress() const
{
	return ProxyAddress;
}

void FHttpModule::SetProxyAddress(const FString& InProxyAddress)
{
	ProxyAddress = InProxyAddress;
	if (Manager.IsValid())
	{
		Manager->SetProxyAddress(InProxyAddress);
	}
}

void FHttpModule::StartupModule()
{
	Manager = MakeShared<FStandinHttpManager, ESPMode::ThreadSafe>();
	Manager->SetProxyAddress(ProxyAddress);
	if (!Manager->Startup())
	{
		UE_LOG(LogHttp, Error, TEXT("HTTP requests cannot run: libcurl did not initialise"));
	}
	GStartedHttpModule.store(this);
}

void FHttpModule::ShutdownModule()
{
	GStartedHttpModule.store(nullptr);
	if (Manager.IsValid())
	{
		// In-flight requests are cancelled and released without their delegates; the worker is joined here.
		Manager->Shutdown();
	}
}
