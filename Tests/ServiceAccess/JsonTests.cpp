#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Common/KolvexJson.h"
#include "KolvexTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using KolvexTestUtil::ToStd;

TEST(KolvexJson, ParseRefusesEverythingButOneObject)
{
	const TCHAR* const Refused[] =
	{
		TEXT(""),
		TEXT("   \r\n"),
		TEXT("[{\"a\":1}]"),
		TEXT("\"text\""),
		TEXT("42"),
		TEXT("null"),
		TEXT("{"),
		TEXT("{\"a\":}"),
		TEXT("{\"a\":1,}"),
		TEXT("{'a':1}"),
		TEXT("{\"a\":1} {\"b\":2}"),
		TEXT("{\"a\":1} trailing"),
		TEXT("<html>502 Bad Gateway</html>"),
	};
	for (const TCHAR* Text : Refused)
	{
		EXPECT_FALSE(KolvexJson::Parse(Text).IsValid()) << ToStd(Text);
	}

	const TSharedPtr<FJsonObject> Object = KolvexJson::Parse(TEXT(" {\r\n\t\"code\" : \"network\", \"size\": 2147483648, \"ok\": true, \"nested\": {\"list\": [1, \"二\"]} }\n"));
	ASSERT_TRUE(Object.IsValid());
	FString Code;
	double Size = 0.0;
	bool bOk = false;
	EXPECT_TRUE(Object->TryGetStringField(TEXT("code"), Code));
	EXPECT_EQ(ToStd(Code), "network");
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("size"), Size));
	EXPECT_EQ(Size, 2147483648.0);
	EXPECT_TRUE(Object->TryGetBoolField(TEXT("ok"), bOk));
	EXPECT_TRUE(bOk);
}

TEST(KolvexJson, WriteIsCondensedInMemberOrder)
{
	const TSharedRef<FJsonObject> Number = MakeShared<FJsonObject>();
	Number->SetNumberField(TEXT("received"), 3150049);
	EXPECT_EQ(ToStd(KolvexJson::Write(Number)), "{\"received\":3150049}");

	const TSharedRef<FJsonObject> Inner = MakeShared<FJsonObject>();
	Inner->SetBoolField(TEXT("loggedIn"), false);
	const TSharedRef<FJsonObject> Event = MakeShared<FJsonObject>();
	Event->SetStringField(TEXT("type"), TEXT("installFailed"));
	Event->SetStringField(TEXT("slug"), TEXT("forest \"pack\" / 森林"));
	Event->SetArrayField(TEXT("list"), { MakeShared<FJsonValueNumber>(0.5), MakeShared<FJsonValueString>(TEXT("x")), MakeShared<FJsonValueNull>() });
	Event->SetObjectField(TEXT("data"), Inner);
	Event->SetObjectField(TEXT("empty"), MakeShared<FJsonObject>());
	const FString Text = KolvexJson::Write(Event);
	EXPECT_EQ(ToStd(Text), "{\"type\":\"installFailed\",\"slug\":\"forest \\\"pack\\\" / 森林\",\"list\":[0.5,\"x\",null],\"data\":{\"loggedIn\":false},\"empty\":{}}");

	// What Write makes, Parse reads back to the same text.
	const TSharedPtr<FJsonObject> Back = KolvexJson::Parse(Text);
	ASSERT_TRUE(Back.IsValid());
	EXPECT_EQ(ToStd(KolvexJson::Write(Back.ToSharedRef())), ToStd(Text));
}
