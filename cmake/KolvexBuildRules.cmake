# Tests (label "tools", named BuildRules.*) that what builds here also builds under UnrealBuildTool:
#   kolvex_module_rules_test(<Target> <Module.Build.cs>): the module's CMake target and its Build.cs agree on
#     dependencies, public or private, and definitions (Tools/buildrules/module_rules.py).
#   kolvex_third_party_includes_test(<Name> <folder>): every third-party include under the folder stands between
#     THIRD_PARTY_INCLUDES_START and THIRD_PARTY_INCLUDES_END (Tools/buildrules/third_party_includes.py).
#   kolvex_include_layers_test(<Name> <module folder>): the module's includes point down its layers and form no cycle
#     between its units, and only Platform/ includes Windows headers (Tools/buildrules/include_layers.py, which gives
#     the layer order).
#   kolvex_win64_syntax_test(<Target> <module folder>): the module's sources compile for Win64 (syntax only, MinGW-w64)
#     against the real Windows headers and the stand-in's engine headers (Tools/buildrules/win64_syntax.py).
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KOLVEX_BUILD_RULES_DIR ${CMAKE_SOURCE_DIR}/Tools/buildrules)

add_test(NAME BuildRules.ModuleRulesComparison COMMAND ${Python3_EXECUTABLE} ${KOLVEX_BUILD_RULES_DIR}/module_rules_test.py)
set_tests_properties(BuildRules.ModuleRulesComparison PROPERTIES LABELS tools)

# The function-length listing (Tools/metrics/function_lengths.py) on small sources of the house style.
add_test(NAME Tools.FunctionLengths COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/Tools/metrics/function_lengths_test.py)
set_tests_properties(Tools.FunctionLengths PROPERTIES LABELS tools)

# Writes the target's own dependencies and definitions (not the ones it inherits) and the engine modules to a file.
function(kolvex_write_module_rules Target Dump)
	set(Text "")
	foreach(Property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
		get_target_property(Values ${Target} ${Property})
		if(Values)
			foreach(Value IN LISTS Values)
				string(APPEND Text "${Property}\t${Value}\n")
			endforeach()
		endif()
	endforeach()
	get_property(EngineModules GLOBAL PROPERTY KOLVEX_STANDIN_MODULE_LIST)
	foreach(Module IN LISTS EngineModules)
		string(APPEND Text "ENGINE_MODULE\t${Module}\n")
	endforeach()
	file(CONFIGURE OUTPUT ${Dump} CONTENT "${Text}" @ONLY)
endfunction()

function(kolvex_module_rules_test Target BuildCs)
	set(Dump ${CMAKE_BINARY_DIR}/ModuleRules/${Target}.txt)
	# Written once the whole project is configured, so a dependency added anywhere is seen; the arguments are
	# expanded now.
	cmake_language(EVAL CODE
		"cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL kolvex_write_module_rules [[${Target}]] [[${Dump}]])")
	cmake_path(GET BuildCs PARENT_PATH ModuleDir)
	cmake_path(GET ModuleDir PARENT_PATH SourceDir)
	add_test(NAME BuildRules.${Target}MatchesBuildCs
		COMMAND ${Python3_EXECUTABLE} ${KOLVEX_BUILD_RULES_DIR}/module_rules.py
			--build-cs ${BuildCs} --cmake ${Dump} --plugin-source ${SourceDir})
	set_tests_properties(BuildRules.${Target}MatchesBuildCs PROPERTIES LABELS tools)
endfunction()

function(kolvex_third_party_includes_test Name Folder)
	add_test(NAME BuildRules.${Name}ThirdPartyIncludes
		COMMAND ${Python3_EXECUTABLE} ${KOLVEX_BUILD_RULES_DIR}/third_party_includes.py ${Folder})
	set_tests_properties(BuildRules.${Name}ThirdPartyIncludes PROPERTIES LABELS tools)
endfunction()

function(kolvex_include_layers_test Name ModuleDir)
	add_test(NAME BuildRules.${Name}IncludeLayers
		COMMAND ${Python3_EXECUTABLE} ${KOLVEX_BUILD_RULES_DIR}/include_layers.py ${ModuleDir})
	set_tests_properties(BuildRules.${Name}IncludeLayers PROPERTIES LABELS tools)
endfunction()

function(kolvex_win64_syntax_test Target ModuleDir)
	include(${CMAKE_SOURCE_DIR}/cmake/KolvexWin64.cmake)
	# The target's include folders and definitions (with what its dependencies pass on), as the Win64 build would give
	# them. Folders outside this tree (the system's libarchive and OpenSSL) are Linux headers and stay out; the
	# stand-in's Windows module goes after the compiler's own headers, so its wrappers are found but its windows.h and
	# wincred.h never hide the real ones.
	set(Includes "$<TARGET_PROPERTY:${Target},INCLUDE_DIRECTORIES>")
	set(Own "$<FILTER:${Includes},INCLUDE,^(${CMAKE_SOURCE_DIR}|${CMAKE_BINARY_DIR})/>")
	set(WindowsModule ${CMAKE_SOURCE_DIR}/Standin/Source/WindowsPlatform/)
	set(Engine "$<FILTER:${Own},EXCLUDE,^${WindowsModule}|/WindowsPlatform/Generated$>")
	set(Definitions "$<TARGET_PROPERTY:${Target},COMPILE_DEFINITIONS>;${KOLVEX_WIN64_DEFINITIONS}")
	set(Options ${CMAKE_BINARY_DIR}/Win64Syntax/${Target}.txt)
	string(JOIN "\n" Warnings ${KOLVEX_WARNING_OPTIONS})
	file(GENERATE OUTPUT ${Options} CONTENT
		"-I$<JOIN:${Engine},\n-I>\n-idirafter${WindowsModule}Public\n-D$<JOIN:${Definitions},\n-D>\n${Warnings}\n")
	add_test(NAME BuildRules.${Target}Win64Syntax
		COMMAND ${Python3_EXECUTABLE} ${KOLVEX_BUILD_RULES_DIR}/win64_syntax.py --compiler ${KOLVEX_WIN64_CXX}
			--module ${ModuleDir} --options ${Options})
	# The longest test by far: a high cost makes ctest start it first rather than leave it running alone at the end.
	# Its compilers run KOLVEX_JOBS at a time (the processor count without it), read when the test runs.
	set_tests_properties(BuildRules.${Target}Win64Syntax PROPERTIES LABELS tools TIMEOUT 600 COST 1000)
endfunction()
