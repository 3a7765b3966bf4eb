/*
 * Checks the reference counting of the shared pointer family. Two helpers take the mode as a
 * template parameter: one watches what weak pointers report while the object is being destroyed
 * and runs in both modes, the other loads the counts from eight threads and runs only in the
 * thread-safe mode. It works in two phases, first with a living owner and then while that owner
 * lets go. The remaining tests cover casts, a custom deleter and misuse that must assert.
 */
#include "Containers/Array.h"
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

// A conversion would let one count be changed with atomics on one side and without them on the
// other.
static_assert(!std::is_convertible<TSharedPtr<int32, ESPMode::ThreadSafe>, TSharedPtr<int32, ESPMode::Fast>>::value, "modes do not mix");
static_assert(!std::is_convertible<TSharedRef<int32, ESPMode::Fast>, TSharedPtr<int32, ESPMode::ThreadSafe>>::value, "modes do not mix");
static_assert(!std::is_convertible<TWeakPtr<int32, ESPMode::Fast>, TWeakPtr<int32, ESPMode::ThreadSafe>>::value, "modes do not mix");
static_assert(!std::is_default_constructible<TSharedRef<int32>>::value, "a shared reference is never null");

namespace
{
	/** Records, from inside its destructor body, what weak pointers to it report. */
	template <ESPMode Mode>
	class FObserved : public TSharedFromThis<FObserved<Mode>, Mode>
	{
	public:
		// Static, so that the answers can be read after the object is gone; each mode has its own
		// set.
		static TWeakPtr<FObserved, Mode> External;
		static int32 Destroyed;
		static bool bSelfPinnedInDestructor;
		static bool bExternalValidInDestructor;

		void RememberSelf()
		{
			// Needs an owner to exist already, so it cannot move into the constructor, where
			// AsShared asserts.
			Self = this->AsShared();
		}

		~FObserved()
		{
			// A successful Pin would hand out a strong pointer to a dying object, so even the
			// object's own weak pointer must fail here.
			bSelfPinnedInDestructor = Self.Pin().IsValid();
			bExternalValidInDestructor = External.IsValid() || External.Pin().IsValid();
			++Destroyed;
		}

	private:
		TWeakPtr<FObserved, Mode> Self;
	};

	template <ESPMode Mode> TWeakPtr<FObserved<Mode>, Mode> FObserved<Mode>::External;
	template <ESPMode Mode> int32 FObserved<Mode>::Destroyed = 0;
	template <ESPMode Mode> bool FObserved<Mode>::bSelfPinnedInDestructor = true;
	template <ESPMode Mode> bool FObserved<Mode>::bExternalValidInDestructor = true;

	template <ESPMode Mode>
	void ExpectWeakPointersExpireBeforeDestructorBody(bool bUseMakeShared)
	{
		typedef FObserved<Mode> FType;
		// The counter is shared by the runs with either way of creation, so each starts it from
		// zero.
		FType::Destroyed = 0;
		{
			TSharedPtr<FType, Mode> Owner = bUseMakeShared ? TSharedPtr<FType, Mode>(MakeShared<FType, Mode>()) : TSharedPtr<FType, Mode>(MakeShareable(new FType()));
			Owner->RememberSelf();
			FType::External = Owner;
			// Again comes from the object itself but joins Owner's count, hence 2 and not two
			// separate counts of 1.
			TSharedRef<FType, Mode> Again = Owner->AsShared();
			EXPECT_EQ(&Again.Get(), Owner.Get());
			EXPECT_EQ(Owner.GetSharedReferenceCount(), 2);
		}
		EXPECT_EQ(FType::Destroyed, 1);
		EXPECT_FALSE(FType::bSelfPinnedInDestructor);
		EXPECT_FALSE(FType::bExternalValidInDestructor);
		EXPECT_FALSE(FType::External.Pin().IsValid());
		FType::External.Reset();
	}

	struct FBase
	{
		virtual ~FBase() = default;
		int32 Kind = 1;
	};

	struct FDerived : FBase
	{
		FDerived() { Kind = 2; }
	};

	/** Counts destructions across threads. */
	struct FCountedDestruction
	{
		std::atomic<int32>* Counter;
		explicit FCountedDestruction(std::atomic<int32>* InCounter) : Counter(InCounter) {}
		~FCountedDestruction() { Counter->fetch_add(1); }
	};

	template <ESPMode Mode>
	void ExpectCountsSurviveConcurrentCopies()
	{
		constexpr int32 NumThreads = 8;
		constexpr int32 Iterations = 20000;
		std::atomic<int32> Destroyed{0};
		TSharedPtr<FCountedDestruction, Mode> Shared = MakeShared<FCountedDestruction, Mode>(&Destroyed);
		TWeakPtr<FCountedDestruction, Mode> Weak = Shared;

		// Phase 1: copies, weak copies and pins from many threads while the owner keeps the object alive.
		std::vector<std::thread> Threads;
		for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
		{
			Threads.emplace_back([&Shared, &Weak]()
			{
				for (int32 Step = 0; Step < Iterations; ++Step)
				{
					TSharedPtr<FCountedDestruction, Mode> Copy = Shared;
					TWeakPtr<FCountedDestruction, Mode> WeakCopy = Weak;
					TSharedPtr<FCountedDestruction, Mode> Pinned = WeakCopy.Pin();
					// Shared holds the object throughout, so a pin must succeed. ASSERT_TRUE
					// returns from the lambda only, which ends this thread's work but not the
					// test.
					ASSERT_TRUE(Pinned.IsValid());
				}
			});
		}
		for (std::thread& Thread : Threads)
		{
			Thread.join();
		}
		// The copies and pins are gone after the joins, so a lost increment or decrement would
		// show as a count other than 1.
		EXPECT_EQ(Shared.GetSharedReferenceCount(), 1);
		EXPECT_EQ(Destroyed.load(), 0);

		// Phase 2: the last owner lets go while other threads are pinning; each pin sees a live object or nothing.
		std::atomic<bool> bStart{false};
		std::atomic<int32> PinnedAlive{0};
		Threads.clear();
		for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
		{
			Threads.emplace_back([&bStart, &Weak, &Destroyed, &PinnedAlive]()
			{
				// Each thread pins through its own weak pointer, so the threads compete for the
				// count and not for one variable.
				TWeakPtr<FCountedDestruction, Mode> Local = Weak;
				// The gate holds the threads back until all of them exist, which makes it likely
				// that their pins overlap with the reset.
				while (!bStart.load())
				{
					std::this_thread::yield();
				}
				for (int32 Step = 0; Step < Iterations; ++Step)
				{
					if (TSharedPtr<FCountedDestruction, Mode> Pinned = Local.Pin())
					{
						// A successful pin holds the object: it cannot be destroyed under us.
						if (Destroyed.load() != 0)
						{
							ADD_FAILURE() << "pinned an object that was already destroyed";
							return;
						}
						PinnedAlive.fetch_add(1);
					}
				}
			});
		}
		bStart.store(true);
		// If a pin is held at this moment, the object dies when that thread's Pinned goes out of
		// scope, so the final check waits for the joins and expects exactly one destruction.
		Shared.Reset();
		for (std::thread& Thread : Threads)
		{
			Thread.join();
		}
		EXPECT_EQ(Destroyed.load(), 1);
		EXPECT_FALSE(Weak.Pin().IsValid());
	}
}

TEST(SharedPointerTest, WeakPointersExpireBeforeTheDestructorBodyRuns)
{
	for (bool bUseMakeShared : {true, false})
	{
		SCOPED_TRACE(bUseMakeShared ? "MakeShared" : "MakeShareable");
		ExpectWeakPointersExpireBeforeDestructorBody<ESPMode::Fast>(bUseMakeShared);
		ExpectWeakPointersExpireBeforeDestructorBody<ESPMode::ThreadSafe>(bUseMakeShared);
	}
}

// Only the thread-safe mode: the fast mode counts without atomics, as the engine's does, and must stay on one thread.
TEST(SharedPointerTest, ThreadSafeCountsSurviveConcurrentCopies)
{
	ExpectCountsSurviveConcurrentCopies<ESPMode::ThreadSafe>();
}

TEST(SharedPointerTest, CastsConversionsAndComparisons)
{
	TSharedRef<FDerived> Derived = MakeShared<FDerived>();
	TSharedRef<FBase> Base = Derived;
	TSharedPtr<FBase> BasePtr = Base;
	// Derived, Base and BasePtr are three owners on one count.
	EXPECT_EQ(Base.GetSharedReferenceCount(), 3);
	EXPECT_TRUE(BasePtr == Derived);

	// The static cast is valid because the object really is an FDerived; Kind 2 confirms it.
	TSharedPtr<FDerived> Back = StaticCastSharedPtr<FDerived>(BasePtr);
	EXPECT_EQ(Back->Kind, 2);
	TSharedRef<FDerived> BackRef = StaticCastSharedRef<FDerived>(Base);
	EXPECT_EQ(BackRef, Derived);
	TSharedRef<const FBase> ConstBase = Base;
	TSharedRef<FBase> Mutable = ConstCastSharedRef<FBase>(ConstBase);
	EXPECT_EQ(Mutable, Base);

	TSharedRef<FBase> FromPtr = BasePtr.ToSharedRef();
	EXPECT_EQ(FromPtr, Base);

	TWeakPtr<FBase> Weak = Base;
	EXPECT_TRUE(Weak.HasSameObject(&Derived.Get()));
	TSharedPtr<FBase> Empty;
	EXPECT_FALSE(Empty.IsValid());
	EXPECT_TRUE(Empty == nullptr);
	EXPECT_FALSE(StaticCastSharedPtr<FDerived>(Empty).IsValid());

	// A custom deleter runs once, when the last owner goes.
	int32 Deleted = 0;
	{
		TSharedPtr<int32> Custom = MakeShareable(new int32(4), [&Deleted](int32* Object) { ++Deleted; delete Object; });
		TSharedPtr<int32> Copy = Custom;
		// Copy still owns the object, so the deleter waits for the end of the block.
		Custom.Reset();
		EXPECT_EQ(Deleted, 0);
	}
	EXPECT_EQ(Deleted, 1);
}

namespace
{
	struct FAsksForItselfTooEarly : TSharedFromThis<FAsksForItselfTooEarly>
	{
		// The constructor runs before a shared pointer can own the object, so AsShared has no
		// owner to join.
		FAsksForItselfTooEarly() { AsShared(); }
	};

	struct FPlain : TSharedFromThis<FPlain>
	{
	};
}

TEST(SharedPointerDeathTest, MisuseAsserts)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH({ MakeShared<FAsksForItselfTooEarly>(); }, "Assertion failed");
	EXPECT_DEATH({ FPlain OnStack; OnStack.AsShared(); }, "Assertion failed");
	EXPECT_DEATH({ TSharedPtr<int32> Null; Null.ToSharedRef(); }, "Assertion failed");
	EXPECT_DEATH({ TSharedRef<int32> Null(static_cast<int32*>(nullptr)); }, "Assertion failed");
	EXPECT_DEATH({ TSharedPtr<int32> Null; *Null = 1; }, "Assertion failed");
}
