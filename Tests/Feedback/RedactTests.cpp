// Blanking out folders, tickets, tokens, sign-in values and e-mail addresses from the lines a problem report sends.

#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Maintenance/KolvexFeedback.h"
#include "KolvexTestSupport.h"

#include <gtest/gtest.h>

using KolvexTestUtil::ToStd;

namespace
{
	/** A Windows user with a project in the documents folder, the engine beside it, a Linux home and a bare drive. */
	TArray<FKolvexPathReplacement> MakeRedactFolders()
	{
		TArray<FKolvexPathReplacement> Replacements;
		Replacements.Emplace(TEXT("C:/Users/Marta/Documents/Unreal Projects/Cave_01"), TEXT("<project>"));
		Replacements.Emplace(TEXT("C:\\Program Files\\Epic Games\\UE_4.26\\Engine\\"), TEXT("<engine>/"));
		Replacements.Emplace(TEXT("C:\\Users\\Marta"), TEXT("<home>"));
		Replacements.Emplace(TEXT("/home/marta/"), TEXT("<linux>"));
		Replacements.Emplace(TEXT("D:/"), TEXT("<drive>"));
		return Replacements;
	}

	struct FRedactCase
	{
		const TCHAR* Input;
		const TCHAR* Expected;
	};

	template <int32 Count>
	void ExpectRedacted(const FRedactCase (&Cases)[Count], const TArray<FKolvexPathReplacement>& Replacements)
	{
		for (const FRedactCase& Case : Cases)
		{
			EXPECT_EQ(ToStd(KolvexFeedback::Redact(Case.Input, Replacements)), ToStd(Case.Expected)) << ToStd(Case.Input);
		}
	}
}

TEST(KolvexFeedbackRedact, BlanksEachSecretWhereverItStands)
{
	const FRedactCase Cases[] = {
		// Service access tokens: at the start, at the end, between punctuation.
		{ TEXT("qzt.AbC-12_x.y9 was used"), TEXT("qzt.<token> was used") },
		{ TEXT("using qzt.AbC-12_x.y9"), TEXT("using qzt.<token>") },
		{ TEXT("[(qzt.AbC-12_x.y9)],"), TEXT("[(qzt.<token>)],") },
		// Bearer tokens keep the word and its spacing, a tab too.
		{ TEXT("Bearer abc.DEF~+/=9"), TEXT("Bearer <token>") },
		{ TEXT("Authorization: Bearer\tabc.DEF"), TEXT("Authorization: Bearer\t<token>") },
		{ TEXT("(Bearer  abc);"), TEXT("(Bearer  <token>);") },
		// Sign-in values end before "&", white space or a double quote.
		{ TEXT("code=Xy9_z&state=abc"), TEXT("code=<redacted>&state=abc") },
		{ TEXT("grant refresh_token=Lq7XwB2n linked"), TEXT("grant refresh_token=<redacted> linked") },
		{ TEXT("{\"body\":\"code_verifier=a-b.c~d\"}"), TEXT("{\"body\":\"code_verifier=<redacted>\"}") },
		{ TEXT("x;access_token=qzt.AbC"), TEXT("x;access_token=<redacted>") },
		{ TEXT("token=abc"), TEXT("token=<redacted>") },
		// Download tickets: 16 characters and more after "/d/"; 15 stay.
		{ TEXT("/d/ABCDEFGHIJKLMNOP"), TEXT("/d/<ticket>") },
		{ TEXT("/d/ABCDEFGHIJKLMNO"), TEXT("/d/ABCDEFGHIJKLMNO") },
		{ TEXT("GET https://cdn.brinmar.example/d/K2M8TBW5HQXA1LRD7CZE0VN4GYP3SJ6F9UKT2HMW8BQXLA5R failed"),
			TEXT("GET https://cdn.brinmar.example/d/<ticket> failed") },
		{ TEXT("'/d/abc_DEF-ghi_JKL-mn'."), TEXT("'/d/<ticket>'.") },
		// E-mail addresses go whole.
		{ TEXT("marta.k+report@mail.example.org wrote"), TEXT("<email> wrote") },
		{ TEXT("contact <marta@example.com>."), TEXT("contact <<email>>.") },
		{ TEXT("to: a_b@c-d.example.io"), TEXT("to: <email>") },
	};
	ExpectRedacted(Cases, TArray<FKolvexPathReplacement>());
}

TEST(KolvexFeedbackRedact, BlanksFoldersInEveryFormTheLogWritesThem)
{
	const FRedactCase Cases[] = {
		// Any case, either slash, and both mixed; the separator after the folder stays.
		{ TEXT("Mounting C:/Users/Marta/AppData/Local"), TEXT("Mounting <home>/AppData/Local") },
		{ TEXT("c:\\users\\MARTA\\AppData"), TEXT("<home>\\AppData") },
		{ TEXT("C:\\Users/marta\\AppData"), TEXT("<home>\\AppData") },
		// A project inside the home folder becomes the project, not the home folder and the rest.
		{ TEXT("C:\\Users\\Marta\\Documents\\Unreal Projects\\Cave_01\\Saved"), TEXT("<project>\\Saved") },
		// Reached through a run of "../" without the drive, as the engine logs the project at start-up.
		{ TEXT("Project ../../../../../../Users/Marta/Documents/Unreal Projects/Cave_01/Cave_01.uproject"),
			TEXT("Project <project>/Cave_01.uproject") },
		{ TEXT("..\\..\\Users\\Marta\\AppData"), TEXT("<home>\\AppData") },
		// Without the run and on another drive, the rest of a path is not this folder.
		{ TEXT("E:/Users/Marta/x"), TEXT("E:/Users/Marta/x") },
		// Linux folders, also through "../".
		{ TEXT("/home/marta/.config and ../../home/MARTA/x"), TEXT("<linux>/.config and <linux>/x") },
		// The engine's placeholder brings its own separator.
		{ TEXT("C:/Program Files/Epic Games/UE_4.26/Engine/Binaries/Win64"), TEXT("<engine>//Binaries/Win64") },
		// A bare drive is never replaced.
		{ TEXT("D:/Data and D:\\Data"), TEXT("D:/Data and D:\\Data") },
		// Folders first, then the patterns.
		{ TEXT("C:/Users/Marta/d/ABCDEFGHIJKLMNOPQR"), TEXT("<home>/d/<ticket>") },
	};
	ExpectRedacted(Cases, MakeRedactFolders());
}

TEST(KolvexFeedbackRedact, ReplaceMatchesKeepsTheAskedGroupOnly)
{
	EXPECT_EQ(ToStd(KolvexFeedback::ReplaceMatches(TEXT("(a)(b)"), TEXT("xabyab"), 2, TEXT("!"))), "xb!yb!");
	EXPECT_EQ(ToStd(KolvexFeedback::ReplaceMatches(TEXT("(a)b"), TEXT("abxab"), 0, TEXT("-"))), "-x-");
	EXPECT_EQ(ToStd(KolvexFeedback::ReplaceMatches(TEXT("z+"), TEXT("no match"), 0, TEXT("-"))), "no match");
}

TEST(KolvexFeedbackRedact, PathReplacementsNameTheProjectEngineHomeAndDocuments)
{
	const TArray<FKolvexPathReplacement> Replacements = KolvexFeedback::MakePathReplacements(TEXT("/work/Project/"));
	ASSERT_EQ(Replacements.Num(), 4);
	EXPECT_EQ(ToStd(Replacements[0].Key), "/work/Project/");
	const TCHAR* const Placeholders[] = { TEXT("<project>"), TEXT("<engine>/"), TEXT("<home>"), TEXT("<documents>") };
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(ToStd(Replacements[Index].Value), ToStd(Placeholders[Index]));
	}
	EXPECT_EQ(ToStd(Replacements[3].Key), ToStd(FPlatformProcess::UserDir()));

	// The home folder is the user profile when there is one, else the user folder.
	const FString Saved = FPlatformMisc::GetEnvironmentVariable(TEXT("USERPROFILE"));
	FPlatformMisc::SetEnvironmentVar(TEXT("USERPROFILE"), TEXT("/profiles/marta"));
	EXPECT_EQ(ToStd(KolvexFeedback::MakePathReplacements(TEXT("/p"))[2].Key), "/profiles/marta");
	FPlatformMisc::SetEnvironmentVar(TEXT("USERPROFILE"), nullptr);
	EXPECT_EQ(ToStd(KolvexFeedback::MakePathReplacements(TEXT("/p"))[2].Key), ToStd(FPlatformProcess::UserDir()));
	FPlatformMisc::SetEnvironmentVar(TEXT("USERPROFILE"), *Saved);
}

TEST(KolvexFeedbackRedact, EmailAddressesAreFoundAsThePatternFindsThem)
{
	// Random texts over the characters that matter to the pattern, compared with the regular expression itself.
	const TCHAR Alphabet[] = TEXT("ab.@-_%+1Z .x@");
	const int32 AlphabetLength = UE_ARRAY_COUNT(Alphabet) - 1;
	uint32 State = 12345;
	for (int32 Round = 0; Round < 20000; ++Round)
	{
		FString Text;
		State = State * 1103515245u + 12345u;
		const int32 Length = static_cast<int32>((State >> 16) % 40);
		for (int32 Index = 0; Index < Length; ++Index)
		{
			State = State * 1103515245u + 12345u;
			Text.AppendChar(Alphabet[(State >> 16) % AlphabetLength]);
		}
		ASSERT_EQ(ToStd(KolvexFeedback::ReplaceEmailAddresses(Text)),
			ToStd(KolvexFeedback::ReplaceMatches(KolvexFeedback::EmailPattern, Text, 0, TEXT("<email>")))) << ToStd(Text);
	}
}
