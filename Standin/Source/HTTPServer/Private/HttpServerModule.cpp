#include "HttpServerModule.h"

#include "HttpListener.h"
#include "HttpRouter.h"
#include "HttpServerLog.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"

DEFINE_LOG_CATEGORY(LogHttpServer);

IMPLEMENT_MODULE(FHttpServerModule, HTTPServer);

FHttpServerModule::FHttpServerModule()
	: FrameStepHandle(INDEX_NONE)
{
}

FHttpServerModule::~FHttpServerModule()
{
	if (FrameStepHandle != INDEX_NONE)
	{
		StandinFrame::RemoveStep(FrameStepHandle);
	}
}

FHttpServerModule& FHttpServerModule::Get()
{
	return FModuleManager::LoadModuleChecked<FHttpServerModule>(TEXT("HTTPServer"));
}

TSharedPtr<IHttpRouter> FHttpServerModule::GetHttpRouter(uint32 Port)
{
	if (Port == 0 || Port > 65535)
	{
		return nullptr;
	}
	for (const TSharedPtr<FHttpListener>& Listener : Listeners)
	{
		if (Listener->GetPort() == Port)
		{
			return Listener->GetRouter();
		}
	}
	TSharedPtr<FHttpListener> Listener = MakeShared<FHttpListener>(Port);
	if (!Listener->Bind())
	{
		return nullptr;
	}
	Listeners.Add(Listener);
	return Listener->GetRouter();
}

void FHttpServerModule::StartAllListeners()
{
	for (const TSharedPtr<FHttpListener>& Listener : Listeners)
	{
		Listener->StartListening();
	}
}

void FHttpServerModule::StopAllListeners()
{
	for (const TSharedPtr<FHttpListener>& Listener : Listeners)
	{
		Listener->StopListening();
	}
}

bool FHttpServerModule::HasPendingListeners() const
{
	for (const TSharedPtr<FHttpListener>& Listener : Listeners)
	{
		if (!Listener->IsListening())
		{
			return true;
		}
	}
	return false;
}

void FHttpServerModule::StartupModule()
{
	FrameStepHandle = StandinFrame::AddStep(EStandinFrameStep::HttpServer, [this]()
	{
		Tick();
	});
}

void FHttpServerModule::ShutdownModule()
{
	if (FrameStepHandle != INDEX_NONE)
	{
		StandinFrame::RemoveStep(FrameStepHandle);
		FrameStepHandle = INDEX_NONE;
	}
	StopAllListeners();
	Listeners.Reset();
}

void FHttpServerModule::Tick()
{
	// A copy: handlers may ask for new routers (new listeners) while the step runs.
	const TArray<TSharedPtr<FHttpListener>> Snapshot = Listeners;
	for (const TSharedPtr<FHttpListener>& Listener : Snapshot)
	{
		Listener->Tick();
	}
}
