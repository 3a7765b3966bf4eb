#include "InstallWorkerProcess.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

pid_t KolvexInstallWorker::Start(const std::vector<std::string>& Args, const std::string& OutputFile)
{
	std::vector<std::string> Owned;
	Owned.push_back(KOLVEX_INSTALL_WORKER);
	Owned.insert(Owned.end(), Args.begin(), Args.end());
	std::vector<char*> Argv;
	for (std::string& Text : Owned)
	{
		Argv.push_back(Text.data());
	}
	Argv.push_back(nullptr);

	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	posix_spawn_file_actions_addopen(&Actions, 1, OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	pid_t Process = -1;
	const int Error = posix_spawn(&Process, Argv[0], &Actions, nullptr, Argv.data(), environ);
	posix_spawn_file_actions_destroy(&Actions);
	return Error == 0 ? Process : -1;
}

int KolvexInstallWorker::Wait(pid_t Process)
{
	int Status = 0;
	if (Process <= 0 || waitpid(Process, &Status, 0) != Process)
	{
		return -1;
	}
	return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

int KolvexInstallWorker::Run(const std::vector<std::string>& Args, const std::string& OutputFile, std::string* OutOutput)
{
	const int ExitCode = Wait(Start(Args, OutputFile));
	if (OutOutput != nullptr)
	{
		std::ifstream Stream(OutputFile, std::ios::binary);
		OutOutput->assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}
	return ExitCode;
}

std::map<std::string, std::string> KolvexInstallWorker::Snapshot(const std::string& Root)
{
	std::map<std::string, std::string> Tree;
	std::error_code Ignored;
	if (!std::filesystem::exists(Root, Ignored))
	{
		return Tree;
	}
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root))
	{
		const std::string Path = std::filesystem::relative(Entry.path(), Root).string();
		if (Entry.is_directory())
		{
			Tree[Path] = "<dir>";
			continue;
		}
		std::ifstream Stream(Entry.path(), std::ios::binary);
		Tree[Path] = std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}
	return Tree;
}

void KolvexInstallWorker::CopyTree(const std::string& From, const std::string& To)
{
	std::filesystem::remove_all(To);
	std::filesystem::copy(From, To, std::filesystem::copy_options::recursive);
}
