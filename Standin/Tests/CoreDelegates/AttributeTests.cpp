/*
 * Checks the three states of TAttribute: unset, holding a value, and bound to a getter.
 * FCounterSource returns a new number on each read, which makes it visible whether a read ran the
 * getter or used a stored value.
 */
#include "Misc/Attribute.h"
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

namespace
{
	class FCounterSource : public TSharedFromThis<FCounterSource>
	{
	public:
		int32 Next() const { return ++Reads; }

		mutable int32 Reads = 0;
	};
}

TEST(Attributes, ValueAndUnsetStates)
{
	const TAttribute<int32> Unset;
	EXPECT_FALSE(Unset.IsSet());
	EXPECT_FALSE(Unset.IsBound());
	EXPECT_EQ(Unset.Get(42), 42);

	TAttribute<int32> Value = 5;
	EXPECT_TRUE(Value.IsSet());
	EXPECT_FALSE(Value.IsBound());
	EXPECT_EQ(Value.Get(), 5);
	EXPECT_EQ(Value.Get(42), 5);
}

TEST(Attributes, GetterIsEvaluatedOnEveryRead)
{
	FCounterSource RawSource;
	const TSharedRef<FCounterSource> SharedSource = MakeShared<FCounterSource>();
	int32 LambdaReads = 0;

	TAttribute<int32> ByRaw;
	ByRaw.BindRaw(&RawSource, &FCounterSource::Next);
	TAttribute<int32> Attributes[] = {
		TAttribute<int32>::CreateLambda([&LambdaReads]() { return ++LambdaReads; }),
		TAttribute<int32>::Create(TAttribute<int32>::FGetter::CreateSP(SharedSource, &FCounterSource::Next)),
		TAttribute<int32>(&SharedSource.Get(), &FCounterSource::Next),
		ByRaw,
	};
	for (TAttribute<int32>& Attribute : Attributes)
	{
		EXPECT_TRUE(Attribute.IsSet());
		EXPECT_TRUE(Attribute.IsBound());
		// Reads are compared with each other and not with fixed numbers because two of the
		// attributes count on the same SharedSource: one sees 1 and 2, the next 3 and 4.
		const int32 First = Attribute.Get();
		EXPECT_EQ(Attribute.Get(), First + 1);
	}

	// Setting a value replaces the binding.
	Attributes[0].Set(10);
	EXPECT_FALSE(Attributes[0].IsBound());
	EXPECT_EQ(Attributes[0].Get(), 10);
	EXPECT_EQ(Attributes[0].Get(), 10);
}

TEST(Attributes, WeakGetterStopsWhenItsObjectIsGone)
{
	TSharedPtr<FCounterSource> Source = MakeShared<FCounterSource>();
	const TAttribute<int32> Attribute(Source.ToSharedRef(), &FCounterSource::Next);
	EXPECT_EQ(Attribute.Get(), 1);

	Source.Reset();
	EXPECT_FALSE(Attribute.IsBound());
	EXPECT_TRUE(Attribute.IsSet());
	// The attribute holds its object weakly; once that is gone it stays set and returns the last
	// value read, 1.
	EXPECT_EQ(Attribute.Get(), 1);
}
