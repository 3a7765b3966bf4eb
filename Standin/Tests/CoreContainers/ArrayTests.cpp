/*
 * Checks the array and its view by what happens to the elements as well as by the final contents.
 * Counted elements reveal leaks and double destruction, move-only elements prove that growth and
 * removal never copy, and byte buffers show when memory is touched or reallocated. Table tests
 * start each case from a fresh array, so the cases do not depend on one another. The last test
 * runs misuse in child processes, because a failed assertion ends the process.
 */
#include "Containers/Array.h"
#include "Containers/ArrayView.h"
#include "Templates/Function.h"
#include "Templates/UniquePtr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace
{
	/** Counts live instances, so leaks and double destruction across moves show up as a wrong count. */
	struct FTracked
	{
		// Shared by all instances, so a test must destroy its arrays before it expects zero.
		static int32 Live;
		int32 Value;

		explicit FTracked(int32 InValue = 0) : Value(InValue) { ++Live; }
		FTracked(const FTracked& Other) : Value(Other.Value) { ++Live; }
		// The source is still an object that will be destroyed later, so a move adds to the count
		// just as a copy does. The -1 makes a wrong read of a moved-from element visible.
		FTracked(FTracked&& Other) : Value(Other.Value) { Other.Value = -1; ++Live; }
		FTracked& operator=(const FTracked&) = default;
		// Assignment creates and destroys nothing, so the count stays as it is.
		FTracked& operator=(FTracked&& Other) { Value = Other.Value; Other.Value = -1; return *this; }
		~FTracked() { --Live; }

		bool operator==(const FTracked& Other) const { return Value == Other.Value; }
	};

	int32 FTracked::Live = 0;

	template <typename T>
	TArray<int32> Values(const TArray<T>& Array)
	{
		// Takes only the numbers, so the result adds no tracked instances to the count being
		// checked.
		TArray<int32> Result;
		for (const T& Element : Array)
		{
			Result.Add(Element.Value);
		}
		return Result;
	}

	/** Resident memory of this process in bytes, from /proc. */
	int64 ResidentBytes()
	{
		long Pages = 0;
		long Resident = 0;
		FILE* File = std::fopen("/proc/self/statm", "r");
		if (!File)
		{
			return -1;
		}
		const int Read = std::fscanf(File, "%ld %ld", &Pages, &Resident);
		std::fclose(File);
		// The second number in statm is resident pages, so it is scaled by the page size. Any
		// failure gives -1, which the caller must rule out before using the difference.
		return Read == 2 ? int64(Resident) * sysconf(_SC_PAGESIZE) : -1;
	}
}

TEST(TArrayTest, RemovalFormsKeepOrderExceptTheSwapForms)
{
	struct FCase
	{
		const char* Name;
		TFunction<void(TArray<FTracked>&)> Edit;
		TArray<int32> Expected;
	};
	// Each case edits {1, 2, 3, 2, 4, 5}. RemoveAtSwap(3, 2) drops the 2 and the 4 at indices 3
	// and 4; only the 5 lies behind the gap, so it alone moves, giving {1, 2, 3, 5}. RemoveCurrent
	// steps the iterator back, so the ++It of the loop lands on the element that moved into the
	// gap.
	const FCase Cases[] = {
		{"Remove takes every equal element", [](TArray<FTracked>& A) { EXPECT_EQ(A.Remove(FTracked(2)), 2); }, {1, 3, 4, 5}},
		{"RemoveSingle takes the first", [](TArray<FTracked>& A) { EXPECT_EQ(A.RemoveSingle(FTracked(2)), 1); }, {1, 3, 2, 4, 5}},
		{"RemoveAt range", [](TArray<FTracked>& A) { A.RemoveAt(1, 3); }, {1, 4, 5}},
		{"RemoveAll predicate", [](TArray<FTracked>& A) { EXPECT_EQ(A.RemoveAll([](const FTracked& T) { return T.Value % 2 == 1; }), 3); }, {2, 2, 4}},
		{"RemoveAtSwap fills from the end", [](TArray<FTracked>& A) { A.RemoveAtSwap(0); }, {5, 2, 3, 2, 4}},
		{"RemoveAtSwap of two near the end", [](TArray<FTracked>& A) { A.RemoveAtSwap(3, 2); }, {1, 2, 3, 5}},
		{"Insert in front", [](TArray<FTracked>& A) { EXPECT_EQ(A.Insert(FTracked(9), 0), 0); }, {9, 1, 2, 3, 2, 4, 5}},
		{"Insert at the end", [](TArray<FTracked>& A) { A.Insert(FTracked(9), A.Num()); }, {1, 2, 3, 2, 4, 5, 9}},
		{"Pop returns the last", [](TArray<FTracked>& A) { EXPECT_EQ(A.Pop().Value, 5); }, {1, 2, 3, 2, 4}},
		{"AddUnique finds the equal one", [](TArray<FTracked>& A) { EXPECT_EQ(A.AddUnique(FTracked(3)), 2); }, {1, 2, 3, 2, 4, 5}},
		{"SetNum shrinks", [](TArray<FTracked>& A) { A.SetNum(2); }, {1, 2}},
		{"Iterator RemoveCurrent", [](TArray<FTracked>& A) { for (auto It = A.CreateIterator(); It; ++It) { if (It->Value == 2) { It.RemoveCurrent(); } } }, {1, 3, 4, 5}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		{
			TArray<FTracked> Array;
			for (int32 Value : {1, 2, 3, 2, 4, 5})
			{
				Array.Emplace(Value);
			}
			Case.Edit(Array);
			EXPECT_EQ(Values(Array), Case.Expected);
			// The temporaries made inside the edit are gone by now, so only the elements in the
			// array may still be alive.
			EXPECT_EQ(FTracked::Live, Array.Num());
		}
		EXPECT_EQ(FTracked::Live, 0);
	}
}

TEST(TArrayTest, MoveOnlyElementsSurviveGrowthInsertAndRemoval)
{
	TArray<TUniquePtr<int32>> Pointers;
	for (int32 Index = 0; Index < 100; ++Index)
	{
		Pointers.Add(MakeUnique<int32>(Index));
	}
	Pointers.Insert(MakeUnique<int32>(-1), 0);
	// After the insertion, index 50 holds 49. Removing it leaves 48 at index 49 and 50 at index
	// 50, and the count is back to 100.
	Pointers.RemoveAt(50);
	TArray<TUniquePtr<int32>> Moved = MoveTemp(Pointers);
	EXPECT_EQ(Pointers.Num(), 0);
	ASSERT_EQ(Moved.Num(), 100);
	EXPECT_EQ(*Moved[0], -1);
	EXPECT_EQ(*Moved[49], 48);
	EXPECT_EQ(*Moved[50], 50);
	EXPECT_EQ(*Moved.Last(), 99);
	Moved.Sort([](const TUniquePtr<int32>& A, const TUniquePtr<int32>& B) { return *A > *B; });
	EXPECT_EQ(*Moved[0], 99);
	EXPECT_EQ(*Moved.Last(), -1);

	// Callables that own move-only state, as a list of pending background jobs holds them.
	TArray<TUniqueFunction<int32()>> Jobs;
	for (int32 Index = 0; Index < 40; ++Index)
	{
		// The lambda owns a unique pointer and cannot be copied, so the list holds TUniqueFunction
		// rather than TFunction.
		Jobs.Add([Owned = MakeUnique<int32>(Index)]() { return *Owned * 2; });
	}
	Jobs.RemoveAt(0, 10);
	int32 Sum = 0;
	for (const TUniqueFunction<int32()>& Job : Jobs)
	{
		Sum += Job();
	}
	// Jobs 10 to 39 remain. Their 30 indices sum to 735, and each job returns double its index,
	// giving 1470.
	EXPECT_EQ(Sum, 2 * (10 + 39) * 30 / 2);
}

TEST(TArrayTest, SortOfRawPointersComparesThePointedToValues)
{
	int32 Storage[] = {30, 10, 20, 10};
	TArray<int32*> Pointers;
	// Add in reverse address order so that an address sort would give the opposite of the value sort.
	for (int32 Index = UE_ARRAY_COUNT(Storage) - 1; Index >= 0; --Index)
	{
		Pointers.Add(&Storage[Index]);
	}

	Pointers.Sort();
	TArray<int32> Sorted;
	for (int32* Pointer : Pointers)
	{
		Sorted.Add(*Pointer);
	}
	EXPECT_EQ(Sorted, (TArray<int32>{10, 10, 20, 30}));

	// A predicate also receives the objects, not the pointers.
	Pointers.Sort([](const int32& A, const int32& B) { return A > B; });
	EXPECT_EQ(*Pointers[0], 30);

	// StableSort keeps equal values in their current order: &Storage[3] was added before &Storage[1].
	Pointers.StableSort();
	EXPECT_EQ(Pointers[0], &Storage[3]);
	EXPECT_EQ(Pointers[1], &Storage[1]);
}

TEST(TArrayTest, EqualityIsElementWise)
{
	EXPECT_EQ((TArray<int32>{1, 2, 3}), (TArray<int32>{1, 2, 3}));
	EXPECT_NE((TArray<int32>{1, 2, 3}), (TArray<int32>{1, 2}));
	EXPECT_NE((TArray<int32>{1, 2, 3}), (TArray<int32>{1, 3, 2}));
	// Two arrays without elements are equal.
	EXPECT_EQ(TArray<int32>(), TArray<int32>());
}

TEST(TArrayTest, ByteBuffersGrowWithoutTouchingUninitialisedMemory)
{
	// Zero-filling or element loops on a multi-megabyte SetNumUninitialized would make every page resident.
	constexpr int32 Size = 256 * 1024 * 1024;
	const int64 Before = ResidentBytes();
	// Stops if the reading failed, since -1 would make the difference below meaningless.
	ASSERT_GT(Before, 0);
	TArray<uint8> Buffer;
	Buffer.SetNumUninitialized(Size);
	// Asks for 64 MiB beyond the first 256, so the growth path must also leave the pages
	// untouched.
	Buffer.AddUninitialized(Size / 4);
	const int64 After = ResidentBytes();
	EXPECT_EQ(Buffer.Num(), Size + Size / 4);
	// The limit is far below the 320 MiB requested, yet leaves room for other memory use of the
	// process.
	EXPECT_LT(After - Before, 64 * 1024 * 1024);
}

TEST(TArrayTest, ReserveAndAppendKeepBytesAndAllocation)
{
	TArray<uint8> Chunk;
	Chunk.SetNumUninitialized(1000);
	for (int32 Index = 0; Index < Chunk.Num(); ++Index)
	{
		// The pattern wraps at 256: the last byte is 999 * 7 = 6993, which is stored as 81.
		Chunk[Index] = uint8(Index * 7);
	}

	TArray<uint8> Buffer;
	Buffer.Reserve(10 * Chunk.Num());
	EXPECT_EQ(Buffer.Max(), 10 * Chunk.Num());
	// Remembered to detect a move of the storage during the ten appends, which fill the reserved
	// size exactly.
	const uint8* Data = Buffer.GetData();
	for (int32 Round = 0; Round < 10; ++Round)
	{
		Buffer.Append(Chunk);
	}
	EXPECT_EQ(Buffer.GetData(), Data) << "appending within the reserved size must not reallocate";
	ASSERT_EQ(Buffer.Num(), 10 * Chunk.Num());
	EXPECT_EQ(Buffer[9 * 1000 + 999], uint8(999 * 7));

	Buffer.Append(Chunk.GetData(), 10);
	// Copies two elements starting at Chunk[1], so 7 and 14 end up in front.
	Buffer.Insert(Chunk.GetData() + 1, 2, 0);
	EXPECT_EQ(Buffer[0], 7);
	EXPECT_EQ(Buffer[1], 14);
	// The ten bytes appended last end with Chunk[9], which is 63.
	EXPECT_EQ(Buffer.Last(), uint8(9 * 7));
	Buffer.SetNumZeroed(Buffer.Num() + 3);
	EXPECT_EQ(Buffer.Last(), 0);
}

TEST(TArrayViewTest, ViewsArraysAndSlices)
{
	TArray<int32> Array = {1, 2, 3, 4};
	TArrayView<int32> View = MakeArrayView(Array);
	// A view owns no elements, so writing through it changes the array.
	View[0] = 10;
	EXPECT_EQ(Array[0], 10);
	// The arguments are a start and a count, so this covers the values 2 and 3. Find then counts
	// from the start of the slice: 3 is at 1 here, though at 2 in the array.
	TConstArrayView<int32> Slice = View.Slice(1, 2);
	EXPECT_EQ(Slice.Num(), 2);
	EXPECT_EQ(Slice[0], 2);
	EXPECT_EQ(Slice.Find(3), 1);
	EXPECT_EQ(TArray<int32>(Slice), (TArray<int32>{2, 3}));
}

TEST(ContainerDeathTest, ProgrammerErrorsAssert)
{
	// In this style the child process starts the test program afresh instead of carrying on from a
	// fork, which is more dependable when other threads exist.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct FCase
	{
		const char* Name;
		void (*Run)();
	};
	// Adding an element of the array to itself is refused because growth may move the storage
	// while the argument still refers to the old place.
	const FCase Cases[] = {
		{"index past the end", []() { TArray<int32> A = {1}; (void)A[1]; }},
		{"negative index", []() { TArray<int32> A = {1}; (void)A[-1]; }},
		{"Last of an empty array", []() { TArray<int32> A; (void)A.Last(); }},
		{"view index past the end", []() { int32 C[2] = {}; (void)MakeArrayView(C)[2]; }},
		{"adding an element of the array itself", []() { TArray<int32> A = {1}; A.Add(A[0]); }},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The statement runs in a child process, so the loop goes on to the next case. The child
		// must die and also print this text.
		EXPECT_DEATH(Case.Run(), "Assertion failed");
	}
}
