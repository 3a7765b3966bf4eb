# The Kolvex editor module, built as the engine would build it: one shared library that the module manager
# loads at editor start-up. Its dependency list mirrors Kolvex.Build.cs.
set(KOLVEX_PLUGIN_DIR ${CMAKE_SOURCE_DIR}/Plugins/Kolvex)
set(KOLVEX_MODULE_DIR ${KOLVEX_PLUGIN_DIR}/Source/Kolvex)

set(KOLVEX_MODULE_DEPS
	Core
	CoreUObject
	AssetTools
	Engine
	Json
	HTTP
	HTTPServer
	Projects
	Sockets
	UnrealEd
	# The Windows API subset (Credential Manager); Advapi32 in Kolvex.Build.cs.
	WindowsPlatform
)

file(GLOB_RECURSE KolvexSources CONFIGURE_DEPENDS ${KOLVEX_MODULE_DIR}/Private/*.cpp)
add_library(Kolvex SHARED ${KolvexSources})
set_target_properties(Kolvex PROPERTIES PREFIX "" OUTPUT_NAME "UE4Editor-Kolvex")
target_include_directories(Kolvex PUBLIC ${KOLVEX_MODULE_DIR}/Public PRIVATE ${KOLVEX_MODULE_DIR}/Private)
target_compile_definitions(Kolvex PUBLIC KOLVEX_API= PRIVATE KOLVEX_SERVICE_HOST="${KOLVEX_SERVICE_HOST}")
target_link_libraries(Kolvex PUBLIC ${KOLVEX_MODULE_DEPS})
# SHA-256 and random bytes (the engine's OpenSSL third-party module on Windows).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(Kolvex PRIVATE OpenSSL::Crypto)
# Archive reading (zlib, bzip2 and liblzma come with libarchive itself).
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
target_link_libraries(Kolvex PRIVATE PkgConfig::LIBARCHIVE)
kolvex_warnings(Kolvex)

# The reflection the engine's header tool would generate (config classes), and the empty .generated.h headers.
include(${CMAKE_SOURCE_DIR}/cmake/KolvexReflection.cmake)
kolvex_reflect(Kolvex ${KOLVEX_MODULE_DIR}/Public ${KOLVEX_MODULE_DIR}/Private)
