// Closes the bracket that Windows/AllowWindowsPlatformTypes.h opens; nothing to do in the stand-in. The text macros
// stay defined after it, as in the engine.
