// A job's part file between the game thread and its worker: the running hash and the deletion hand-over.

#include "Download/KolvexPartFileWork.h"

#include "Common/KolvexJsonFile.h"

namespace KolvexPartFileWork
{
	/** The tests' step hook; null in the editor. */
	TAtomic<FKolvexPartFileStepHook> StepHook(nullptr);
}

FKolvexPartFileWork::FKolvexPartFileWork(const FString& InPartPath)
	: PartPath(InPartPath)
{
}

void FKolvexPartFileWork::StartOver()
{
	Hash.Reset();
	++Generation;
}

void FKolvexPartFileWork::BeginWorker(bool bOpensFile)
{
	check(!bBusy);
	bBusy = true;
	bFileInUse = bOpensFile;
}

void FKolvexPartFileWork::EndWorker()
{
	// Both sides store their own flag before they read the other's (sequentially consistent atomics), so at least
	// one of them sees both and deletes the file; both may, which is harmless.
	bFileInUse = false;
	if (bDiscarded)
	{
		DeletePartFile();
	}
}

bool FKolvexPartFileWork::Discard()
{
	bDiscarded = true;
	return !bFileInUse;
}

const FString& FKolvexPartFileWork::GetPartPath() const
{
	return PartPath;
}

void FKolvexPartFileWork::DeletePartFile() const
{
	// Windows refuses to delete a file that a handle without delete sharing holds, which is why the worker's own
	// handle must be closed first; someone else reading it (a virus scanner) is waited for a moment.
	KolvexJsonFile::DeleteWaiting(PartPath);
}

void KolvexPartFileWork::SetPartFileStepHook(FKolvexPartFileStepHook Hook)
{
	StepHook.Store(Hook);
}

void KolvexPartFileWork::Step(const TCHAR* Name, const FString& PartPath, int64 RangeStart)
{
	const FKolvexPartFileStepHook Hook = StepHook.Load();
	if (Hook != nullptr)
	{
		Hook(Name, PartPath, RangeStart);
	}
}
