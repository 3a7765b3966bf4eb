#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Misc/Timespan.h"
#include "Templates/Function.h"
#include "Templates/UnrealTemplate.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <type_traits>

template <typename ResultType> class TFuture;
template <typename ResultType> class TSharedFuture;
template <typename ResultType> class TPromise;

/**
 * The state a promise shares with its future: a result set once, the waiters, and at most one continuation.
 * Continuations run on the thread that fulfils the promise, inside SetValue, or at once on the attaching thread
 * when the result is already there; they are never queued.
 */
class CORE_API FFutureState
{
public:
	FFutureState() = default;

	explicit FFutureState(TUniqueFunction<void()>&& InCompletionCallback)
		: CompletionCallback(MoveTemp(InCompletionCallback))
	{
	}

	FFutureState(const FFutureState&) = delete;
	FFutureState& operator=(const FFutureState&) = delete;

	/** Whether the result has been set. Any thread. */
	bool IsComplete() const
	{
		return bComplete.load(std::memory_order_acquire);
	}

	/** Blocks until the result is set. On the game thread a wait of more than a few seconds logs one warning. */
	void Wait() const;

	/** Blocks until the result is set or Duration passes; returns whether it is set. */
	bool WaitFor(const FTimespan& Duration) const;

	/** Attaches the one continuation; runs it at once, on this thread, when the result is already set. */
	void SetContinuation(TUniqueFunction<void()>&& InContinuation);

	/** Promises made inside Then carry no warning of their own when dropped; the outer promise already warned. */
	void SetWarnIfAbandoned(bool bWarn)
	{
		bWarnIfAbandoned = bWarn;
	}

	bool ShouldWarnIfAbandoned() const
	{
		return bWarnIfAbandoned;
	}

protected:
	/** Asserts when a result was already set (a promise set twice); otherwise claims the right to set it. */
	void ClaimResult();

	/** Publishes the result: wakes waiters, then runs the completion callback and the continuation on this thread. */
	void MarkComplete();

	mutable std::mutex Mutex;
	mutable std::condition_variable Condition;

private:
	std::atomic<bool> bComplete{false};
	bool bResultClaimed = false;
	bool bWarnIfAbandoned = true;
	TUniqueFunction<void()> CompletionCallback;
	TUniqueFunction<void()> Continuation;
};

/** The shared state of one result type; void results are stored as int. */
template <typename InternalResultType>
class TFutureState : public FFutureState
{
public:
	using FFutureState::FFutureState;

	/** Waits for the result and returns it; it lives as long as the state. */
	const InternalResultType& GetResult() const
	{
		Wait();
		return *Result;
	}

	/** Stores the result and completes the state; asserts when called twice. */
	template <typename... ArgTypes>
	void EmplaceResult(ArgTypes&&... Args)
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			ClaimResult();
			Result.emplace(Forward<ArgTypes>(Args)...);
		}
		MarkComplete();
	}

private:
	std::optional<InternalResultType> Result;
};

namespace UE4Future_Private
{
	/** Logs the warning for a promise destroyed without a value (not an error: pending work at exit may do it). */
	CORE_API void WarnAbandonedPromise();

	template <typename ResultType>
	using TInternalResult = std::conditional_t<std::is_void<ResultType>::value, int, ResultType>;

	template <typename ResultType>
	using TStatePtr = std::shared_ptr<TFutureState<TInternalResult<ResultType>>>;

	/** Runs a continuation and fulfils the promise of the future that Then returned. */
	template <typename ContinuationResultType, typename FunctionType, typename ParamType>
	void SetPromiseValue(TPromise<ContinuationResultType>& Promise, FunctionType& Function, ParamType&& Param)
	{
		if constexpr (std::is_void<ContinuationResultType>::value)
		{
			Function(Forward<ParamType>(Param));
			Promise.SetValue();
		}
		else
		{
			Promise.SetValue(Function(Forward<ParamType>(Param)));
		}
	}
}

/** What TFuture and TSharedFuture have in common. */
template <typename ResultType>
class TFutureBase
{
public:
	/** Whether the result is there. False for an invalid future. Any thread. */
	bool IsReady() const
	{
		return State ? State->IsComplete() : false;
	}

	/** False when default-built, reset, or consumed by Then/Next/Share. */
	bool IsValid() const
	{
		return State != nullptr;
	}

	/** Blocks until the result is there; returns at once for an invalid future. */
	void Wait() const
	{
		if (State)
		{
			State->Wait();
		}
	}

	/** Blocks until the result is there or Duration passes; returns whether it is there. */
	bool WaitFor(const FTimespan& Duration) const
	{
		return State ? State->WaitFor(Duration) : false;
	}

protected:
	typedef UE4Future_Private::TStatePtr<ResultType> FStatePtr;

	TFutureBase() = default;

	explicit TFutureBase(FStatePtr&& InState)
		: State(MoveTemp(InState))
	{
	}

	TFutureBase(TFutureBase&& Other) noexcept
		: State(MoveTemp(Other.State))
	{
	}

	TFutureBase(const TFutureBase& Other) = default;

	TFutureBase& operator=(TFutureBase&& Other) noexcept
	{
		State = MoveTemp(Other.State);
		return *this;
	}

	TFutureBase& operator=(const TFutureBase& Other) = default;

	const FStatePtr& GetState() const
	{
		checkf(State != nullptr, TEXT("the future is not valid"));
		return State;
	}

	FStatePtr State;
};

/**
 * The receiving end of a promise. Move-only. Dropping it cancels nothing: the promise's holder keeps the state, and
 * a continuation attached with Then or Next still runs when the value arrives.
 */
template <typename ResultType>
class TFuture : public TFutureBase<ResultType>
{
	typedef TFutureBase<ResultType> Super;

public:
	TFuture() = default;
	TFuture(TFuture&&) noexcept = default;
	TFuture& operator=(TFuture&&) noexcept = default;
	TFuture(const TFuture&) = delete;
	TFuture& operator=(const TFuture&) = delete;

	/** Blocks until the value is there and returns it; it lives as long as this future. Asserts when not valid. */
	decltype(auto) Get() const
	{
		if constexpr (std::is_void<ResultType>::value)
		{
			this->GetState()->Wait();
		}
		else
		{
			return static_cast<const ResultType&>(this->GetState()->GetResult());
		}
	}

	/** Drops this end of the state; the future becomes invalid. Cancels nothing. */
	void Reset()
	{
		this->State.reset();
	}

	/** Turns this future into a copyable one; this future becomes invalid. */
	TSharedFuture<ResultType> Share()
	{
		return TSharedFuture<ResultType>(MoveTemp(this->State));
	}

	/**
	 * Attaches a continuation that receives this future (ready) and consumes it. The continuation runs on the thread
	 * that fulfils the promise, inside SetValue, or at once here when the value is already there. Returns a future of
	 * the continuation's result.
	 */
	// SelfType defers naming this (still incomplete) class until a call is instantiated.
	template <typename FunctionType, typename SelfType = TFuture<ResultType>>
	auto Then(FunctionType Continuation) -> TFuture<decltype(Continuation(std::declval<SelfType>()))>
	{
		typedef decltype(Continuation(std::declval<SelfType>())) FContinuationResult;
		typedef typename Super::FStatePtr FStatePtr;

		FStatePtr LocalState = MoveTemp(this->State);
		checkf(LocalState != nullptr, TEXT("Then or Next called on a future that is not valid"));

		TPromise<FContinuationResult> Promise;
		Promise.GetState()->SetWarnIfAbandoned(false);
		TFuture<FContinuationResult> Result = Promise.GetFuture();

		// The continuation holds its state weakly: the state owns the continuation, and whoever runs it (the
		// fulfilling promise, or this call) holds the state, so no reference cycle outlives an abandoned promise.
		std::weak_ptr<typename FStatePtr::element_type> WeakState = LocalState;
		LocalState->SetContinuation(
			[Promise = MoveTemp(Promise), Continuation = MoveTemp(Continuation), WeakState]() mutable
			{
				FStatePtr StrongState = WeakState.lock();
				check(StrongState != nullptr);
				UE4Future_Private::SetPromiseValue(Promise, Continuation, TFuture<ResultType>(MoveTemp(StrongState)));
			});
		return Result;
	}

	/** Like Then, but the continuation receives the value (nothing for a void future). Consumes this future. */
	template <typename FunctionType>
	auto Next(FunctionType Continuation)
	{
		return Then(
			[Continuation = MoveTemp(Continuation)](TFuture<ResultType> Self) mutable
			{
				if constexpr (std::is_void<ResultType>::value)
				{
					return Continuation();
				}
				else
				{
					return Continuation(Self.Get());
				}
			});
	}

private:
	template <typename> friend class TPromise;
	template <typename> friend class TPromiseBase;
	template <typename> friend class TFuture;
	template <typename> friend class TSharedFuture;

	explicit TFuture(typename Super::FStatePtr&& InState)
		: Super(MoveTemp(InState))
	{
	}
};

/** A copyable future: every copy sees the same value. */
template <typename ResultType>
class TSharedFuture : public TFutureBase<ResultType>
{
	typedef TFutureBase<ResultType> Super;

public:
	TSharedFuture() = default;
	TSharedFuture(const TSharedFuture&) = default;
	TSharedFuture& operator=(const TSharedFuture&) = default;
	TSharedFuture(TSharedFuture&&) noexcept = default;
	TSharedFuture& operator=(TSharedFuture&&) noexcept = default;

	/** Takes over a future, which becomes invalid. */
	TSharedFuture(TFuture<ResultType>&& Future)
		: Super(MoveTemp(Future.State))
	{
	}

	/** Blocks until the value is there and returns it. Asserts when not valid. */
	decltype(auto) Get() const
	{
		if constexpr (std::is_void<ResultType>::value)
		{
			this->GetState()->Wait();
		}
		else
		{
			return static_cast<const ResultType&>(this->GetState()->GetResult());
		}
	}

	/** Drops this copy's reference. */
	void Reset()
	{
		this->State.reset();
	}

private:
	template <typename> friend class TFuture;

	explicit TSharedFuture(typename Super::FStatePtr&& InState)
		: Super(MoveTemp(InState))
	{
	}
};

/** What TPromise<T> and TPromise<void> have in common. Move-only. */
template <typename ResultType>
class TPromiseBase
{
public:
	TPromiseBase(const TPromiseBase&) = delete;
	TPromiseBase& operator=(const TPromiseBase&) = delete;

protected:
	typedef UE4Future_Private::TStatePtr<ResultType> FStatePtr;
	typedef typename FStatePtr::element_type FStateType;

	TPromiseBase()
		: State(std::make_shared<FStateType>())
	{
	}

	explicit TPromiseBase(TUniqueFunction<void()>&& CompletionCallback)
		: State(std::make_shared<FStateType>(MoveTemp(CompletionCallback)))
	{
	}

	TPromiseBase(TPromiseBase&& Other) noexcept
		: State(MoveTemp(Other.State))
		, bFutureRetrieved(Other.bFutureRetrieved)
	{
		Other.bFutureRetrieved = false;
	}

	TPromiseBase& operator=(TPromiseBase&& Other) noexcept
	{
		if (this != &Other)
		{
			Abandon();
			State = MoveTemp(Other.State);
			bFutureRetrieved = Other.bFutureRetrieved;
			Other.bFutureRetrieved = false;
		}
		return *this;
	}

	~TPromiseBase()
	{
		Abandon();
	}

	/** The future of this promise; only once (a second call asserts). */
	TFuture<ResultType> GetFutureOnce()
	{
		checkf(State != nullptr, TEXT("GetFuture called on a moved-from promise"));
		checkf(!bFutureRetrieved, TEXT("GetFuture may be called only once"));
		bFutureRetrieved = true;
		FStatePtr Copy = State;
		return TFuture<ResultType>(MoveTemp(Copy));
	}

	const FStatePtr& GetState() const
	{
		checkf(State != nullptr, TEXT("the promise was moved from"));
		return State;
	}

private:
	void Abandon()
	{
		if (State && !State->IsComplete() && State->ShouldWarnIfAbandoned())
		{
			UE4Future_Private::WarnAbandonedPromise();
		}
		State.reset();
	}

	FStatePtr State;
	bool bFutureRetrieved = false;
};

/**
 * The sending end: set once with SetValue or EmplaceValue (a second call asserts), from any thread. Setting runs the
 * attached continuation on the calling thread before returning. Destroying a promise without a value leaves its
 * future unready for ever and logs a warning.
 */
template <typename ResultType>
class TPromise : public TPromiseBase<ResultType>
{
	typedef TPromiseBase<ResultType> Super;

public:
	TPromise() = default;

	/** CompletionCallback runs on the fulfilling thread when the value is set, before any continuation. */
	explicit TPromise(TUniqueFunction<void()>&& CompletionCallback)
		: Super(MoveTemp(CompletionCallback))
	{
	}

	TPromise(TPromise&&) noexcept = default;
	TPromise& operator=(TPromise&&) noexcept = default;

	/** The future of this promise; call once. */
	TFuture<ResultType> GetFuture()
	{
		return this->GetFutureOnce();
	}

	void SetValue(const ResultType& Result)
	{
		this->GetState()->EmplaceResult(Result);
	}

	void SetValue(ResultType&& Result)
	{
		this->GetState()->EmplaceResult(MoveTemp(Result));
	}

	template <typename... ArgTypes>
	void EmplaceValue(ArgTypes&&... Args)
	{
		this->GetState()->EmplaceResult(Forward<ArgTypes>(Args)...);
	}

private:
	template <typename> friend class TFuture;
};

template <>
class TPromise<void> : public TPromiseBase<void>
{
	typedef TPromiseBase<void> Super;

public:
	TPromise() = default;

	explicit TPromise(TUniqueFunction<void()>&& CompletionCallback)
		: Super(MoveTemp(CompletionCallback))
	{
	}

	TPromise(TPromise&&) noexcept = default;
	TPromise& operator=(TPromise&&) noexcept = default;

	/** The future of this promise; call once. */
	TFuture<void> GetFuture()
	{
		return this->GetFutureOnce();
	}

	void SetValue()
	{
		this->GetState()->EmplaceResult(0);
	}

	void EmplaceValue()
	{
		SetValue();
	}

private:
	template <typename> friend class TFuture;
};

/** A promise that already holds its value: its future is ready at once. */
template <typename ResultType, typename... ArgTypes>
TPromise<ResultType> MakeFulfilledPromise(ArgTypes&&... Args)
{
	TPromise<ResultType> Promise;
	Promise.EmplaceValue(Forward<ArgTypes>(Args)...);
	return Promise;
}
