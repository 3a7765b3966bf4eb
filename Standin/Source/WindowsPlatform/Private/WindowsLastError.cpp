#include "windows.h"
#include "Standin/StandinLastError.h"

DWORD WINAPI GetLastError()
{
	return StandinLastError::Get();
}

VOID WINAPI SetLastError(DWORD ErrorCode)
{
	StandinLastError::Set(ErrorCode);
}
