# Build step behind the plugin's CTest entries: asks the built stand-in editor which automation checks the built
# Kolvex module registers ("Automation List" on a staged project, in the environment every check runs in), refuses
# any check that is not in the table of checks under exactly its class and registered names, any table line that no
# check registers and checks of one source file declared out of the table's order, and writes a CTest file with one
# test per check, each on its own staged project.
#
#   cmake -DEDITOR=<StandinEditor> -DSOURCE_DIR=<repository> -DCHECKS_DIR=<build>/Checks -DTABLE=<table file>
#         -DOUTPUT=<ctest file> -P KolvexListChecks.cmake

cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/KolvexStageProject.cmake")

foreach(Required EDITOR SOURCE_DIR CHECKS_DIR TABLE OUTPUT)
	if(NOT DEFINED ${Required})
		message(FATAL_ERROR "KolvexListChecks.cmake needs -D${Required}=...")
	endif()
endforeach()

set(ProjectName KolvexDev)
set(PluginDir "${SOURCE_DIR}/Plugins/Kolvex")
# The watchdog ends a stuck check after 300 s; CTest's limit sits a little above it, so the watchdog's report
# (which names the check) comes first.
set(CheckTimeout 330)

# --- The table: class name and registered name of every check the plugin may register. ---
file(STRINGS "${TABLE}" TableLines)
set(TableNames "")
foreach(Line IN LISTS TableLines)
	if(Line MATCHES "^[ \t]*(#|$)")
		continue()
	endif()
	if(NOT Line MATCHES "^(F[A-Za-z0-9_]+) (Kolvex\\.[A-Za-z0-9_.]+)$")
		message(FATAL_ERROR "${TABLE}: malformed line '${Line}'")
	endif()
	set("TableClass_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
	list(APPEND TableNames "${CMAKE_MATCH_2}")
endforeach()

# --- List the checks the built module registers. ---
set(ListStage "${CHECKS_DIR}/_List")
kolvex_stage_project("${SOURCE_DIR}" "${ProjectName}" "${ListStage}" "Kolvex=${PluginDir}")
kolvex_stage_environment("${ListStage}" ListEnvironment)
kolvex_apply_environment("${ListEnvironment}")

execute_process(
	COMMAND "${EDITOR}" "${ListStage}/${ProjectName}/${ProjectName}.uproject" "-ExecCmds=Automation List" -TestExit
		-unattended -nopause -NullRHI
	WORKING_DIRECTORY "${ListStage}"
	RESULT_VARIABLE ListResult
	OUTPUT_VARIABLE ListOutput
	ERROR_VARIABLE ListErrors
	TIMEOUT 300)
if(NOT ListResult STREQUAL "0")
	message(FATAL_ERROR "Listing the automation checks failed (${ListResult}):\n${ListOutput}\n${ListErrors}")
endif()

# Only plain lines that begin with "Check: " count; the log's own echo of them carries a prefix.
string(REPLACE ";" "\\;" ListOutput "${ListOutput}")
string(REPLACE "\n" ";" OutputLines "${ListOutput}")
set(Checks "")
set(Problems "")
foreach(Line IN LISTS OutputLines)
	if(NOT Line MATCHES "^Check: ")
		continue()
	endif()
	if(NOT Line MATCHES "^Check: ([^ ]+) \\(([^,]+), (.*):([0-9]+)\\)$")
		string(APPEND Problems "  unreadable listing line '${Line}'\n")
		continue()
	endif()
	set(Name "${CMAKE_MATCH_1}")
	set(Class "${CMAKE_MATCH_2}")
	set(File "${CMAKE_MATCH_3}")
	set(FileLine "${CMAKE_MATCH_4}")
	if(NOT Name MATCHES "^Kolvex\\.")
		string(APPEND Problems "  '${Name}' (${Class}) does not begin with \"Kolvex.\"\n")
	elseif(Name IN_LIST Checks)
		string(APPEND Problems "  '${Name}' is registered twice\n")
	elseif(NOT DEFINED "TableClass_${Name}")
		string(APPEND Problems "  '${Name}' (${Class}) is not in the table of checks\n")
	elseif(NOT TableClass_${Name} STREQUAL Class)
		string(APPEND Problems "  '${Name}' is registered by ${Class}; the table names ${TableClass_${Name}}\n")
	else()
		list(APPEND Checks "${Name}")
		set("CheckFile_${Name}" "${File}")
		set("CheckLine_${Name}" "${FileLine}")
	endif()
endforeach()

# Every check the plugin's sources declare must have registered: a static instance the linker dropped would
# otherwise be a check that silently does not exist.
set(ListedClasses "")
foreach(Name IN LISTS Checks)
	list(APPEND ListedClasses "${TableClass_${Name}}")
endforeach()
file(GLOB_RECURSE PluginSources "${PluginDir}/Source/*.cpp")
foreach(Source IN LISTS PluginSources)
	file(READ "${Source}" SourceText)
	string(REGEX MATCHALL "IMPLEMENT_SIMPLE_AUTOMATION_TEST\\([ \t\r\n]*[A-Za-z0-9_]+" Declarations "${SourceText}")
	foreach(Declaration IN LISTS Declarations)
		string(REGEX REPLACE "^IMPLEMENT_SIMPLE_AUTOMATION_TEST\\([ \t\r\n]*" "" Class "${Declaration}")
		if(NOT Class IN_LIST ListedClasses)
			string(APPEND Problems "  ${Class}, declared in ${Source}, was not listed by the built module\n")
		endif()
	endforeach()
endforeach()

# And every line of the table must have registered: a check dropped from the sources or renamed there would otherwise
# leave the suite short without a word.
foreach(Name IN LISTS TableNames)
	if(NOT Name IN_LIST Checks)
		string(APPEND Problems "  '${Name}' (${TableClass_${Name}}) is in the table but the built module does not register it\n")
	endif()
endforeach()

# Within one source file the checks are declared in the order of the table: the framework reports each check's
# source line, and a check moved in its file would report a place the table does not give it.
foreach(Name IN LISTS TableNames)
	if(NOT Name IN_LIST Checks)
		continue()
	endif()
	string(MAKE_C_IDENTIFIER "${CheckFile_${Name}}" FileKey)
	if(DEFINED "LastLine_${FileKey}" AND NOT CheckLine_${Name} GREATER LastLine_${FileKey})
		string(APPEND Problems "  '${Name}' is declared at line ${CheckLine_${Name}} of ${CheckFile_${Name}}, not after "
			"'${LastName_${FileKey}}' (line ${LastLine_${FileKey}}) as the table orders them\n")
	endif()
	set("LastLine_${FileKey}" "${CheckLine_${Name}}")
	set("LastName_${FileKey}" "${Name}")
endforeach()

if(NOT Problems STREQUAL "")
	message(FATAL_ERROR "The checks the built Kolvex module lists do not match ${TABLE} and the plugin's sources:\n${Problems}")
endif()

# --- One CTest test per check, each with its own staging fixture. ---
set(Content "# Generated by KolvexListChecks.cmake from the checks the built Kolvex module registers.\n")
foreach(Name IN LISTS Checks)
	set(Stage "${CHECKS_DIR}/${Name}")
	kolvex_stage_environment("${Stage}" Environment)
	string(APPEND Content
		"add_test([==[Stage/${Name}]==] \"${CMAKE_COMMAND}\" [==[-DSOURCE_PROJECT_DIR=${SOURCE_DIR}]==] "
		"[==[-DPROJECT_NAME=${ProjectName}]==] [==[-DSTAGE=${Stage}]==] [==[-DPLUGIN_LINKS=Kolvex=${PluginDir}]==] "
		"-P [==[${CMAKE_CURRENT_LIST_DIR}/KolvexStageProject.cmake]==])\n"
		"set_tests_properties([==[Stage/${Name}]==] PROPERTIES FIXTURES_SETUP [==[KolvexStage/${Name}]==] "
		"LABELS automation)\n"
		"add_test([==[${Name}]==] [==[${EDITOR}]==] [==[${Stage}/${ProjectName}/${ProjectName}.uproject]==] "
		"[==[-ExecCmds=Automation RunTests ${Name}; Quit]==] -TestExit -unattended -nopause -NullRHI)\n"
		"set_tests_properties([==[${Name}]==] PROPERTIES FIXTURES_REQUIRED [==[KolvexStage/${Name}]==] "
		"LABELS automation TIMEOUT ${CheckTimeout} WORKING_DIRECTORY [==[${Stage}]==] "
		"ENVIRONMENT_MODIFICATION [==[${Environment}]==])\n")
	if(Name STREQUAL "Kolvex.Download.LiveProgress")
		# 64 MiB moved and hashed within a 20 s wait: keep a full parallel run from starving it.
		string(APPEND Content "set_tests_properties([==[${Name}]==] PROPERTIES PROCESSORS 2)\n")
	endif()
endforeach()

list(LENGTH Checks CheckCount)
message(STATUS "Kolvex automation checks registered: ${CheckCount}")
file(WRITE "${OUTPUT}.tmp" "${Content}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
