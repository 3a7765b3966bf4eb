// The install executor: carries out a plan in its project, backing up what it replaces and rolling back on failure.

#include "Install/KolvexInstallExecutor.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformTime.h"
#include "Package/KolvexInstallBackup.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexInstallRecords.h"
#include "Common/KolvexFileCopy.h"
#include "Common/KolvexFileLock.h"
#include "Common/KolvexFolders.h"
#include "KolvexLog.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Templates/Atomic.h"
#include "Platform/KolvexFileLinks.h"
#include "Platform/KolvexLongPath.h"

namespace KolvexInstallExecutor
{
	/** The tests' step hook; null in the editor. */
	TAtomic<KolvexInstall::FKolvexInstallStepHook> StepHook(nullptr);

	void Step(const TCHAR* Name, const FString& To = FString(), const FString& From = FString())
	{
		const KolvexInstall::FKolvexInstallStepHook Hook = StepHook.Load();
		if (Hook != nullptr)
		{
			Hook(Name, To, From);
		}
	}

	/** One plan item that the run writes. */
	struct FOperation
	{
		const FKolvexPlanItem* Item = nullptr;
		/** Absolute, normalised destination. */
		FString Target;
		/** The destination exists and is replaced. */
		bool bReplace = false;
		/** A folder item copied into the temporary folder first and moved into place in one step. */
		bool bStaged = false;
		/** The highest file or folder on the way to Target that the run made; the roll-back removes it. */
		FString CreatedPath;
		/** What the operation puts at Target, as its journal entry lists it. */
		TArray<FKolvexJournalFile> Files;
	};

	/** The absolute form of Path with "." and ".." resolved and no trailing separator. */
	FString MakeFullPath(const FString& Path)
	{
		FString Full = FPaths::ConvertRelativePathToFull(Path);
		FPaths::NormalizeDirectoryName(Full);
		return Full;
	}

	/**
	 * Whether Target (absolute and normalised) lies inside the project. Destinations come from downloaded archives: a
	 * ".." that the normalisation could not resolve (more of them than the path has folders) stays in the text, which
	 * still starts with the project folder, while the system climbs with it.
	 */
	bool IsInsideProject(const FString& Target, const FString& ProjectPrefix)
	{
		return Target.StartsWith(ProjectPrefix) && !(Target + TEXT("/")).Contains(TEXT("/../"));
	}

	/**
	 * Lists what an item's source puts in place: each file and folder by its path below Source (with its leading "/";
	 * "" for the item itself) and its size (-1 for a folder). False when the source holds a link (a link is never
	 * copied) or cannot be walked: the walk stops at the link, before the engine's walk would enter it, so a link to a
	 * big drive or a loop costs nothing.
	 */
	bool ListSource(const FString& Source, TArray<FKolvexJournalFile>& OutFiles)
	{
		IFileManager& FileManager = IFileManager::Get();
		if (FileManager.DirectoryExists(*Source))
		{
			const FString Root = MakeFullPath(Source);
			OutFiles.Add(FKolvexJournalFile());
			FString Link;
			const bool bWalked = FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryRecursively(*Root,
				[&OutFiles, &Root, &FileManager, &Link](const TCHAR* Visited, bool bIsDirectory)
				{
					FString Path(Visited);
					FPaths::NormalizeFilename(Path);
					// The walk asks before it enters a folder: a link ends it there.
					if (KolvexFileLinks::IsLink(Path))
					{
						Link = MoveTemp(Path);
						return false;
					}
					FKolvexJournalFile& File = OutFiles.AddDefaulted_GetRef();
					File.Path = Path.RightChop(Root.Len());
					File.Size = bIsDirectory ? -1 : FMath::Max<int64>(FileManager.FileSize(*Path), 0);
					return true;
				});
			if (!Link.IsEmpty() || !bWalked)
			{
				UE_LOG(LogKolvex, Warning, TEXT("Install refused %s: %s"), *Source, Link.IsEmpty() ? TEXT("it cannot be walked") : *(TEXT("it holds the link ") + Link));
				return false;
			}
		}
		else if (FileManager.FileExists(*Source))
		{
			FKolvexJournalFile& File = OutFiles.AddDefaulted_GetRef();
			File.Size = FMath::Max<int64>(FileManager.FileSize(*Source), 0);
		}
		return true;
	}

	/** The number of files (not folders) in a listing of ListSource. */
	int32 CountFiles(const TArray<FKolvexJournalFile>& Files)
	{
		int32 Count = 0;
		for (const FKolvexJournalFile& File : Files)
		{
			Count += File.Size >= 0 ? 1 : 0;
		}
		return Count;
	}

	/**
	 * Read-only files at Target (below it, for a folder), as paths relative to ProjectDir. A link at or below Target
	 * is not entered: the replace moves it to the backup as one item, whatever it leads to.
	 */
	void FindReadOnlyFiles(const FString& Target, const FString& ProjectDir, TArray<FString>& OutFiles)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		const auto AddIfReadOnly = [&PlatformFile, &ProjectDir, &OutFiles](const FString& Path)
		{
			if (PlatformFile.IsReadOnly(*Path))
			{
				OutFiles.Add(Path.RightChop(ProjectDir.Len() + 1));
			}
		};
		if (KolvexFileLinks::IsLink(Target))
		{
			return;
		}
		if (!PlatformFile.DirectoryExists(*Target))
		{
			AddIfReadOnly(Target);
			return;
		}
		for (const FString& File : KolvexFileLinks::ListTree(Target).Files)
		{
			AddIfReadOnly(File);
		}
	}

	/**
	 * One run of Execute: its phases, the install lock, the journal and the counters that the roll-back and the
	 * copies share.
	 */
	class FRun
	{
	public:
		FRun(FKolvexExecuteResult& InResult, const FKolvexInstallProgress& InProgress, const FKolvexStopFlag& InCancelFlag, const FKolvexInstallLockWait& InOnLockWait)
			: Result(InResult)
			, Progress(InProgress)
			, CancelFlag(InCancelFlag)
			, OnLockWait(InOnLockWait)
		{
		}

		bool IsCancelled() const
		{
			return CancelFlag.IsRaised();
		}

		FKolvexExecuteResult& Result;
		const FKolvexInstallProgress& Progress;
		const FKolvexStopFlag CancelFlag;
		const FKolvexInstallLockWait& OnLockWait;

		FString ProjectDir;
		/** The package folder, absolute and normalised; empty when the plan names none. */
		FString PackageDir;
		FString TempDir;
		TArray<FOperation> Operations;
		/** The changes announced, in order; the roll-back walks them backwards. */
		FKolvexInstallJournal Journal;
		/** Where the journal is kept while the run changes things; empty for a run without one. */
		FString JournalPath;
		/** The host project, absolute and normalised; empty when the run has none (no lock, no journal). */
		FString HostDir;
		/** The host project's install lock, held from LockHost until the run ends. */
		TUniquePtr<FKolvexFileLock> InstallLock;
		/** The user's own data folder, which holds the journal. */
		FString UserDataDir;
		/** The highest folder on the way to the host's Saved/Kolvex that LockHost made for the lock; else empty. */
		FString MadeDataDir;
		/** The run has begun to change things (its journal is saved). */
		bool bChanging = false;
		int32 Done = 0;
		int32 Total = 0;
		/** A link was met in a source: copying again cannot help. */
		bool bMetLink = false;

		/** Destinations of items whose source holds a link or cannot be listed: the run is refused before any change. */
		TArray<FString> UnlistedSources;

		/**
		 * Links are never installed: a link in a package folder on disk would bring its target's content (any file of
		 * the machine) into the project, or a link that points out of it.
		 */
		bool RefuseLink(const FString& Path)
		{
			if (!KolvexFileLinks::IsLink(Path))
			{
				return false;
			}
			bMetLink = true;
			UE_LOG(LogKolvex, Warning, TEXT("Install refused a link in the package: %s"), *Path);
			return true;
		}

		/** Saves the journal (when the run keeps one); false when that fails. */
		bool SaveJournal()
		{
			return JournalPath.IsEmpty() || KolvexInstallJournal::Save(Journal, JournalPath);
		}

		/** Announces a change in the journal before it is made; false (nothing changed) when the journal cannot be saved. */
		bool Announce(EKolvexJournalStep JournalStep, const FString& Target, const FString& Path, const TArray<FKolvexJournalFile>& Files = TArray<FKolvexJournalFile>())
		{
			FKolvexJournalEntry& Entry = Journal.Entries.AddDefaulted_GetRef();
			Entry.Step = JournalStep;
			Entry.Target = Target;
			Entry.Path = Path;
			Entry.Files = Files;
			if (!SaveJournal())
			{
				// The change is not made, so the roll-back must not undo it.
				Journal.Entries.Pop();
				return false;
			}
			return true;
		}

		void RemoveJournal()
		{
			if (!JournalPath.IsEmpty())
			{
				KolvexInstallJournal::Remove(JournalPath);
			}
		}

		/**
		 * A source is read through every folder on its way from the package folder: a linked folder there would bring
		 * a tree from anywhere on the machine just as a link at the source itself would.
		 */
		bool RefuseLinkOnTheWay(const FString& Source)
		{
			const FString PackagePrefix = PackageDir + TEXT("/");
			FString Current = MakeFullPath(Source);
			if (RefuseLink(Current))
			{
				return true;
			}
			if (PackageDir.IsEmpty() || !Current.StartsWith(PackagePrefix))
			{
				return false;
			}
			for (Current = FPaths::GetPath(Current); Current.Len() > PackageDir.Len(); Current = FPaths::GetPath(Current))
			{
				if (RefuseLink(Current))
				{
					return true;
				}
			}
			return false;
		}

		void ReportFileWritten(const FString& RelativePath)
		{
			Result.Files.Add(RelativePath);
			++Done;
			if (Progress)
			{
				Progress(Done, Total);
			}
		}

		/** Copies the tree below Source into Dest, file by file, adding each file to Files under DestRelative. */
		bool CopyTree(const FString& Source, const FString& Dest, const FString& DestRelative)
		{
			IFileManager& FileManager = IFileManager::Get();
			if (IsCancelled())
			{
				return false;
			}
			Step(TEXT("folder"));
			if (!FileManager.MakeDirectory(*Dest, true))
			{
				return false;
			}
			IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
			const FString Prefix = Source + TEXT("/");
			bool bFailed = false;
			// The walk gives a folder before its contents, so a file's folder is usually the one just made.
			FString LastFolder = Dest;
			const bool bCompleted = PlatformFile.IterateDirectoryRecursively(*Source,
				[this, &FileManager, &Prefix, &Dest, &DestRelative, &bFailed, &LastFolder](const TCHAR* Visited, bool bIsDirectory)
				{
					if (IsCancelled())
					{
						bFailed = true;
						return false;
					}
					FString Path(Visited);
					FPaths::NormalizeFilename(Path);
					if (!Path.StartsWith(Prefix))
					{
						bFailed = true;
						return false;
					}
					if (RefuseLink(Path))
					{
						bFailed = true;
						return false;
					}
					const FString Relative = Path.RightChop(Prefix.Len());
					const FString To = Dest / Relative;
					if (bIsDirectory)
					{
						Step(TEXT("folder"));
						bFailed = !FileManager.MakeDirectory(*To, true);
						LastFolder = To;
						return !bFailed;
					}
					FString Folder = FPaths::GetPath(To);
					if (!Folder.Equals(LastFolder, ESearchCase::CaseSensitive))
					{
						Step(TEXT("folder"));
						if (!FileManager.MakeDirectory(*Folder, true))
						{
							bFailed = true;
							return false;
						}
						LastFolder = MoveTemp(Folder);
					}
					Step(TEXT("copy"), To, Path);
					if (!KolvexFileCopy::CopyFile(To, Path))
					{
						bFailed = true;
						return false;
					}
					ReportFileWritten(DestRelative / Relative);
					bFailed = IsCancelled();
					return !bFailed;
				});
			return bCompleted && !bFailed && !IsCancelled();
		}

		/** Writes one operation into place; false when it could not be written (or the run was cancelled meanwhile). */
		bool WriteOperation(FOperation& Operation, int32 Index)
		{
			IFileManager& FileManager = IFileManager::Get();
			const FKolvexPlanItem& Item = *Operation.Item;
			if (RefuseLinkOnTheWay(Item.Source))
			{
				return false;
			}
			if (FileManager.DirectoryExists(*Item.Source))
			{
				const FString Source = MakeFullPath(Item.Source);
				if (Operation.bStaged)
				{
					// A folder appears in the project in one move, so the editor never sees half a tree.
					const FString StageDir = TempDir / FString::FromInt(Index);
					const int32 FilesBefore = Result.Files.Num();
					const int32 DoneBefore = Done;
					if (CopyTree(Source, StageDir, Item.Dest) && MakeParentFolder(Operation.Target))
					{
						Step(TEXT("move-staged"));
						if (FileManager.Move(*Operation.Target, *StageDir, false, true, true, true))
						{
							return true;
						}
					}
					// This operation's own staging folder, just made, with copied files only (links are refused).
					FileManager.DeleteDirectory(*StageDir, false, true);
					Result.Files.SetNum(FilesBefore);
					Done = DoneBefore;
					if (IsCancelled() || bMetLink)
					{
						return false;
					}
				}
				return CopyTree(Source, Operation.Target, Item.Dest);
			}
			if (FileManager.FileExists(*Item.Source))
			{
				if (!MakeParentFolder(Operation.Target))
				{
					return false;
				}
				Step(TEXT("copy"), Operation.Target, Item.Source);
				if (!KolvexFileCopy::CopyFile(Operation.Target, Item.Source))
				{
					return false;
				}
				ReportFileWritten(Item.Dest);
				return true;
			}
			return false;
		}

		/** Makes the folder that will hold Target. */
		bool MakeParentFolder(const FString& Target)
		{
			Step(TEXT("folder"));
			return IFileManager::Get().MakeDirectory(*FPaths::GetPath(Target), true);
		}

		/**
		 * Undoes every announced change, last first: removes what it made and moves the replaced item back. The
		 * backup folder goes only when every replaced item is back; otherwise it holds the only copy of the user's
		 * files, stays, and Error names it. The journal goes once the roll-back is over.
		 */
		void RollBack()
		{
			const FKolvexJournalRollBack Outcome = KolvexInstallJournal::RollBack(Journal.Entries, Result.BackupDir, EKolvexRollBackBy::Run);
			if (!Outcome.KeptBackupDir.IsEmpty())
			{
				Result.Error += TEXT("; backup kept: ") + Outcome.KeptBackupDir;
				Result.bBackupKept = true;
				UE_LOG(LogKolvex, Warning, TEXT("Install roll-back kept the backup folder %s: an item in it could not be put back, or it holds a link"), *Outcome.KeptBackupDir);
			}
			RemoveJournal();
		}

		void CleanUp()
		{
			if (TempDir.IsEmpty())
			{
				return;
			}
			IFileManager& FileManager = IFileManager::Get();
			Step(TEXT("cleanup"));
			// The run made this folder and holds the install lock, so nobody else put anything into it.
			FileManager.DeleteDirectory(*TempDir, false, true);
			// Only an empty parent goes: another run may be using its own folder there.
			FileManager.DeleteDirectory(*KolvexFolders::GetTempRoot(ProjectDir), false, false);
		}

		/** Ends a run that had started writing: sets the error, undoes the run and removes its temporary folder. */
		bool Fail(const EKolvexExecuteFailure Failure, const FString& Error, const FString& Dest)
		{
			Result.bCancelled = IsCancelled();
			Result.Error = Result.bCancelled ? FString(TEXT("cancelled")) : Error;
			Result.Failure = Result.bCancelled ? EKolvexExecuteFailure::Cancelled : Failure;
			Result.FailedDest = Result.bCancelled ? FString() : Dest;
			RollBack();
			CleanUp();
			return false;
		}

		/** Ends a run that has changed nothing yet: sets the error only. */
		bool FailUnchanged(const EKolvexExecuteFailure Failure, const FString& Error)
		{
			Result.Error = Error;
			Result.Failure = Failure;
			return false;
		}

		/** Ends a run that has changed nothing yet as cancelled. */
		bool FailUnchangedCancelled()
		{
			Result.bCancelled = true;
			return FailUnchanged(EKolvexExecuteFailure::Cancelled, TEXT("cancelled"));
		}

		/** The highest path on the way to Target that does not exist yet; Target itself when its parent exists. */
		FString FindCreatedPath(const FString& Target) const
		{
			FString Current = Target;
			for (;;)
			{
				const FString Parent = FPaths::GetPath(Current);
				if (Parent.Len() < ProjectDir.Len() || KolvexInstallJournal::PathExists(Parent))
				{
					return Current;
				}
				Current = Parent;
			}
		}

		// The phases of a run, in order. Each returns true when the run goes on; on false, Result holds the failure.

		/** The plan's own refusals, before anything on disk is looked at. */
		bool CheckPlan(const FKolvexInstallPlan& Plan)
		{
			if (IsCancelled())
			{
				return FailUnchangedCancelled();
			}
			if (Plan.Problems.Num() > 0)
			{
				Result.Problems = Plan.Problems;
				return FailUnchanged(EKolvexExecuteFailure::PlanProblems, TEXT("the package has problems: ") + FString::Join(Plan.Problems, TEXT("; ")));
			}
			ProjectDir = Plan.ProjectDir.IsEmpty() ? FString() : MakeFullPath(Plan.ProjectDir);
			if (ProjectDir.IsEmpty() || Plan.Items.Num() == 0)
			{
				return FailUnchanged(EKolvexExecuteFailure::NothingToInstall, TEXT("nothing to install"));
			}
			PackageDir = Plan.PackageDir.IsEmpty() ? FString() : MakeFullPath(Plan.PackageDir);
			return true;
		}

		/**
		 * Takes the host project's install lock, held until the run ends. Everything from the first look at the target
		 * on happens under it, so a second editor's run neither judges a half-installed project nor undoes what this
		 * run made.
		 */
		bool LockHost(const FKolvexInstallHost& Host)
		{
			HostDir = Host.ProjectDir.IsEmpty() ? FString() : KolvexInstallJournal::NormaliseProjectDir(Host.ProjectDir);
			UserDataDir = Host.UserDataDir.IsEmpty() ? KolvexFolders::GetUserDataDir() : Host.UserDataDir;
			if (HostDir.IsEmpty())
			{
				return true;
			}
			// The lock file makes Saved/Kolvex when it is missing; a run refused before any change takes it away again.
			for (FString Folder = KolvexFolders::GetProjectDataDir(HostDir); Folder.Len() > HostDir.Len() && !KolvexInstallJournal::PathExists(Folder);
				 Folder = FPaths::GetPath(Folder))
			{
				MadeDataDir = Folder;
			}
			const FString LockPath = KolvexFolders::GetInstallLockPath(HostDir);
			EKolvexFileLockStatus Status = EKolvexFileLockStatus::Held;
			InstallLock = FKolvexFileLock::Acquire(LockPath, 0.0, CancelFlag, Status);
			if (Status == EKolvexFileLockStatus::Held)
			{
				// The user sees why nothing happens meanwhile; the wait is measured from that moment on. A shut-down
				// during the wait stops it: the editor must not hang on another editor's install.
				const double WaitEnd = FPlatformTime::Seconds() + KolvexInstall::InstallLockWaitSeconds;
				if (OnLockWait)
				{
					OnLockWait(true);
				}
				InstallLock = FKolvexFileLock::Acquire(LockPath, FMath::Max(0.0, WaitEnd - FPlatformTime::Seconds()), CancelFlag, Status);
				if (InstallLock.IsValid() && OnLockWait)
				{
					OnLockWait(false);
				}
			}
			if (InstallLock.IsValid())
			{
				return true;
			}
			if (IsCancelled() || Status == EKolvexFileLockStatus::Stopped)
			{
				return FailUnchangedCancelled();
			}
			const FString LockDir = FPaths::GetPath(LockPath);
			if (Status == EKolvexFileLockStatus::CannotOpen)
			{
				// Not another editor: nobody can hold a lock that cannot be made, and waiting would not change that.
				UE_LOG(LogKolvex, Warning, TEXT("The install lock cannot be made in %s: the folder cannot be written"), *LockDir);
				Result.FailedDest = LockDir;
				return FailUnchanged(EKolvexExecuteFailure::CannotWriteTo, TEXT("cannot write to ") + LockDir);
			}
			UE_LOG(LogKolvex, Warning, TEXT("Another install into %s did not end within %.0f s"), *HostDir, KolvexInstall::InstallLockWaitSeconds);
			return FailUnchanged(EKolvexExecuteFailure::OtherInstallRunning, TEXT("another editor is installing into this project"));
		}

		/** One operation per item that is written; every existing target needs a choice, and those without one are listed. */
		bool BuildOperations(const FKolvexInstallPlan& Plan, const FKolvexConflictChoices& Choices)
		{
			const FString ProjectPrefix = ProjectDir + TEXT("/");
			for (const FKolvexPlanItem& Item : Plan.Items)
			{
				FOperation Operation;
				Operation.Item = &Item;
				Operation.Target = MakeFullPath(ProjectPrefix + Item.Dest);
				if (!IsInsideProject(Operation.Target, ProjectPrefix))
				{
					// This refusal lists nothing: conflicts met on earlier items would offer choices for a plan that can never run.
					Result.Conflicts.Empty();
					Result.FailedDest = Item.Dest;
					return FailUnchanged(EKolvexExecuteFailure::OutsideProject, TEXT("outside the project: ") + Item.Dest);
				}
				// A link that leads nowhere is still the user's item at that place: it is replaced (moved to the backup as
				// the link it is) or skipped, never written through.
				if (KolvexInstallJournal::PathExists(Operation.Target) || KolvexFileLinks::IsLink(Operation.Target))
				{
					const EKolvexConflictChoice* Choice = Choices.Find(Item.Dest);
					if (Choice == nullptr)
					{
						Result.Conflicts.Add(Item.Dest);
						continue;
					}
					if (*Choice == EKolvexConflictChoice::Skip)
					{
						continue;
					}
					Operation.bReplace = true;
				}
				Operations.Add(MoveTemp(Operation));
			}
			if (Result.Conflicts.Num() > 0)
			{
				return FailUnchanged(EKolvexExecuteFailure::Conflicts, TEXT("conflicts without a choice"));
			}
			return true;
		}

		/** Looks at every operation before the first change: read-only targets and too long paths refuse the run. */
		bool Preflight()
		{
			// A new project's folder does not exist yet: nothing in it can be replaced, so its items go straight in.
			if (IFileManager::Get().DirectoryExists(*ProjectDir))
			{
				const FString Unique = FGuid::NewGuid().ToString(EGuidFormats::Short).Left(6);
				TempDir = MakeFullPath(KolvexFolders::GetTempRoot(ProjectDir) / Unique);
			}
			bool bAnyReplace = false;
			for (int32 Index = 0; Index < Operations.Num(); ++Index)
			{
				if (IsCancelled())
				{
					return FailUnchangedCancelled();
				}
				bAnyReplace = bAnyReplace || Operations[Index].bReplace;
				MeasureOperation(Operations[Index], Index);
			}
			if (UnlistedSources.Num() > 0)
			{
				// As for a link met in the copy, before anything changed.
				Result.FailedDest = UnlistedSources[0];
				return FailUnchanged(EKolvexExecuteFailure::CannotCopy, TEXT("cannot copy: ") + UnlistedSources[0]);
			}
			if (Result.ReadOnlyFiles.Num() > 0)
			{
				return FailUnchanged(EKolvexExecuteFailure::ReadOnly, TEXT("read-only: ") + FString::Join(Result.ReadOnlyFiles, TEXT(", ")));
			}
			if (Result.TooLongPaths.Num() > 0)
			{
				return FailUnchanged(EKolvexExecuteFailure::PathTooLong, TEXT("path too long: ") + FString::Join(Result.TooLongPaths, TEXT(", ")));
			}
			if (bAnyReplace)
			{
				Result.BackupDir = KolvexInstall::MakeBackupDir(ProjectDir);
			}
			if (Progress && Total >= 1)
			{
				Progress(0, Total);
			}
			return true;
		}

		/**
		 * Counts an operation's files into Total, notes its read-only targets and too long destinations, and stages a
		 * folder item only when every path in its staging folder fits.
		 */
		void MeasureOperation(FOperation& Operation, int32 Index)
		{
			if (Operation.bReplace)
			{
				FindReadOnlyFiles(Operation.Target, ProjectDir, Result.ReadOnlyFiles);
			}
			if (!ListSource(Operation.Item->Source, Operation.Files))
			{
				UnlistedSources.Add(Operation.Item->Dest);
			}
			Total += CountFiles(Operation.Files);
			Operation.bStaged = !TempDir.IsEmpty() && IFileManager::Get().DirectoryExists(*Operation.Item->Source);
			const FString StageDir = TempDir / FString::FromInt(Index);
			for (const FKolvexJournalFile& File : Operation.Files)
			{
				if (File.Size < 0)
				{
					continue;
				}
				const FString& Below = File.Path;
				const FString Destination = Operation.Target + Below;
				if (Destination.Len() >= KolvexLongPath::PlainLimit)
				{
					Result.TooLongPaths.Add(Destination);
				}
				if (Operation.bStaged && StageDir.Len() + Below.Len() >= KolvexLongPath::PlainLimit)
				{
					Operation.bStaged = false;
				}
			}
		}

		/**
		 * Saves the journal before the first change, so a process that dies from here on leaves enough on disk for
		 * the next start to finish or undo the run. A run without a host project keeps none.
		 */
		bool StartJournal(const FKolvexInstallOrigin& Origin, const FKolvexInstallFollowUp& FollowUp)
		{
			Journal.HostDir = HostDir;
			Journal.TargetDir = ProjectDir;
			Journal.BackupDir = Result.BackupDir;
			Journal.TempDir = TempDir;
			Journal.ResourceId = Origin.ResourceId;
			Journal.Version = Origin.Version;
			Journal.Title = Origin.Title;
			Journal.StartedAt = FDateTime::UtcNow();
			Journal.FollowUp = FollowUp;
			if (HostDir.IsEmpty())
			{
				return true;
			}
			if (IsCancelled())
			{
				return FailUnchangedCancelled();
			}
			if (!JournalFits())
			{
				UE_LOG(LogKolvex, Warning, TEXT("Install refused: its journal of %d operations would pass %lld bytes"), Operations.Num(), KolvexInstallJournal::MaxJournalBytes);
				return FailUnchanged(EKolvexExecuteFailure::JournalTooLarge, TEXT("too many files for one install"));
			}
			JournalPath = KolvexInstallJournal::MakeJournalPath(UserDataDir, HostDir);
			if (SaveJournal())
			{
				bChanging = true;
				return true;
			}
			RemoveJournal();
			return FailUnchanged(EKolvexExecuteFailure::CannotWriteRecord, TEXT("cannot write the install record"));
		}

		/** Whether the journal at its largest (every operation announced and done, the record stamped) stays in its limit. */
		bool JournalFits() const
		{
			FKolvexInstallJournal Largest = Journal;
			Largest.bApplied = true;
			Largest.RecordStamp = FDateTime::UtcNow().ToIso8601();
			for (const FOperation& Operation : Operations)
			{
				if (Operation.bReplace)
				{
					Largest.Entries.Add({ EKolvexJournalStep::Backup, Operation.Target, Result.BackupDir / Operation.Item->Dest });
				}
				FKolvexJournalEntry& Entry = Largest.Entries.AddDefaulted_GetRef();
				Entry.Target = Operation.Target;
				Entry.Path = Operation.Target;
				Entry.Files = Operation.Files;
				Entry.bDone = true;
				for (FKolvexJournalFile& File : Entry.Files)
				{
					File.WriteTime = MAX_int64;
				}
			}
			return KolvexInstallJournal::GetUtf8Size(KolvexInstallJournal::ToText(Largest)) <= KolvexInstallJournal::MaxJournalBytes;
		}

		/** After a refusal before any change: the Saved/Kolvex folder made for the lock goes, with the lock. */
		void RemoveMadeDataDir()
		{
			if (MadeDataDir.IsEmpty() || bChanging)
			{
				return;
			}
			InstallLock.Reset();
			IFileManager& FileManager = IFileManager::Get();
			FileManager.Delete(*KolvexFolders::GetInstallLockPath(HostDir), false, true, true);
			// Only empty folders: another editor may have begun to use the folder meanwhile.
			for (FString Folder = KolvexFolders::GetProjectDataDir(HostDir); Folder.Len() >= MadeDataDir.Len(); Folder = FPaths::GetPath(Folder))
			{
				FileManager.DeleteDirectory(*Folder, false, false);
			}
		}

		/** Writes every operation, each change announced in the journal first; a failure or a cancel undoes the run. */
		bool Apply()
		{
			for (int32 Index = 0; Index < Operations.Num(); ++Index)
			{
				if (!ApplyOperation(Operations[Index], Index))
				{
					return false;
				}
			}
			// The journal says from here on that every operation is applied, and a start after a crash completes the
			// run: a cancel that came too late is not honoured, so this process ends the way such a start would.
			CleanUp();
			return true;
		}

		bool ApplyOperation(FOperation& Operation, int32 Index)
		{
			const FString& Dest = Operation.Item->Dest;
			if (IsCancelled())
			{
				return Fail(EKolvexExecuteFailure::Cancelled, FString(), FString());
			}
			if (Operation.bReplace && !MoveToBackup(Operation))
			{
				return false;
			}
			Operation.CreatedPath = FindCreatedPath(Operation.Target);
			if (!Announce(Operation.bReplace ? EKolvexJournalStep::Replace : EKolvexJournalStep::Create, Operation.Target, Operation.CreatedPath, Operation.Files))
			{
				return Fail(EKolvexExecuteFailure::CannotWriteRecord, TEXT("cannot write the install record"), FString());
			}
			if (!WriteOperation(Operation, Index) || IsCancelled())
			{
				return Fail(EKolvexExecuteFailure::CannotCopy, TEXT("cannot copy: ") + Dest, Dest);
			}
			if (!MarkDone(Index == Operations.Num() - 1))
			{
				return Fail(EKolvexExecuteFailure::CannotWriteRecord, TEXT("cannot write the install record"), FString());
			}
			return true;
		}

		/**
		 * The last announced change is complete: its files' last-write times go into the journal, by which a later
		 * start tells the run's files from ones changed after the install. For the last change the same save says that
		 * every operation is applied, with the record's stamp: no crash can then fall between the last file in place
		 * and a journal that a start would complete.
		 */
		bool MarkDone(bool bLast)
		{
			if (JournalPath.IsEmpty())
			{
				return true;
			}
			FKolvexJournalEntry& Entry = Journal.Entries.Last();
			IFileManager& FileManager = IFileManager::Get();
			for (FKolvexJournalFile& File : Entry.Files)
			{
				if (File.Size >= 0)
				{
					File.WriteTime = FileManager.GetTimeStamp(*(Entry.Target + File.Path)).GetTicks();
				}
			}
			Entry.bDone = true;
			if (bLast)
			{
				Journal.bApplied = true;
				Journal.RecordStamp = FDateTime::UtcNow().ToIso8601();
			}
			Step(TEXT("journal"));
			return SaveJournal();
		}

		/** Moves a replaced target into the backup folder, announced first so that the roll-back can move it back. */
		bool MoveToBackup(const FOperation& Operation)
		{
			const FString& Dest = Operation.Item->Dest;
			const FString BackupPath = Result.BackupDir / Dest;
			if (!Announce(EKolvexJournalStep::Backup, Operation.Target, BackupPath))
			{
				return Fail(EKolvexExecuteFailure::CannotWriteRecord, TEXT("cannot write the install record"), FString());
			}
			Step(TEXT("backup"));
			if (!IFileManager::Get().Move(*BackupPath, *Operation.Target, false, false, true, true))
			{
				return Fail(EKolvexExecuteFailure::CannotMoveToBackup, TEXT("cannot move to the backup: ") + Dest, Dest);
			}
			Journal.Entries.Last().bMoved = true;
			return true;
		}

		/**
		 * Appends the install record; a record that cannot be written undoes the run. Then makes the engine switch that
		 * follows the record, before the journal goes: a start after a crash in between completes both.
		 */
		bool WriteRecord(const FKolvexInstallOrigin& Origin)
		{
			FKolvexInstallRecord Record;
			Record.ResourceId = Origin.ResourceId;
			Record.Version = Origin.Version;
			Record.InstalledAt = KolvexInstallJournal::GetRecordTime(Journal);
			Record.Files = Result.Files;
			Record.BackupDir = Result.BackupDir;
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(KolvexInstall::GetInstallRecordsPath(ProjectDir)), true);
			Step(TEXT("record"));
			if (!KolvexInstall::AppendInstallRecord(ProjectDir, Record))
			{
				// The run undoes itself: the journal first stops saying that it is applied, or a crash during the
				// roll-back would leave a start completing half of it.
				Journal.bApplied = false;
				Journal.RecordStamp.Empty();
				SaveJournal();
				// The temporary folder went when the writes ended; the roll-back appends to this error what it kept.
				TempDir.Empty();
				Result.Error = TEXT("cannot write the install record");
				Result.Failure = EKolvexExecuteFailure::CannotWriteRecord;
				RollBack();
				return false;
			}
			Step(TEXT("recorded"));
			KolvexInstall::SwitchEngine(Journal.FollowUp);
			RemoveJournal();
			return true;
		}
	};
}

namespace KolvexInstall
{
	FKolvexExecuteResult Execute(
		const FKolvexInstallPlan& Plan,
		const FKolvexConflictChoices& Choices,
		const FKolvexInstallOrigin& Origin,
		const FKolvexInstallProgress& Progress,
		const FKolvexStopFlag& CancelFlag)
	{
		const bool bHasFolder = !Plan.ProjectDir.IsEmpty() && IFileManager::Get().DirectoryExists(*Plan.ProjectDir);
		return Execute(Plan, Choices, Origin, Progress, CancelFlag, FKolvexInstallHost{ bHasFolder ? Plan.ProjectDir : FString(), FString() });
	}

	void SetInstallStepHook(FKolvexInstallStepHook Hook)
	{
		KolvexInstallExecutor::StepHook.Store(Hook);
	}

	FKolvexExecuteResult Execute(
		const FKolvexInstallPlan& Plan,
		const FKolvexConflictChoices& Choices,
		const FKolvexInstallOrigin& Origin,
		const FKolvexInstallProgress& Progress,
		const FKolvexStopFlag& CancelFlag,
		const FKolvexInstallHost& Host,
		const FKolvexInstallFollowUp& FollowUp,
		const FKolvexInstallLockWait& OnLockWait)
	{
		using namespace KolvexInstallExecutor;

		FKolvexExecuteResult Result;
		FRun Run(Result, Progress, CancelFlag, OnLockWait);
		// The run holds the install lock from LockHost on and lets it go when it ends here.
		Result.bOk = Run.CheckPlan(Plan)
			&& Run.LockHost(Host)
			&& Run.BuildOperations(Plan, Choices)
			&& Run.Preflight()
			&& Run.StartJournal(Origin, FollowUp)
			&& Run.Apply()
			&& Run.WriteRecord(Origin);
		if (!Result.bOk)
		{
			Run.RemoveMadeDataDir();
		}
		return Result;
	}

	TArray<FString> FindConflicts(const FKolvexInstallPlan& Plan)
	{
		TArray<FString> Conflicts;
		for (const FKolvexPlanItem& Item : Plan.Items)
		{
			const FString Dest = Plan.ProjectDir + TEXT("/") + Item.Dest;
			if (KolvexInstallJournal::PathExists(Dest) || KolvexFileLinks::IsLink(Dest))
			{
				Conflicts.Add(Item.Dest);
			}
		}
		return Conflicts;
	}
}
