/*
 * Checks single and multicast delegates across several ways of binding: shared pointer, raw
 * pointer, static function, lambda and engine object. Listeners record what they receive in a
 * vector, and the tests compare that record to prove both the order of calls and the absence of
 * calls. Shared pointer bindings hold their object weakly and go quiet once it is gone. Much of
 * the multicast part changes the delegate from inside its own broadcast: removing, adding,
 * nesting, clearing and even deleting it.
 */
#include "Delegates/Delegate.h"
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

DECLARE_DELEGATE_OneParam(FOnNumber, int32);
DECLARE_DELEGATE_RetVal_TwoParams(int32, FCombine, int32, int32);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnStep, int32);

namespace
{
	// A listener owned by shared pointers that records what it receives.
	class FListener : public TSharedFromThis<FListener>
	{
	public:
		void OnNumber(int32 Value) { Received.push_back(Value); }
		// Folds the payload into the record, so a call with 4 and tag 9 would leave 409.
		void OnNumberTagged(int32 Value, int32 Tag) { Received.push_back(Value * 100 + Tag); }
		// Gives each single-digit argument its own decimal place, so a swapped argument or payload
		// changes the result.
		int32 Combine(int32 A, int32 B, int32 Payload) const { return A * 100 + B * 10 + Payload; }

		std::vector<int32> Received;
	};

	class FSafeListener : public TSharedFromThis<FSafeListener, ESPMode::ThreadSafe>
	{
	public:
		void OnNumber(int32 Value) { Received.push_back(Value); }

		std::vector<int32> Received;
	};

	// Stands for an engine object: bound by plain pointer, as the object system keeps it alive.
	struct FFakeObject
	{
		void OnNumber(int32 Value) { Received.push_back(Value); }

		std::vector<int32> Received;
	};

	int32 CombineStatic(int32 A, int32 B, int32 Payload)
	{
		return A * 100 + B * 10 + Payload;
	}
}

TEST(Delegates, SharedPointerBindingStopsFiringOnceTheObjectIsGone)
{
	TSharedPtr<FListener> Listener = MakeShared<FListener>();
	TSharedPtr<FSafeListener, ESPMode::ThreadSafe> SafeListener = MakeShared<FSafeListener, ESPMode::ThreadSafe>();

	const FOnNumber ByRef = FOnNumber::CreateSP(Listener.ToSharedRef(), &FListener::OnNumber);
	// A plain pointer is enough because FListener derives from TSharedFromThis, which leads to its
	// shared owner.
	const FOnNumber ByThis = FOnNumber::CreateSP(Listener.Get(), &FListener::OnNumber);
	const FOnNumber ThreadSafe = FOnNumber::CreateThreadSafeSP(SafeListener.Get(), &FSafeListener::OnNumber);

	// Two of the three delegates feed Listener, hence two entries there and one in SafeListener.
	for (const FOnNumber* Delegate : {&ByRef, &ByThis, &ThreadSafe})
	{
		EXPECT_TRUE(Delegate->IsBound());
		EXPECT_TRUE(Delegate->ExecuteIfBound(7));
	}
	EXPECT_EQ(Listener->Received, (std::vector<int32>{7, 7}));
	EXPECT_EQ(SafeListener->Received, (std::vector<int32>{7}));

	// The bindings hold the objects weakly: dropping the last shared pointer destroys them.
	TWeakPtr<FListener> WeakListener = Listener;
	Listener.Reset();
	SafeListener.Reset();
	EXPECT_FALSE(WeakListener.IsValid());
	for (const FOnNumber* Delegate : {&ByRef, &ByThis, &ThreadSafe})
	{
		EXPECT_FALSE(Delegate->IsBound());
		EXPECT_FALSE(Delegate->ExecuteIfBound(8));
	}
}

TEST(Delegates, PayloadFollowsTheCallArgumentsForEveryKindOfBinding)
{
	FListener RawListener;
	const TSharedRef<FListener> SharedListener = MakeShared<FListener>();

	// All four carry the payload 3, which arrives after the call's 1 and 2: 100 + 20 + 3 = 123.
	const FCombine Bindings[] = {
		FCombine::CreateLambda([](int32 A, int32 B, int32 Payload) { return A * 100 + B * 10 + Payload; }, 3),
		FCombine::CreateStatic(&CombineStatic, 3),
		FCombine::CreateRaw(&RawListener, &FListener::Combine, 3),
		FCombine::CreateSP(SharedListener, &FListener::Combine, 3),
	};
	for (const FCombine& Binding : Bindings)
	{
		EXPECT_EQ(Binding.Execute(1, 2), 123);
	}

	// Several payload values keep their order too.
	FOnNumber Tagged;
	Tagged.BindLambda([&RawListener](int32 Value, int32 First, int32 Second) { RawListener.Received.push_back(Value * 100 + First * 10 + Second); }, 4, 5);
	// Value 9 comes from the call, 4 and 5 from the binding: 900 + 40 + 5.
	Tagged.Execute(9);
	EXPECT_EQ(RawListener.Received, (std::vector<int32>{945}));
}

TEST(Delegates, HandlesAreDistinctPerBindingAndSurviveCopies)
{
	const FDelegateHandle Unset;
	EXPECT_FALSE(Unset.IsValid());

	const FSimpleDelegate First = FSimpleDelegate::CreateLambda([]() {});
	const FSimpleDelegate Second = FSimpleDelegate::CreateLambda([]() {});
	EXPECT_TRUE(First.GetHandle().IsValid());
	EXPECT_NE(First.GetHandle(), Second.GetHandle());

	// A copy refers to the same binding, so it keeps the handle; two separate bindings do not
	// share one, even with like lambdas.
	const FSimpleDelegate Copy = First;
	EXPECT_EQ(Copy.GetHandle(), First.GetHandle());

	FDelegateHandle Handle = First.GetHandle();
	Handle.Reset();
	EXPECT_FALSE(Handle.IsValid());

	FSimpleDelegate Unbound = Copy;
	Unbound.Unbind();
	EXPECT_FALSE(Unbound.IsBound());
	EXPECT_FALSE(Unbound.GetHandle().IsValid());
	EXPECT_FALSE(Unbound.ExecuteIfBound());
}

TEST(Delegates, BindingStaysAliveWhileItUnbindsItsOwnDelegate)
{
	// The capture's lifetime shows whether the running binding was destroyed under its own feet.
	FSimpleDelegate OneShot;
	std::weak_ptr<int32> WeakCapture;
	bool bCaptureAliveAfterUnbind = false;
	{
		// The end of the block drops this pointer, which leaves the copy captured by the lambda as
		// the only owner. WeakCapture therefore tells whether the lambda still exists.
		const std::shared_ptr<int32> Capture = std::make_shared<int32>(1);
		WeakCapture = Capture;
		OneShot.BindLambda([&OneShot, &WeakCapture, &bCaptureAliveAfterUnbind, Capture]()
		{
			OneShot.Unbind();
			// Runs after Unbind and still reads captures, so the binding must live until the call
			// returns; only then may the capture expire.
			bCaptureAliveAfterUnbind = !WeakCapture.expired() && *Capture == 1;
		});
	}
	EXPECT_TRUE(OneShot.ExecuteIfBound());
	EXPECT_TRUE(bCaptureAliveAfterUnbind);
	EXPECT_TRUE(WeakCapture.expired());
	EXPECT_FALSE(OneShot.IsBound());
}

TEST(MulticastDelegates, BroadcastCallsInOrderOfAddition)
{
	FOnStep OnStep;
	EXPECT_FALSE(OnStep.IsBound());
	std::vector<std::string> Calls;
	OnStep.AddLambda([&Calls](int32 Step) { Calls.push_back("a" + std::to_string(Step)); });
	OnStep.Add(FOnStep::FDelegate::CreateLambda([&Calls](int32 Step) { Calls.push_back("b" + std::to_string(Step)); }));
	// The payload 5 follows the step: 1 * 10 + 5 gives c15.
	OnStep.AddLambda([&Calls](int32 Step, int32 Payload) { Calls.push_back("c" + std::to_string(Step * 10 + Payload)); }, 5);
	// An unbound delegate gets no valid handle, so there is nothing to remove later.
	EXPECT_FALSE(OnStep.Add(FOnStep::FDelegate()).IsValid());
	EXPECT_TRUE(OnStep.IsBound());

	OnStep.Broadcast(1);
	EXPECT_EQ(Calls, (std::vector<std::string>{"a1", "b1", "c15"}));
}

TEST(MulticastDelegates, HandlerRemovedDuringBroadcastIsNotCalledLaterInIt)
{
	FOnStep OnStep;
	std::vector<std::string> Calls;
	// Captured by reference, as the handles are assigned only after the first lambda is built; the
	// handler reads them during the broadcast.
	FDelegateHandle SelfHandle;
	FDelegateHandle LaterHandle;

	// The first handler removes itself and the third; the second still runs, the third never does.
	SelfHandle = OnStep.AddLambda([&](int32)
	{
		Calls.push_back("self");
		EXPECT_TRUE(OnStep.Remove(SelfHandle));
		EXPECT_TRUE(OnStep.Remove(LaterHandle));
		// A handle works once: the second Remove finds nothing and returns false.
		EXPECT_FALSE(OnStep.Remove(LaterHandle));
	});
	OnStep.AddLambda([&](int32) { Calls.push_back("middle"); });
	LaterHandle = OnStep.AddLambda([&](int32) { Calls.push_back("later"); });

	OnStep.Broadcast(1);
	EXPECT_EQ(Calls, (std::vector<std::string>{"self", "middle"}));

	Calls.clear();
	OnStep.Broadcast(2);
	EXPECT_EQ(Calls, (std::vector<std::string>{"middle"}));
}

TEST(MulticastDelegates, HandlerAddedDuringBroadcastIsFirstCalledByTheNext)
{
	FOnStep OnStep;
	std::vector<int32> AddedCalls;
	bool bAdded = false;
	OnStep.AddLambda([&](int32)
	{
		// Without the flag every broadcast would add one more handler.
		if (!bAdded)
		{
			bAdded = true;
			OnStep.AddLambda([&AddedCalls](int32 Step) { AddedCalls.push_back(Step); });
		}
	});

	OnStep.Broadcast(1);
	EXPECT_TRUE(AddedCalls.empty());
	// Only now does the added handler run, so it records 2 and never 1.
	OnStep.Broadcast(2);
	EXPECT_EQ(AddedCalls, (std::vector<int32>{2}));
}

TEST(MulticastDelegates, NestedBroadcastOfTheSameDelegate)
{
	FOnStep OnStep;
	std::vector<std::string> Calls;
	FDelegateHandle SecondHandle;
	OnStep.AddLambda([&](int32 Step)
	{
		Calls.push_back("first" + std::to_string(Step));
		// The check on step 1 also ends the recursion, as the inner broadcast passes 2.
		if (Step == 1)
		{
			OnStep.Broadcast(2);
			// Removed after the inner broadcast called it, before the outer one reaches it.
			OnStep.Remove(SecondHandle);
		}
	});
	SecondHandle = OnStep.AddLambda([&](int32 Step) { Calls.push_back("second" + std::to_string(Step)); });

	// The order is first1, then the inner broadcast with first2 and second2, then the removal, so
	// the outer one finds no second handler left to call.
	OnStep.Broadcast(1);
	EXPECT_EQ(Calls, (std::vector<std::string>{"first1", "first2", "second2"}));

	Calls.clear();
	OnStep.Broadcast(3);
	EXPECT_EQ(Calls, (std::vector<std::string>{"first3"}));
}

TEST(MulticastDelegates, RemoveAllDropsEveryBindingOfOneUserObject)
{
	FOnStep OnStep;
	FListener RawListener;
	FFakeObject Object;
	const TSharedRef<FListener> SharedListener = MakeShared<FListener>();
	std::vector<int32> LambdaCalls;

	OnStep.AddUObject(&Object, &FFakeObject::OnNumber);
	OnStep.AddRaw(&RawListener, &FListener::OnNumber);
	OnStep.AddSP(SharedListener, &FListener::OnNumber);
	OnStep.AddLambda([&LambdaCalls](int32 Step) { LambdaCalls.push_back(Step); });
	// A second binding of the same object, placed last, so RemoveAll has to look beyond the first
	// match.
	OnStep.AddRaw(&RawListener, &FListener::OnNumberTagged, 9);
	EXPECT_TRUE(OnStep.IsBoundToObject(&RawListener));

	// Matches by object, so the shared listener stays bound although it has the same class.
	OnStep.RemoveAll(&RawListener);
	EXPECT_FALSE(OnStep.IsBoundToObject(&RawListener));
	OnStep.Broadcast(4);
	EXPECT_TRUE(RawListener.Received.empty());
	EXPECT_EQ(SharedListener->Received, (std::vector<int32>{4}));
	EXPECT_EQ(LambdaCalls, (std::vector<int32>{4}));
	OnStep.RemoveAll(&Object);
	EXPECT_EQ(Object.Received, (std::vector<int32>{4}));

	// The same removal from inside a broadcast stops a later handler of that object.
	OnStep.AddLambda([&](int32) { OnStep.RemoveAll(&SharedListener.Get()); });
	OnStep.AddSP(SharedListener, &FListener::OnNumberTagged, 1);
	// OnNumber records 5 before the lambda removes both bindings of the listener; the tagged one
	// would have added 501. Broadcast 6 then adds nothing to the listener.
	OnStep.Broadcast(5);
	EXPECT_EQ(SharedListener->Received, (std::vector<int32>{4, 5}));
	OnStep.Broadcast(6);
	EXPECT_EQ(SharedListener->Received, (std::vector<int32>{4, 5}));
	EXPECT_EQ(LambdaCalls, (std::vector<int32>{4, 5, 6}));
}

TEST(MulticastDelegates, ExpiredWeakHandlersAreSkippedAndDropped)
{
	FOnStep OnStep;
	TSharedPtr<FListener> Listener = MakeShared<FListener>();
	const TSharedRef<FListener> Survivor = MakeShared<FListener>();
	OnStep.AddSP(Listener.Get(), &FListener::OnNumber);
	OnStep.AddSP(Survivor, &FListener::OnNumber);

	// Kept as an address to compare; it must not be dereferenced after the Reset below.
	const FListener* const ExpiredObject = Listener.Get();
	Listener.Reset();
	OnStep.Broadcast(1);
	EXPECT_EQ(Survivor->Received, (std::vector<int32>{1}));
	EXPECT_FALSE(OnStep.IsBoundToObject(ExpiredObject));

	OnStep.RemoveAll(&Survivor.Get());
	// Just the survivor was removed by hand, so false here shows that the expired entry does not
	// linger as a binding.
	EXPECT_FALSE(OnStep.IsBound());
}

TEST(MulticastDelegates, ClearAndDestructionDuringBroadcastStopIt)
{
	std::vector<std::string> Calls;
	FOnStep OnStep;
	OnStep.AddLambda([&](int32) { Calls.push_back("clear"); OnStep.Clear(); });
	OnStep.AddLambda([&](int32) { Calls.push_back("after"); });
	// Clear acts at once: the second handler is still pending in this broadcast but must not run.
	OnStep.Broadcast(1);
	EXPECT_EQ(Calls, (std::vector<std::string>{"clear"}));
	EXPECT_FALSE(OnStep.IsBound());

	// A handler that destroys the delegate it is called by: nothing else runs and nothing is touched afterwards.
	Calls.clear();
	FOnStep* Owned = new FOnStep();
	// The delete is the last statement because it also ends the delegate that owns this lambda;
	// Broadcast must then return without reading the object.
	Owned->AddLambda([&](int32) { Calls.push_back("destroy"); delete Owned; });
	Owned->AddLambda([&](int32) { Calls.push_back("after"); });
	Owned->Broadcast(1);
	// Owned dangles by now, so the check relies on Calls, which lives outside the delegate.
	EXPECT_EQ(Calls, (std::vector<std::string>{"destroy"}));
}
