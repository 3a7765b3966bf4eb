// Closes the bracket that Windows/AllowWindowsPlatformTypes.h opens; nothing to do in the stand-in.
