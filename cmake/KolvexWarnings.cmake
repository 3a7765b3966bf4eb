# Warnings are errors for our own code (stand-in, plugin, tests).
function(kolvex_warnings Target)
	target_compile_options(${Target} PRIVATE
		-Wall -Wextra -Werror
		-Wno-unused-parameter
		-Wno-missing-field-initializers)
endfunction()
