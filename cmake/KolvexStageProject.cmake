if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
	cmake_minimum_required(VERSION 3.25)
endif()

# Stages a fresh copy of a host project for one automation run, so parallel runs never share a project file, its
# Saved/ folder or its content, and a run that crashes halfway leaves the committed project untouched.
#
# Run as a script (the CTest fixture of each check):
#   cmake -DSOURCE_PROJECT_DIR=<dir> -DPROJECT_NAME=<name> -DSTAGE=<dir> [-DPLUGIN_LINKS=<Name>=<dir>,...]
#         -P KolvexStageProject.cmake
# or include it and call kolvex_stage_project().
#
# Layout made under STAGE (removed first):
#   <STAGE>/<PROJECT_NAME>/<PROJECT_NAME>.uproject, Config/, Content/   copies
#   <STAGE>/<PROJECT_NAME>/Plugins/<Name>                             symbolic links to the plugin folders
#   <STAGE>/Home, <STAGE>/UserData                                    the run's home and user-data folders

include("${CMAKE_CURRENT_LIST_DIR}/KolvexProxyEnvironment.cmake")

# kolvex_stage_environment(<Stage> <OutVar>): the environment of an automation run on a staged project, as CTest's
# ENVIRONMENT_MODIFICATION list. Home and user-data folders stay inside the stage, so module start-up never writes
# to the real home; USERPROFILE is a parent of the staged project, as the user profile is on Windows. Every request
# but those to this machine meets the proxy trap.
function(kolvex_stage_environment Stage OutVar)
	set(${OutVar}
		"XDG_DATA_HOME=set:${Stage}/UserData"
		"HOME=set:${Stage}/Home"
		"USERPROFILE=set:${Stage}"
		"http_proxy=set:${KOLVEX_PROXY_TRAP}"
		"https_proxy=set:${KOLVEX_PROXY_TRAP}"
		"ALL_PROXY=set:${KOLVEX_PROXY_TRAP}"
		"no_proxy=set:${KOLVEX_NO_PROXY}"
		"NO_PROXY=set:${KOLVEX_NO_PROXY}"
		PARENT_SCOPE)
endfunction()

# kolvex_apply_environment(<List>): applies such a list to the running CMake script (for runs made by a script).
function(kolvex_apply_environment Modifications)
	foreach(Item IN LISTS Modifications)
		if(Item MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=set:(.*)$")
			set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
		elseif(Item MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=unset:$")
			unset(ENV{${CMAKE_MATCH_1}})
		else()
			message(FATAL_ERROR "Unsupported environment change '${Item}'")
		endif()
	endforeach()
endfunction()

function(kolvex_stage_project SourceProjectDir ProjectName Stage PluginLinks)
	if(NOT IS_DIRECTORY "${SourceProjectDir}" OR NOT EXISTS "${SourceProjectDir}/${ProjectName}.uproject")
		message(FATAL_ERROR "No project ${ProjectName}.uproject in '${SourceProjectDir}'")
	endif()

	# Remove earlier plugin links on their own first, so that removing the stage can never reach through a link
	# into the plugin's sources.
	file(GLOB OldLinks LIST_DIRECTORIES true "${Stage}/${ProjectName}/Plugins/*")
	foreach(Link IN LISTS OldLinks)
		if(IS_SYMLINK "${Link}")
			file(REMOVE "${Link}")
		endif()
	endforeach()
	file(REMOVE_RECURSE "${Stage}")

	set(ProjectDir "${Stage}/${ProjectName}")
	file(MAKE_DIRECTORY "${ProjectDir}/Plugins" "${ProjectDir}/Content" "${Stage}/Home" "${Stage}/UserData")
	file(COPY "${SourceProjectDir}/${ProjectName}.uproject" DESTINATION "${ProjectDir}")
	foreach(Folder Config Content)
		if(IS_DIRECTORY "${SourceProjectDir}/${Folder}")
			file(COPY "${SourceProjectDir}/${Folder}" DESTINATION "${ProjectDir}")
		endif()
	endforeach()

	foreach(Pair IN LISTS PluginLinks)
		if(NOT Pair MATCHES "^([A-Za-z0-9_]+)=(.+)$")
			message(FATAL_ERROR "Plugin link '${Pair}' is not <Name>=<folder>")
		endif()
		set(Name "${CMAKE_MATCH_1}")
		set(Target "${CMAKE_MATCH_2}")
		if(NOT IS_DIRECTORY "${Target}")
			message(FATAL_ERROR "Plugin folder '${Target}' does not exist")
		endif()
		file(CREATE_LINK "${Target}" "${ProjectDir}/Plugins/${Name}" SYMBOLIC)
	endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
	foreach(Required SOURCE_PROJECT_DIR PROJECT_NAME STAGE)
		if(NOT DEFINED ${Required})
			message(FATAL_ERROR "KolvexStageProject.cmake needs -D${Required}=...")
		endif()
	endforeach()
	# Pairs come comma-separated on the command line, where a ";" would need quoting.
	string(REPLACE "," ";" Links "${PLUGIN_LINKS}")
	kolvex_stage_project("${SOURCE_PROJECT_DIR}" "${PROJECT_NAME}" "${STAGE}" "${Links}")
endif()
