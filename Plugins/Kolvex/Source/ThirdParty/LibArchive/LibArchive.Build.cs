using System.IO;
using UnrealBuildTool;

// libarchive with the compression libraries it reads through (zlib, bzip2, liblzma), linked statically into the
// Kolvex module. Neither the headers nor the Win64 libraries are kept in the repository: the README says how they are
// built and where they go (include/ and lib/Win64/ beside this file).
public class LibArchive : ModuleRules
{
	public LibArchive(ReadOnlyTargetRules Target) : base(Target)
	{
		Type = ModuleType.External;

		PublicSystemIncludePaths.Add(Path.Combine(ModuleDirectory, "include"));

		if (Target.Platform == UnrealTargetPlatform.Win64)
		{
			string LibraryDirectory = Path.Combine(ModuleDirectory, "lib", "Win64");
			PublicAdditionalLibraries.AddRange(
				new string[]
				{
					Path.Combine(LibraryDirectory, "archive_static.lib"),
					Path.Combine(LibraryDirectory, "zlibstatic.lib"),
					Path.Combine(LibraryDirectory, "bz2_static.lib"),
					Path.Combine(LibraryDirectory, "lzma_static.lib"),
				});

			// Without it archive.h declares its functions as imported from a DLL.
			PublicDefinitions.Add("LIBARCHIVE_STATIC");

			// libarchive's Windows build hashes and decrypts through the system's CNG.
			PublicSystemLibraries.Add("Bcrypt.lib");
		}
	}
}
