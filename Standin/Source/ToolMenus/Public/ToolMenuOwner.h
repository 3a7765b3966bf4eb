#pragma once

#include "CoreMinimal.h"

/** Who registered menu entries: an object (by address) or a name. */
struct FToolMenuOwner
{
	FToolMenuOwner() = default;

	FToolMenuOwner(const void* InPointer)
		: Pointer(InPointer)
	{
	}

	FToolMenuOwner(const FName& InName)
		: Name(InName)
	{
	}

	bool operator==(const FToolMenuOwner& Other) const
	{
		return Pointer == Other.Pointer && Name == Other.Name;
	}

	bool operator!=(const FToolMenuOwner& Other) const
	{
		return !(*this == Other);
	}

	bool IsSet() const
	{
		return Pointer != nullptr || !Name.IsNone();
	}

	const void* Pointer = nullptr;
	FName Name;
};

/** Makes Owner the owner of the entries added until the end of the scope (scopes nest). Game thread. */
class TOOLMENUS_API FToolMenuOwnerScoped
{
public:
	FToolMenuOwnerScoped(const FToolMenuOwner& InOwner);
	~FToolMenuOwnerScoped();

	FToolMenuOwnerScoped(const FToolMenuOwnerScoped&) = delete;
	FToolMenuOwnerScoped& operator=(const FToolMenuOwnerScoped&) = delete;

	FToolMenuOwner GetOwner() const
	{
		return Owner;
	}

private:
	FToolMenuOwner Owner;
};
