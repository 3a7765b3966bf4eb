// Whether a path is a link (a symbolic link or other reparse point), asked without following it.

#include "Platform/KolvexFileLinks.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include "Windows/HideWindowsPlatformTypes.h"

bool KolvexFileLinks::IsLink(const FString& Path)
{
	// The attributes of the path itself: a link is not followed, so its target's kind does not hide it.
	const DWORD Attributes = ::GetFileAttributesW(*Path);
	return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
