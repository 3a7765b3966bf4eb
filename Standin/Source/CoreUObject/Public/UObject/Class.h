#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"

#include <typeinfo>

namespace StandinObjectPrivate
{
	/** Makes a class default object; called once per class, under the registry's lock. */
	using FDefaultObjectFactory = UObject* (*)();

	/**
	 * The one default object of Type: made on first call by Factory, then overlaid from the project's config files
	 * when Type is a registered config class. Thread-safe; never null.
	 */
	COREUOBJECT_API UObject* GetDefaultObject(const std::type_info& Type, FDefaultObjectFactory Factory);

	/** Sets name "Default__<Class>", the class's script package as outer and the default-object flags, then constructs. */
	COREUOBJECT_API void BeginConstructDefault(const std::type_info& Type);

	template <class T>
	UObject* MakeDefaultObject()
	{
		BeginConstructDefault(typeid(T));
		return ConstructNative<T>();
	}
}

/** The class default object of T, read-only. Made on first use (thread-safe), config applied; never null. */
template <class T>
const T* GetDefault()
{
	return static_cast<const T*>(StandinObjectPrivate::GetDefaultObject(typeid(T), &StandinObjectPrivate::MakeDefaultObject<T>));
}

/** The same object as GetDefault<T>(), writable: tests change settings through it. */
template <class T>
T* GetMutableDefault()
{
	return static_cast<T*>(StandinObjectPrivate::GetDefaultObject(typeid(T), &StandinObjectPrivate::MakeDefaultObject<T>));
}
