// Closes the bracket that Windows/AllowWindowsPlatformTypes.h opens. As in the engine, TRUE and FALSE go away here,
// so code after the bracket that still uses them does not compile. The text macros stay defined after it, as in the
// engine.

#undef TRUE
#undef FALSE
