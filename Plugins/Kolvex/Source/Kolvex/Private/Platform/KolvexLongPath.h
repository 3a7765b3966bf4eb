#pragma once

#include "CoreMinimal.h"

/**
 * Paths for the plugin's own Win32 file calls. The engine's file layer takes paths of any length, so a deep project
 * (a long user name, a synced Documents folder, nested drives) has files whose paths pass Windows' plain limit of
 * MAX_PATH; the same paths must work where the plugin calls Windows itself (locks, records, journals, link checks).
 */
namespace KolvexLongPath
{
	/** The longest path Windows takes in its plain form is one shorter than this (MAX_PATH counts the final null). */
	constexpr int32 PlainLimit = 260;

	/**
	 * Path in the form a Win32 file call takes: absolute (a relative path against the engine's base folder, as the
	 * engine's file layer reads it), "." and ".." resolved ("C:/.." is "C:\" and "//server/share/.." is
	 * "\\server\share", as Windows resolves them), doubled separators dropped, "\" as the separator. From
	 * PlainLimit characters on, the long form: "\\?\" in front, or "\\?\UNC\server\share\..." for a network path;
	 * Windows takes that form as written, which is why everything is resolved first. A path already in a "\\?\" or
	 * "\\.\" form, and a bare drive ("C:", that drive's current folder), are returned as they are. Any thread.
	 */
	FString ToWin32(const FString& Path);
}
