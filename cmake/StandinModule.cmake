include(${CMAKE_CURRENT_LIST_DIR}/KolvexProxyEnvironment.cmake)

# standin_module(<Name> [DEPS <modules>...] [LIBS <system libraries>...] [PRIVATE_LIBS <...>])
#
# Declares one stand-in engine module: a shared library named after the module, its Public/ folder on the include
# path of everything that links it, its Private/ sources globbed. <NAME>_API is defined for every user of the module
# as the engine's generated export macro would be.
function(standin_module Name)
	cmake_parse_arguments(ARG "" "" "DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
	set(Dir ${CMAKE_CURRENT_SOURCE_DIR})
	file(GLOB_RECURSE Sources CONFIGURE_DEPENDS ${Dir}/Private/*.cpp ${Dir}/Public/*.cpp)
	add_library(${Name} SHARED ${Sources})
	target_include_directories(${Name} PUBLIC ${Dir}/Public PRIVATE ${Dir}/Private)
	string(TOUPPER ${Name} Upper)
	target_compile_definitions(${Name} PUBLIC ${Upper}_API=)
	target_link_libraries(${Name} PUBLIC ${ARG_DEPS} ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
	kolvex_warnings(${Name})
	set_property(GLOBAL APPEND PROPERTY KOLVEX_STANDIN_MODULE_LIST ${Name})
endfunction()

# Links every stand-in module into an executable (the stand-in editor), keeping libraries whose only use is the
# static registration of their module with the module manager.
function(standin_link_all_modules Target)
	get_property(Modules GLOBAL PROPERTY KOLVEX_STANDIN_MODULE_LIST)
	target_link_libraries(${Target} PRIVATE -Wl,--no-as-needed ${Modules} -Wl,--as-needed)
endfunction()

# standin_gtest(<Name> SOURCES <files>... DEPS <modules>... [DATA_HOME <folder>])
#
# One GoogleTest program, discovered test by test. Its main() comes from the Core stand-in's test support, which
# does what every engine process does at start (locale, SIGPIPE, game thread). DATA_HOME, when given, is the user
# settings folder its tests see (XDG_DATA_HOME). Requests to this machine skip any proxy of the environment.
function(standin_gtest Name)
	cmake_parse_arguments(ARG "" "DATA_HOME" "SOURCES;DEPS" ${ARGN})
	add_executable(${Name} ${ARG_SOURCES})
	target_link_libraries(${Name} PRIVATE ${ARG_DEPS} StandinTestMain GTest::gtest)
	kolvex_warnings(${Name})
	# One item per property: the discovered tests' properties pass through a script that splits lists.
	set(Environment ENVIRONMENT_MODIFICATION "no_proxy=set:${KOLVEX_NO_PROXY}")
	if(ARG_DATA_HOME)
		list(APPEND Environment ENVIRONMENT "XDG_DATA_HOME=${ARG_DATA_HOME}")
	endif()
	gtest_discover_tests(${Name}
		DISCOVERY_TIMEOUT 60
		PROPERTIES LABELS gtest TIMEOUT 300 ${Environment}
		WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
