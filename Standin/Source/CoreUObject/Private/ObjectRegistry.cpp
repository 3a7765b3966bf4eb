/*
 * Gives objects their name, outer and flags, and keeps them findable by outer and, for default
 * objects, by C++ type. BeginConstruct or BeginConstructDefault fills a thread-local identity, the
 * UObjectBase constructor takes it, and EndConstruct or GetDefaultObject then lists the finished
 * object under its outer. These steps must run in that order on one thread. The lists, class
 * registrations and default objects share one registry behind one recursive mutex.
 */
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "Standin/StandinConfig.h"
#include "Standin/StandinReflection.h"
#include "ConfigLoader.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace
{
	/** The identity handed from NewObject to the UObjectBase constructor that runs next on the same thread. */
	struct FPendingIdentity
	{
		bool bSet = false;
		FName Name;
		UObject* Outer = nullptr;
		EObjectFlags Flags = RF_NoFlags;
	};

	// Per thread because the registry lock is released between BeginConstruct and the constructor;
	// a shared variable could be overwritten by another thread in that gap.
	thread_local FPendingIdentity GPendingIdentity;
}

/** Every object's place in its outer, the class registrations and the default objects. */
struct FStandinObjectRegistry
{
	// Recursive because GetDefaultObject holds it while the factory runs, and that construction
	// can come back here for a script package or another default object.
	std::recursive_mutex Mutex;
	std::unordered_map<std::type_index, StandinReflection::FClassInfo> Classes;
	std::unordered_map<std::type_index, UObject*> DefaultObjects;
	// The null key lists the objects without an outer, such as the packages made by CreatePackage.
	std::unordered_map<const UObject*, std::vector<UObject*>> Children;
	// The next number to try for each class name, shared by all outers. The first unnamed UPackage
	// becomes "Package_0" and the next "Package_1", even under another outer.
	std::unordered_map<std::u16string, uint32> NameCounters;
	std::unordered_map<std::u16string, UPackage*> ScriptPackages;

	// The registry is built on first use, so class registrations that run during static
	// initialisation find it ready whatever the order of the source files.
	static FStandinObjectRegistry& Get()
	{
		// Never destroyed: default objects and registrations may be reached while other statics shut down.
		static FStandinObjectRegistry* Registry = new FStandinObjectRegistry();
		return *Registry;
	}

	static void TakeIdentity(UObjectBase& Object)
	{
		Object.NamePrivate = GPendingIdentity.bSet ? GPendingIdentity.Name : FName(NAME_None);
		Object.OuterPrivate = GPendingIdentity.Outer;
		Object.ObjectFlags = GPendingIdentity.Flags;
		// Makes the identity good for one object. It is cleared before any derived constructor
		// body runs, so an object created in such a body can set its own identity, and an object
		// built without BeginConstruct gets no name, outer or flags.
		GPendingIdentity = FPendingIdentity();
	}

	static void ClearName(UObjectBase& Object)
	{
		Object.NamePrivate = FName(NAME_None);
	}

	/** The live object named Name in Outer, if any. Caller holds the lock. */
	UObject* FindChild(const UObject* Outer, FName Name)
	{
		const auto Found = Children.find(Outer);
		if (Found == Children.end())
		{
			return nullptr;
		}
		for (UObject* Child : Found->second)
		{
			// Objects that lost their name to a newer one are skipped, even when Name is
			// NAME_None. The match ignores ASCII case, as FName equality does.
			if (!Child->GetFName().IsNone() && Child->GetFName() == Name)
			{
				return Child;
			}
		}
		return nullptr;
	}

	/** The class name as the registration gives it, "Object" for a class the scanner never saw. */
	FString ClassNameOf(const std::type_info& Type)
	{
		const auto Found = Classes.find(std::type_index(Type));
		return Found != Classes.end() ? FString(Found->second.ClassName) : FString(TEXT("Object"));
	}

	// Counts up until a name is free in Outer. Caller holds the lock.
	FName MakeUniqueName(const std::type_info& Type, const UObject* Outer)
	{
		const FString ClassName = ClassNameOf(Type);
		uint32& Counter = NameCounters[std::u16string(*ClassName)];
		for (;;)
		{
			// FName splits off the number, so all candidates of one class share a single plain
			// name in the name table.
			const FName Candidate(*FString::Printf(TEXT("%s_%u"), *ClassName, Counter++));
			if (FindChild(Outer, Candidate) == nullptr)
			{
				return Candidate;
			}
		}
	}
};

UObjectBase::UObjectBase()
	: NamePrivate(NAME_None)
	, OuterPrivate(nullptr)
	, ObjectFlags(RF_NoFlags)
	, bPendingKill(false)
{
	// Runs before the derived constructors, which can therefore already read the name, outer and
	// flags.
	FStandinObjectRegistry::TakeIdentity(*this);
}

UObjectBase::~UObjectBase()
{
}

UPackage* UObjectBaseUtility::GetOutermost() const
{
	const UObjectBase* Top = this;
	// An object without an outer is its own top, so a top-level package returns itself. If the top
	// is not a package, the cast gives null.
	while (Top->GetOuter() != nullptr)
	{
		Top = Top->GetOuter();
	}
	return const_cast<UPackage*>(dynamic_cast<const UPackage*>(Top));
}

UObject::UObject()
{
}

UObject::UObject(const FObjectInitializer& ObjectInitializer)
{
}

UObject::~UObject()
{
}

bool IsValid(const UObject* Test)
{
	return Test != nullptr && !Test->IsPendingKill();
}

UPackage::UPackage()
{
}

UPackage::UPackage(const FObjectInitializer& ObjectInitializer)
	: UObject(ObjectInitializer)
{
}

void UPackage::SetDirtyFlag(bool bIsDirty)
{
	bDirty = bIsDirty;
}

bool UPackage::IsDirty() const
{
	return bDirty;
}

UObjectRedirector::UObjectRedirector()
{
}

UObjectRedirector::UObjectRedirector(const FObjectInitializer& ObjectInitializer)
	: UObject(ObjectInitializer)
{
}

namespace
{
	// The names package files store for the object system's own classes.
	const StandinReflection::FClassInfo PackageClassInfo = {TEXT("Package"), TEXT("/Script/CoreUObject"), TEXT(""), nullptr, 0};
	const StandinReflection::FClassInfo RedirectorClassInfo = {TEXT("ObjectRedirector"), TEXT("/Script/CoreUObject"), TEXT(""), nullptr, 0};
	const StandinReflection::FClassRegistration PackageClassRegistration(typeid(UPackage), PackageClassInfo);
	const StandinReflection::FClassRegistration RedirectorClassRegistration(typeid(UObjectRedirector), RedirectorClassInfo);
}

UPackage* CreatePackage(const TCHAR* PackageName)
{
	const FName Name(PackageName);
	FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
	{
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		// A package marked pending kill counts as gone, as it would be after the next garbage collection.
		UPackage* const Existing = dynamic_cast<UPackage*>(Registry.FindChild(nullptr, Name));
		// A top-level object of this name that is not a package came out of the cast as null and
		// is treated like a missing one.
		if (Existing != nullptr && !Existing->IsPendingKill())
		{
			return Existing;
		}
	}
	return NewObject<UPackage>(nullptr, Name, RF_Public);
}

void GetObjectsWithOuter(const UObjectBase* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags)
{
	FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
	std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
	// Results is appended to; entries the caller already had are neither removed nor searched for
	// children.
	const int32 First = Results.Num();
	const auto AddChildren = [&Registry, &Results, ExclusionFlags](const UObjectBase* Parent)
	{
		const auto Found = Registry.Children.find(static_cast<const UObject*>(Parent));
		if (Found == Registry.Children.end())
		{
			return;
		}
		for (UObject* Child : Found->second)
		{
			if (!Child->HasAnyFlags(ExclusionFlags))
			{
				Results.Add(Child);
			}
		}
	};
	AddChildren(Outer);
	// Results doubles as the work queue, so Num() is read again on each pass. With A and B in
	// Outer and C in A, the order is A, B, C. A child left out by ExclusionFlags is never queued,
	// so its own children are not reached through it.
	for (int32 Index = First; bIncludeNestedObjects && Index < Results.Num(); ++Index)
	{
		AddChildren(Results[Index]);
	}
}

UPackage* GetTransientPackage()
{
	// Created on the first call; later calls return the same package.
	static UPackage* const TransientPackage = NewObject<UPackage>(nullptr, FName(TEXT("/Engine/Transient")), RF_Transient);
	return TransientPackage;
}

namespace StandinObjectPrivate
{
	void BeginConstruct(const std::type_info& Type, UObject* Outer, FName Name, EObjectFlags Flags)
	{
		FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		// NAME_None asks for a generated name, which is already known to be free in Outer.
		if (Name.IsNone())
		{
			Name = Registry.MakeUniqueName(Type, Outer);
		}
		else if (UObject* Holder = Registry.FindChild(Outer, Name))
		{
			// The new object takes the name; the old one lives on without one.
			FStandinObjectRegistry::ClearName(*Holder);
		}
		GPendingIdentity.bSet = true;
		GPendingIdentity.Name = Name;
		GPendingIdentity.Outer = Outer;
		GPendingIdentity.Flags = Flags;
	}

	void EndConstruct(UObject* Object)
	{
		FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		// Listing happens here rather than in BeginConstruct, so lookups do not meet an object
		// whose constructor is still running.
		Registry.Children[Object->GetOuter()].push_back(Object);
	}

	/** The script package "/Script/<Module>" that holds the default objects of a module's classes. */
	static UPackage* FindOrCreateScriptPackage(const FString& PackageName)
	{
		FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		// A new name gets a null entry. The reference stays valid while NewObject runs, since an
		// unordered_map does not move its elements when it grows.
		UPackage*& Package = Registry.ScriptPackages[std::u16string(*PackageName)];
		if (Package == nullptr)
		{
			Package = NewObject<UPackage>(nullptr, FName(*PackageName), RF_Public);
		}
		return Package;
	}

	void BeginConstructDefault(const std::type_info& Type)
	{
		FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		// A type without a registration falls back to "Default__Object" in "/Script/CoreUObject";
		// UPackage, registered above, gives "Default__Package" in the same package.
		const auto Found = Registry.Classes.find(std::type_index(Type));
		const FString ClassName = Found != Registry.Classes.end() ? FString(Found->second.ClassName) : FString(TEXT("Object"));
		const FString PackageName = Found != Registry.Classes.end() ? FString(Found->second.ScriptPackage) : FString(TEXT("/Script/CoreUObject"));
		// Must come before the identity is filled: creating the package constructs another object,
		// which takes and clears the same thread-local identity.
		UPackage* const Package = FindOrCreateScriptPackage(PackageName);
		GPendingIdentity.bSet = true;
		GPendingIdentity.Name = FName(*(FString(TEXT("Default__")) + ClassName));
		GPendingIdentity.Outer = Package;
		GPendingIdentity.Flags = RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject;
	}

	UObject* GetDefaultObject(const std::type_info& Type, FDefaultObjectFactory Factory)
	{
		FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		UObject*& DefaultObject = Registry.DefaultObjects[std::type_index(Type)];
		if (DefaultObject == nullptr)
		{
			// The lock stays held during construction, so a second thread asking for the same type
			// waits and then gets this object.
			UObject* const NewDefault = Factory();
			Registry.Children[NewDefault->GetOuter()].push_back(NewDefault);
			const auto Found = Registry.Classes.find(std::type_index(Type));
			if (Found != Registry.Classes.end())
			{
				// Applied after the constructor has run, so values from the files override the
				// defaults it set.
				LoadConfig(NewDefault, Found->second);
			}
			// The map may have grown while the constructor ran (it may ask for other default objects).
			Registry.DefaultObjects[std::type_index(Type)] = NewDefault;
			return NewDefault;
		}
		return DefaultObject;
	}
}

namespace StandinReflection
{
	FClassRegistration::FClassRegistration(const std::type_info& InType, const FClassInfo& InInfo)
		: Type(InType)
	{
		FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		// Registering a type again replaces its entry. The info is copied, but its config name and
		// property array are pointers, so what they point to must outlive the registration.
		Registry.Classes[std::type_index(Type)] = InInfo;
	}

	FClassRegistration::~FClassRegistration()
	{
		FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		Registry.Classes.erase(std::type_index(Type));
	}

	const FClassInfo* FindClass(const std::type_info& Type)
	{
		FStandinObjectRegistry& Registry = FStandinObjectRegistry::Get();
		std::lock_guard<std::recursive_mutex> Lock(Registry.Mutex);
		const auto Found = Registry.Classes.find(std::type_index(Type));
		// The pointer leads into the map and is used after the lock is released. It survives
		// growth of the map but ends with the type's registration.
		return Found != Registry.Classes.end() ? &Found->second : nullptr;
	}
}

namespace StandinConfig
{
	void ApplyConfig(UObject* Object)
	{
		check(Object != nullptr);
		// Dereferencing makes typeid yield the object's dynamic type, so a derived object gets its
		// own class's properties. An unregistered type is left unchanged.
		const StandinReflection::FClassInfo* Info = StandinReflection::FindClass(typeid(*Object));
		if (Info != nullptr)
		{
			StandinObjectPrivate::LoadConfig(Object, *Info);
		}
	}
}
