#include "KolvexControllerHarness.h"

#include "IWebBrowserWindow.h"
#include "SWebBrowser.h"
#include "Standin/StandinLaunch.h"
#include "Standin/StandinLog.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinWebBrowser.h"
#include "UI/KolvexBridge.h"
#include "UI/KolvexTab.h"
#include "UObject/UObjectGlobals.h"

// Every way an address reaches the system browser. On Windows the browser's command line is its open command with
// the address pasted in unquoted, so each address that is launched must come out as exactly one browser argument,
// and an address that would not is never launched.
namespace
{
	typedef TSharedPtr<FKolvexController, ESPMode::ThreadSafe> FControllerPtr;

	struct FAddressCase
	{
		const TCHAR* Address;
		/** Whether the address may go to the browser as it is. */
		bool bLaunchable;
		/** The address as the sign-in opens it when it is the site address: the refused characters percent-encoded. */
		const TCHAR* AsSignInSite;
	};

	const FAddressCase AddressCases[] = {
		{ TEXT("https://brinmar.example/help?a=1&b=%20%22"), true, TEXT("https://brinmar.example/help?a=1&b=%20%22") },
		{ TEXT("https://www.brinmar.example/caf\u00e9%1"), true, TEXT("https://www.brinmar.example/caf\u00e9%1") },
		{ TEXT("https://brinmar.example/\r\nx"), false, TEXT("https://brinmar.example/%0D%0Ax") },
		{ TEXT("https://brinmar.example/a --new-window"), false, TEXT("https://brinmar.example/a%20--new-window") },
		{ TEXT("https://brinmar.example/\" --x \""), false, TEXT("https://brinmar.example/%22%20--x%20%22") },
		{ TEXT("https://brinmar.example/a\tb"), false, TEXT("https://brinmar.example/a%09b") },
		{ TEXT("https://brinmar.example/\x01"), false, TEXT("https://brinmar.example/%01") },
		{ TEXT("https://brinmar.example/\x7F"), false, TEXT("https://brinmar.example/%7F") },
		// Either side of the refused ranges: the last control character, and the printable ones next to them.
		{ TEXT("https://brinmar.example/a\x1F"), false, TEXT("https://brinmar.example/a%1F") },
		{ TEXT("https://brinmar.example/~!#'"), true, TEXT("https://brinmar.example/~!#'") },
		{ TEXT("https://brinmar.example/x "), false, TEXT("https://brinmar.example/x%20") },
	};

	class KolvexSystemBrowser : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			StandinLaunch::ClearRecords();
			StandinSlate::Reset();
			const TSharedRef<int32> Count = Warnings;
			ListenerHandle = StandinLog::AddListener([Count](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString&)
			{
				if (Verbosity == ELogVerbosity::Warning && FString(Category) == TEXT("LogKolvex"))
				{
					++*Count;
				}
			});
		}

		virtual void TearDown() override
		{
			StandinLog::RemoveListener(ListenerHandle);
			Harness.Settle();
			StandinSlate::Reset();
			StandinLaunch::ClearRecords();
		}

		/** A controller whose opener is the system browser, as in the editor, on the site address Site. */
		FControllerPtr MakeController(const FString& Site = FString())
		{
			Harness.Controller = Harness.Make([Site](FKolvexControllerConfig& Config)
			{
				Config.OpenUrl = TFunction<void(const FString&)>();
				if (!Site.IsEmpty())
				{
					Config.SiteBaseUrl = Site;
				}
			});
			return Harness.Controller;
		}

		/** Takes the launches so far: each one's browser arguments must be exactly its address; returns the addresses. */
		static TArray<FString> TakeLaunches()
		{
			TArray<FString> Addresses;
			for (const StandinLaunch::FRecord& Record : StandinLaunch::GetRecords())
			{
				EXPECT_EQ(Record.Kind, StandinLaunch::EKind::Url);
				EXPECT_EQ(Record.Arguments.Num(), 1) << ToStd(Record.CommandLine);
				if (Record.Arguments.Num() == 1)
				{
					EXPECT_EQ(ToStd(Record.Arguments[0]), ToStd(Record.Target)) << ToStd(Record.CommandLine);
				}
				Addresses.Add(Record.Target);
			}
			StandinLaunch::ClearRecords();
			return Addresses;
		}

		/** Checks that Address alone was launched when the case allows it, and nothing otherwise. */
		static void ExpectLaunchedOnlyIfLaunchable(const FAddressCase& Case)
		{
			const TArray<FString> Launched = TakeLaunches();
			ASSERT_EQ(Launched.Num(), Case.bLaunchable ? 1 : 0);
			if (Case.bLaunchable)
			{
				EXPECT_TRUE(Launched[0].Equals(Case.Address, ESearchCase::CaseSensitive)) << ToStd(Launched[0]);
			}
		}

		int32 TakeWarnings()
		{
			const int32 Count = *Warnings;
			*Warnings = 0;
			return Count;
		}

		FControllerHarness Harness;
		TSharedRef<int32> Warnings = MakeShared<int32>(0);
		int32 ListenerHandle = 0;
	};
}

TEST_F(KolvexSystemBrowser, OutsideLinksOpenOnlyAsOneBrowserArgument)
{
	const FControllerPtr Controller = MakeController();
	UKolvexBridge* const Bridge = NewObject<UKolvexBridge>();
	Bridge->Controller = Controller;
	for (const FAddressCase& Case : AddressCases)
	{
		SCOPED_TRACE(ToStd(Case.Address));
		EXPECT_EQ(Controller->OpenExternal(Case.Address), Case.bLaunchable);
		ExpectLaunchedOnlyIfLaunchable(Case);
		EXPECT_EQ(Bridge->OpenExternal(Case.Address), Case.bLaunchable);
		ExpectLaunchedOnlyIfLaunchable(Case);
	}
	// Refused outside links are answered false to the page, without a log line.
	EXPECT_EQ(TakeWarnings(), 0);
}

TEST_F(KolvexSystemBrowser, TheSignInAddressIsEncodedSoItAlwaysOpensAsOneArgument)
{
	for (const FAddressCase& Case : AddressCases)
	{
		SCOPED_TRACE(ToStd(Case.Address));
		const FControllerPtr Controller = MakeController(Case.Address);
		Controller->Login();
		const TArray<FString> Launched = TakeLaunches();
		ASSERT_EQ(Launched.Num(), 1);
		const FString Expected = FString(Case.AsSignInSite) + TEXT("/oauth/plugin/authorize/?response_type=code&client_id=");
		EXPECT_TRUE(Launched[0].StartsWith(Expected, ESearchCase::CaseSensitive)) << ToStd(Launched[0]);
		Controller->Logout();
		Harness.Settle();
	}
}

TEST_F(KolvexSystemBrowser, ThePagesPopUpsAndNavigationsLeaveOnlyAsOneArgumentAndARefusalIsOneWarning)
{
	const TSharedRef<SKolvexTab> WithController = SNew(SKolvexTab).Controller(MakeController());
	const TSharedRef<SKolvexTab> WithoutController = SNew(SKolvexTab).Controller(nullptr);
	for (const TSharedRef<SKolvexTab>& Tab : { WithController, WithoutController })
	{
		const TSharedPtr<SWebBrowser> Browser = StandinWebBrowser::FindBrowserIn(Tab);
		ASSERT_TRUE(Browser.IsValid());
		for (const FAddressCase& Case : AddressCases)
		{
			SCOPED_TRACE(ToStd(Case.Address));
			TakeWarnings();
			EXPECT_TRUE(StandinWebBrowser::FireBeforePopup(Browser.ToSharedRef(), Case.Address, TEXT("_blank")));
			ExpectLaunchedOnlyIfLaunchable(Case);
			EXPECT_EQ(TakeWarnings(), Case.bLaunchable ? 0 : 1);

			FWebNavigationRequest Request;
			Request.bIsMainFrame = true;
			EXPECT_TRUE(StandinWebBrowser::FireBeforeNavigation(Browser.ToSharedRef(), Case.Address, Request));
			ExpectLaunchedOnlyIfLaunchable(Case);
			EXPECT_EQ(TakeWarnings(), Case.bLaunchable ? 0 : 1);
		}
	}
}
