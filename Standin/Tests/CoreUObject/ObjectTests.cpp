#include "CoreMinimal.h"
#include "StandinTestSettings.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/StrongObjectPtr.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string ToUtf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}
}

// Names unique within the outer, the transient package at the top, both constructor forms.
TEST(CoreUObject, NewObjectNamesOuterAndConstructors)
{
	UPackage* const Transient = GetTransientPackage();
	ASSERT_NE(Transient, nullptr);
	EXPECT_EQ(ToUtf8(Transient->GetName()), "/Engine/Transient");
	EXPECT_EQ(Transient->GetOutermost(), Transient);
	EXPECT_EQ(Transient, GetTransientPackage());

	UStandinTestBridge* const First = NewObject<UStandinTestBridge>();
	UStandinTestBridge* const Second = NewObject<UStandinTestBridge>();
	EXPECT_TRUE(First->bConstructed);
	EXPECT_EQ(First->GetOuter(), Transient);
	EXPECT_EQ(First->GetOutermost(), Transient);
	EXPECT_TRUE(ToUtf8(First->GetName()).rfind("StandinTestBridge_", 0) == 0) << ToUtf8(First->GetName());
	EXPECT_NE(First->GetFName(), Second->GetFName());

	UStandinTestSettings* const Settings = NewObject<UStandinTestSettings>(First, FName(TEXT("Inner")), RF_Transient | RF_Public);
	EXPECT_EQ(Settings->GetOuter(), First);
	EXPECT_EQ(Settings->GetOutermost(), Transient);
	EXPECT_EQ(ToUtf8(Settings->SiteBaseUrl), "https://default.example");
	EXPECT_TRUE(Settings->HasAnyFlags(RF_Transient));
	EXPECT_TRUE(Settings->HasAllFlags(RF_Transient | RF_Public));
	EXPECT_FALSE(Settings->HasAnyFlags(RF_Standalone));
	Settings->ClearFlags(RF_Public);
	EXPECT_EQ(Settings->GetFlags(), RF_Transient);

	// A name already used in the outer moves to the new object; the old one lives on without a name.
	UStandinTestBridge* const Taker = NewObject<UStandinTestBridge>(First, FName(TEXT("Inner")));
	EXPECT_EQ(ToUtf8(Taker->GetName()), "Inner");
	EXPECT_TRUE(Settings->GetFName().IsNone());
	EXPECT_EQ(ToUtf8(NewObject<UStandinTestBridge>(Second, FName(TEXT("Inner")))->GetName()), "Inner");

	EXPECT_TRUE(ToUtf8(NewObject<UStandinUnregistered>()->GetName()).rfind("Object_", 0) == 0);
}

// Pending kill: IsValid and weak pointers stop answering; strong pointers are plain holders.
TEST(CoreUObject, PendingKillAndObjectPointers)
{
	UStandinTestSettings* const Settings = NewObject<UStandinTestSettings>();
	const TWeakObjectPtr<UStandinTestSettings> Weak(Settings);
	const TWeakObjectPtr<UObject> WeakBase(Weak);
	const TWeakObjectPtr<UObject> FromRaw = Settings;
	const TStrongObjectPtr<UStandinTestSettings> Strong(Settings);
	const TStrongObjectPtr<UStandinTestSettings> StrongCopy = Strong;
	EXPECT_TRUE(IsValid(Settings));
	EXPECT_EQ(Weak.Get(), Settings);
	EXPECT_EQ(WeakBase.Get(), Settings);
	EXPECT_TRUE(WeakBase == FromRaw);
	EXPECT_EQ(GetTypeHash(WeakBase), GetTypeHash(FromRaw));
	EXPECT_EQ(StrongCopy.Get(), Settings);
	EXPECT_FALSE(Weak.IsStale());

	Settings->MarkPendingKill();
	EXPECT_TRUE(Settings->IsPendingKill());
	EXPECT_FALSE(IsValid(Settings));
	EXPECT_FALSE(IsValid(nullptr));
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_TRUE(Weak.IsStale());
	EXPECT_EQ(Weak.Get(true), Settings);
	EXPECT_TRUE(Strong.IsValid());

	TWeakObjectPtr<UObject> Empty;
	EXPECT_FALSE(Empty.IsValid());
	EXPECT_FALSE(Empty.IsStale());
	TStrongObjectPtr<UObject> Reset(NewObject<UStandinTestBridge>());
	Reset.Reset();
	EXPECT_FALSE(Reset);
}

// One default object per class, the same for both accessors, named and flagged as the engine names it.
TEST(CoreUObject, DefaultObjects)
{
	const UStandinTestBridge* const Default = GetDefault<UStandinTestBridge>();
	UStandinTestBridge* const Mutable = GetMutableDefault<UStandinTestBridge>();
	EXPECT_EQ(Default, Mutable);
	EXPECT_TRUE(Default->bConstructed);
	EXPECT_EQ(ToUtf8(Default->GetName()), "Default__StandinTestBridge");
	EXPECT_TRUE(Default->HasAnyFlags(RF_ClassDefaultObject));
	ASSERT_NE(Default->GetOutermost(), nullptr);
	EXPECT_EQ(ToUtf8(Default->GetOutermost()->GetName()), "/Script/StandinTests");
}
