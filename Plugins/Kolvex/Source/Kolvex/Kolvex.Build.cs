using UnrealBuildTool;

public class Kolvex : ModuleRules
{
	public Kolvex(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		PublicDependencyModuleNames.AddRange(
			new string[]
			{
				"Core",
				"CoreUObject",
			});

		PrivateDependencyModuleNames.AddRange(
			new string[]
			{
				"AssetTools",
				"Engine",
				"Json",
				"HTTP",
				"HTTPServer",
				"Projects",
				"Sockets",
				"UnrealEd",
				// The plugin's own ThirdParty module: libarchive and the compression libraries it reads through.
				"LibArchive",
			});

		AddEngineThirdPartyPrivateStaticDependencies(Target, "OpenSSL");
		PublicSystemLibraries.Add("Advapi32.lib");

		PublicDefinitions.Add("KOLVEX_SERVICE_HOST=\"brinmar.example\"");
	}
}
