#pragma once

#include "CoreTypes.h"
#include "Misc/OutputDevice.h"

#include <memory>

/**
 * The log: GLog. Every line goes to the stand-in's log output (the log file and standard error or output, see
 * Standin/StandinLog.h), to the devices added here, and to the stand-in's log listeners. Any thread; each line is
 * written whole.
 */
class CORE_API FOutputDeviceRedirector : public FOutputDevice
{
public:
	/** The one redirector (the same object as GLog). Created on first use; never destroyed. */
	static FOutputDeviceRedirector* Get();

	/** Adds a device that receives every later line (from any thread). Adding it twice has no effect. */
	void AddOutputDevice(FOutputDevice* OutputDevice);

	/** Removes a device; once this returns the device is not called again (unless from inside its own call). */
	void RemoveOutputDevice(FOutputDevice* OutputDevice);

	/** Whether OutputDevice was added. */
	bool IsRedirectingTo(FOutputDevice* OutputDevice);

	//~ Begin FOutputDevice Interface
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category, const double Time) override;
	virtual void Flush() override;
	virtual void TearDown() override;
	virtual bool CanBeUsedOnAnyThread() const override { return true; }
	virtual bool CanBeUsedOnMultipleThreads() const override { return true; }
	//~ End FOutputDevice Interface

	/** Lines are written at once, so there is nothing queued to flush; kept for engine callers. */
	void FlushThreadedLogs() {}
	void PanicFlushThreadedLogs() { Flush(); }

private:
	FOutputDeviceRedirector();

	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};

/** The log (also reachable through FOutputDeviceRedirector::Get()). */
CORE_API extern FOutputDeviceRedirector* GLog;
