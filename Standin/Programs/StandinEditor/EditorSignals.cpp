/*
 * Hands SIGINT and SIGTERM to one sigwait thread, which sets the atomic flag that WasStopRequested
 * reads. BlockInThisThread must come before Start, because the new thread inherits the signal mask
 * that sigwait relies on.
 */
#include "EditorSignals.h"

#include "Standin/StandinFrame.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace
{
	std::atomic<bool> GStopRequested{false};
	std::atomic<bool> GStopping{false};
	std::thread GSignalThread;

	sigset_t StopSignals()
	{
		sigset_t Signals;
		sigemptyset(&Signals);
		sigaddset(&Signals, SIGINT);
		sigaddset(&Signals, SIGTERM);
		return Signals;
	}
}

void EditorSignals::BlockInThisThread()
{
	const sigset_t Signals = StopSignals();
	pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
}

void EditorSignals::Start()
{
	GSignalThread = std::thread([]()
	{
		const sigset_t Signals = StopSignals();
		while (!GStopping.load())
		{
			int Signal = 0;
			if (sigwait(&Signals, &Signal) == 0 && !GStopping.load())
			{
				GStopRequested.store(true);
				StandinFrame::Wake();
			}
		}
	});
}

bool EditorSignals::WasStopRequested()
{
	return GStopRequested.load();
}

void EditorSignals::Stop()
{
	if (!GSignalThread.joinable())
	{
		return;
	}
	// Set before the signal is sent, so the thread woken from sigwait ends without counting this
	// SIGTERM as a stop request.
	GStopping.store(true);
	pthread_kill(GSignalThread.native_handle(), SIGTERM);
	GSignalThread.join();
}
