// Install planning: what a staged package holds and where each part of it goes in the project.

#include "Package/KolvexInstallPlanner.h"

#include "HAL/FileManager.h"
#include "Archive/KolvexArchiveExtractor.h"
#include "Package/KolvexPackageHeaders.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace KolvexInstallPlannerPrivate
{
	/** Case-insensitive order, ties broken by the exact code units so that the order does not depend on the listing. */
	bool PlannerPathLess(const FString& A, const FString& B)
	{
		const int32 Folded = A.Compare(B, ESearchCase::IgnoreCase);
		return Folded != 0 ? Folded < 0 : A.Compare(B, ESearchCase::CaseSensitive) < 0;
	}

	FString PlannerLowerExtension(const FString& Path)
	{
		return FPaths::GetExtension(Path).ToLower();
	}

	/**
	 * Whether Path's extension is Extension (".uplugin"), ignoring case: a path that ends so has that extension, as
	 * nothing after its last "." can be a "/". Spares the extension's copy on every file of large packages.
	 */
	bool PlannerHasExtension(const FString& Path, const TCHAR* Extension)
	{
		return Path.EndsWith(Extension, ESearchCase::IgnoreCase);
	}

	int32 PlannerCountSlashes(const FString& Path)
	{
		int32 Count = 0;
		for (const TCHAR Char : Path)
		{
			Count += Char == TEXT('/') ? 1 : 0;
		}
		return Count;
	}

	/**
	 * A name that is joined below Plugins/ or the project as one folder must stay that one folder: not empty, and left
	 * as it is by the path sanitiser (so no "..", ".", separators, reserved device names or trailing dots).
	 */
	bool IsPlannerSafeSegment(const FString& Segment)
	{
		return !Segment.IsEmpty()
			&& FKolvexArchiveExtractor::SanitizeRelativePath(Segment).Equals(Segment, ESearchCase::CaseSensitive);
	}

	/** The entries of one folder, files or sub-folders, in the case-insensitive order. */
	TArray<FString> ListPlannerFolder(const FString& Folder, const bool bFiles)
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *(Folder / TEXT("*")), bFiles, !bFiles);
		Names.Sort(&PlannerPathLess);
		return Names;
	}

	/** The actual name of Folder's sub-folder called Name ignoring case (a Windows package may spell it "content"). */
	FString FindPlannerSubFolder(const FString& Folder, const TCHAR* Name)
	{
		for (const FString& Entry : ListPlannerFolder(Folder, false))
		{
			if (Entry.Equals(Name, ESearchCase::IgnoreCase))
			{
				return Entry;
			}
		}
		return FString();
	}

	FString JoinPlannerPath(const FString& Folder, const FString& Name)
	{
		return Folder.IsEmpty() ? Name : Folder + TEXT("/") + Name;
	}

	/**
	 * The plan under construction and the package's files that no rule has taken yet. The files are kept sorted
	 * ignoring case, so everything below a folder, and every spelling of one path, is one contiguous run found by
	 * binary search: consuming a folder or finding a side file never walks the whole list, which keeps packages of
	 * tens of thousands of loose files linear.
	 */
	class FKolvexPlannerState
	{
	public:
		FKolvexInstallPlan Plan;

		FKolvexPlannerState(const FString& StageDir, const FString& ProjectDir)
		{
			Plan.PackageDir = FKolvexArchiveExtractor::MakeFullDirectory(StageDir);
			Plan.ProjectDir = FKolvexArchiveExtractor::MakeFullDirectory(ProjectDir);

			TArray<FString> Found;
			IFileManager::Get().FindFilesRecursive(Found, *Plan.PackageDir, TEXT("*"), true, false);
			const int32 PrefixLen = Plan.PackageDir.Len() + 1;
			Files.Reserve(Found.Num());
			for (const FString& Path : Found)
			{
				Files.Add(Path.RightChop(PrefixLen));
			}
			Files.Sort(&PlannerPathLess);
			bConsumed.Init(false, Files.Num());
		}

		int32 Num() const
		{
			return Files.Num();
		}

		const FString& File(const int32 Index) const
		{
			return Files[Index];
		}

		bool IsRemaining(const int32 Index) const
		{
			return !bConsumed[Index];
		}

		void ConsumeAt(const int32 Index)
		{
			bConsumed[Index] = true;
		}

		FString Absolute(const FString& Relative) const
		{
			return Relative.IsEmpty() ? Plan.PackageDir : Plan.PackageDir + TEXT("/") + Relative;
		}

		void AddItem(const FString& Source, const FString& Dest)
		{
			FKolvexPlanItem& Item = Plan.Items.AddDefaulted_GetRef();
			Item.Source = Source;
			Item.Dest = Dest;
		}

		void AddContent(const EKolvexPackageContent Flag)
		{
			Plan.Contents |= static_cast<uint8>(Flag);
		}

		/** Index of the first file that does not sort before Key ignoring case. */
		int32 LowerBound(const FString& Key) const
		{
			int32 Low = 0;
			int32 High = Files.Num();
			while (Low < High)
			{
				const int32 Mid = Low + (High - Low) / 2;
				if (Files[Mid].Compare(Key, ESearchCase::IgnoreCase) < 0)
				{
					Low = Mid + 1;
				}
				else
				{
					High = Mid;
				}
			}
			return Low;
		}

		/** The run of files below Folder: [OutFirst, return value). */
		int32 RangeBelow(const FString& Folder, int32& OutFirst) const
		{
			const FString Prefix = Folder + TEXT("/");
			OutFirst = LowerBound(Prefix);
			int32 End = OutFirst;
			while (End < Files.Num() && Files[End].StartsWith(Prefix, ESearchCase::IgnoreCase))
			{
				++End;
			}
			return End;
		}

		/** Removes every remaining file equal to Prefix or below it; the empty prefix removes them all. */
		void Consume(const FString& Prefix)
		{
			if (Prefix.IsEmpty())
			{
				bConsumed.Init(true, Files.Num());
				return;
			}
			for (int32 Index = LowerBound(Prefix);
				 Index < Files.Num() && Files[Index].Equals(Prefix, ESearchCase::IgnoreCase); ++Index)
			{
				bConsumed[Index] = true;
			}
			int32 First = 0;
			const int32 End = RangeBelow(Prefix, First);
			for (int32 Index = First; Index < End; ++Index)
			{
				bConsumed[Index] = true;
			}
		}

		/** The first remaining file whose path equals Path ignoring case, or INDEX_NONE. */
		int32 FindRemaining(const FString& Path) const
		{
			for (int32 Index = LowerBound(Path);
				 Index < Files.Num() && Files[Index].Equals(Path, ESearchCase::IgnoreCase); ++Index)
			{
				if (!bConsumed[Index])
				{
					return Index;
				}
			}
			return INDEX_NONE;
		}

		/** Whether the package holds Relative as a file or as a folder with files, in any letter case. */
		bool Holds(const FString& Relative) const
		{
			if (Relative.IsEmpty())
			{
				return Files.Num() > 0;
			}
			const int32 Index = LowerBound(Relative);
			if (Index < Files.Num() && Files[Index].Equals(Relative, ESearchCase::IgnoreCase))
			{
				return true;
			}
			int32 First = 0;
			return RangeBelow(Relative, First) > First;
		}

		/** A folder some of whose files were all taken by an earlier rule (a plugin inside a Content folder). */
		bool IsFolderUsedUp(const FString& Folder) const
		{
			int32 First = 0;
			const int32 End = RangeBelow(Folder, First);
			for (int32 Index = First; Index < End; ++Index)
			{
				if (!bConsumed[Index])
				{
					return false;
				}
			}
			return End > First;
		}

	private:
		/** Package-relative paths, "/" separators, sorted by PlannerPathLess. */
		TArray<FString> Files;
		TArray<bool> bConsumed;
	};

	/** Whether the project already has a folder Plugins/<Root>; asked once per root. */
	class FKolvexProjectPluginFolders
	{
	public:
		explicit FKolvexProjectPluginFolders(const FString& ProjectDir)
			: PluginsDir(ProjectDir / TEXT("Plugins"))
		{
		}

		bool Contains(const FString& Root)
		{
			if (const bool* const Known = Exists.Find(Root))
			{
				return *Known;
			}
			const bool bExists = IFileManager::Get().DirectoryExists(*(PluginsDir / Root));
			Exists.Add(Root, bExists);
			return bExists;
		}

	private:
		FString PluginsDir;
		TMap<FString, bool> Exists;
	};

	/** Maps the package-relative Content folder Folder: its sub-folders, then its files, onto the project's Content. */
	void MapPlannerContentFolder(FKolvexPlannerState& State, const FString& Folder)
	{
		const FString Absolute = State.Absolute(Folder);
		for (const FString& Name : ListPlannerFolder(Absolute, false))
		{
			// A sub-folder whose files were all placed already (a plugin kept inside the Content folder) would
			// install them a second time.
			if (State.IsFolderUsedUp(JoinPlannerPath(Folder, Name)))
			{
				continue;
			}
			State.AddItem(Absolute / Name, TEXT("Content/") + Name);
		}
		for (const FString& Name : ListPlannerFolder(Absolute, true))
		{
			State.AddItem(Absolute / Name, TEXT("Content/") + Name);
		}
		State.AddContent(EKolvexPackageContent::Content);
		State.Consume(Folder);
	}

	/** Places every plugin folder below Root (the whole package when Root is empty), shallowest descriptor first. */
	void MapPlannerPlugins(FKolvexPlannerState& State, const FString& Root)
	{
		int32 First = 0;
		int32 End = State.Num();
		if (!Root.IsEmpty())
		{
			End = State.RangeBelow(Root, First);
		}
		TArray<int32> Descriptors;
		for (int32 Index = First; Index < End; ++Index)
		{
			if (State.IsRemaining(Index) && PlannerHasExtension(State.File(Index), TEXT(".uplugin")))
			{
				Descriptors.Add(Index);
			}
		}
		// Fewest "/" first; the stable sort keeps the path order among equals.
		Descriptors.StableSort([&State](const int32 A, const int32 B)
			{
				return PlannerCountSlashes(State.File(A)) < PlannerCountSlashes(State.File(B));
			});

		FKolvexInstallPlan& Plan = State.Plan;
		for (const int32 Index : Descriptors)
		{
			if (!State.IsRemaining(Index))
			{
				continue;
			}
			const FString Descriptor = State.File(Index);
			const FString Folder = FPaths::GetPath(Descriptor);
			const FString Name = FPaths::GetBaseFilename(Descriptor);
			// ".uplugin" or "..uplugin" would name Plugins/ itself: the folder is claimed, but nothing is placed.
			if (!IsPlannerSafeSegment(Name))
			{
				Plan.Problems.Add(FString::Printf(TEXT("%s: unusable plugin name %s"), *Descriptor, *Name));
				State.Consume(Folder);
				continue;
			}
			if (Plan.PluginNames.Contains(Name))
			{
				Plan.Problems.Add(FString::Printf(TEXT("%s: a second plugin named %s"), *Descriptor, *Name));
			}
			Plan.PluginNames.Add(Name);
			State.AddItem(State.Absolute(Folder), TEXT("Plugins/") + Name);
			State.AddContent(EKolvexPackageContent::Plugins);
			State.Consume(Folder);
		}
	}

	/** Maps every Content folder, the shortest first, until no remaining file lies in one. */
	void MapPlannerContentFolders(FKolvexPlannerState& State)
	{
		struct FCandidate
		{
			int32 FileIndex;
			int32 Length;
		};
		// A file's candidate never changes while the file remains, so each is found once.
		TArray<FCandidate> Candidates;
		for (int32 Index = 0; Index < State.Num(); ++Index)
		{
			if (!State.IsRemaining(Index))
			{
				continue;
			}
			const FString& Path = State.File(Index);
			int32 Start = 0;
			for (int32 Pos = 0; Pos < Path.Len(); ++Pos)
			{
				if (Path[Pos] != TEXT('/'))
				{
					continue;
				}
				// Only parts followed by "/" are tested: the last part is the file's own name.
				if (Pos - Start == 7 && FCString::Strnicmp(*Path + Start, TEXT("Content"), 7) == 0)
				{
					Candidates.Add({ Index, Pos });
					break;
				}
				Start = Pos + 1;
			}
		}
		// Shortest first; among equals the first file in order, as a later candidate wins only when shorter.
		Candidates.StableSort([](const FCandidate& A, const FCandidate& B)
			{
				return A.Length < B.Length;
			});
		for (const FCandidate& Candidate : Candidates)
		{
			if (State.IsRemaining(Candidate.FileIndex))
			{
				MapPlannerContentFolder(State, State.File(Candidate.FileIndex).Left(Candidate.Length));
			}
		}
	}

	/** Places each remaining package file by the package name in its header, with its side files beside it. */
	void MapPlannerLoosePackages(FKolvexPlannerState& State)
	{
		FKolvexInstallPlan& Plan = State.Plan;
		FKolvexProjectPluginFolders ProjectPlugins(Plan.ProjectDir);
		for (int32 Index = 0; Index < State.Num(); ++Index)
		{
			if (!State.IsRemaining(Index)
				|| !KolvexInstall::PackageExtensions.Contains(PlannerLowerExtension(State.File(Index))))
			{
				continue;
			}
			const FString& File = State.File(Index);
			const FString Source = State.Absolute(File);
			const FKolvexPackageInfo Info = KolvexDetect::ReadPackageInfo(Source);
			State.ConsumeAt(Index);
			if (!Info.bValid)
			{
				Plan.Problems.Add(Info.bNewerEngine
						? FString::Printf(TEXT("%s: saved by a newer engine"), *File)
						: FString::Printf(TEXT("%s: its package name cannot be read"), *File));
				continue;
			}

			// "/Game/Props/Rock": mount root "Game", rest "Props/Rock". Both end up in a destination path, so
			// neither may climb out of it or name a folder that Windows would read differently.
			const FString Name = Info.PackageName.RightChop(1);
			FString Root;
			FString Rest;
			if (!Name.Split(TEXT("/"), &Root, &Rest))
			{
				Root = Name;
			}
			if (!IsPlannerSafeSegment(Root) || Rest.IsEmpty()
				|| !FKolvexArchiveExtractor::SanitizeRelativePath(Rest).Equals(Rest, ESearchCase::IgnoreCase))
			{
				Plan.Problems.Add(FString::Printf(TEXT("%s: unusable package name %s"), *File, *Info.PackageName));
				continue;
			}

			FString Base;
			if (Root.Equals(TEXT("Game"), ESearchCase::IgnoreCase))
			{
				Base = TEXT("Content/") + Rest;
			}
			else if (Plan.PluginNames.Contains(Root) || ProjectPlugins.Contains(Root))
			{
				Base = TEXT("Plugins/") + Root + TEXT("/Content/") + Rest;
			}
			else
			{
				Plan.Problems.Add(FString::Printf(TEXT("%s: saved in plugin %s, which this project does not have"),
					*File, *Root));
				continue;
			}

			const FString Extension = FPaths::GetExtension(File);
			State.AddItem(Source, Base + TEXT(".") + Extension);
			const FString Stem = File.LeftChop(Extension.Len() + 1);
			for (const FString& SideExtension : KolvexInstall::PackageSideExtensions)
			{
				const int32 Side = State.FindRemaining(Stem + TEXT(".") + SideExtension);
				if (Side != INDEX_NONE)
				{
					State.AddItem(State.Absolute(State.File(Side)), Base + TEXT(".") + SideExtension);
					State.ConsumeAt(Side);
				}
			}
			State.AddContent(EKolvexPackageContent::LooseAssets);
		}
	}

	/** "<ini file name> [<section>]" for every section header of the Default*.ini files directly in ConfigDir. */
	void ReadPlannerConfigSections(const FString& ConfigDir, TArray<FString>& OutSections)
	{
		for (const FString& Name : ListPlannerFolder(ConfigDir, true))
		{
			if (!Name.StartsWith(TEXT("Default"), ESearchCase::IgnoreCase)
				|| PlannerLowerExtension(Name) != TEXT("ini"))
			{
				continue;
			}
			TArray<FString> Lines;
			if (!FFileHelper::LoadFileToStringArray(Lines, *(ConfigDir / Name)))
			{
				continue;
			}
			for (const FString& Line : Lines)
			{
				const FString Trimmed = Line.TrimStartAndEnd();
				if (Trimmed.StartsWith(TEXT("[")) && Trimmed.EndsWith(TEXT("]")))
				{
					OutSections.Add(Name + TEXT(" ") + Trimmed);
				}
			}
		}
	}

	/** A package that is one project: its Content, its plugins and its config sections; the rest of it is dropped. */
	void MapPlannerCompleteProject(FKolvexPlannerState& State, const FString& ProjectFile)
	{
		FKolvexInstallPlan& Plan = State.Plan;
		Plan.ProjectFile = State.Absolute(ProjectFile);
		State.AddContent(EKolvexPackageContent::CompleteProject);

		const FString Folder = FPaths::GetPath(ProjectFile);
		const FString AbsoluteFolder = State.Absolute(Folder);
		const FString ContentName = FindPlannerSubFolder(AbsoluteFolder, TEXT("Content"));
		if (!ContentName.IsEmpty())
		{
			MapPlannerContentFolder(State, JoinPlannerPath(Folder, ContentName));
		}
		MapPlannerPlugins(State, JoinPlannerPath(Folder, TEXT("Plugins")));
		const FString ConfigName = FindPlannerSubFolder(AbsoluteFolder, TEXT("Config"));
		if (!ConfigName.IsEmpty())
		{
			ReadPlannerConfigSections(AbsoluteFolder / ConfigName, Plan.ConfigSections);
		}
		State.Consume(Folder);
	}

	/** Media files to import, but only from a package that holds nothing else to place and no problem. */
	void MapPlannerSourceMedia(FKolvexPlannerState& State)
	{
		TArray<int32> Media;
		for (int32 Index = 0; Index < State.Num(); ++Index)
		{
			if (State.IsRemaining(Index)
				&& KolvexInstall::SourceMediaExtensions.Contains(PlannerLowerExtension(State.File(Index))))
			{
				Media.Add(Index);
			}
		}
		FKolvexInstallPlan& Plan = State.Plan;
		if (Media.Num() == 0 || Plan.Items.Num() > 0 || Plan.Problems.Num() > 0)
		{
			return;
		}
		for (const int32 Index : Media)
		{
			Plan.SourceMedia.Add(State.Absolute(State.File(Index)));
			State.ConsumeAt(Index);
		}
		State.AddContent(EKolvexPackageContent::SourceMedia);
	}

	void AddPlannerUnsupportedProblem(FKolvexInstallPlan& Plan)
	{
		// A set beside the list keeps a package of thousands of distinct extensions linear; the list keeps their order.
		TArray<FString> Extensions;
		TSet<FString> SeenExtensions;
		for (const FString& Leftover : Plan.Leftovers)
		{
			FString Extension = TEXT(".") + PlannerLowerExtension(Leftover);
			bool bAlreadySeen = false;
			SeenExtensions.Add(Extension, &bAlreadySeen);
			if (!bAlreadySeen)
			{
				Extensions.Add(MoveTemp(Extension));
			}
		}
		Plan.Contents = static_cast<uint8>(EKolvexPackageContent::Unsupported);
		Plan.Problems.Add(FString(TEXT("nothing in this package can be installed automatically (found: "))
			+ FString::Join(Extensions, TEXT(", ")) + TEXT(")"));
	}

	void AddPlannerDuplicateProblems(FKolvexInstallPlan& Plan)
	{
		TSet<FString> Destinations;
		for (const FKolvexPlanItem& Item : Plan.Items)
		{
			if (Destinations.Contains(Item.Dest))
			{
				Plan.Problems.Add(
					FString::Printf(TEXT("%s: two files in the package go to the same place"), *Item.Dest));
			}
			else
			{
				Destinations.Add(Item.Dest);
			}
		}
	}

	/**
	 * An item whose destination lies inside another item's (a loose Content/Props/Rock.uasset below a Content/Props
	 * folder item) cannot be settled on its own: the outer item's backup and copy take the inner path with them, so
	 * a choice made for the inner item would be lost, or its backup would land inside the outer one's. That is a
	 * problem when the outer tree brings the same path as well, or when the project has it already; otherwise the
	 * inner item only adds a file the outer tree lacks and installs as it is.
	 */
	void AddPlannerNestedProblems(const FKolvexPlannerState& State, FKolvexInstallPlan& Plan)
	{
		// FString keys compare ignoring case, as the duplicate check does; the first item of a destination stands for it.
		TMap<FString, int32> ItemByDest;
		for (int32 Index = 0; Index < Plan.Items.Num(); ++Index)
		{
			if (!ItemByDest.Contains(Plan.Items[Index].Dest))
			{
				ItemByDest.Add(Plan.Items[Index].Dest, Index);
			}
		}
		IFileManager& FileManager = IFileManager::Get();
		const int32 PackagePrefixLen = Plan.PackageDir.Len() + 1;
		for (const FKolvexPlanItem& Inner : Plan.Items)
		{
			// Every "/" of the destination ends one folder on its way; each is looked up as a whole destination.
			for (int32 Slash = 0; Slash < Inner.Dest.Len(); ++Slash)
			{
				if (Inner.Dest[Slash] != TEXT('/'))
				{
					continue;
				}
				const int32* const OuterIndex = ItemByDest.Find(Inner.Dest.Left(Slash));
				if (OuterIndex == nullptr)
				{
					continue;
				}
				const FKolvexPlanItem& Outer = Plan.Items[*OuterIndex];
				const FString Below = Inner.Dest.RightChop(Slash + 1);
				const FString OuterSource = Outer.Source.Len() > Plan.PackageDir.Len()
					? Outer.Source.RightChop(PackagePrefixLen)
					: FString();
				if (State.Holds(JoinPlannerPath(OuterSource, Below)))
				{
					Plan.Problems.Add(
						FString::Printf(TEXT("%s: two files in the package go to the same place"), *Inner.Dest));
				}
				const FString InProject = Plan.ProjectDir / Inner.Dest;
				if (FileManager.FileExists(*InProject) || FileManager.DirectoryExists(*InProject))
				{
					Plan.Problems.Add(FString::Printf(TEXT("%s: lies inside %s, which the package also installs"),
						*Inner.Dest, *Outer.Dest));
				}
			}
		}
	}
}

namespace KolvexInstall
{
	FKolvexInstallPlan Classify(const FString& StageDir, const FString& ProjectDir)
	{
		using namespace KolvexInstallPlannerPrivate;

		FKolvexPlannerState State(StageDir, ProjectDir);
		FKolvexInstallPlan& Plan = State.Plan;

		TArray<FString> ProjectFiles;
		for (int32 Index = 0; Index < State.Num(); ++Index)
		{
			if (PlannerHasExtension(State.File(Index), TEXT(".uproject")))
			{
				ProjectFiles.Add(State.File(Index));
			}
		}
		if (ProjectFiles.Num() > 1)
		{
			Plan.Problems.Add(TEXT("more than one .uproject: ") + FString::Join(ProjectFiles, TEXT(", ")));
		}
		else if (ProjectFiles.Num() == 1)
		{
			MapPlannerCompleteProject(State, ProjectFiles[0]);
		}
		else
		{
			MapPlannerPlugins(State, FString());
			MapPlannerContentFolders(State);
			MapPlannerLoosePackages(State);
		}

		MapPlannerSourceMedia(State);

		for (int32 Index = 0; Index < State.Num(); ++Index)
		{
			if (State.IsRemaining(Index))
			{
				Plan.Leftovers.Add(State.File(Index));
			}
		}

		if (Plan.Contents == 0 && Plan.Problems.Num() == 0)
		{
			AddPlannerUnsupportedProblem(Plan);
		}
		AddPlannerDuplicateProblems(Plan);
		AddPlannerNestedProblems(State, Plan);
		return MoveTemp(Plan);
	}

	FKolvexInstallPlan ClassifyAsNewProject(const FKolvexInstallPlan& Plan, const FString& ParentDir)
	{
		using namespace KolvexInstallPlannerPrivate;

		FKolvexInstallPlan Result;
		Result.Contents = static_cast<uint8>(EKolvexPackageContent::CompleteProject);
		Result.PackageDir = Plan.PackageDir;
		Result.ProjectFile = Plan.ProjectFile;
		Result.Problems = Plan.Problems;
		if (Plan.ProjectFile.IsEmpty())
		{
			Result.Problems.Add(TEXT("the package is not a complete project"));
			return Result;
		}

		// The new folder is named after the project file: a name that is no single safe folder (".uproject",
		// "..uproject") would make it the parent folder itself, or one outside it.
		const FString Name = FPaths::GetBaseFilename(Plan.ProjectFile);
		if (!IsPlannerSafeSegment(Name))
		{
			const FString File = Plan.ProjectFile.StartsWith(Plan.PackageDir + TEXT("/"))
				? Plan.ProjectFile.RightChop(Plan.PackageDir.Len() + 1)
				: Plan.ProjectFile;
			Result.Problems.Add(FString::Printf(TEXT("%s: unusable project name %s"), *File, *Name));
			return Result;
		}

		Result.ProjectDir = FKolvexArchiveExtractor::MakeFullDirectory(ParentDir / Name);
		IFileManager& FileManager = IFileManager::Get();
		if (FileManager.DirectoryExists(*Result.ProjectDir) || FileManager.FileExists(*Result.ProjectDir))
		{
			Result.Problems.Add(FString::Printf(TEXT("%s already exists"), *Result.ProjectDir));
		}

		const FString Folder = FPaths::GetPath(Plan.ProjectFile);
		for (const FString& Name : ListPlannerFolder(Folder, false))
		{
			if (!ProjectSkipFolders.Contains(Name))
			{
				FKolvexPlanItem& Item = Result.Items.AddDefaulted_GetRef();
				Item.Source = Folder / Name;
				Item.Dest = Name;
			}
		}
		for (const FString& Name : ListPlannerFolder(Folder, true))
		{
			FKolvexPlanItem& Item = Result.Items.AddDefaulted_GetRef();
			Item.Source = Folder / Name;
			Item.Dest = Name;
		}
		return Result;
	}
}
