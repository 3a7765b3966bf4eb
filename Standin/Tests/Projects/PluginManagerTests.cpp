#include "ProjectsTestSupport.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Misc/Paths.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinProjects.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
	std::string PluginText(const char* EnabledByDefault, const char* References = "")
	{
		std::string Text = "{ \"FileVersion\": 3, \"VersionName\": \"2.0\", \"Modules\": [ { \"Name\": \"M\", \"Type\": \"Runtime\" } ]";
		if (EnabledByDefault[0] != 0)
		{
			Text += std::string(", \"EnabledByDefault\": ") + EnabledByDefault;
		}
		if (References[0] != 0)
		{
			Text += std::string(", \"Plugins\": [ ") + References + " ]";
		}
		return Text + " }";
	}

	/** Name -> enabled, for every discovered plugin, and the discovery order. */
	std::map<std::string, bool> Inventory(std::vector<std::string>& OutOrder)
	{
		std::map<std::string, bool> Result;
		for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetDiscoveredPlugins())
		{
			OutOrder.push_back(ToUtf8(Plugin->GetName()));
			Result[ToUtf8(Plugin->GetName())] = Plugin->IsEnabled();
		}
		return Result;
	}

	class FPluginManagerTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// Engine plugins: off by default unless they say otherwise.
			Tree.Write("Engine/Plugins/Runtime/WebBrowserWidget/WebBrowserWidget.uplugin", PluginText("false"));
			Tree.Write("Engine/Plugins/Runtime/Water/Water.uplugin", PluginText("false"));
			Tree.Write("Engine/Plugins/Editor/AutoOn/AutoOn.uplugin", PluginText("true"));
			Tree.Write("Engine/Plugins/Other/Unspecified/Unspecified.uplugin", PluginText(""));
			Tree.Write("Engine/Plugins/Runtime/Chained/Chained.uplugin", PluginText("false"));
			Tree.Write("Engine/Plugins/Runtime/Shadow/Shadow.uplugin", PluginText("false"));
			Tree.Write("Engine/Plugins/Runtime/ProjectOff/ProjectOff.uplugin", PluginText("true"));

			// Project plugins: on by default; found at any depth, not below a folder that holds a descriptor.
			Tree.Write("Game/Plugins/Kolvex/Kolvex.uplugin", PluginText("", "{ \"Name\": \"WebBrowserWidget\", \"Enabled\": true }, { \"Name\": \"Absent\", \"Enabled\": true, \"Optional\": true }"));
			Tree.Write("Game/Plugins/Kolvex/Sub/Hidden/Hidden.uplugin", PluginText(""));
			Tree.Write("Game/Plugins/Group/Deep/Nested/Nested.uplugin", PluginText("", "{ \"Name\": \"Chained\", \"Enabled\": true }"));
			Tree.Write("Game/Plugins/Off/Off.uplugin", PluginText("false"));
			Tree.Write("Game/Plugins/Broken/Broken.uplugin", "{ \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"M\" } ] }");
			Tree.Write("Game/Plugins/Shadow/Shadow.uplugin", PluginText(""));
			Tree.Write("Outside/Linked/Linked.uplugin", PluginText(""));
			std::filesystem::create_directory_symlink(std::filesystem::path(Tree.Root) / "Outside/Linked", std::filesystem::path(Tree.Root) / "Game/Plugins/Linked");

			ProjectFile = Tree.Write("Game/Game.uproject",
				"{ \"FileVersion\": 3, \"EngineAssociation\": \"4.26\", \"Custom\": { \"keep\": [1, 2] },"
				" \"Plugins\": [ { \"Name\": \"Kolvex\", \"Enabled\": true }, { \"Name\": \"ProjectOff\", \"Enabled\": false } ],"
				" \"Description\": \"after\" }");
			StandinProjects::Initialize(Tree.Path("Engine/"), ProjectFile);
		}

		virtual void TearDown() override
		{
			StandinProjects::Initialize(TEXT(""), TEXT(""));
		}

		FProjectsTestTree Tree;
		FString ProjectFile;
	};
}

// Discovery order, the enabled rules (defaults, project references, what enabled plugins need) and look-ups.
TEST_F(FPluginManagerTest, DiscoveryAndEnabledRules)
{
	std::vector<std::string> Order;
	const std::map<std::string, bool> Plugins = Inventory(Order);
	// Engine plugins, then project plugins, each sorted by descriptor path; the project's "Shadow" hides the engine's.
	const std::vector<std::string> ExpectedOrder =
	{
		"AutoOn", "Unspecified", "Chained", "ProjectOff", "Water", "WebBrowserWidget",
		"Nested", "Kolvex", "Linked", "Off", "Shadow",
	};
	EXPECT_EQ(Order, ExpectedOrder);

	const std::map<std::string, bool> ExpectedStates =
	{
		{ "AutoOn", true }, { "Unspecified", false }, { "Chained", true }, { "ProjectOff", false }, { "Water", false },
		{ "WebBrowserWidget", true }, { "Nested", true }, { "Kolvex", true }, { "Linked", true }, { "Off", false },
		{ "Shadow", true },
	};
	EXPECT_EQ(Plugins, ExpectedStates);

	const TSharedPtr<IPlugin> Kolvex = IPluginManager::Get().FindPlugin(TEXT("kolvex"));
	ASSERT_TRUE(Kolvex.IsValid());
	EXPECT_EQ(ToUtf8(Kolvex->GetName()), "Kolvex");
	EXPECT_EQ(ToUtf8(Kolvex->GetBaseDir()), ToUtf8(Tree.Path("Game/Plugins/Kolvex")));
	EXPECT_EQ(ToUtf8(Kolvex->GetContentDir()), ToUtf8(Tree.Path("Game/Plugins/Kolvex/Content")));
	EXPECT_EQ(ToUtf8(Kolvex->GetDescriptor().VersionName), "2.0");
	EXPECT_EQ(Kolvex->GetLoadedFrom(), EPluginLoadedFrom::Project);
	EXPECT_EQ(ToUtf8(IPluginManager::Get().FindPlugin(TEXT("Linked"))->GetBaseDir()), ToUtf8(Tree.Path("Game/Plugins/Linked")));
	EXPECT_EQ(IPluginManager::Get().FindPlugin(TEXT("Shadow"))->GetLoadedFrom(), EPluginLoadedFrom::Project);
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Hidden")).IsValid());
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Broken")).IsValid());
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Nope")).IsValid());
	EXPECT_EQ(IPluginManager::Get().GetEnabledPlugins().Num(), 7);
}

// The repository's own engine folder and host project: the web browser plugin is on only because Kolvex asks.
TEST(PluginManagerRepository, WebBrowserWidgetEnabledThroughKolvex)
{
	const FString Root = TEXT(STANDIN_SOURCE_ROOT);
	StandinProjects::Initialize(Root / TEXT("Standin/Engine"), Root / TEXT("KolvexDev.uproject"));
	const TSharedPtr<IPlugin> WebBrowser = IPluginManager::Get().FindPlugin(TEXT("WebBrowserWidget"));
	const TSharedPtr<IPlugin> Water = IPluginManager::Get().FindPlugin(TEXT("Water"));
	const TSharedPtr<IPlugin> Kolvex = IPluginManager::Get().FindPlugin(TEXT("Kolvex"));
	ASSERT_TRUE(WebBrowser.IsValid());
	ASSERT_TRUE(Water.IsValid());
	ASSERT_TRUE(Kolvex.IsValid());
	EXPECT_EQ(WebBrowser->GetDescriptor().EnabledByDefault, EPluginEnabledByDefault::Disabled);
	EXPECT_TRUE(WebBrowser->IsEnabled());
	EXPECT_FALSE(Water->IsEnabled());
	EXPECT_TRUE(Kolvex->IsEnabled());
	EXPECT_EQ(ToUtf8(Kolvex->GetBaseDir()), ToUtf8(Root / TEXT("Plugins/Kolvex")));

	// Without Kolvex's descriptor nothing asks for the browser plugin.
	StandinProjects::Initialize(Root / TEXT("Standin/Engine"), TEXT(""));
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("WebBrowserWidget"))->IsEnabled());
	EXPECT_EQ(IProjectManager::Get().GetCurrentProject(), nullptr);
	StandinProjects::Initialize(TEXT(""), TEXT(""));
}

// SetPluginEnabled edits only the in-memory descriptor, with the refusals and the call record.
TEST_F(FPluginManagerTest, SetPluginEnabled)
{
	IProjectManager& Projects = IProjectManager::Get();
	ASSERT_NE(Projects.GetCurrentProject(), nullptr);
	FText FailReason;
	EXPECT_TRUE(Projects.SetPluginEnabled(TEXT("water"), true, FailReason));
	EXPECT_TRUE(Projects.SetPluginEnabled(TEXT("KOLVEX"), false, FailReason));
	EXPECT_TRUE(Projects.SetPluginEnabled(TEXT("NeverHeardOf"), false, FailReason));
	EXPECT_FALSE(Projects.SetPluginEnabled(TEXT("NeverHeardOf"), true, FailReason));
	EXPECT_EQ(ToUtf8(FailReason.ToString()), "The plugin could not be found.");
	StandinProjects::SetRefusal(TEXT("Off"), FText::FromString(TEXT("Refused for the test.")));
	EXPECT_FALSE(Projects.SetPluginEnabled(TEXT("off"), true, FailReason));
	EXPECT_EQ(ToUtf8(FailReason.ToString()), "Refused for the test.");

	const TArray<FPluginReferenceDescriptor>& References = Projects.GetCurrentProject()->Plugins;
	ASSERT_EQ(References.Num(), 4);
	EXPECT_EQ(ToUtf8(References[0].Name), "Kolvex");
	EXPECT_FALSE(References[0].bEnabled);
	EXPECT_EQ(ToUtf8(References[1].Name), "ProjectOff");
	EXPECT_EQ(ToUtf8(References[2].Name), "water");
	EXPECT_TRUE(References[2].bEnabled);
	EXPECT_EQ(ToUtf8(References[3].Name), "NeverHeardOf");
	EXPECT_FALSE(References[3].bEnabled);

	const TArray<StandinProjects::FSetPluginEnabledCall> Calls = StandinProjects::GetSetPluginEnabledCalls();
	ASSERT_EQ(Calls.Num(), 5);
	EXPECT_TRUE(Calls[0].bResult);
	EXPECT_FALSE(Calls[3].bResult);
	EXPECT_TRUE(Calls[3].bEnabled);
	EXPECT_EQ(ToUtf8(Calls[4].PluginName), "off");

	// Nothing changes while the process runs: the state was fixed at start-up.
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Water"))->IsEnabled());
}

// Saving replaces only "Plugins", keeps every other member in place, and writes pretty UTF-8 without a mark.
TEST_F(FPluginManagerTest, SaveRewritesOnlyPlugins)
{
	IProjectManager& Projects = IProjectManager::Get();
	FText FailReason;
	ASSERT_TRUE(Projects.SetPluginEnabled(TEXT("Water"), true, FailReason));
	StandinProjects::SetSaveFails(true);
	EXPECT_FALSE(Projects.SaveCurrentProjectToDisk(FailReason));
	EXPECT_FALSE(FailReason.IsEmpty());
	EXPECT_EQ(Tree.Read("Game/Game.uproject").substr(0, 3), "{ \"");
	StandinProjects::SetSaveFails(false);

	ASSERT_TRUE(Projects.SaveCurrentProjectToDisk(FailReason)) << ToUtf8(FailReason.ToString());
	const std::string Expected =
		"{\r\n"
		"\t\"FileVersion\": 3,\r\n"
		"\t\"EngineAssociation\": \"4.26\",\r\n"
		"\t\"Custom\":\r\n"
		"\t{\r\n"
		"\t\t\"keep\": [\r\n"
		"\t\t\t1,\r\n"
		"\t\t\t2\r\n"
		"\t\t]\r\n"
		"\t},\r\n"
		"\t\"Plugins\": [\r\n"
		"\t\t{\r\n"
		"\t\t\t\"Name\": \"Kolvex\",\r\n"
		"\t\t\t\"Enabled\": true\r\n"
		"\t\t},\r\n"
		"\t\t{\r\n"
		"\t\t\t\"Name\": \"ProjectOff\",\r\n"
		"\t\t\t\"Enabled\": false\r\n"
		"\t\t},\r\n"
		"\t\t{\r\n"
		"\t\t\t\"Name\": \"Water\",\r\n"
		"\t\t\t\"Enabled\": true\r\n"
		"\t\t}\r\n"
		"\t],\r\n"
		"\t\"Description\": \"after\"\r\n"
		"}";
	EXPECT_EQ(Tree.Read("Game/Game.uproject"), Expected);
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Tree.Root) / "Game/Game.uproject.saving.tmp"));

	// A folder where the project file should be: the save fails with a reason.
	std::filesystem::remove(std::filesystem::path(Tree.Root) / "Game/Game.uproject");
	std::filesystem::create_directory(std::filesystem::path(Tree.Root) / "Game/Game.uproject");
	EXPECT_FALSE(Projects.SaveCurrentProjectToDisk(FailReason));
}

namespace
{
	int32 GStartedTestModules = 0;

	class FStandinProjectsTestModule : public IModuleInterface
	{
	public:
		virtual void StartupModule() override
		{
			++GStartedTestModules;
		}
	};
}

IMPLEMENT_MODULE(FStandinProjectsTestModule, StandinProjectsTestModule)

// Modules of enabled plugins load in their phase; a disabled plugin's do not; a project module that cannot load fails.
TEST(PluginManagerModules, LoadModulesForEnabledPlugins)
{
	FProjectsTestTree Tree;
	Tree.Write("Engine/Plugins/EngineOnly/EngineOnly.uplugin",
		"{ \"FileVersion\": 3, \"EnabledByDefault\": true, \"Modules\": [ { \"Name\": \"NotInTheStandin\", \"Type\": \"Runtime\" } ] }");
	Tree.Write("Game/Plugins/Loader/Loader.uplugin",
		"{ \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"StandinProjectsTestModule\", \"Type\": \"Editor\", \"LoadingPhase\": \"PostEngineInit\" } ] }");
	Tree.Write("Game/Plugins/Disabled/Disabled.uplugin",
		"{ \"FileVersion\": 3, \"EnabledByDefault\": false, \"Modules\": [ { \"Name\": \"DisabledModule\", \"Type\": \"Editor\" } ] }");
	const FString ProjectFile = Tree.Write("Game/Game.uproject", "{ \"FileVersion\": 3 }");
	StandinProjects::Initialize(Tree.Path("Engine/"), ProjectFile);

	EXPECT_TRUE(IPluginManager::Get().LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_EQ(GStartedTestModules, 0);
	EXPECT_TRUE(IPluginManager::Get().LoadModulesForEnabledPlugins(ELoadingPhase::PostEngineInit));
	EXPECT_EQ(GStartedTestModules, 1);
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("StandinProjectsTestModule"))));

	ASSERT_TRUE(StandinProjects::AddPlugin(TEXT("Missing"), Tree.Path("Game/Plugins/Missing"),
		TEXT("{ \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"StandinNoSuchModule\", \"Type\": \"Editor\" } ] }"), true));
	EXPECT_FALSE(IPluginManager::Get().LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(IPluginManager::Get().FindPlugin(TEXT("Missing"))->IsEnabled());
	EXPECT_EQ(ToUtf8(IPluginManager::Get().FindPlugin(TEXT("Missing"))->GetBaseDir()), ToUtf8(Tree.Path("Game/Plugins/Missing")));

	FModuleManager::Get().UnloadModule(FName(TEXT("StandinProjectsTestModule")));
	StandinProjects::Initialize(TEXT(""), TEXT(""));
}
