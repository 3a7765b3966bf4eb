/*
 * Checks the contract of the engine's callable wrappers: TFunction is copyable, TUniqueFunction is
 * move-only and can take over a TFunction, and TFunctionRef refers to a callable without owning
 * it. The first test drives a small lambda, a function pointer and a large functor through the
 * same chain of copy, move, assignment and conversion, checking after each move that the source is
 * empty. The others cover empty forms, the lifetime of captures, and the assertion raised by
 * calling an empty function.
 */
#include "Containers/Array.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "Templates/UniquePtr.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
	int32 AddOne(int32 Value)
	{
		return Value + 1;
	}

	/** A callable too big for the inline buffer, so the heap path is exercised too. */
	struct FBigCallable
	{
		// Eight int64 values take 64 bytes. The call reads the zeroed last one, so the expected 1
		// + 100 + 0 = 101 also depends on the tail of the object being carried along.
		int64 Padding[8] = {};
		int32 operator()(int32 Value) const { return Value + 100 + int32(Padding[7]); }
	};
}

static_assert(!std::is_copy_constructible<TUniqueFunction<void()>>::value, "TUniqueFunction is move-only");
static_assert(!std::is_constructible<TFunction<void()>, TUniqueFunction<void()>>::value, "a TFunction cannot take a move-only function");
static_assert(std::is_constructible<TUniqueFunction<void()>, TFunction<void()>>::value, "a TUniqueFunction takes a TFunction");

TEST(TFunctionTest, MovedFromFunctionsAreEmptyAndCopiesAreIndependent)
{
	struct FCase
	{
		const char* Name;
		TFunction<int32(int32)> Function;
		int32 ExpectedForOne;
	};
	int32 Offset = 5;
	FCase Cases[] = {
		{"small lambda", [Offset](int32 Value) { return Value + Offset; }, 6},
		{"function pointer", &AddOne, 2},
		{"large functor", FBigCallable(), 101},
	};
	for (FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(Case.Function);
		// The copy has to be taken before the move empties the source.
		TFunction<int32(int32)> Copy = Case.Function;
		TFunction<int32(int32)> Moved = MoveTemp(Case.Function);
		EXPECT_FALSE(Case.Function) << "the engine guarantees that a moved-from TFunction is empty";
		EXPECT_EQ(Moved(1), Case.ExpectedForOne);
		EXPECT_EQ(Copy(1), Case.ExpectedForOne);

		TFunction<int32(int32)> Assigned;
		Assigned = MoveTemp(Moved);
		EXPECT_FALSE(Moved);
		EXPECT_EQ(Assigned(1), Case.ExpectedForOne);

		TUniqueFunction<int32(int32)> Unique = MoveTemp(Assigned);
		EXPECT_FALSE(Assigned);
		TUniqueFunction<int32(int32)> UniqueMoved = MoveTemp(Unique);
		EXPECT_FALSE(Unique);
		EXPECT_EQ(UniqueMoved(1), Case.ExpectedForOne);
	}

	// A mutable lambda's state is copied with the function, not shared.
	TFunction<int32()> Counter = [Count = 0]() mutable { return ++Count; };
	// This call takes Count to 1 before the copy, so both sides go on from 1: the original returns
	// 2 and 3, the copy its own 2.
	Counter();
	TFunction<int32()> CounterCopy = Counter;
	EXPECT_EQ(Counter(), 2);
	EXPECT_EQ(Counter(), 3);
	EXPECT_EQ(CounterCopy(), 2);
}

TEST(TFunctionTest, EmptyFormsAndOwnership)
{
	int32 (*NullFunction)(int32) = nullptr;
	EXPECT_FALSE(TFunction<int32(int32)>(NullFunction));
	EXPECT_FALSE(TFunction<int32(int32)>(nullptr));
	EXPECT_FALSE(TUniqueFunction<int32(int32)>(TFunction<int32(int32)>()));

	// The callable's captures live exactly as long as the function that owns it.
	TSharedRef<int32> Shared = MakeShared<int32>(1);
	TWeakPtr<int32> Weak = Shared;
	{
		TUniqueFunction<void()> Holder = [Captured = Shared, Owned = MakeUnique<int32>(2)]() {};
		// Reassigning Shared leaves the capture in Holder as the sole strong owner of the first
		// int32, so Weak can expire only through Holder.Reset.
		Shared = MakeShared<int32>(3);
		EXPECT_TRUE(Weak.IsValid());
		Holder.Reset();
		EXPECT_FALSE(Holder);
		EXPECT_FALSE(Weak.IsValid());
	}

	// TFunctionRef calls through to a callable without owning it.
	int32 Calls = 0;
	auto Count = [&Calls](int32 Step) { Calls += Step; };
	TFunctionRef<void(int32)> Ref = Count;
	Ref(2);
	Ref(3);
	EXPECT_EQ(Calls, 5);
	TFunctionRef<int32(int32)> FunctionRef = AddOne;
	EXPECT_EQ(FunctionRef(41), 42);
}

TEST(FunctionDeathTest, CallingAnEmptyFunctionAsserts)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH({ TFunction<void()> Empty; Empty(); }, "Assertion failed");
	EXPECT_DEATH({ TFunction<void()> Source = []() {}; TFunction<void()> Target = MoveTemp(Source); Source(); }, "Assertion failed");
	EXPECT_DEATH({ TUniqueFunction<void()> Empty; Empty(); }, "Assertion failed");
}
