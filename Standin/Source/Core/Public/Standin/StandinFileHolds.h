#pragma once

#include "CoreTypes.h"

/**
 * Stand-in hook: the table of files held open by Windows handles (CreateFileW) and by the engine's own file handles
 * (OpenRead, OpenWrite and the file manager's readers and writers, with the sharing the engine's Windows layer asks
 * for), which Core's file layer consults so that a held file behaves as on Windows. Core owns the table because the
 * file layer lives here and the Windows module depends on Core, not the reverse. A file is known by its identity (device and inode),
 * so a renamed file keeps its holds and its old path is free again. Thread-safe.
 *
 * A held file is never removed while it is held, whatever the sharing: Windows keeps a loaded module's file until the
 * module is unloaded, and a file deleted under an open handle stays in its folder, its name taken, until the last
 * handle is closed. Delete sharing lets the file be renamed (moved aside) while held, nothing more, so whoever deletes
 * a held file must expect it to stay and come back for it later.
 */
namespace StandinFileHolds
{
	/** Access bits of a hold or of a use, and the sharing bits a hold grants (the values of FILE_SHARE_*). */
	enum EFileUse : uint32
	{
		UseRead = 1,
		UseWrite = 2,
		UseDelete = 4,
		/**
		 * Removing the file for good (a delete, or a move that replaces it): no hold ever shares it. A copy onto the
		 * file rewrites it in place and needs write and delete sharing only.
		 */
		UseRemove = 8,
	};

	/**
	 * Adds a hold with the given access and sharing unless it conflicts with a hold already on the same file (either
	 * side's access not shared by the other side). Returns the hold's id (never 0), or 0 on a conflict.
	 */
	CORE_API uint64 Add(uint64 Device, uint64 Inode, uint32 Access, uint32 Share);

	/**
	 * Holds the file at Path as the module loader holds a loaded module's file: read, shared for reading and for
	 * renaming, so it may be moved aside but neither written nor removed. Returns the hold's id, 0 when the file is
	 * missing or its sharing conflicts with a hold already on it.
	 */
	CORE_API uint64 AddModuleHold(const char* Path);

	/** Removes a hold; false for an id that is not held. */
	CORE_API bool Remove(uint64 Id);

	/** Whether any hold exists now (the file layer checks nothing while none does). */
	CORE_API bool AnyHeld();

	/**
	 * Whether every hold on the file (device, inode) shares the uses (EFileUse bits) asked for. True when the file is
	 * not held at all.
	 */
	CORE_API bool Allows(uint64 Device, uint64 Inode, uint32 Uses);
}
