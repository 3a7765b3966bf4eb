/*
 * Checks when a ticker calls its delegates and when it stops calling them. All tests but one
 * register on a local FTicker and call Tick by hand, so the calls can be counted exactly; the core
 * ticker is driven by the frame loop instead. Deadlines follow the clock that StandinTime shifts,
 * while the delta given to Tick is merely passed on to the delegates. A registration ends when its
 * delegate returns false, its handle is removed or its weakly bound object dies.
 */
#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "HAL/PlatformTime.h"
#include "Misc/ScopeExit.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
	/** Owns registrations, as the loopback server owns its poll: its destructor removes them. */
	class FTickerOwner
	{
	public:
		// Keeps a reference, so the ticker must outlive this owner.
		explicit FTickerOwner(FTicker& InTicker)
			: Ticker(InTicker)
		{
		}

		~FTickerOwner()
		{
			for (const FDelegateHandle& Handle : Handles)
			{
				Ticker.RemoveTicker(Handle);
			}
		}

		FTicker& Ticker;
		TArray<FDelegateHandle> Handles;
	};

	class FCounted : public TSharedFromThis<FCounted>
	{
	public:
		// Returns true, so only the death of the object can end its registration.
		bool Tick(float DeltaTime)
		{
			++Calls;
			return true;
		}

		int32 Calls = 0;
	};
}

TEST(Ticker, DelegateMayRemoveItselfAddAnotherAndDestroyItsOwner)
{
	FTicker Ticker;
	std::vector<FString> Calls;
	FTickerOwner* Owner = new FTickerOwner(Ticker);
	// Declared outside the lambda because AddTicker returns the handle only after the lambda has
	// been built; the lambda reads it by reference when it runs.
	FDelegateHandle Self;
	FDelegateHandle Added;

	Self = Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float)
	{
		Calls.push_back(TEXT("self"));
		Ticker.RemoveTicker(Self);
		// A delegate added during a tick waits for the next one: "added" is missing after the
		// first Tick and present after the second.
		Added = Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float)
		{
			Calls.push_back(TEXT("added"));
			return true;
		}));
		// The owner's destructor removes "later", which comes after this one in the same tick.
		delete Owner;
		Owner = nullptr;
		// This lambda's captures must still be usable after its registration was removed.
		Calls.push_back(TEXT("self-after"));
		// True normally keeps a registration, but the removal above wins, and "self" is not called
		// again.
		return true;
	}));
	// Registered second so that its turn is still to come when the first delegate deletes the
	// owner.
	Owner->Handles.Add(Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float)
	{
		Calls.push_back(TEXT("later"));
		return true;
	})));

	Ticker.Tick(0.01f);
	EXPECT_EQ(Calls, (std::vector<FString>{ TEXT("self"), TEXT("self-after") }));

	Ticker.Tick(0.01f);
	EXPECT_EQ(Calls, (std::vector<FString>{ TEXT("self"), TEXT("self-after"), TEXT("added") }));
	Ticker.RemoveTicker(Added);
	Ticker.Tick(0.01f);
	EXPECT_EQ(Calls.size(), 3u);
}

TEST(Ticker, ReturningFalseRemovesAndRemovalOutsideATickIsImmediate)
{
	FTicker Ticker;
	int32 OnceCalls = 0;
	int32 KeptCalls = 0;
	Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float) { ++OnceCalls; return false; }));
	const FDelegateHandle Kept = Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float) { ++KeptCalls; return true; }));
	// With no delay given, a delegate is due on every tick, even when the delta is zero.
	Ticker.Tick(0.0f);
	Ticker.Tick(0.0f);
	EXPECT_EQ(OnceCalls, 1);
	EXPECT_EQ(KeptCalls, 2);
	Ticker.RemoveTicker(Kept);
	Ticker.Tick(0.0f);
	EXPECT_EQ(KeptCalls, 2);
	// Removing an unknown or unset handle is harmless.
	Ticker.RemoveTicker(Kept);
	Ticker.RemoveTicker(FDelegateHandle());
}

TEST(Ticker, WeaklyBoundObjectGoneIsRemovedWithoutACall)
{
	FTicker Ticker;
	TSharedPtr<FCounted> Object = MakeShared<FCounted>();
	// The delegate holds the object weakly, so the Reset below really destroys it.
	Ticker.AddTicker(FTickerDelegate::CreateSP(Object.ToSharedRef(), &FCounted::Tick));
	Ticker.Tick(0.0f);
	EXPECT_EQ(Object->Calls, 1);
	TWeakPtr<FCounted> Weak = Object;
	Object.Reset();
	ASSERT_FALSE(Weak.IsValid());
	// No counter is left to read; the ticks pass if they do not call into the destroyed object.
	Ticker.Tick(0.0f);
	Ticker.Tick(0.0f);
}

TEST(Ticker, TimeOffsetMovesDeadlines)
{
	const double OffsetBefore = StandinTime::GetOffsetSeconds();
	// The offset is shared by the process, so it is restored however the test ends. Offsets can
	// only be added: the steps below sum to 600.5 seconds, and the guard adds -600.5.
	ON_SCOPE_EXIT { StandinTime::AddOffsetSeconds(OffsetBefore - StandinTime::GetOffsetSeconds()); };
	FTicker Ticker;
	int32 Calls = 0;
	std::vector<float> Deltas;
	Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float DeltaTime)
	{
		++Calls;
		Deltas.push_back(DeltaTime);
		return true;
	}), 300.0f);

	Ticker.Tick(0.1f);
	EXPECT_EQ(Calls, 0);

	const double SecondsBefore = FPlatformTime::Seconds();
	// One second short of the 300-second delay. Real time counts as well, so that second is the
	// margin for a slow run.
	StandinTime::AddOffsetSeconds(299.0);
	EXPECT_GE(FPlatformTime::Seconds() - SecondsBefore, 299.0);
	Ticker.Tick(0.1f);
	EXPECT_EQ(Calls, 0);

	StandinTime::AddOffsetSeconds(1.5);
	Ticker.Tick(0.2f);
	EXPECT_EQ(Calls, 1);
	// At most once per tick, and the next call waits for another full delay after this one.
	Ticker.Tick(0.2f);
	EXPECT_EQ(Calls, 1);
	StandinTime::AddOffsetSeconds(300.0);
	Ticker.Tick(0.3f);
	EXPECT_EQ(Calls, 2);
	// Each delta is the argument of the Tick that fired, not the time since the last call, so the
	// exact float comparison holds.
	EXPECT_EQ(Deltas, (std::vector<float>{ 0.2f, 0.3f }));
}

TEST(Ticker, CoreTickerIsTickedByTheFrameLoop)
{
	int32 Calls = 0;
	const FDelegateHandle Handle = FTicker::GetCoreTicker().AddTicker(TEXT("Count"), 0.0f, [&Calls](float) { ++Calls; return true; });
	StandinFrame::RunOneFrame();
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Calls, 2);
	// Must be removed here: the core ticker outlives this test, and the lambda refers to its local
	// counter.
	FTicker::GetCoreTicker().RemoveTicker(Handle);
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Calls, 2);
}

TEST(Ticker, TickerObjectBaseTicksWhileItLives)
{
	class FObject : public FTickerObjectBase
	{
	public:
		// The base class registers the object on construction and removes it on destruction. The
		// count is kept outside by reference so that it can be read after the object is gone.
		explicit FObject(FTicker& InTicker, int32& InCalls)
			: FTickerObjectBase(0.0f, InTicker)
			, Calls(InCalls)
		{
		}

		virtual bool Tick(float DeltaTime) override
		{
			++Calls;
			return true;
		}

		int32& Calls;
	};

	FTicker Ticker;
	int32 Calls = 0;
	{
		FObject Object(Ticker, Calls);
		Ticker.Tick(0.0f);
	}
	Ticker.Tick(0.0f);
	EXPECT_EQ(Calls, 1);
}
