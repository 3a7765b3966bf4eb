#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/UnrealTemplate.h"

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

template <typename FuncType> class TFunction;
template <typename FuncType> class TUniqueFunction;
template <typename FuncType> class TFunctionRef;

namespace UE4Function_Private
{
	template <typename T> struct TIsTFunction : std::false_type {};
	template <typename F> struct TIsTFunction<TFunction<F>> : std::true_type {};
	template <typename F> struct TIsTFunction<TUniqueFunction<F>> : std::true_type {};
	template <typename F> struct TIsTFunction<TFunctionRef<F>> : std::true_type {};

	/** Whether a callable value is "nothing": a null function pointer or member pointer. */
	template <typename T>
	FORCEINLINE bool IsNullCallable(const T& Callable)
	{
		if constexpr (std::is_pointer<T>::value || std::is_member_pointer<T>::value)
		{
			return Callable == nullptr;
		}
		else
		{
			return false;
		}
	}

	/** Calls a callable and converts its result, discarding it for a void signature. */
	template <typename Ret, typename CallableType, typename... ParamTypes>
	FORCEINLINE Ret InvokeAs(CallableType& Callable, ParamTypes&&... Params)
	{
		if constexpr (std::is_void<Ret>::value)
		{
			std::invoke(Callable, std::forward<ParamTypes>(Params)...);
		}
		else
		{
			return std::invoke(Callable, std::forward<ParamTypes>(Params)...);
		}
	}

	/** Whether CallableType may be stored in a function of signature Ret(ParamTypes...). */
	template <typename CallableType, typename Ret, typename... ParamTypes>
	using TIsCompatibleCallable = std::integral_constant<bool,
		!TIsTFunction<std::decay_t<CallableType>>::value
		&& !std::is_same<std::decay_t<CallableType>, std::nullptr_t>::value
		&& std::is_invocable_r<Ret, std::decay_t<CallableType>&, ParamTypes...>::value>;

	static constexpr std::size_t InlineSize = 32;
	static constexpr std::size_t InlineAlign = alignof(std::max_align_t);

	template <typename T>
	struct TFitsInline : std::integral_constant<bool, sizeof(T) <= InlineSize && alignof(T) <= InlineAlign && std::is_nothrow_move_constructible<T>::value> {};

	/**
	 * The owning storage behind TFunction (copyable) and TUniqueFunction (move-only): small callables live inline,
	 * larger ones on the heap. A moved-from storage is always empty, which the engine guarantees and std::function
	 * does not.
	 */
	template <typename Ret, typename... ParamTypes>
	class TFunctionStorage
	{
	public:
		struct FOps
		{
			Ret (*Call)(void* Callable, ParamTypes&... Params);
			void (*MoveConstruct)(void* Dest, void* Source); // inline callables only; destroys the source
			void (*CopyConstruct)(TFunctionStorage& Dest, const void* Source); // null for move-only callables
			void (*Destroy)(void* Callable);
			bool bInline;
		};

		TFunctionStorage() = default;
		TFunctionStorage(const TFunctionStorage&) = delete;
		TFunctionStorage& operator=(const TFunctionStorage&) = delete;

		~TFunctionStorage()
		{
			Unbind();
		}

		template <typename CallableType>
		void Bind(CallableType&& Callable)
		{
			typedef std::decay_t<CallableType> FStoredType;
			Unbind();
			if (IsNullCallable(Callable))
			{
				return;
			}
			if constexpr (TFitsInline<FStoredType>::value)
			{
				new (Inline) FStoredType(std::forward<CallableType>(Callable));
				Ops = &TOpsFor<FStoredType, true>::Ops;
			}
			else
			{
				HeapPtr = new FStoredType(std::forward<CallableType>(Callable));
				Ops = &TOpsFor<FStoredType, false>::Ops;
			}
		}

		void Unbind()
		{
			if (Ops)
			{
				const FOps* OldOps = Ops;
				void* OldCallable = GetCallable();
				Ops = nullptr;
				HeapPtr = nullptr;
				OldOps->Destroy(OldCallable);
			}
		}

		/** Takes Other's callable; Other ends empty. */
		void MoveFrom(TFunctionStorage& Other)
		{
			if (this == &Other)
			{
				return;
			}
			Unbind();
			if (Other.Ops)
			{
				if (Other.Ops->bInline)
				{
					Other.Ops->MoveConstruct(Inline, Other.Inline);
				}
				else
				{
					HeapPtr = Other.HeapPtr;
				}
				Ops = Other.Ops;
				Other.Ops = nullptr;
				Other.HeapPtr = nullptr;
			}
		}

		/** Copies Other's callable, which must be copyable (TFunction only ever stores copyable ones). */
		void CopyFrom(const TFunctionStorage& Other)
		{
			if (this == &Other)
			{
				return;
			}
			TFunctionStorage Temp;
			if (Other.Ops)
			{
				check(Other.Ops->CopyConstruct != nullptr);
				Other.Ops->CopyConstruct(Temp, const_cast<TFunctionStorage&>(Other).GetCallable());
			}
			MoveFrom(Temp);
		}

		bool IsSet() const
		{
			return Ops != nullptr;
		}

		Ret Call(ParamTypes&... Params) const
		{
			// Calling an empty function is a programmer error in the engine too.
			check(Ops != nullptr);
			return Ops->Call(const_cast<TFunctionStorage*>(this)->GetCallable(), Params...);
		}

	private:
		void* GetCallable()
		{
			return Ops && !Ops->bInline ? HeapPtr : static_cast<void*>(Inline);
		}

		template <typename FStoredType, bool bIsInline>
		struct TOpsFor
		{
			static Ret Call(void* Callable, ParamTypes&... Params)
			{
				return InvokeAs<Ret>(*static_cast<FStoredType*>(Callable), std::forward<ParamTypes>(Params)...);
			}

			static void MoveConstruct(void* Dest, void* Source)
			{
				if constexpr (bIsInline)
				{
					FStoredType* SourceObj = static_cast<FStoredType*>(Source);
					new (Dest) FStoredType(std::move(*SourceObj));
					SourceObj->~FStoredType();
				}
			}

			static void CopyConstruct(TFunctionStorage& Dest, const void* Source)
			{
				if constexpr (std::is_copy_constructible<FStoredType>::value)
				{
					Dest.Bind(*static_cast<const FStoredType*>(Source));
				}
			}

			static void Destroy(void* Callable)
			{
				if constexpr (bIsInline)
				{
					static_cast<FStoredType*>(Callable)->~FStoredType();
				}
				else
				{
					delete static_cast<FStoredType*>(Callable);
				}
			}

			static constexpr FOps Ops = { &Call, &MoveConstruct, std::is_copy_constructible<FStoredType>::value ? &CopyConstruct : nullptr, &Destroy, bIsInline };
		};

		alignas(InlineAlign) unsigned char Inline[InlineSize];
		void* HeapPtr = nullptr;
		const FOps* Ops = nullptr;

		template <typename> friend class ::TFunction;
		template <typename> friend class ::TUniqueFunction;
	};
}

/**
 * A copyable owner of any callable with the given signature. Empty by default; a moved-from TFunction is empty.
 * Calling an empty one asserts. Not thread-safe: one TFunction object is used by one thread at a time.
 */
template <typename Ret, typename... ParamTypes>
class TFunction<Ret(ParamTypes...)>
{
public:
	TFunction() = default;
	TFunction(std::nullptr_t) {}

	/**
	 * Wraps a copy of Callable (a lambda, functor or function pointer; a null function pointer gives an empty one).
	 * Move-only callables need TUniqueFunction.
	 */
	template <typename CallableType, typename std::enable_if<UE4Function_Private::TIsCompatibleCallable<CallableType, Ret, ParamTypes...>::value && std::is_copy_constructible<std::decay_t<CallableType>>::value, int>::type = 0>
	TFunction(CallableType&& Callable)
	{
		Storage.Bind(std::forward<CallableType>(Callable));
	}

	TFunction(const TFunction& Other)
	{
		Storage.CopyFrom(Other.Storage);
	}

	TFunction(TFunction&& Other) noexcept
	{
		Storage.MoveFrom(Other.Storage);
	}

	TFunction& operator=(const TFunction& Other)
	{
		Storage.CopyFrom(Other.Storage);
		return *this;
	}

	TFunction& operator=(TFunction&& Other) noexcept
	{
		Storage.MoveFrom(Other.Storage);
		return *this;
	}

	TFunction& operator=(std::nullptr_t)
	{
		Storage.Unbind();
		return *this;
	}

	/** Replaces the callable. */
	template <typename CallableType, typename std::enable_if<UE4Function_Private::TIsCompatibleCallable<CallableType, Ret, ParamTypes...>::value && std::is_copy_constructible<std::decay_t<CallableType>>::value, int>::type = 0>
	TFunction& operator=(CallableType&& Callable)
	{
		TFunction Temp(std::forward<CallableType>(Callable));
		Storage.MoveFrom(Temp.Storage);
		return *this;
	}

	/** Calls the callable; asserts when empty. */
	Ret operator()(ParamTypes... Params) const
	{
		return Storage.Call(Params...);
	}

	/** True when a callable is held. */
	explicit operator bool() const
	{
		return Storage.IsSet();
	}

	/** Destroys the callable; the function becomes empty. */
	void Reset()
	{
		Storage.Unbind();
	}

	friend bool operator==(std::nullptr_t, const TFunction& Func) { return !Func; }
	friend bool operator==(const TFunction& Func, std::nullptr_t) { return !Func; }
	friend bool operator!=(std::nullptr_t, const TFunction& Func) { return (bool)Func; }
	friend bool operator!=(const TFunction& Func, std::nullptr_t) { return (bool)Func; }

private:
	template <typename> friend class TUniqueFunction;

	UE4Function_Private::TFunctionStorage<Ret, ParamTypes...> Storage;
};

/**
 * A move-only owner of any callable with the given signature, for callables that capture move-only state
 * (promises, unique pointers). Empty by default and after being moved from; calling an empty one asserts.
 */
template <typename Ret, typename... ParamTypes>
class TUniqueFunction<Ret(ParamTypes...)>
{
public:
	TUniqueFunction() = default;
	TUniqueFunction(std::nullptr_t) {}

	/** Takes Callable (moved in when given as an rvalue). */
	template <typename CallableType, typename std::enable_if<UE4Function_Private::TIsCompatibleCallable<CallableType, Ret, ParamTypes...>::value, int>::type = 0>
	TUniqueFunction(CallableType&& Callable)
	{
		Storage.Bind(std::forward<CallableType>(Callable));
	}

	/** Takes a TFunction's callable; the source ends empty. An empty source gives an empty function. */
	TUniqueFunction(TFunction<Ret(ParamTypes...)>&& Other)
	{
		Storage.MoveFrom(Other.Storage);
	}

	/** Copies a TFunction's callable. An empty source gives an empty function. */
	TUniqueFunction(const TFunction<Ret(ParamTypes...)>& Other)
	{
		Storage.CopyFrom(Other.Storage);
	}

	TUniqueFunction(const TUniqueFunction&) = delete;
	TUniqueFunction& operator=(const TUniqueFunction&) = delete;

	TUniqueFunction(TUniqueFunction&& Other) noexcept
	{
		Storage.MoveFrom(Other.Storage);
	}

	TUniqueFunction& operator=(TUniqueFunction&& Other) noexcept
	{
		Storage.MoveFrom(Other.Storage);
		return *this;
	}

	TUniqueFunction& operator=(std::nullptr_t)
	{
		Storage.Unbind();
		return *this;
	}

	/** Replaces the callable. */
	template <typename CallableType, typename std::enable_if<UE4Function_Private::TIsCompatibleCallable<CallableType, Ret, ParamTypes...>::value, int>::type = 0>
	TUniqueFunction& operator=(CallableType&& Callable)
	{
		TUniqueFunction Temp(std::forward<CallableType>(Callable));
		Storage.MoveFrom(Temp.Storage);
		return *this;
	}

	/** Calls the callable; asserts when empty. */
	Ret operator()(ParamTypes... Params) const
	{
		return Storage.Call(Params...);
	}

	/** True when a callable is held. */
	explicit operator bool() const
	{
		return Storage.IsSet();
	}

	/** Destroys the callable; the function becomes empty. */
	void Reset()
	{
		Storage.Unbind();
	}

	friend bool operator==(std::nullptr_t, const TUniqueFunction& Func) { return !Func; }
	friend bool operator==(const TUniqueFunction& Func, std::nullptr_t) { return !Func; }
	friend bool operator!=(std::nullptr_t, const TUniqueFunction& Func) { return (bool)Func; }
	friend bool operator!=(const TUniqueFunction& Func, std::nullptr_t) { return (bool)Func; }

private:
	UE4Function_Private::TFunctionStorage<Ret, ParamTypes...> Storage;
};

/**
 * A non-owning reference to a callable, never empty. Valid only while the callable it was built from lives:
 * take it as a parameter, never store it.
 */
template <typename Ret, typename... ParamTypes>
class TFunctionRef<Ret(ParamTypes...)>
{
public:
	/** Refers to Callable, which must outlive this reference. A plain function is referred to by its address. */
	template <typename CallableType, typename std::enable_if<
		!std::is_same<std::decay_t<CallableType>, TFunctionRef>::value
		&& std::is_invocable_r<Ret, std::remove_reference_t<CallableType>&, ParamTypes...>::value, int>::type = 0>
	TFunctionRef(CallableType&& Callable)
	{
		typedef std::remove_reference_t<CallableType> FCallable;
		if constexpr (std::is_function<FCallable>::value)
		{
			Target.Function = reinterpret_cast<void (*)()>(&Callable);
			Thunk = &CallFunctionThunk<FCallable*>;
		}
		else
		{
			Target.Object = const_cast<void*>(static_cast<const void*>(std::addressof(Callable)));
			Thunk = &CallObjectThunk<FCallable>;
		}
	}

	TFunctionRef(const TFunctionRef&) = default;
	TFunctionRef& operator=(const TFunctionRef&) = delete;

	/** Calls the referenced callable. */
	Ret operator()(ParamTypes... Params) const
	{
		return Thunk(Target, Params...);
	}

private:
	union FTarget
	{
		void* Object;
		void (*Function)();
	};

	template <typename CallableType>
	static Ret CallObjectThunk(const FTarget& InTarget, ParamTypes&... Params)
	{
		return UE4Function_Private::InvokeAs<Ret>(*static_cast<CallableType*>(InTarget.Object), std::forward<ParamTypes>(Params)...);
	}

	template <typename FunctionPtrType>
	static Ret CallFunctionThunk(const FTarget& InTarget, ParamTypes&... Params)
	{
		FunctionPtrType Function = reinterpret_cast<FunctionPtrType>(InTarget.Function);
		return UE4Function_Private::InvokeAs<Ret>(Function, std::forward<ParamTypes>(Params)...);
	}

	FTarget Target;
	Ret (*Thunk)(const FTarget&, ParamTypes&...);
};
