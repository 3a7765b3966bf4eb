#include "Misc/OutputDevice.h"

#include "GenericPlatform/GenericPlatformOutputDevices.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Logging/StandinLogPrivate.h"
#include "Misc/FeedbackContext.h"
#include "Misc/OutputDeviceError.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Standin/StandinLog.h"

#include <algorithm>
#include <mutex>
#include <vector>

DEFINE_LOG_CATEGORY(LogTemp);
DEFINE_LOG_CATEGORY(LogCore);
DEFINE_LOG_CATEGORY(LogOutputDevice);

const TCHAR* ToString(ELogVerbosity::Type Verbosity)
{
	switch (Verbosity & ELogVerbosity::VerbosityMask)
	{
	case ELogVerbosity::NoLogging: return TEXT("NoLogging");
	case ELogVerbosity::Fatal: return TEXT("Fatal");
	case ELogVerbosity::Error: return TEXT("Error");
	case ELogVerbosity::Warning: return TEXT("Warning");
	case ELogVerbosity::Display: return TEXT("Display");
	case ELogVerbosity::Log: return TEXT("Log");
	case ELogVerbosity::Verbose: return TEXT("Verbose");
	case ELogVerbosity::VeryVerbose: return TEXT("VeryVerbose");
	default: return TEXT("UnknownVerbosity");
	}
}

FLogCategoryBase::FLogCategoryBase(const TCHAR* CategoryName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity)
	: Verbosity(uint8(ELogVerbosity::NoLogging))
	, DefaultVerbosity(InDefaultVerbosity)
	, CompileTimeVerbosity(InCompileTimeVerbosity)
	, CategoryFName(CategoryName)
{
	ResetToDefault();
}

void FLogCategoryBase::SetVerbosity(ELogVerbosity::Type NewVerbosity)
{
	const uint8 Level = uint8(NewVerbosity & ELogVerbosity::VerbosityMask);
	Verbosity.store(std::min(Level, uint8(CompileTimeVerbosity)), std::memory_order_relaxed);
}

void FMsg::LogString(const ANSICHAR* File, int32 Line, const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message)
{
	FOutputDeviceRedirector::Get()->Serialize(*Message, Verbosity, Category);
	if ((Verbosity & ELogVerbosity::VerbosityMask) == ELogVerbosity::Fatal)
	{
		StandinLogPrivate::FatalExit(Message);
	}
}

FOutputDevice::~FOutputDevice() = default;

void FOutputDevice::Log(const TCHAR* S)
{
	Serialize(S, ELogVerbosity::Log, NAME_None);
}

void FOutputDevice::Log(ELogVerbosity::Type Verbosity, const TCHAR* S)
{
	Serialize(S, Verbosity, NAME_None);
}

void FOutputDevice::Log(const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Str)
{
	Serialize(Str, Verbosity, Category);
}

void FOutputDevice::Log(const FString& S)
{
	Serialize(*S, ELogVerbosity::Log, NAME_None);
}

void FOutputDevice::Log(const FText& S)
{
	Serialize(*S.ToString(), ELogVerbosity::Log, NAME_None);
}

void FOutputDevice::Log(ELogVerbosity::Type Verbosity, const FString& S)
{
	Serialize(*S, Verbosity, NAME_None);
}

void FOutputDevice::Log(const FName& Category, ELogVerbosity::Type Verbosity, const FString& S)
{
	Serialize(*S, Verbosity, Category);
}

struct FOutputDeviceRedirector::FImpl
{
	// Devices are called under this lock, so removing one waits for a call in progress; recursive so that a device
	// (or anything it calls) may log.
	std::recursive_mutex Mutex;
	std::vector<FOutputDevice*> Devices;
};

FOutputDeviceRedirector::FOutputDeviceRedirector()
	: Impl(new FImpl())
{
}

FOutputDeviceRedirector* FOutputDeviceRedirector::Get()
{
	// Never destroyed: static destructors in any module may still log.
	static FOutputDeviceRedirector* Redirector = new FOutputDeviceRedirector();
	return Redirector;
}

void FOutputDeviceRedirector::AddOutputDevice(FOutputDevice* OutputDevice)
{
	if (!OutputDevice)
	{
		return;
	}
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	if (std::find(Impl->Devices.begin(), Impl->Devices.end(), OutputDevice) == Impl->Devices.end())
	{
		Impl->Devices.push_back(OutputDevice);
	}
}

void FOutputDeviceRedirector::RemoveOutputDevice(FOutputDevice* OutputDevice)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Devices.erase(std::remove(Impl->Devices.begin(), Impl->Devices.end(), OutputDevice), Impl->Devices.end());
}

bool FOutputDeviceRedirector::IsRedirectingTo(FOutputDevice* OutputDevice)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	return std::find(Impl->Devices.begin(), Impl->Devices.end(), OutputDevice) != Impl->Devices.end();
}

void FOutputDeviceRedirector::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category)
{
	StandinLogPrivate::WriteLine(V, Verbosity, Category);
	{
		std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
		const std::vector<FOutputDevice*> Snapshot = Impl->Devices;
		for (FOutputDevice* Device : Snapshot)
		{
			Device->Serialize(V, Verbosity, Category);
		}
	}
	StandinLogPrivate::NotifyListeners(V, Verbosity, Category);
}

void FOutputDeviceRedirector::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category, const double Time)
{
	Serialize(V, Verbosity, Category);
}

void FOutputDeviceRedirector::Flush()
{
	StandinLog::Flush();
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	for (FOutputDevice* Device : Impl->Devices)
	{
		Device->Flush();
	}
}

void FOutputDeviceRedirector::TearDown()
{
	Flush();
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	const std::vector<FOutputDevice*> Snapshot = MoveTemp(Impl->Devices);
	Impl->Devices.clear();
	for (FOutputDevice* Device : Snapshot)
	{
		Device->TearDown();
	}
}

namespace
{
	/** GError: writes what it is given to the log at the verbosity given. */
	class FStandinOutputDeviceError final : public FOutputDeviceError
	{
	public:
		virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			FOutputDeviceRedirector::Get()->Serialize(V, Verbosity, Category);
			if ((Verbosity & ELogVerbosity::VerbosityMask) == ELogVerbosity::Fatal)
			{
				StandinLogPrivate::FatalExit(FString(V));
			}
		}

		virtual void HandleError() override {}
		virtual bool CanBeUsedOnAnyThread() const override { return true; }
	};

	/** GWarn: a feedback context whose text goes to the log. */
	class FStandinFeedbackContext final : public FFeedbackContext
	{
	};

	FOutputDeviceError* GetErrorDevice()
	{
		static FOutputDeviceError* Device = new FStandinOutputDeviceError();
		return Device;
	}

	FFeedbackContext* GetFeedbackContextDevice()
	{
		static FFeedbackContext* Device = new FStandinFeedbackContext();
		return Device;
	}
}

void FFeedbackContext::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category)
{
	FOutputDeviceRedirector::Get()->Serialize(V, Verbosity, Category);
}

FOutputDeviceRedirector* GLog = FOutputDeviceRedirector::Get();
FOutputDeviceError* GError = GetErrorDevice();
FFeedbackContext* GWarn = GetFeedbackContextDevice();

FOutputDevice* FGenericPlatformOutputDevices::GetLog()
{
	return FOutputDeviceRedirector::Get();
}

FOutputDeviceError* FGenericPlatformOutputDevices::GetError()
{
	return GetErrorDevice();
}

FFeedbackContext* FGenericPlatformOutputDevices::GetFeedbackContext()
{
	return GetFeedbackContextDevice();
}
