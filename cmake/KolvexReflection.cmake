# kolvex_reflect(<Target> [MODULE <Name>] <header folders>...)
#
# What the engine's header tool does for a module, on Linux: Tools/uht/uht.py reads the module's headers and writes
# an empty <Name>.generated.h for every header that includes one, and <Module>.gen.cpp, which registers each UCLASS
# (name, script package "/Script/<Module>", config category, Config properties, UFUNCTION names) with CoreUObject.
# The generated include folder is added to the target's public include path (its public headers include the
# .generated.h files) and the generated source to its sources. MODULE defaults to the target's name.
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KOLVEX_UHT_SCRIPT ${CMAKE_SOURCE_DIR}/Tools/uht/uht.py)

function(kolvex_reflect Target)
	cmake_parse_arguments(ARG "" "MODULE" "" ${ARGN})
	set(Module ${ARG_MODULE})
	if(NOT Module)
		set(Module ${Target})
	endif()

	set(Headers)
	foreach(Dir IN LISTS ARG_UNPARSED_ARGUMENTS)
		file(GLOB_RECURSE DirHeaders CONFIGURE_DEPENDS ${Dir}/*.h)
		list(APPEND Headers ${DirHeaders})
	endforeach()
	list(SORT Headers)

	set(OutDir ${CMAKE_CURRENT_BINARY_DIR}/Generated/${Target})
	set(IncludeDir ${OutDir}/Inc)
	set(Source ${OutDir}/${Module}.gen.cpp)

	# The empty headers are known from a look at the includes now; the scanner writes whatever it finds at build time.
	set(GeneratedHeaders)
	foreach(Header IN LISTS Headers)
		file(STRINGS ${Header} Includes REGEX "#[ \t]*include[ \t]*\"[^\"/]+\\.generated\\.h\"")
		foreach(Include IN LISTS Includes)
			string(REGEX REPLACE ".*\"([^\"/]+\\.generated\\.h)\".*" "\\1" Name "${Include}")
			list(APPEND GeneratedHeaders ${IncludeDir}/${Name})
		endforeach()
	endforeach()
	list(REMOVE_DUPLICATES GeneratedHeaders)

	add_custom_command(
		OUTPUT ${Source}
		BYPRODUCTS ${GeneratedHeaders}
		COMMAND ${Python3_EXECUTABLE} ${KOLVEX_UHT_SCRIPT} --module ${Module} --include-dir ${IncludeDir} --source ${Source} ${Headers}
		DEPENDS ${KOLVEX_UHT_SCRIPT} ${Headers}
		COMMENT "Scanning ${Target}'s headers for reflected classes"
		VERBATIM)
	file(MAKE_DIRECTORY ${IncludeDir})
	target_sources(${Target} PRIVATE ${Source})
	target_include_directories(${Target} PUBLIC ${IncludeDir})
	target_link_libraries(${Target} PRIVATE CoreUObject)
endfunction()
