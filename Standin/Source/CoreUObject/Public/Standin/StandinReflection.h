#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include <typeinfo>

/**
 * What the build's header scanner (Tools/uht) registers for each UCLASS it finds: the class name without its
 * prefix, the script package, the config category, the Config properties and the names of the UFUNCTIONs. Only
 * generated sources and the stand-in itself use this header; the plugin never does.
 */
namespace StandinReflection
{
	/** The C++ types a Config property may have. */
	enum class EConfigPropertyType : uint8
	{
		Bool,
		Int32,
		Float,
		String,
	};

	/** One Config property: its name, its type and how to reach it in an object of the class. */
	struct FConfigProperty
	{
		const TCHAR* Name;
		EConfigPropertyType Type;
		void* (*GetAddress)(UObject* Object);
	};

	/** One reflected class, as the scanner saw it. */
	struct FClassInfo
	{
		/** "KolvexSettings" for UKolvexSettings. */
		const TCHAR* ClassName;
		/** "/Script/Kolvex". */
		const TCHAR* ScriptPackage;
		/** The config category ("EditorPerProjectUserSettings"), or "" for a class without one. */
		const TCHAR* ConfigName;
		const FConfigProperty* Properties;
		int32 NumProperties;
		/** The UFUNCTIONs declared in the class itself, by their native names, in declaration order. */
		const TCHAR* const* FunctionNames = nullptr;
		int32 NumFunctions = 0;
	};

	/** Registers Info for Type at static initialisation, and removes it again when the module is unloaded. */
	struct COREUOBJECT_API FClassRegistration
	{
		FClassRegistration(const std::type_info& InType, const FClassInfo& InInfo);
		~FClassRegistration();

		FClassRegistration(const FClassRegistration&) = delete;
		FClassRegistration& operator=(const FClassRegistration&) = delete;

	private:
		const std::type_info& Type;
	};

	/** The registration of Type, or null. Thread-safe. */
	COREUOBJECT_API const FClassInfo* FindClass(const std::type_info& Type);
}
