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

TEST(KolvexFeedbackRedact, BlanksTheCommonFormsOfSecretsInLogLines)
{
	// The log a report sends holds every plugin's lines and the engine's, so secrets come in many spellings. The key,
	// the scheme name and the separators stay; only the value goes.
	const FRedactCase Cases[] = {
		// Authorisation headers: any case of the scheme, Basic only after an Authorization key.
		{ TEXT("Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.x-y_z"), TEXT("Authorization: Bearer <token>") },
		{ TEXT("authorization: bearer fKwPbLmNrTsVxYz7"), TEXT("authorization: bearer <token>") },
		{ TEXT("Authorization: Basic bWFydGE6aHVudGVyMg=="), TEXT("Authorization: Basic <token>") },
		{ TEXT("{\"Authorization\":\"basic bWFydGE6aHVudGVyMg==\"}"), TEXT("{\"Authorization\":\"basic <token>\"}") },
		// Service access tokens and download tickets wherever they stand.
		{ TEXT("token qzt.fKwPbLmNrTsVxYz.HgJk was refused"), TEXT("token qzt.<token> was refused") },
		{ TEXT("GET https://dl.brinmar.example/d/K2M8TBW5HQXA1LRD7CZE0VN4 failed"), TEXT("GET https://dl.brinmar.example/d/<ticket> failed") },
		// Query strings and form bodies.
		{ TEXT("GET /api/me?access_token=Zq81mPx0WvR4 failed"), TEXT("GET /api/me?access_token=<redacted> failed") },
		{ TEXT("grant_type=authorization_code&code=Xy9_zQ81&redirect_uri=http://127.0.0.1:8400/cb"),
			TEXT("grant_type=authorization_code&code=<redacted>&redirect_uri=http://127.0.0.1:8400/cb") },
		{ TEXT("GET https://dl.brinmar.example/files?ticket=K2M8TBW5HQXA&part=2"), TEXT("GET https://dl.brinmar.example/files?ticket=<redacted>&part=2") },
		{ TEXT("?CODE=Xy9zQ81m&Ticket=K2M8TBW5"), TEXT("?CODE=<redacted>&Ticket=<redacted>") },
		{ TEXT("user=marta&password=hunter2&client_secret=s3cr3t-Vt9K"), TEXT("user=marta&password=<redacted>&client_secret=<redacted>") },
		// A query inside another address, encoded.
		{ TEXT("redirect=http%3A%2F%2F127.0.0.1%3A8400%2Fcb%3Fcode%3DXy9zQ81mPx%26state%3Dab12"),
			TEXT("redirect=http%3A%2F%2F127.0.0.1%3A8400%2Fcb%3Fcode%3D<redacted>%26state%3Dab12") },
		{ TEXT("next=%2Fapi%3Frefresh_token%3DLq7XwB2n%26x%3D1"), TEXT("next=%2Fapi%3Frefresh_token%3D<redacted>%26x%3D1") },
		// JSON fields, access tokens without the service's prefix too, and JSON written inside a JSON string.
		{ TEXT("{\"refresh_token\":\"Lq7XwB2nVt9KcR4mHs6PdJ8yFg3\"}"), TEXT("{\"refresh_token\":\"<redacted>\"}") },
		{ TEXT("{\"access_token\":\"fKwPbLmNrTsVxYz\",\"token_type\":\"bearer\"}"), TEXT("{\"access_token\":\"<redacted>\",\"token_type\":\"bearer\"}") },
		{ TEXT("{\"token\": \"Hs6PdJ8yFg3Lq7Xw\"}"), TEXT("{\"token\": \"<redacted>\"}") },
		{ TEXT("{\"code_verifier\":\"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk\"}"), TEXT("{\"code_verifier\":\"<redacted>\"}") },
		{ TEXT("{\"client_secret\":\"s3cr3t-Vt9KcR4m\"}"), TEXT("{\"client_secret\":\"<redacted>\"}") },
		{ TEXT("{\"user\":\"marta\",\"password\":\"correct horse battery\"}"), TEXT("{\"user\":\"marta\",\"password\":\"<redacted>\"}") },
		{ TEXT("body {\\\"Refresh_Token\\\":\\\"Lq7XwB2n\\\"}"), TEXT("body {\\\"Refresh_Token\\\":\\\"<redacted>\\\"}") },
		// An escaped quote inside a JSON value is part of the value; single quotes as a script or a dictionary writes them.
		{ TEXT("{\"password\":\"hun\\\"ter2 x\"}"), TEXT("{\"password\":\"<redacted>\"}") },
		{ TEXT("{'refresh_token': 'Lq7XwB2n', 'token': 'Hs6PdJ8y'}"), TEXT("{'refresh_token': '<redacted>', 'token': '<redacted>'}") },
		{ TEXT("password='correct horse'"), TEXT("password='<redacted>'") },
		// Environment and configuration forms.
		{ TEXT("REFRESH_TOKEN=Lq7XwB2nVt9KcR4m"), TEXT("REFRESH_TOKEN=<redacted>") },
		{ TEXT("set KOLVEX_ACCESS_TOKEN=\"fKwPbLmN\""), TEXT("set KOLVEX_ACCESS_TOKEN=\"<redacted>\"") },
		{ TEXT("refresh_token: Lq7XwB2nVt9KcR4m"), TEXT("refresh_token: <redacted>") },
		{ TEXT("Password = hunter2;"), TEXT("Password = <redacted>;") },
		{ TEXT("token = Hs6PdJ8y and Ticket =K2M8TBW5"), TEXT("token = <redacted> and Ticket =<redacted>") },
		// A key glued to the value before it still loses its own value (the punctuation between goes with the value).
		{ TEXT("PASSWORD=hunter2;KOLVEX_CODE_VERIFIER=\"dBjf tJeZ\""), TEXT("PASSWORD=<redacted>;KOLVEX_CODE_VERIFIER=\"<redacted>\"") },
		{ TEXT("REFRESH_TOKEN=Lq7X|CLIENT_SECRET = s3cr3t)token='K2M8'"), TEXT("REFRESH_TOKEN=<redacted>CLIENT_SECRET = <redacted>token=<redacted>") },
		// The home folder JSON-escaped, URL-encoded (a space in the project folder as %20 or +) or with doubled
		// separators.
		{ TEXT("{\"dir\":\"C:\\\\Users\\\\Marta\\\\AppData\\\\Local\"}"), TEXT("{\"dir\":\"<home>\\\\AppData\\\\Local\"}") },
		{ TEXT("file=C%3A%5CUsers%5CMarta%5CAppData"), TEXT("file=<home>%5CAppData") },
		{ TEXT("file=c%3a%2fusers%2fmarta%2fDocuments%2FUnreal%20Projects%2FCave_01%2FSaved"), TEXT("file=<project>%2FSaved") },
		{ TEXT("p=C%3A%5CUsers%5CMarta%5CDocuments%5CUnreal+Projects%5CCave_01"), TEXT("p=<project>") },
		{ TEXT("Open C://Users//Marta//AppData"), TEXT("Open <home>//AppData") },
		{ TEXT("..\\\\..\\\\Users\\\\Marta\\\\x"), TEXT("<home>\\\\x") },
	};
	ExpectRedacted(Cases, MakeRedactFolders());
}

TEST(KolvexFeedbackRedact, LeavesLinesWithoutSecretsAsTheyAre)
{
	// Look-alikes of the secret forms: words and keys that only resemble them, other users' and drives' folders.
	const TCHAR* const Lines[] = {
		TEXT("LogHttp: Warning: ResponseCode=404 Verb=GET URL=https://www.brinmar.example/api/plugin/version?engine=4.26.2&page=2"),
		TEXT("LogKolvex: Error: sign-in failed, HTTP_CODE=400, code: invalid_grant"),
		TEXT("{\"error\":\"invalid_grant\",\"code\":\"expired\",\"token_type\":\"bearer\",\"expires_in\":3600}"),
		TEXT("{\"password\":\"\",\"token\":null,\"refresh_token_expires_in\":7200}"),
		TEXT("LogWindows: Error: Error code: 0x80070005 (Access is denied)"),
		TEXT("LogInit: Engine Version: 4.26.2-14830424+++UE4+Release-4.26"),
		TEXT("LogKolvex: Display: Installed /Game/UI/W_Password.W_Password_C and /Game/Props/SM_Token_Coin.SM_Token_Coin"),
		TEXT("Package E2F7A1C0-5B3D-4E8F-9A6C-1D2B3C4D5E6F sha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"),
		TEXT("LogRenderer: Using basic shading; tokenizer=fast; Tickets: 3; passwords_enabled=1"),
		TEXT("Authorization header missing; Basic auth disabled"),
		TEXT("LogJson: Error: Unexpected token: '=' in 'password' field; exit code = 7"),
		TEXT("C:/Users/Public/Documents/shared.txt and E:\\\\Users\\\\Marta\\\\x and D:/Users/Marta"),
		TEXT("https://www.brinmar.example/kolvex/?lang=zh&tab=store#top and http%3A%2F%2F127.0.0.1%3A8400%2Fcb%3Fstate%3Dab12"),
		TEXT("Mounting ../../../Engine/Plugins/Marketplace/ 100%25 done"),
	};
	for (const TCHAR* Line : Lines)
	{
		EXPECT_EQ(ToStd(KolvexFeedback::Redact(Line, MakeRedactFolders())), ToStd(Line));
	}
}

// "Bearer" as HTTP writes the scheme takes whatever follows as its token; in any other case it is also an English
// word, so only a value as long as a token goes.
TEST(KolvexFeedbackRedact, BearerInAnotherCaseBlanksOnlyATokenLikeValue)
{
	const FRedactCase Cases[] = {
		{ TEXT("LogKolvex: the bearer of bad news"), TEXT("LogKolvex: the bearer of bad news") },
		{ TEXT("BEARER OF BAD NEWS, bearer\tbonds"), TEXT("BEARER OF BAD NEWS, bearer\tbonds") },
		{ TEXT("a bearer abcdefghijklmno, then"), TEXT("a bearer abcdefghijklmno, then") },
		{ TEXT("a bearer abcdefghijklmnop, then"), TEXT("a bearer <token>, then") },
		{ TEXT("authorization: BEARER eyJhbGciOiJIUzI1NiJ9.e30.x-y_z"), TEXT("authorization: BEARER <token>") },
		{ TEXT("(bEaReR  Zq81mPx0WvR4-Lq7X~b+/=);"), TEXT("(bEaReR  <token>);") },
		{ TEXT("Bearer x"), TEXT("Bearer <token>") },
		{ TEXT("Bearer of bad news"), TEXT("Bearer <token> bad news") },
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
