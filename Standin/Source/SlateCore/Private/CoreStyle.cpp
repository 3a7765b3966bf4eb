#include "Styling/CoreStyle.h"

FSlateFontInfo FCoreStyle::GetDefaultFontStyle(const FName TypefaceName, const int32 Size)
{
	return FSlateFontInfo(TypefaceName, Size);
}
