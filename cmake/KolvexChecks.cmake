# CTest registration of the Kolvex plugin's automation checks, discovered from the built module the way
# gtest_discover_tests discovers GoogleTest cases: after the module and the stand-in editor are built, the editor
# lists the registered checks (cmake/KolvexListChecks.cmake), the list is checked against cmake/KolvexCheckTable.txt,
# and a CTest file with one test per check is written. Each test runs the stand-in editor with that one check on its
# own staged copy of the host project (cmake/KolvexStageProject.cmake, run as a CTest fixture), so `ctest -j` runs
# the checks in parallel and names each failure. The editor's exit status decides the result.

include(${CMAKE_CURRENT_LIST_DIR}/KolvexStageProject.cmake)

if(NOT TARGET StandinEditor OR NOT TARGET Kolvex)
	message(STATUS "Kolvex automation checks: the stand-in editor or the Kolvex module is not built yet; no check tests")
	return()
endif()

set(KOLVEX_CHECKS_DIR ${CMAKE_BINARY_DIR}/Checks)
set(KOLVEX_CHECKS_TESTS ${KOLVEX_CHECKS_DIR}/KolvexCheckTests.cmake)
set(KOLVEX_CHECKS_INCLUDE ${CMAKE_BINARY_DIR}/KolvexCheckTestsInclude.cmake)

file(GLOB_RECURSE KolvexHostProjectFiles CONFIGURE_DEPENDS
	${CMAKE_SOURCE_DIR}/KolvexDev.uproject
	${CMAKE_SOURCE_DIR}/Config/*
	${CMAKE_SOURCE_DIR}/Plugins/Kolvex/*.uplugin)

add_custom_command(
	OUTPUT ${KOLVEX_CHECKS_TESTS}
	COMMAND ${CMAKE_COMMAND}
		-DEDITOR=$<TARGET_FILE:StandinEditor>
		-DSOURCE_DIR=${CMAKE_SOURCE_DIR}
		-DCHECKS_DIR=${KOLVEX_CHECKS_DIR}
		-DTABLE=${CMAKE_SOURCE_DIR}/cmake/KolvexCheckTable.txt
		-DOUTPUT=${KOLVEX_CHECKS_TESTS}
		-P ${CMAKE_SOURCE_DIR}/cmake/KolvexListChecks.cmake
	DEPENDS
		StandinEditor
		Kolvex
		${CMAKE_SOURCE_DIR}/cmake/KolvexCheckTable.txt
		${CMAKE_SOURCE_DIR}/cmake/KolvexListChecks.cmake
		${CMAKE_SOURCE_DIR}/cmake/KolvexStageProject.cmake
		${KolvexHostProjectFiles}
	COMMENT "Listing the Kolvex automation checks"
	VERBATIM)
add_custom_target(KolvexCheckList ALL DEPENDS ${KOLVEX_CHECKS_TESTS})

# Until the list exists (nothing built yet), one test stands in for the checks and fails, as gtest_discover_tests
# does for a program that is not built.
file(WRITE ${KOLVEX_CHECKS_INCLUDE}
	"if(EXISTS \"${KOLVEX_CHECKS_TESTS}\")\n"
	"\tinclude(\"${KOLVEX_CHECKS_TESTS}\")\n"
	"else()\n"
	"\tadd_test(Kolvex.Checks_NOT_BUILT \"${CMAKE_COMMAND}\" -E false)\n"
	"\tset_tests_properties(Kolvex.Checks_NOT_BUILT PROPERTIES LABELS automation)\n"
	"endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${KOLVEX_CHECKS_INCLUDE})
