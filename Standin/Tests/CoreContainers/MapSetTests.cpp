/*
 * Checks that TMap and TSet keep insertion order across removals and growth, and that lookups stay
 * right meanwhile. A table of edits is applied to a small map and the key order read back through
 * KeysInOrder; a larger test repeats the idea with thousands of keys. Two helper key types bend
 * hashing on purpose: one ignores part of its content, the other gives all keys the same hash. The
 * last test expects missing keys to assert.
 */
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Templates/Function.h"
#include "Templates/UniquePtr.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	template <typename ValueType>
	TArray<int32> KeysInOrder(const TMap<int32, ValueType>& Map)
	{
		TArray<int32> Keys;
		for (const TPair<int32, ValueType>& Pair : Map)
		{
			Keys.Add(Pair.Key);
		}
		return Keys;
	}

	/** A key whose equality and hash look at Id only, like a case-insensitive string's spelling. */
	struct FLooseKey
	{
		int32 Id;
		std::string Spelling;

		bool operator==(const FLooseKey& Other) const { return Id == Other.Id; }
	};

	uint32 GetTypeHash(const FLooseKey& Key)
	{
		// The :: is needed: inside this namespace the overloads for the key types hide the global
		// one that takes an int32.
		return ::GetTypeHash(Key.Id);
	}

	/** Every key hashes alike, so every lookup walks one long chain. */
	struct FCollidingKey
	{
		int32 Id;
		bool operator==(const FCollidingKey& Other) const { return Id == Other.Id; }
	};

	uint32 GetTypeHash(const FCollidingKey&)
	{
		// A constant hash is still valid, since equal keys hash alike; it leaves operator== alone
		// to tell keys apart.
		return 7;
	}
}

TEST(TMapTest, IterationFollowsInsertionOrderAcrossRemovals)
{
	struct FCase
	{
		const char* Name;
		TFunction<void(TMap<int32, int32>&)> Edit;
		TArray<int32> ExpectedKeys;
	};
	// Each edit starts from keys 5, 3, 9, 1 with values of ten times the key. So the descending
	// ValueSort gives 9, 5, 3, 1, and a key added after KeySort goes to the end instead of into
	// its sorted place.
	const FCase Cases[] = {
		{"plain insertion", [](TMap<int32, int32>&) {}, {5, 3, 9, 1}},
		{"removal keeps the others' order", [](TMap<int32, int32>& M) { EXPECT_EQ(M.Remove(3), 1); }, {5, 9, 1}},
		{"a removed key added again goes to the end", [](TMap<int32, int32>& M) { M.Remove(5); M.Add(5, 0); }, {3, 9, 1, 5}},
		{"re-adding a present key keeps its place", [](TMap<int32, int32>& M) { M.Add(3, 30); }, {5, 3, 9, 1}},
		{"FindOrAdd of a new key appends", [](TMap<int32, int32>& M) { M.FindOrAdd(7) = 70; }, {5, 3, 9, 1, 7}},
		{"Emplace of a new key appends", [](TMap<int32, int32>& M) { M.Emplace(2, 20); }, {5, 3, 9, 1, 2}},
		{"removing a missing key changes nothing", [](TMap<int32, int32>& M) { EXPECT_EQ(M.Remove(4), 0); }, {5, 3, 9, 1}},
		{"iterator RemoveCurrent", [](TMap<int32, int32>& M) { for (auto It = M.CreateIterator(); It; ++It) { if (It.Key() != 9) { It.RemoveCurrent(); } } }, {9}},
		{"KeySort reorders for good", [](TMap<int32, int32>& M) { M.KeySort([](int32 A, int32 B) { return A < B; }); M.Add(0, 0); }, {1, 3, 5, 9, 0}},
		{"ValueSort", [](TMap<int32, int32>& M) { M.ValueSort([](int32 A, int32 B) { return A > B; }); }, {9, 5, 3, 1}},
		{"Empty then refill", [](TMap<int32, int32>& M) { M.Empty(); M.Add(4, 4); M.Add(2, 2); }, {4, 2}},
		{"Reset then refill", [](TMap<int32, int32>& M) { M.Reset(); M.Add(8, 8); }, {8}},
		{"Shrink after removals", [](TMap<int32, int32>& M) { M.Remove(5); M.Remove(9); M.Shrink(); M.Add(6, 6); }, {3, 1, 6}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TMap<int32, int32> Map;
		for (int32 Key : {5, 3, 9, 1})
		{
			Map.Add(Key, Key * 10);
		}
		Case.Edit(Map);
		EXPECT_EQ(KeysInOrder(Map), Case.ExpectedKeys);
		EXPECT_EQ(Map.Num(), Case.ExpectedKeys.Num());
		for (int32 Key : Case.ExpectedKeys)
		{
			EXPECT_TRUE(Map.Contains(Key)) << Key;
		}
	}
}

TEST(TMapTest, OrderAndLookupSurviveManyRemovalsAndGrowth)
{
	// Enough churn to compact the holes left by removals and to rehash several times.
	TMap<int32, int32> Map;
	TArray<int32> Expected;
	for (int32 Key = 0; Key < 2000; ++Key)
	{
		Map.Add(Key, Key);
	}
	for (int32 Key = 0; Key < 2000; ++Key)
	{
		if (Key % 3 != 0)
		{
			Map.Remove(Key);
		}
	}
	for (int32 Key = 0; Key < 2000; Key += 3)
	{
		Expected.Add(Key);
	}
	// The keys run 5000, 4993 and so on down to 1003. One that survived the removals keeps its
	// place and only gets a new value, so the check has to come before the Add or Expected would
	// miss the new keys.
	for (int32 Key = 5000; Key > 1000; Key -= 7)
	{
		if (!Map.Contains(Key))
		{
			Expected.Add(Key);
		}
		Map.Add(Key, -Key);
	}
	EXPECT_EQ(KeysInOrder(Map), Expected);
	// 1998 is not among the keys stepped by 7, so it keeps its first value. 1999 was removed and
	// not added again, and FindRef answers a missing key with 0.
	EXPECT_EQ(Map.FindRef(1998), 1998);
	EXPECT_EQ(Map.FindRef(1999), 0);
	EXPECT_EQ(Map.FindRef(4993), -4993);
	EXPECT_EQ(Map.Find(1), nullptr);
}

TEST(TMapTest, AddingAnEqualKeyReplacesThePairInPlace)
{
	TMap<FLooseKey, int32> Map;
	Map.Add({1, "Content-Type"}, 1);
	Map.Add({2, "Accept"}, 2);
	// Equal by Id to the first key, so no third pair appears; the pair stays in front but takes
	// the new spelling and value.
	int32& Value = Map.Add({1, "content-type"}, 3);
	EXPECT_EQ(Value, 3);
	ASSERT_EQ(Map.Num(), 2);

	TArray<FLooseKey> Keys;
	EXPECT_EQ(Map.GetKeys(Keys), 2);
	EXPECT_EQ(Keys[0].Id, 1);
	EXPECT_EQ(Keys[0].Spelling, "content-type") << "the whole pair is replaced, as the engine does";
	EXPECT_EQ(Keys[1].Id, 2);
	TArray<int32> ValuesInOrder;
	Map.GenerateValueArray(ValuesInOrder);
	EXPECT_EQ(ValuesInOrder, (TArray<int32>{3, 2}));
}

TEST(TMapTest, LookupsHandleCollisionsAndMoveOnlyValues)
{
	TMap<FCollidingKey, TUniquePtr<int32>> Map;
	for (int32 Id = 0; Id < 50; ++Id)
	{
		Map.Add(FCollidingKey{Id}, MakeUnique<int32>(Id * 2));
	}
	// Removing a key from the shared chain must not cut off the others: 11 still has to lead to 22
	// and 49 to 98.
	Map.Remove(FCollidingKey{10});
	EXPECT_EQ(Map.Num(), 49);
	EXPECT_EQ(Map.Find(FCollidingKey{10}), nullptr);
	ASSERT_NE(Map.Find(FCollidingKey{11}), nullptr);
	EXPECT_EQ(**Map.Find(FCollidingKey{11}), 22);
	EXPECT_EQ(*Map.FindChecked(FCollidingKey{49}), 98);

	TUniquePtr<int32> Taken;
	// TUniquePtr cannot be copied, so despite its name this call has to move the value out.
	EXPECT_TRUE(Map.RemoveAndCopyValue(FCollidingKey{0}, Taken));
	EXPECT_EQ(*Taken, 0);
	EXPECT_FALSE(Map.Contains(FCollidingKey{0}));
	TUniquePtr<int32> Last = Map.FindAndRemoveChecked(FCollidingKey{49});
	EXPECT_EQ(*Last, 98);

	TMap<FCollidingKey, TUniquePtr<int32>> Moved = MoveTemp(Map);
	// 50 keys less 10, 0 and 49 leaves 47.
	EXPECT_EQ(Moved.Num(), 47);
	EXPECT_EQ(Map.Num(), 0);
	EXPECT_EQ(**Moved.Find(FCollidingKey{1}), 2);
}

TEST(TSetTest, KeepsInsertionOrderAndUniqueness)
{
	TSet<int32> Set;
	for (int32 Value : {4, 8, 4, 15, 16, 8, 23})
	{
		Set.Add(Value);
	}
	EXPECT_EQ(Set.Array(), (TArray<int32>{4, 8, 15, 16, 23}));

	bool bAlreadyInSet = false;
	Set.Add(15, &bAlreadyInSet);
	EXPECT_TRUE(bAlreadyInSet);
	EXPECT_EQ(Set.Remove(8), 1);
	EXPECT_EQ(Set.Remove(8), 0);
	Set.Add(8);
	EXPECT_EQ(Set.Array(), (TArray<int32>{4, 15, 16, 23, 8}));
	ASSERT_NE(Set.Find(16), nullptr);
	EXPECT_EQ(*Set.Find(16), 16);
	EXPECT_EQ(Set.Find(42), nullptr);

	// RemoveCurrent lets the loop delete while it walks: the following ++It must still reach the
	// next element. From 4, 15, 16, 23, 8 it takes out 15 and 23.
	for (auto It = Set.CreateIterator(); It; ++It)
	{
		if (*It % 2 == 1)
		{
			It.RemoveCurrent();
		}
	}
	TArray<int32> Iterated;
	for (int32 Value : Set)
	{
		Iterated.Add(Value);
	}
	EXPECT_EQ(Iterated, (TArray<int32>{4, 16, 8}));
	EXPECT_TRUE(Set.Difference(TSet<int32>{16}).Includes(TSet<int32>{4, 8}));
	Set.Empty();
	EXPECT_EQ(Set.Num(), 0);
	EXPECT_FALSE(Set.Contains(4));
}

TEST(MapDeathTest, MissingKeysAssert)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The typedef keeps the comma of TMap<int32, int32> out of EXPECT_DEATH, where the
	// preprocessor would read it as an argument separator.
	typedef TMap<int32, int32> FIntMap;
	EXPECT_DEATH({ FIntMap Map; Map.Add(1, 1); (void)Map[2]; }, "Assertion failed");
	EXPECT_DEATH({ FIntMap Map; (void)Map.FindChecked(2); }, "Assertion failed");
}
