#pragma once

#include "CoreMinimal.h"

// The reflection macros expand to nothing: their arguments are read only by the build's header scanner
// (Tools/uht), which registers config classes and their Config properties with CoreUObject. So GENERATED_BODY()
// declares nothing (no Super, ThisClass or StaticClass) and constructors name their base class themselves.
#define UCLASS(...)
#define USTRUCT(...)
#define UENUM(...)
#define UINTERFACE(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define UPARAM(...)
#define UMETA(...)
#define UDELEGATE(...)
#define GENERATED_BODY(...)
#define GENERATED_UCLASS_BODY(...)
#define GENERATED_USTRUCT_BODY(...)
#define GENERATED_UINTERFACE_BODY(...)
#define GENERATED_IINTERFACE_BODY(...)

/** Object flags, combined with |. */
enum EObjectFlags
{
	RF_NoFlags = 0x00000000,
	RF_Public = 0x00000001,
	RF_Standalone = 0x00000002,
	RF_MarkAsNative = 0x00000004,
	RF_Transactional = 0x00000008,
	RF_ClassDefaultObject = 0x00000010,
	RF_ArchetypeObject = 0x00000020,
	RF_Transient = 0x00000040,
};

inline EObjectFlags operator|(EObjectFlags Lhs, EObjectFlags Rhs)
{
	return static_cast<EObjectFlags>(static_cast<uint32>(Lhs) | static_cast<uint32>(Rhs));
}

inline EObjectFlags operator&(EObjectFlags Lhs, EObjectFlags Rhs)
{
	return static_cast<EObjectFlags>(static_cast<uint32>(Lhs) & static_cast<uint32>(Rhs));
}

inline EObjectFlags operator~(EObjectFlags Value)
{
	return static_cast<EObjectFlags>(~static_cast<uint32>(Value));
}

inline EObjectFlags& operator|=(EObjectFlags& Lhs, EObjectFlags Rhs)
{
	Lhs = Lhs | Rhs;
	return Lhs;
}

inline EObjectFlags& operator&=(EObjectFlags& Lhs, EObjectFlags Rhs)
{
	Lhs = Lhs & Rhs;
	return Lhs;
}

/** The first four bytes of every package file, and how they read in a file written in the other byte order. */
#define PACKAGE_FILE_TAG 0x9E2A83C1
#define PACKAGE_FILE_TAG_SWAPPED 0xC1832A9E

/** Package flags that change how a package file's summary is laid out. */
enum EPackageFlags
{
	PKG_None = 0x00000000,
	/** The package was saved without editor-only data (cooked). */
	PKG_FilterEditorOnly = 0x80000000,
};

/** Options of UPackage::SavePackage, combined with |. */
enum ESaveFlags
{
	SAVE_None = 0x00000000,
	/** A failed save writes no warning. */
	SAVE_NoError = 0x00000001,
	/** The save was started by the autosaver. */
	SAVE_FromAutosave = 0x00000002,
};
