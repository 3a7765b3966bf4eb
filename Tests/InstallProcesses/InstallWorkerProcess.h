#pragma once

#include "CoreMinimal.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

/** Starting the install worker program as a process of its own, and what the tests compare after it ran. */
namespace KolvexInstallWorker
{
	/** The exit code of a worker that stopped itself at the chosen step. */
	constexpr int StoppedExitCode = 77;

	/** Starts the worker with Args, its standard output going to OutputFile; the process id, or -1. */
	pid_t Start(const std::vector<std::string>& Args, const std::string& OutputFile);

	/** Waits for the worker; its exit code, or -1 when it did not exit normally. */
	int Wait(pid_t Process);

	/** Starts the worker and waits for it; OutOutput (may be null) receives what it printed. */
	int Run(const std::vector<std::string>& Args, const std::string& OutputFile, std::string* OutOutput = nullptr);

	/** The whole tree below Root: every file with its bytes, every folder as "<dir>", by path relative to Root. */
	std::map<std::string, std::string> Snapshot(const std::string& Root);

	/** Copies the tree From to To, replacing whatever To held. */
	void CopyTree(const std::string& From, const std::string& To);
}
