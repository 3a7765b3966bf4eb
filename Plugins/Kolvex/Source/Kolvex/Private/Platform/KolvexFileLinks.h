#pragma once

#include "CoreMinimal.h"

/** What a look through a tree that never enters a link found below its folder. */
struct FKolvexTreeListing
{
	/** Plain files, placeholders and de-duplicated files included; never a link. */
	TArray<FString> Files;

	/** Folders, never a link to one. */
	TArray<FString> Folders;

	/** Links to files or folders (or to nothing), listed but not followed. */
	TArray<FString> Links;

	/** False when a folder of the tree could not be listed, so what it holds is missing here. */
	bool bComplete = true;
};

/**
 * Links in the file system, which the engine's file layer does not tell apart from what they point to: its tree
 * deletion and its walks (IterateDirectoryRecursively, FindFilesRecursive) enter a junction or a folder link as a
 * folder, so they read, and its deletion deletes, what it points to: the user's files anywhere on the disk.
 */
namespace KolvexFileLinks
{
	/**
	 * Whether Path itself is a link: a reparse point whose tag names another file or folder (a symbolic link or a
	 * junction, to a file, a folder or nothing). A cloud placeholder (a project in a synced folder) and a de-duplicated
	 * file are reparse points too, but they hold their own data and are no links. False for plain files and folders
	 * and where nothing exists. Any thread.
	 */
	bool IsLink(const FString& Path);

	/**
	 * Looks for a link at Path or anywhere below it, never entering one. False when a folder of the tree could not be
	 * listed, so what it holds is unknown; otherwise true, with the first link found in OutLink (empty when there is
	 * none, or nothing at Path). Any thread.
	 */
	bool FindLink(const FString& Path, FString& OutLink);

	/**
	 * FindLink for what is below Path only: Path itself may be a link, which is followed, as the engine's walks
	 * follow the folder they start at (a plugin folder linked into a project is that project's plugin). Any thread.
	 */
	bool FindLinkBelow(const FString& Path, FString& OutLink);

	/**
	 * Every file, folder and link below Path at any depth, never entering a link: the walk for a tree whose links may
	 * lead anywhere. Paths are Path joined with the names below it; nothing at Path gives an empty, complete listing.
	 * Any thread; blocks for the walk.
	 */
	FKolvexTreeListing ListTree(const FString& Path);

	/**
	 * Deletes the folder at Path with everything in it (the engine's tree deletion) unless a link is there or below
	 * it, or a folder below it cannot be looked through: such a tree stays whole and a Warning names the link. For
	 * every tree the plugin did not just make itself, which the user or another program may have put a link into.
	 * True when nothing is left at Path (nothing there before included). Any thread; the walk reads every folder.
	 *
	 * The look and the deletion are two steps: a link made in the tree after the look and before the engine's
	 * deletion reaches it is still followed. That window is accepted: the links this guards against are the ones a
	 * user set up beforehand (a shared folder linked into a project), which the look finds. Making one in that
	 * moment takes a program that already runs with the user's rights and could delete the same files itself.
	 */
	bool DeleteTreeUnlessLinked(const FString& Path);

	/**
	 * Looks for a link on the way from BaseDir down to Path: each folder strictly below BaseDir on the way, and Path
	 * itself. BaseDir and the folders above it are not looked at (a project moved to another drive through a junction
	 * is still the user's project). A Path that is not below BaseDir counts as linked, so nothing outside it is acted
	 * on. True with the link in OutLink when one is there. Any thread.
	 */
	bool FindLinkOnTheWay(const FString& BaseDir, const FString& Path, FString& OutLink);
}
