# Runs the stand-in editor once and judges it from the outside: its exit status, texts that must appear in its
# output in the given order, texts that must not appear, and the closing line.
#
#   cmake -DEDITOR=<StandinEditor> -DPROJECT_FILE=<.uproject> -DARGS=<a|b|...> -DEXPECT_STATUS=<0|1|2|crash>
#         [-DEXPECT=<text|text|...>] [-DCONTAINS=<text|...>] [-DFORBID=<text|...>]
#         [-DCLOSING_LINE=<"P passed, F failed">]
#         -P RunEditorExpect.cmake
#
# Texts are plain substrings (not regular expressions), separated by "|": EXPECT in the given order, CONTAINS in any
# order, FORBID nowhere. Standard output and standard error are
# searched together; the closing line must be the only line of that form on standard output, and its last line.

foreach(Required EDITOR PROJECT_FILE EXPECT_STATUS)
	if(NOT DEFINED ${Required})
		message(FATAL_ERROR "RunEditorExpect.cmake needs -D${Required}=...")
	endif()
endforeach()

string(REPLACE "|" ";" Arguments "${ARGS}")
execute_process(
	COMMAND "${EDITOR}" "${PROJECT_FILE}" ${Arguments}
	RESULT_VARIABLE Status
	OUTPUT_VARIABLE Out
	ERROR_VARIABLE Err
	TIMEOUT 240)

message("---- exit status: ${Status}\n---- standard output:\n${Out}\n---- standard error:\n${Err}")

set(Failures "")
if(EXPECT_STATUS STREQUAL "crash")
	# An abort shows as a text ("Child aborted") or as a status above 128, never as 0, 1 or 2.
	if(Status MATCHES "^[0-2]$")
		string(APPEND Failures "  expected an abnormal end, got exit status ${Status}\n")
	endif()
elseif(NOT Status STREQUAL EXPECT_STATUS)
	string(APPEND Failures "  expected exit status ${EXPECT_STATUS}, got ${Status}\n")
endif()

set(All "${Out}\n${Err}")
string(REPLACE "|" ";" Expected "${EXPECT}")
set(Rest "${All}")
foreach(Text IN LISTS Expected)
	string(FIND "${Rest}" "${Text}" Position)
	if(Position EQUAL -1)
		string(FIND "${All}" "${Text}" Anywhere)
		if(Anywhere EQUAL -1)
			string(APPEND Failures "  missing: '${Text}'\n")
		else()
			string(APPEND Failures "  out of order: '${Text}'\n")
		endif()
	else()
		string(LENGTH "${Text}" Length)
		math(EXPR Next "${Position} + ${Length}")
		string(SUBSTRING "${Rest}" ${Next} -1 Rest)
	endif()
endforeach()

string(REPLACE "|" ";" Contained "${CONTAINS}")
foreach(Text IN LISTS Contained)
	string(FIND "${All}" "${Text}" Position)
	if(Position EQUAL -1)
		string(APPEND Failures "  missing: '${Text}'\n")
	endif()
endforeach()

string(REPLACE "|" ";" Forbidden "${FORBID}")
foreach(Text IN LISTS Forbidden)
	string(FIND "${All}" "${Text}" Position)
	if(NOT Position EQUAL -1)
		string(APPEND Failures "  must not appear: '${Text}'\n")
	endif()
endforeach()

if(DEFINED CLOSING_LINE)
	string(REGEX MATCHALL "(^|\n)[0-9]+ passed, [0-9]+ failed(\n|$)" ClosingLines "${Out}")
	list(LENGTH ClosingLines ClosingCount)
	if(NOT ClosingCount EQUAL 1)
		string(APPEND Failures "  expected one closing line on standard output, found ${ClosingCount}\n")
	else()
		string(STRIP "${ClosingLines}" ClosingLine)
		if(NOT ClosingLine STREQUAL CLOSING_LINE)
			string(APPEND Failures "  closing line '${ClosingLine}', expected '${CLOSING_LINE}'\n")
		endif()
		string(STRIP "${Out}" StrippedOut)
		string(LENGTH "${StrippedOut}" OutLength)
		string(LENGTH "${ClosingLine}" ClosingLength)
		math(EXPR TailStart "${OutLength} - ${ClosingLength}")
		string(SUBSTRING "${StrippedOut}" ${TailStart} -1 OutTail)
		if(NOT OutTail STREQUAL ClosingLine)
			string(APPEND Failures "  the closing line is not the last line of standard output\n")
		endif()
	endif()
endif()

if(NOT Failures STREQUAL "")
	message(FATAL_ERROR "The stand-in editor's run did not go as expected:\n${Failures}")
endif()
