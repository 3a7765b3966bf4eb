#pragma once

#include "CoreTypes.h"
#include "Delegates/DelegateSignatureImpl.h"

#include <memory>
#include <utility>
#include <vector>

/**
 * A multicast delegate: an ordered list of bindings, all called by Broadcast in the order they were added.
 *
 * Broadcast is re-entrant. No lock is held while handlers run, and a handler may add or remove handlers (itself
 * included), call back into the broadcasting object, or broadcast the same delegate again. A handler removed during
 * a broadcast is not called later in it; a handler added during a broadcast is first called by the next one. Handlers
 * whose weakly held object is gone are skipped and dropped. Destroying the delegate from a handler ends the broadcast
 * after that handler. Not thread-safe: add, remove and broadcast on one thread at a time.
 */
template <typename DelegateSignature>
class TMulticastDelegate;

template <typename... ParamTypes>
class TMulticastDelegate<void(ParamTypes...)>
{
	typedef void FuncType(ParamTypes...);
	typedef IBaseDelegateInstance<FuncType> FDelegateInstanceInterface;
	typedef std::shared_ptr<FDelegateInstanceInterface> FInstancePtr;

	template <bool bConst, typename UserClass, typename... VarTypes>
	using TMethodPtr = typename StandinDelegatePrivate::TMemFunPtrType<bConst, UserClass, void(ParamTypes..., VarTypes...)>::Type;

	template <typename... VarTypes>
	using TFuncPtr = typename StandinDelegatePrivate::TIdentity<void (*)(ParamTypes..., VarTypes...)>::Type;

public:
	/** The single-cast delegate type this multicast delegate holds. */
	typedef TDelegate<void(ParamTypes...)> FDelegate;

	TMulticastDelegate() = default;

	TMulticastDelegate(const TMulticastDelegate& Other)
		: State(Other.CloneState())
	{
	}

	TMulticastDelegate& operator=(const TMulticastDelegate& Other)
	{
		if (this != &Other)
		{
			Release();
			State = Other.CloneState();
		}
		return *this;
	}

	TMulticastDelegate(TMulticastDelegate&& Other) = default;

	TMulticastDelegate& operator=(TMulticastDelegate&& Other)
	{
		if (this != &Other)
		{
			Release();
			State = std::move(Other.State);
		}
		return *this;
	}

	~TMulticastDelegate()
	{
		Release();
	}

	/** Adds a copy of a bound delegate and returns its handle; an unbound delegate is ignored (unset handle). */
	FDelegateHandle Add(const FDelegate& InNewDelegate)
	{
		return AddInstance(InNewDelegate.CloneInstance());
	}

	FDelegateHandle Add(FDelegate&& InNewDelegate)
	{
		return AddInstance(std::move(InNewDelegate.Instance));
	}

	template <typename... VarTypes>
	FDelegateHandle AddStatic(TFuncPtr<VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateStatic(InFunc, std::move(Vars)...));
	}

	template <typename FunctorType, typename... VarTypes>
	FDelegateHandle AddLambda(FunctorType&& InFunctor, VarTypes... Vars)
	{
		return Add(FDelegate::CreateLambda(std::forward<FunctorType>(InFunctor), std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddRaw(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateRaw(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddRaw(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateRaw(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	FDelegateHandle AddSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateSP(InUserObjectRef, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	FDelegateHandle AddSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateSP(InUserObjectRef, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddSP(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateSP(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddSP(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateSP(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddThreadSafeSP(const TSharedRef<UserClass, ESPMode::ThreadSafe>& InUserObjectRef, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateThreadSafeSP(InUserObjectRef, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddThreadSafeSP(const TSharedRef<UserClass, ESPMode::ThreadSafe>& InUserObjectRef, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateThreadSafeSP(InUserObjectRef, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddThreadSafeSP(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateThreadSafeSP(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddThreadSafeSP(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateThreadSafeSP(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddUObject(UserClass* InUserObject, TMethodPtr<false, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateUObject(InUserObject, InFunc, std::move(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddUObject(const UserClass* InUserObject, TMethodPtr<true, UserClass, VarTypes...> InFunc, VarTypes... Vars)
	{
		return Add(FDelegate::CreateUObject(InUserObject, InFunc, std::move(Vars)...));
	}

	/** Removes the binding with this handle; returns whether one was found. Safe during a broadcast. */
	bool Remove(FDelegateHandle Handle)
	{
		if (State == nullptr || !Handle.IsValid())
		{
			return false;
		}
		for (size_t Index = 0; Index < State->Entries.size(); ++Index)
		{
			const FInstancePtr& Entry = State->Entries[Index];
			if (Entry != nullptr && Entry->GetHandle() == Handle)
			{
				RemoveAt(Index);
				return true;
			}
		}
		return false;
	}

	/** Removes every binding made for this user object (Raw, SP, UObject bindings). Safe during a broadcast. */
	void RemoveAll(const void* InUserObject)
	{
		if (State == nullptr || InUserObject == nullptr)
		{
			return;
		}
		for (size_t Index = State->Entries.size(); Index-- > 0;)
		{
			const FInstancePtr& Entry = State->Entries[Index];
			if (Entry != nullptr && Entry->HasSameObject(InUserObject))
			{
				RemoveAt(Index);
			}
		}
	}

	/** Removes every binding. Safe during a broadcast: nothing more is called by it. */
	void Clear()
	{
		if (State == nullptr)
		{
			return;
		}
		if (State->LockCount > 0)
		{
			for (FInstancePtr& Entry : State->Entries)
			{
				Entry.reset();
			}
			State->bNeedsCompaction = true;
		}
		else
		{
			State->Entries.clear();
		}
	}

	/** Whether any binding would be called (a weak binding whose object is gone does not count). */
	bool IsBound() const
	{
		if (State != nullptr)
		{
			for (const FInstancePtr& Entry : State->Entries)
			{
				if (Entry != nullptr && Entry->IsSafeToExecute())
				{
					return true;
				}
			}
		}
		return false;
	}

	/** Whether any binding was made for this user object. */
	bool IsBoundToObject(const void* InUserObject) const
	{
		if (State != nullptr && InUserObject != nullptr)
		{
			for (const FInstancePtr& Entry : State->Entries)
			{
				if (Entry != nullptr && Entry->HasSameObject(InUserObject))
				{
					return true;
				}
			}
		}
		return false;
	}

	/** Calls every binding present when the broadcast starts, in the order they were added (see the class comment). */
	void Broadcast(ParamTypes... Params) const
	{
		if (State == nullptr)
		{
			return;
		}
		// Our own reference keeps the list alive if a handler destroys this delegate (Release then empties it).
		const std::shared_ptr<FState> Running = State;
		++Running->LockCount;
		const size_t Count = Running->Entries.size();
		for (size_t Index = 0; Index < Count && Index < Running->Entries.size(); ++Index)
		{
			// A copy of the pointer keeps the binding alive while it runs, even if it removes itself.
			const FInstancePtr Entry = Running->Entries[Index];
			if (Entry == nullptr)
			{
				continue;
			}
			if (!Entry->ExecuteIfSafe(Params...) && Running->Entries[Index] == Entry)
			{
				Running->Entries[Index].reset();
				Running->bNeedsCompaction = true;
			}
		}
		--Running->LockCount;
		if (Running->LockCount == 0 && Running->bNeedsCompaction)
		{
			Running->Compact();
		}
	}

private:
	struct FState
	{
		// Null entries are bindings removed while a broadcast ran; they are dropped when the last broadcast ends.
		std::vector<FInstancePtr> Entries;
		int32 LockCount = 0;
		bool bNeedsCompaction = false;

		void Compact()
		{
			std::vector<FInstancePtr> Kept;
			Kept.reserve(Entries.size());
			for (FInstancePtr& Entry : Entries)
			{
				if (Entry != nullptr)
				{
					Kept.push_back(std::move(Entry));
				}
			}
			Entries = std::move(Kept);
			bNeedsCompaction = false;
		}
	};

	FDelegateHandle AddInstance(FInstancePtr&& InInstance)
	{
		if (InInstance == nullptr)
		{
			return FDelegateHandle();
		}
		if (State == nullptr)
		{
			State = std::make_shared<FState>();
		}
		const FDelegateHandle Handle = InInstance->GetHandle();
		State->Entries.push_back(std::move(InInstance));
		return Handle;
	}

	void RemoveAt(size_t Index)
	{
		if (State->LockCount > 0)
		{
			State->Entries[Index].reset();
			State->bNeedsCompaction = true;
		}
		else
		{
			State->Entries.erase(State->Entries.begin() + Index);
		}
	}

	std::shared_ptr<FState> CloneState() const
	{
		if (State == nullptr)
		{
			return nullptr;
		}
		std::shared_ptr<FState> Copy = std::make_shared<FState>();
		for (const FInstancePtr& Entry : State->Entries)
		{
			if (Entry != nullptr)
			{
				Copy->Entries.push_back(FInstancePtr(Entry->Clone()));
			}
		}
		return Copy;
	}

	/** Lets go of the list; a broadcast still running on it calls nothing more. */
	void Release()
	{
		if (State != nullptr && State->LockCount > 0)
		{
			Clear();
		}
		State.reset();
	}

	// Shared with running broadcasts (see Broadcast). Null until the first binding is added.
	std::shared_ptr<FState> State;
};
