# What the Win64 build of the engine gives every module's sources, and the MinGW-w64 compiler that lets Linux read the
# real Windows headers the way that build does (Debian's g++-mingw-w64-x86-64-posix with mingw-w64-x86-64-dev; ./dev
# installs them).
#
#   KOLVEX_WIN64_DEFINITIONS   the definitions every Win64 engine module compiles with (text functions in their W form,
#                              the Windows 7 API level the engine targets)
#   KOLVEX_WIN64_CXX           the MinGW-w64 C++ compiler (posix threads: the stand-in's headers use std::mutex)
#   kolvex_windows_text_macros(<folder>)
#                              writes <folder>/Standin/WindowsTextMacros.h and WindowsCredentialTextMacros.h: every
#                              plain name that windows.h (with the engine's MinWindows switches) and wincred.h map to
#                              its W form, as "#define Name NameW". Only the names are taken from the headers.

set(KOLVEX_WIN64_DEFINITIONS UNICODE _UNICODE WINVER=0x0601 _WIN32_WINNT=0x0601)
# The repository's root, also when a build of its own (Tools/fuzz) includes this file.
get_filename_component(KOLVEX_WIN64_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

find_program(KOLVEX_WIN64_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(NOT KOLVEX_WIN64_CXX)
	message(FATAL_ERROR "x86_64-w64-mingw32-g++ not found: the stand-in's Windows text macros are read from the "
		"MinGW-w64 Windows headers (./dev installs g++-mingw-w64-x86-64-posix and mingw-w64-x86-64-dev)")
endif()

# The plain names that the headers Includes (a list of include lines' targets) define as a macro expanding to the name
# plus "W", sorted, in OutVar. Macros whose body does not mention their own name cannot be such a mapping and are not
# probed; the rest are expanded by the compiler itself, so whatever indirection the headers use, only the final text
# counts.
function(kolvex_read_text_macros WorkDir Includes OutVar)
	set(Definitions "")
	foreach(Definition IN LISTS KOLVEX_WIN64_DEFINITIONS)
		list(APPEND Definitions -D${Definition})
	endforeach()
	# The stand-in's own Windows/MinWindows.h brings the engine's switches; its folder comes after the compiler's own
	# headers so that <windows.h> is MinGW's and not the stand-in's.
	set(Flags -x c++ -std=c++17 ${Definitions} -idirafter ${KOLVEX_WIN64_ROOT}/Standin/Source/WindowsPlatform/Public)
	set(Head "")
	foreach(Include IN LISTS Includes)
		string(APPEND Head "#include ${Include}\n")
	endforeach()
	file(WRITE ${WorkDir}/Headers.cpp "${Head}")
	execute_process(COMMAND ${KOLVEX_WIN64_CXX} -E -dM ${Flags} ${WorkDir}/Headers.cpp
		OUTPUT_VARIABLE Defined ERROR_VARIABLE Errors RESULT_VARIABLE Result)
	if(NOT Result EQUAL 0)
		message(FATAL_ERROR "Reading the Windows headers' macros failed:\n${Errors}")
	endif()
	# Every header read for the list (the stand-in's MinWindows.h, MinGW's windows.h, wincred.h and all they include)
	# makes the build configure again when it changes, so the list never lags the headers.
	execute_process(COMMAND ${KOLVEX_WIN64_CXX} -M ${Flags} ${WorkDir}/Headers.cpp
		OUTPUT_VARIABLE Dependencies ERROR_VARIABLE Errors RESULT_VARIABLE Result)
	if(NOT Result EQUAL 0)
		message(FATAL_ERROR "Listing the Windows headers failed:\n${Errors}")
	endif()
	string(REGEX REPLACE "^[^:]*:" "" Dependencies "${Dependencies}")
	string(REGEX REPLACE "[ \t\r\n\\]+" ";" Dependencies "${Dependencies}")
	list(FILTER Dependencies EXCLUDE REGEX "^$|/Headers\\.cpp$")
	if(NOT Dependencies)
		message(FATAL_ERROR "The Windows headers read for the text macros could not be listed")
	endif()
	set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Dependencies})
	string(REGEX MATCHALL "#define [A-Za-z_][A-Za-z0-9_]* [^\n]*" Lines "${Defined}")
	set(Probe "${Head}")
	foreach(Line IN LISTS Lines)
		string(REGEX MATCH "^#define ([A-Za-z0-9_]+) (.*)$" Ignored "${Line}")
		string(FIND "${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}" Mentioned)
		if(Mentioned GREATER_EQUAL 0)
			string(APPEND Probe "KolvexProbe_${CMAKE_MATCH_1} ${CMAKE_MATCH_1}\n")
		endif()
	endforeach()
	file(WRITE ${WorkDir}/Probe.cpp "${Probe}")
	execute_process(COMMAND ${KOLVEX_WIN64_CXX} -E -P ${Flags} ${WorkDir}/Probe.cpp
		OUTPUT_VARIABLE Expanded ERROR_VARIABLE Errors RESULT_VARIABLE Result)
	if(NOT Result EQUAL 0)
		message(FATAL_ERROR "Expanding the Windows headers' macros failed:\n${Errors}")
	endif()
	string(REGEX MATCHALL "KolvexProbe_[A-Za-z0-9_]+ [A-Za-z0-9_]+W\n" Pairs "${Expanded}")
	set(Names "")
	foreach(Pair IN LISTS Pairs)
		string(REGEX MATCH "^KolvexProbe_([A-Za-z0-9_]+) ([A-Za-z0-9_]+)W\n$" Ignored "${Pair}")
		if(CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
			list(APPEND Names ${CMAKE_MATCH_1})
		endif()
	endforeach()
	list(REMOVE_DUPLICATES Names)
	list(SORT Names)
	set(${OutVar} ${Names} PARENT_SCOPE)
endfunction()

function(kolvex_write_text_macros Path Names Comment)
	set(Text "#pragma once\n\n// Generated at configure time from the MinGW-w64 Windows headers (names only). ${Comment}\n\n")
	foreach(Name IN LISTS Names)
		string(APPEND Text "#define ${Name} ${Name}W\n")
	endforeach()
	# Rewritten only when the list changes, so configuring again rebuilds nothing.
	file(CONFIGURE OUTPUT ${Path} CONTENT "${Text}" @ONLY)
endfunction()

function(kolvex_windows_text_macros Folder)
	set(WorkDir ${CMAKE_BINARY_DIR}/WindowsTextMacros)
	kolvex_read_text_macros(${WorkDir} "\"Windows/MinWindows.h\"" WindowsNames)
	kolvex_read_text_macros(${WorkDir} "\"Windows/MinWindows.h\";<wincred.h>" CredentialNames)
	list(REMOVE_ITEM CredentialNames ${WindowsNames})
	list(LENGTH WindowsNames WindowsCount)
	list(LENGTH CredentialNames CredentialCount)
	if(WindowsCount LESS 100 OR CredentialCount EQUAL 0)
		message(FATAL_ERROR "Only ${WindowsCount} text macros in windows.h and ${CredentialCount} in wincred.h: "
			"the MinGW-w64 headers were not read as expected")
	endif()
	kolvex_write_text_macros(${Folder}/Standin/WindowsTextMacros.h "${WindowsNames}"
		"What windows.h maps to the W form.")
	kolvex_write_text_macros(${Folder}/Standin/WindowsCredentialTextMacros.h "${CredentialNames}"
		"What wincred.h adds.")
	message(STATUS "Windows text macros: ${WindowsCount} from windows.h, ${CredentialCount} from wincred.h")
endfunction()
