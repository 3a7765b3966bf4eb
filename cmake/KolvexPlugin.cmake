# The Kolvex editor module, built as the engine would build it: one shared library that the module manager
# loads at editor start-up. Its dependencies and definitions follow Kolvex.Build.cs, public and private as there;
# the BuildRules.KolvexMatchesBuildCs test compares the two.
set(KOLVEX_PLUGIN_DIR ${CMAKE_SOURCE_DIR}/Plugins/Kolvex)
set(KOLVEX_MODULE_DIR ${KOLVEX_PLUGIN_DIR}/Source/Kolvex)

file(GLOB_RECURSE KolvexSources CONFIGURE_DEPENDS ${KOLVEX_MODULE_DIR}/Private/*.cpp)
add_library(Kolvex SHARED ${KolvexSources})
set_target_properties(Kolvex PROPERTIES PREFIX "" OUTPUT_NAME "UE4Editor-Kolvex")
# UnrealBuildTool compiles a module as unity files, so the module must compile as one translation unit: all of its
# sources in one batch here, so two file-local helpers of the same name fail the build as they would in the engine.
set_target_properties(Kolvex PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
target_include_directories(Kolvex PUBLIC ${KOLVEX_MODULE_DIR}/Public PRIVATE ${KOLVEX_MODULE_DIR}/Private)

# The export macro, which UnrealBuildTool defines for every module and its users.
target_compile_definitions(Kolvex PUBLIC KOLVEX_API=)
# PublicDefinitions.
target_compile_definitions(Kolvex PUBLIC KOLVEX_SERVICE_HOST="${KOLVEX_SERVICE_HOST}")

# PublicDependencyModuleNames.
target_link_libraries(Kolvex PUBLIC
	Core
	CoreUObject
)
# PrivateDependencyModuleNames.
set(KolvexPrivateModules
	AssetTools
	DesktopPlatform
	EditorStyle
	Engine
	Json
	HTTP
	HTTPServer
	MainFrame
	Projects
	Settings
	Slate
	SlateCore
	Sockets
	ToolMenus
	UnrealEd
	WebBrowser
)
target_link_libraries(Kolvex PRIVATE ${KolvexPrivateModules})
# PublicSystemLibraries Advapi32.lib: the Windows API subset (Credential Manager; and kernel32's CreateFileW and
# MoveFileExW, which every Windows module links anyway) is a stand-in module here.
target_link_libraries(Kolvex PUBLIC WindowsPlatform)
# The engine's OpenSSL third-party module (SHA-256 and random bytes): OpenSSL's libcrypto.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(Kolvex PRIVATE OpenSSL::Crypto)
# The plugin's LibArchive third-party module: the system's libarchive (zlib, bzip2 and liblzma come with it).
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
target_link_libraries(Kolvex PRIVATE PkgConfig::LIBARCHIVE)
kolvex_warnings(Kolvex)

# The reflection the engine's header tool would generate (config classes), and the empty .generated.h headers.
include(${CMAKE_SOURCE_DIR}/cmake/KolvexReflection.cmake)
kolvex_reflect(Kolvex ${KOLVEX_MODULE_DIR}/Public ${KOLVEX_MODULE_DIR}/Private)

include(${CMAKE_SOURCE_DIR}/cmake/KolvexBuildRules.cmake)
kolvex_module_rules_test(Kolvex ${KOLVEX_MODULE_DIR}/Kolvex.Build.cs)
kolvex_third_party_includes_test(Kolvex ${KOLVEX_PLUGIN_DIR}/Source)
kolvex_include_layers_test(Kolvex ${KOLVEX_MODULE_DIR})
kolvex_win64_syntax_test(Kolvex ${KOLVEX_MODULE_DIR})

# UnrealBuildTool also compiles a source on its own: one that is being edited leaves the unity file (adaptive unity),
# and -DisableUnity compiles every one alone. So every source must include what it uses. This library compiles each
# source as its own translation unit (nothing is linked); the sanitizer builds leave it out, the plain build has it.
if(NOT KOLVEX_SANITIZE)
	add_library(KolvexEachSource OBJECT ${KolvexSources} ${CMAKE_CURRENT_BINARY_DIR}/Generated/Kolvex/Kolvex.gen.cpp)
	set_target_properties(KolvexEachSource PROPERTIES UNITY_BUILD OFF)
	target_include_directories(KolvexEachSource PRIVATE ${KOLVEX_MODULE_DIR}/Public ${KOLVEX_MODULE_DIR}/Private
		${CMAKE_CURRENT_BINARY_DIR}/Generated/Kolvex/Inc)
	target_compile_definitions(KolvexEachSource PRIVATE KOLVEX_API= KOLVEX_SERVICE_HOST="${KOLVEX_SERVICE_HOST}")
	target_link_libraries(KolvexEachSource PRIVATE Core CoreUObject WindowsPlatform ${KolvexPrivateModules}
		OpenSSL::Crypto PkgConfig::LIBARCHIVE)
	kolvex_warnings(KolvexEachSource)
endif()
