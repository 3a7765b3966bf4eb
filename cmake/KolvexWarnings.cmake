# Warnings are errors for our own code (stand-in, plugin, tests).
set(KOLVEX_WARNING_OPTIONS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)

function(kolvex_warnings Target)
	target_compile_options(${Target} PRIVATE ${KOLVEX_WARNING_OPTIONS})
endfunction()
