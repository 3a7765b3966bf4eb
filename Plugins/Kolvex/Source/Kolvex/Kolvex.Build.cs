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
				"Json",
				"HTTP",
			});

		AddEngineThirdPartyPrivateStaticDependencies(Target, "OpenSSL");

		PublicDefinitions.Add("KOLVEX_SERVICE_HOST=\"brinmar.example\"");
	}
}
