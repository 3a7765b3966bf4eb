#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string ToUtf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	FString FromUtf8(const char* Text)
	{
		return FString(UTF8_TO_TCHAR(Text));
	}

	TSharedPtr<FJsonObject> Parse(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
		if (!FJsonSerializer::Deserialize(Reader, Object))
		{
			EXPECT_FALSE(Object.IsValid());
			return nullptr;
		}
		return Object;
	}

	FString WriteCondensed(const TSharedRef<FJsonObject>& Object)
	{
		FString Out;
		const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
		EXPECT_TRUE(FJsonSerializer::Serialize(Object, Writer));
		return Out;
	}

	FString WritePretty(const TSharedRef<FJsonObject>& Object)
	{
		FString Out;
		const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Out);
		EXPECT_TRUE(FJsonSerializer::Serialize(Object, Writer));
		return Out;
	}
}

// Text read and written again (condensed): order, duplicates, numbers, escapes and white space handling.
TEST(Json, RoundTripsKeepOrderNumbersAndEscapes)
{
	struct FCase
	{
		const char* Input;
		const char* Expected;
	};
	const FCase Cases[] =
	{
		{ R"({"k":"v","n":3,"a":[1,"x"],"o":{}})", R"({"k":"v","n":3,"a":[1,"x"],"o":{}})" },
		{ " \r\n\t{ \"b\" : true ,\n \"z\" : null , \"e\" : [ ] } \n", R"({"b":true,"z":null,"e":[]})" },
		{ R"({"z":1,"a":2,"m":3})", R"({"z":1,"a":2,"m":3})" },
		// Names compare ignoring case; a repeated name keeps the earlier position with the later spelling and value.
		{ R"({"a":1,"b":2,"A":3})", R"({"A":3,"b":2})" },
		{ R"({"n":2147483648,"m":9007199254740992,"c":3150049,"f":0.5,"e":-1.25e2,"t":1E-3,"z":-0,"big":1e300})",
			R"({"n":2147483648,"m":9007199254740992,"c":3150049,"f":0.5,"e":-125,"t":0.001,"z":-0,"big":1.0000000000000001e+300})" },
		{ R"({"s":"a\"b\\c\/d\n\r\t\b\f\u0001\u001F\u00e9"})", R"({"s":"a\"b\\c/d\n\r\t\b\f\u0001\u001fé"})" },
		{ "{\"s\":\"\\ud83d\\ude00 \xe2\x80\xa8 /path/x\"}", "{\"s\":\"\xf0\x9f\x98\x80 \xe2\x80\xa8 /path/x\"}" },
		{ R"({"deep":{"a":[[],[{}],{"b":[true,false,null]}]}})", R"({"deep":{"a":[[],[{}],{"b":[true,false,null]}]}})" },
	};
	for (const FCase& Case : Cases)
	{
		const TSharedPtr<FJsonObject> Object = Parse(FromUtf8(Case.Input));
		ASSERT_TRUE(Object.IsValid()) << Case.Input;
		EXPECT_EQ(ToUtf8(WriteCondensed(Object.ToSharedRef())), Case.Expected) << Case.Input;
	}
}

// Everything that is not exactly one object, or not JSON at all, fails and leaves the result null.
TEST(Json, MalformedEmptyAndNonObjectTextFails)
{
	const char* const Cases[] =
	{
		"", "   \r\n", "[1,2]", "\"text\"", "3", "null", "{", "}", "{\"a\":}", "{\"a\":1,}", "{,}", "{\"a\" 1}",
		"{\"a\":01}", "{\"a\":1.}", "{\"a\":.5}", "{\"a\":+1}", "{\"a\":-}", "{\"a\":1e}", "{\"a\":1e400}",
		"{\"a\":1} x", "{\"a\":1}{}", "{'a':1}", "{a:1}", "{\"a\":tru}", "{\"a\":True}", "{\"a\":\"x\ny\"}",
		"{\"a\":\"\\x\"}", "{\"a\":\"\\u12G4\"}", "{\"a\":\"open}", "{\"a\":[1,]}", "{\"a\":[1 2]}",
	};
	for (const char* Text : Cases)
	{
		EXPECT_FALSE(Parse(FromUtf8(Text)).IsValid()) << "accepted: " << Text;
	}

	// The reason is kept for the caller's log.
	TSharedPtr<FJsonObject> Object;
	const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(TEXT("{\"a\":1,}"));
	EXPECT_FALSE(FJsonSerializer::Deserialize(Reader, Object));
	EXPECT_FALSE(Reader->GetErrorMessage().IsEmpty());
}

// Outside input cannot exhaust the stack: 1,024 levels read, one more fails, and a huge nesting fails cleanly.
TEST(Json, NestingIsBounded)
{
	auto Nested = [](int32 Levels)
	{
		// The root object is the first level; the rest are arrays.
		FString Text = TEXT("{\"a\":");
		for (int32 Index = 1; Index < Levels; ++Index)
		{
			Text += TEXT("[");
		}
		for (int32 Index = 1; Index < Levels; ++Index)
		{
			Text += TEXT("]");
		}
		return Text + TEXT("}");
	};
	EXPECT_TRUE(Parse(Nested(1024)).IsValid());
	EXPECT_FALSE(Parse(Nested(1025)).IsValid());
	EXPECT_FALSE(Parse(Nested(200000)).IsValid());
}

// \u escapes become the same UTF-16 units: pairs stay pairs, a lone surrogate is kept as it is.
TEST(Json, UnicodeEscapesBecomeCodeUnits)
{
	const TSharedPtr<FJsonObject> Object = Parse(TEXT("{\"pair\":\"\\uD83D\\uDE00\",\"lone\":\"\\ud800x\",\"cjk\":\"\\u4e2d\"}"));
	ASSERT_TRUE(Object.IsValid());
	FString Pair;
	FString Lone;
	FString Cjk;
	ASSERT_TRUE(Object->TryGetStringField(TEXT("pair"), Pair));
	ASSERT_TRUE(Object->TryGetStringField(TEXT("lone"), Lone));
	ASSERT_TRUE(Object->TryGetStringField(TEXT("cjk"), Cjk));
	ASSERT_EQ(Pair.Len(), 2);
	EXPECT_EQ(Pair[0], 0xD83D);
	EXPECT_EQ(Pair[1], 0xDE00);
	ASSERT_EQ(Lone.Len(), 2);
	EXPECT_EQ(Lone[0], 0xD800);
	EXPECT_EQ(Lone[1], TCHAR('x'));
	ASSERT_EQ(Cjk.Len(), 1);
	EXPECT_EQ(Cjk[0], 0x4E2D);
}

// The pretty layout: tabs, CR LF, "name": value, arrays opening on their line, objects on the next line.
TEST(Json, PrettyLayout)
{
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("name"), TEXT("x"));
	Object->SetNumberField(TEXT("size"), 3);
	Object->SetArrayField(TEXT("empty"), TArray<TSharedPtr<FJsonValue>>());
	const TSharedRef<FJsonObject> Element = MakeShared<FJsonObject>();
	Element->SetBoolField(TEXT("ok"), true);
	TArray<TSharedPtr<FJsonValue>> Files;
	Files.Add(MakeShared<FJsonValueNumber>(0.5));
	Files.Add(MakeShared<FJsonValueObject>(Element));
	Object->SetArrayField(TEXT("files"), Files);
	const TSharedRef<FJsonObject> Inner = MakeShared<FJsonObject>();
	Inner->SetField(TEXT("none"), MakeShared<FJsonValueNull>());
	Object->SetObjectField(TEXT("inner"), Inner);
	Object->SetObjectField(TEXT("blank"), MakeShared<FJsonObject>());

	const char* const Expected =
		"{\r\n"
		"\t\"name\": \"x\",\r\n"
		"\t\"size\": 3,\r\n"
		"\t\"empty\": [],\r\n"
		"\t\"files\": [\r\n"
		"\t\t0.5,\r\n"
		"\t\t{\r\n"
		"\t\t\t\"ok\": true\r\n"
		"\t\t}\r\n"
		"\t],\r\n"
		"\t\"inner\":\r\n"
		"\t{\r\n"
		"\t\t\"none\": null\r\n"
		"\t},\r\n"
		"\t\"blank\": {}\r\n"
		"}";
	EXPECT_EQ(ToUtf8(WritePretty(Object)), Expected);
	EXPECT_EQ(ToUtf8(WritePretty(MakeShared<FJsonObject>())), "{}");

	// What the pretty writer wrote reads back to the same members.
	const TSharedPtr<FJsonObject> Again = Parse(WritePretty(Object));
	ASSERT_TRUE(Again.IsValid());
	EXPECT_EQ(WriteCondensed(Again.ToSharedRef()), WriteCondensed(Object));
}

// Members: case-insensitive names, replacement in place, HasField for null, typed look-ups that leave Out alone.
TEST(Json, ObjectMembers)
{
	const TSharedPtr<FJsonObject> Object = Parse(TEXT("{\"First\":\"1\",\"Second\":null,\"List\":[\"a\",2,true],\"Mixed\":[\"a\",null],\"Obj\":{\"k\":1}}"));
	ASSERT_TRUE(Object.IsValid());
	EXPECT_TRUE(Object->HasField(TEXT("second")));
	EXPECT_FALSE(Object->HasField(TEXT("third")));
	EXPECT_FALSE(Object->GetField<EJson::None>(TEXT("third")).IsValid());
	EXPECT_TRUE(Object->GetField<EJson::String>(TEXT("FIRST")).IsValid());
	EXPECT_FALSE(Object->GetField<EJson::Number>(TEXT("first")).IsValid());

	TArray<FString> Strings;
	ASSERT_TRUE(Object->TryGetStringArrayField(TEXT("List"), Strings));
	ASSERT_EQ(Strings.Num(), 3);
	EXPECT_EQ(ToUtf8(Strings[1]), "2");
	EXPECT_EQ(ToUtf8(Strings[2]), "true");
	EXPECT_FALSE(Object->TryGetStringArrayField(TEXT("Mixed"), Strings));
	EXPECT_FALSE(Object->TryGetStringArrayField(TEXT("First"), Strings));
	EXPECT_EQ(Strings.Num(), 3);

	const TSharedPtr<FJsonObject>* Inner = nullptr;
	ASSERT_TRUE(Object->TryGetObjectField(TEXT("obj"), Inner));
	EXPECT_TRUE((*Inner)->HasField(TEXT("k")));
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	EXPECT_FALSE(Object->TryGetArrayField(TEXT("obj"), Array));
	EXPECT_EQ(Array, nullptr);

	Object->SetNumberField(TEXT("first"), 7);
	Object->RemoveField(TEXT("Second"));
	EXPECT_EQ(ToUtf8(WriteCondensed(Object.ToSharedRef())), R"({"first":7,"List":["a",2,true],"Mixed":["a",null],"Obj":{"k":1}})");
	Object->SetObjectField(TEXT("Obj"), nullptr);
	EXPECT_TRUE(Object->GetField<EJson::Null>(TEXT("Obj")).IsValid());
}

// The conversions of TryGet... between string, number and boolean; null, arrays and objects convert to nothing.
TEST(Json, ScalarConversions)
{
	const TSharedPtr<FJsonObject> Object = Parse(TEXT("{\"s\":\"12.5\",\"w\":\"abc\",\"n\":3,\"f\":0.1,\"t\":true,\"zero\":0,\"null\":null,\"arr\":[]}"));
	ASSERT_TRUE(Object.IsValid());

	struct FCase
	{
		const TCHAR* Field;
		bool bString;
		const char* String;
		bool bNumber;
		double Number;
		bool bBool;
		bool Bool;
	};
	const FCase Cases[] =
	{
		{ TEXT("s"), true, "12.5", true, 12.5, false, false },
		{ TEXT("w"), true, "abc", false, 0, false, false },
		{ TEXT("n"), true, "3", true, 3, true, true },
		{ TEXT("f"), true, "0.1", true, 0.1, true, true },
		{ TEXT("t"), true, "true", true, 1, true, true },
		{ TEXT("zero"), true, "0", true, 0, true, false },
		{ TEXT("null"), false, "", false, 0, false, false },
		{ TEXT("arr"), false, "", false, 0, false, false },
		{ TEXT("missing"), false, "", false, 0, false, false },
	};
	for (const FCase& Case : Cases)
	{
		FString String = TEXT("untouched");
		double Number = -42;
		bool bBool = true;
		EXPECT_EQ(Object->TryGetStringField(Case.Field, String), Case.bString) << ToUtf8(Case.Field);
		EXPECT_EQ(ToUtf8(String), Case.bString ? Case.String : "untouched") << ToUtf8(Case.Field);
		EXPECT_EQ(Object->TryGetNumberField(Case.Field, Number), Case.bNumber) << ToUtf8(Case.Field);
		EXPECT_EQ(Number, Case.bNumber ? Case.Number : -42) << ToUtf8(Case.Field);
		EXPECT_EQ(Object->TryGetBoolField(Case.Field, bBool), Case.bBool) << ToUtf8(Case.Field);
		EXPECT_EQ(bBool, Case.bBool ? Case.Bool : true) << ToUtf8(Case.Field);
	}

	int32 Whole = 0;
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("n"), Whole));
	EXPECT_EQ(Whole, 3);

	// As... on a kind that does not convert answers the empty value.
	const TSharedPtr<FJsonValue> Null = Object->TryGetField(TEXT("null"));
	EXPECT_TRUE(Null->IsNull());
	EXPECT_TRUE(Null->AsString().IsEmpty());
	EXPECT_EQ(Null->AsArray().Num(), 0);
	EXPECT_FALSE(Null->AsObject().IsValid());
}

// The writer on its own: what Serialize relies on, and an unfinished text reported by Close.
TEST(Json, WriterTokens)
{
	FString Out = TEXT("previous text");
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
	Writer->WriteObjectStart();
	Writer->WriteValue(TEXT("s"), TEXT("a/b"));
	Writer->WriteValue(TEXT("i"), int32(-7));
	Writer->WriteValue(TEXT("l"), int64(9007199254740993));
	Writer->WriteArrayStart(TEXT("a"));
	Writer->WriteValue(false);
	Writer->WriteNull();
	Writer->WriteArrayEnd();
	Writer->WriteObjectEnd();
	EXPECT_TRUE(Writer->Close());
	EXPECT_EQ(ToUtf8(Out), R"({"s":"a/b","i":-7,"l":9007199254740993,"a":[false,null]})");

	FString Unfinished;
	const TSharedRef<TJsonWriter<>> Open = TJsonWriterFactory<>::Create(&Unfinished);
	Open->WriteObjectStart();
	Open->WriteValue(TEXT("x"), true);
	EXPECT_FALSE(Open->Close());
}
