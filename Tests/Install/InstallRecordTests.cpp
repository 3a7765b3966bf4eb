// The project's install records: appending, reading back, keeping what is not ours, and never losing a file that
// cannot be read.

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Install/KolvexInstallRecords.h"
#include "Common/KolvexJson.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	const char* const RecordsFile = "Saved/Kolvex/installed.json";

	FKolvexInstallRecord MakeRecord(const TCHAR* ResourceId, const FDateTime& InstalledAt, TArray<FString> Files, const FString& BackupDir)
	{
		FKolvexInstallRecord Record;
		Record.ResourceId = ResourceId;
		Record.Version = TEXT("1.2.0");
		Record.InstalledAt = InstalledAt;
		Record.Files = MoveTemp(Files);
		Record.BackupDir = BackupDir;
		return Record;
	}

	void ExpectSameRecord(const FKolvexInstallRecord& Actual, const FKolvexInstallRecord& Expected)
	{
		EXPECT_EQ(ToStd(Actual.ResourceId), ToStd(Expected.ResourceId));
		EXPECT_EQ(ToStd(Actual.Version), ToStd(Expected.Version));
		EXPECT_EQ(Actual.InstalledAt.GetTicks(), Expected.InstalledAt.GetTicks()) << ToStd(Actual.InstalledAt.ToIso8601());
		EXPECT_EQ(ToStd(FString::Join(Actual.Files, TEXT("|"))), ToStd(FString::Join(Expected.Files, TEXT("|"))));
		EXPECT_EQ(ToStd(Actual.BackupDir), ToStd(Expected.BackupDir));
	}
}

TEST(KolvexInstallRecords, AppendsInOrderAndReadsBack)
{
	FTempFolder Project("kolvex-install");
	const FString ProjectDir = Project.Path();
	EXPECT_EQ(ToStd(KolvexInstall::GetInstallRecordsPath(ProjectDir)), ToStd(Project.Path(RecordsFile)));
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(ProjectDir).Num(), 0);

	const FKolvexInstallRecord First = MakeRecord(TEXT("forest-pack"), FDateTime(2026, 10, 1, 14, 30, 5, 123),
		{TEXT("Content/Forest/Tree.uasset"), TEXT("Content/Forest/Rock.uasset")}, TEXT("/projects/Game/Saved/Kolvex/backup/1"));
	const FKolvexInstallRecord Second = MakeRecord(TEXT("river-kit"), FDateTime(2026, 10, 2), {}, FString());

	Project.Write("Saved/Kolvex/.keep", "");
	ASSERT_TRUE(KolvexInstall::AppendInstallRecord(ProjectDir, First));
	const std::string FirstText =
		"{\r\n"
		"\t\"installs\": [\r\n"
		"\t\t{\r\n"
		"\t\t\t\"resourceId\": \"forest-pack\",\r\n"
		"\t\t\t\"version\": \"1.2.0\",\r\n"
		"\t\t\t\"installedAt\": \"2026-10-01T14:30:05.123Z\",\r\n"
		"\t\t\t\"backupDir\": \"/projects/Game/Saved/Kolvex/backup/1\",\r\n"
		"\t\t\t\"files\": [\r\n"
		"\t\t\t\t\"Content/Forest/Tree.uasset\",\r\n"
		"\t\t\t\t\"Content/Forest/Rock.uasset\"\r\n"
		"\t\t\t]\r\n"
		"\t\t}\r\n"
		"\t]\r\n"
		"}";
	EXPECT_EQ(Project.Read(RecordsFile), FirstText);

	ASSERT_TRUE(KolvexInstall::AppendInstallRecord(ProjectDir, Second));
	const std::string SecondText = Project.Read(RecordsFile);
	// The first element stays as it was written; the second follows it.
	const std::string FirstElement = FirstText.substr(0, FirstText.size() - std::string("\r\n\t]\r\n}").size());
	EXPECT_EQ(SecondText.substr(0, FirstElement.size()), FirstElement);
	EXPECT_NE(SecondText.find("\t\t\t\"backupDir\": \"\",\r\n\t\t\t\"files\": []\r\n\t\t}\r\n\t]\r\n}"), std::string::npos) << SecondText;
	EXPECT_FALSE(Project.Exists("Saved/Kolvex/installed.json.tmp"));

	const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(ProjectDir);
	ASSERT_EQ(Records.Num(), 2);
	ExpectSameRecord(Records[0], First);
	ExpectSameRecord(Records[1], Second);
}

TEST(KolvexInstallRecords, ForeignContentIsReadLeniently)
{
	FTempFolder Project("kolvex-install");
	Project.Write(RecordsFile,
		R"({"format": 2, "installs": ["legacy", 42, null, {"resourceId": "old", "files": ["Content/Old.uasset"]},)"
		R"( {"resourceId": "odd", "installedAt": "yesterday", "files": "Content/Odd.uasset"}], "note": {"by": "hand"}})");

	const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Project.Path());
	ASSERT_EQ(Records.Num(), 2);
	FKolvexInstallRecord Old;
	Old.ResourceId = TEXT("old");
	Old.Files.Add(TEXT("Content/Old.uasset"));
	ExpectSameRecord(Records[0], Old);
	EXPECT_EQ(ToStd(Records[0].InstalledAt.ToIso8601()), "0001-01-01T00:00:00.000Z");
	EXPECT_EQ(ToStd(Records[1].ResourceId), "odd");
	EXPECT_EQ(Records[1].InstalledAt.GetTicks(), 0);
	EXPECT_EQ(Records[1].Files.Num(), 0);

	// Elements that are not records go back as they were; the other top-level members do not.
	ASSERT_TRUE(KolvexInstall::AppendInstallRecord(Project.Path(), MakeRecord(TEXT("new"), FDateTime(2026, 1, 2), {}, FString())));
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Project.Path(RecordsFile)));
	const TSharedPtr<FJsonObject> Root = KolvexJson::Parse(Text);
	ASSERT_TRUE(Root.IsValid());
	EXPECT_EQ(Root->Values.Num(), 1);
	const TArray<TSharedPtr<FJsonValue>>* Installs = nullptr;
	ASSERT_TRUE(Root->TryGetArrayField(TEXT("installs"), Installs));
	ASSERT_EQ(Installs->Num(), 6);
	EXPECT_EQ(ToStd((*Installs)[0]->AsString()), "legacy");
	EXPECT_EQ((*Installs)[1]->Type, EJson::Number);
	EXPECT_EQ((*Installs)[1]->AsNumber(), 42.0);
	EXPECT_EQ((*Installs)[2]->Type, EJson::Null);
	EXPECT_EQ(ToStd(KolvexJson::Write((*Installs)[3]->AsObject().ToSharedRef())), R"({"resourceId":"old","files":["Content/Old.uasset"]})");
	EXPECT_EQ(ToStd((*Installs)[5]->AsObject()->GetStringField(TEXT("resourceId"))), "new");
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(Project.Path()).Num(), 3);
}

TEST(KolvexInstallRecords, UnreadableFileIsKeptAsideNeverOverwritten)
{
	const char* const Unreadable[] = {
		"{\"installs\": [{\"resourceId\": \"a\"}",
		"",
		"[{\"resourceId\": \"a\"}]",
		"{\"installs\": {\"resourceId\": \"a\"}}",
		"{\"records\": []}",
	};
	const FKolvexInstallRecord Record = MakeRecord(TEXT("new"), FDateTime(2026, 3, 4), {TEXT("Content/New.uasset")}, FString());
	for (const char* const Text : Unreadable)
	{
		FTempFolder Project("kolvex-install");
		Project.Write(RecordsFile, Text);

		// Reading moves and writes nothing.
		EXPECT_EQ(KolvexInstall::LoadInstallRecords(Project.Path()).Num(), 0) << Text;
		EXPECT_EQ(Project.Read(RecordsFile), Text);
		EXPECT_FALSE(Project.Exists("Saved/Kolvex/installed.json.bad")) << Text;

		ASSERT_TRUE(KolvexInstall::AppendInstallRecord(Project.Path(), Record)) << Text;
		EXPECT_EQ(Project.Read("Saved/Kolvex/installed.json.bad"), Text);
		const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Project.Path());
		ASSERT_EQ(Records.Num(), 1) << Text;
		ExpectSameRecord(Records[0], Record);
	}
}

TEST(KolvexInstallRecords, LaterUnreadableFilesTakeTheNextFreeName)
{
	FTempFolder Project("kolvex-install");
	const FKolvexInstallRecord Record = MakeRecord(TEXT("new"), FDateTime(2026, 3, 4), {}, FString());
	const char* const Kept[][2] = {
		{"first broken", "Saved/Kolvex/installed.json.bad"},
		{"second broken", "Saved/Kolvex/installed.json.bad.1"},
		{"third broken", "Saved/Kolvex/installed.json.bad.2"},
	};
	for (const auto& Round : Kept)
	{
		Project.Write(RecordsFile, Round[0]);
		ASSERT_TRUE(KolvexInstall::AppendInstallRecord(Project.Path(), Record)) << Round[0];
	}
	for (const auto& Round : Kept)
	{
		EXPECT_EQ(Project.Read(Round[1]), Round[0]);
	}
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(Project.Path()).Num(), 1);
}

TEST(KolvexInstallRecords, FailedWriteLeavesTheOldFile)
{
	struct FCase
	{
		const char* Name;
		bool bFolderAtTempPath;
		bool bReadOnly;
	};
	const FCase Cases[] = {
		{"a folder where the temporary file goes", true, false},
		{"a read-only records file", false, true},
	};
	const std::string Old = "{\"installs\": [{\"resourceId\": \"old\"}]}";
	for (const FCase& Case : Cases)
	{
		FTempFolder Project("kolvex-install");
		const FString Path = Project.Write(RecordsFile, Old);
		if (Case.bFolderAtTempPath)
		{
			Project.Write("Saved/Kolvex/installed.json.tmp/keep", "x");
		}
		if (Case.bReadOnly)
		{
			ASSERT_EQ(chmod(TCHAR_TO_UTF8(*Path), 0444), 0);
		}

		EXPECT_FALSE(KolvexInstall::AppendInstallRecord(Project.Path(), MakeRecord(TEXT("new"), FDateTime(2026, 3, 4), {}, FString()))) << Case.Name;
		EXPECT_EQ(Project.Read(RecordsFile), Old) << Case.Name;
		EXPECT_FALSE(Project.Exists("Saved/Kolvex/installed.json.bad")) << Case.Name;
		EXPECT_EQ(Project.Exists("Saved/Kolvex/installed.json.tmp"), Case.bFolderAtTempPath) << Case.Name;
	}
}
