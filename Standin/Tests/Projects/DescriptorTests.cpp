#include "ProjectsTestSupport.h"
#include "PluginDescriptor.h"
#include "ProjectDescriptor.h"

#include <gtest/gtest.h>

// The fixture shapes the checks write read back field by field.
TEST(ProjectsDescriptors, PluginFieldsReadBack)
{
	FProjectsTestTree Tree;
	const FString File = Tree.Write("P/P.uplugin",
		"{ \"FileVersion\": 3, \"FriendlyName\": \"P\", \"VersionName\": \"1.2.3\", \"Unknown\": [1],"
		" \"Modules\": [ { \"Name\": \"Code\", \"Type\": \"Runtime\", \"LoadingPhase\": \"Default\" },"
		" { \"Name\": \"Tools\", \"Type\": \"Editor\" } ],"
		" \"EngineVersion\": \"4.20.0\", \"EnabledByDefault\": false,"
		" \"Plugins\": [ { \"Name\": \"Water\", \"Enabled\": true }, { \"Name\": \"Opt\", \"Enabled\": true, \"Optional\": true } ] }");

	FPluginDescriptor Descriptor;
	FText FailReason;
	ASSERT_TRUE(Descriptor.Load(File, FailReason)) << ToUtf8(FailReason.ToString());
	EXPECT_EQ(Descriptor.FileVersion, 3);
	EXPECT_EQ(ToUtf8(Descriptor.FriendlyName), "P");
	EXPECT_EQ(ToUtf8(Descriptor.VersionName), "1.2.3");
	EXPECT_EQ(ToUtf8(Descriptor.EngineVersion), "4.20.0");
	EXPECT_EQ(Descriptor.EnabledByDefault, EPluginEnabledByDefault::Disabled);
	ASSERT_EQ(Descriptor.Modules.Num(), 2);
	EXPECT_EQ(ToUtf8(Descriptor.Modules[0].Name.ToString()), "Code");
	EXPECT_EQ(Descriptor.Modules[0].Type, EHostType::Runtime);
	EXPECT_EQ(Descriptor.Modules[0].LoadingPhase, ELoadingPhase::Default);
	EXPECT_EQ(Descriptor.Modules[1].Type, EHostType::Editor);
	ASSERT_EQ(Descriptor.Plugins.Num(), 2);
	EXPECT_EQ(ToUtf8(Descriptor.Plugins[0].Name), "Water");
	EXPECT_TRUE(Descriptor.Plugins[0].bEnabled);
	EXPECT_FALSE(Descriptor.Plugins[0].bOptional);
	EXPECT_TRUE(Descriptor.Plugins[1].bOptional);

	FPluginDescriptor Minimal;
	ASSERT_TRUE(Minimal.Read(TEXT("{ \"FileVersion\": 1 }"), FailReason));
	EXPECT_EQ(Minimal.EnabledByDefault, EPluginEnabledByDefault::Unspecified);
	EXPECT_EQ(Minimal.Modules.Num(), 0);

	const FString ProjectFile = Tree.Write("Game/Game.uproject",
		"\xEF\xBB\xBF{ \"FileVersion\": 3, \"EngineAssociation\": \"4.26\", \"Category\": \"C\", \"Description\": \"D\","
		" \"Plugins\": [ { \"Name\": \"Paper2D\", \"Enabled\": true }, { \"Name\": \"Off\", \"Enabled\": false } ] }");
	FProjectDescriptor Project;
	ASSERT_TRUE(Project.Load(ProjectFile, FailReason)) << ToUtf8(FailReason.ToString());
	EXPECT_EQ(ToUtf8(Project.EngineAssociation), "4.26");
	EXPECT_EQ(ToUtf8(Project.Description), "D");
	ASSERT_EQ(Project.Plugins.Num(), 2);
	EXPECT_EQ(ToUtf8(Project.Plugins[0].Name), "Paper2D");
	EXPECT_TRUE(Project.Plugins[0].bEnabled);
	EXPECT_EQ(ToUtf8(Project.Plugins[1].Name), "Off");
	EXPECT_FALSE(Project.Plugins[1].bEnabled);
}

// Descriptors the loaders refuse, each with a reason; the descriptor keeps its previous content.
TEST(ProjectsDescriptors, InvalidDescriptorsFail)
{
	const char* const Cases[] =
	{
		"{}",
		"[]",
		"not json",
		"{ \"FileVersion\": 4 }",
		"{ \"FileVersion\": 0 }",
		"{ \"FileVersion\": \"3\" }",
		"{ \"FileVersion\": 3, \"Modules\": [ { \"Type\": \"Runtime\" } ] }",
		"{ \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"M\" } ] }",
		"{ \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"M\", \"Type\": \"Game\" } ] }",
		"{ \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"M\", \"Type\": \"Runtime\", \"LoadingPhase\": \"Late\" } ] }",
		"{ \"FileVersion\": 3, \"Modules\": { \"Name\": \"M\", \"Type\": \"Runtime\" } }",
		"{ \"FileVersion\": 3, \"Plugins\": [ { \"Enabled\": true } ] }",
		"{ \"FileVersion\": 3, \"Plugins\": [ { \"Name\": \"P\" } ] }",
		"{ \"FileVersion\": 3, \"Plugins\": [ { \"Name\": \"P\", \"Enabled\": \"yes\" } ] }",
	};
	for (const char* Text : Cases)
	{
		FPluginDescriptor Plugin;
		Plugin.FriendlyName = TEXT("kept");
		FText FailReason;
		EXPECT_FALSE(Plugin.Read(FString(UTF8_TO_TCHAR(Text)), FailReason)) << Text;
		EXPECT_FALSE(FailReason.IsEmpty()) << Text;
		EXPECT_EQ(ToUtf8(Plugin.FriendlyName), "kept") << Text;

		FProjectDescriptor Project;
		EXPECT_FALSE(Project.Read(FString(UTF8_TO_TCHAR(Text)), FailReason)) << Text;
	}

	FPluginDescriptor Missing;
	FText FailReason;
	EXPECT_FALSE(Missing.Load(TEXT("/nonexistent/folder/None.uplugin"), FailReason));
	EXPECT_FALSE(FailReason.IsEmpty());
}
