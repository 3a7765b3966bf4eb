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
				"DesktopPlatform",
				"EditorStyle",
				"Engine",
				"Json",
				"HTTP",
				"HTTPServer",
				"MainFrame",
				"Projects",
				"Settings",
				"Slate",
				"SlateCore",
				"Sockets",
				"ToolMenus",
				"UnrealEd",
				"WebBrowser",
				// The plugin's own ThirdParty module: libarchive and the compression libraries it reads through.
				"LibArchive",
			});

		AddEngineThirdPartyPrivateStaticDependencies(Target, "OpenSSL");
		PublicSystemLibraries.Add("Advapi32.lib");

		PublicDefinitions.Add("KOLVEX_SERVICE_HOST=\"brinmar.example\"");
	}
}
