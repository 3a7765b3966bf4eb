#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Object.h"
#include "UObject/Package.h"

#include <type_traits>
#include <typeinfo>

/** What object constructors may take. The stand-in's initializer carries nothing the plugin reads. */
class COREUOBJECT_API FObjectInitializer
{
public:
	FObjectInitializer() = default;
};

/** The package of transient objects, "/Engine/Transient": made on first use, never saved. */
COREUOBJECT_API UPackage* GetTransientPackage();

/** The package of that long name (compared ignoring case), made when none exists yet. Game thread. */
COREUOBJECT_API UPackage* CreatePackage(const TCHAR* PackageName);

namespace StandinObjectPrivate
{
	/**
	 * Decides the name of the next object of Type in Outer (a free "<Class>_<n>" for NAME_None; a requested name
	 * is taken from any object already holding it) and hands name, outer and flags to the UObjectBase constructor
	 * that runs next on this thread.
	 */
	COREUOBJECT_API void BeginConstruct(const std::type_info& Type, UObject* Outer, FName Name, EObjectFlags Flags);

	/** Records a constructed object under its outer. */
	COREUOBJECT_API void EndConstruct(UObject* Object);

	/** Runs whichever native constructor T declares: the one taking FObjectInitializer, else the default one. */
	template <class T>
	T* ConstructNative()
	{
		if constexpr (std::is_constructible<T, const FObjectInitializer&>::value)
		{
			return new T(FObjectInitializer());
		}
		else
		{
			return new T();
		}
	}
}

/**
 * Makes an object of class T in Outer with its native constructor, then sets its outer, name and flags. Never
 * null. NAME_None gives a name unique within the outer ("<ClassName>_<n>"); a name already used there moves to
 * the new object. Only packages may be made without an outer. Game thread.
 */
template <class T>
T* NewObject(UObject* Outer = (UObject*)GetTransientPackage(), FName Name = NAME_None, EObjectFlags Flags = RF_NoFlags)
{
	static_assert(std::is_base_of<UObject, T>::value, "NewObject makes objects derived from UObject");
	constexpr bool bIsPackage = std::is_base_of<UPackage, T>::value;
	checkf(Outer != nullptr || bIsPackage, TEXT("Only packages may be made without an outer"));
	StandinObjectPrivate::BeginConstruct(typeid(T), Outer, Name, Flags);
	T* Object = StandinObjectPrivate::ConstructNative<T>();
	StandinObjectPrivate::EndConstruct(Object);
	return Object;
}

#include "UObject/Class.h"
