// Misuses that the engine refuses at compile time and the stand-in must refuse too, one per macro. Without a macro
// the file is the control: the correct forms, which must compile.
#include "CoreMinimal.h"

void UseStrings()
{
	const FString Name(TEXT("Kolvex"));
	const TCHAR* Pattern = TEXT("%s");
	const FText Text = FText::FromString(Name);

#if defined(MUST_NOT_COMPILE_PrintfFormatVariable)
	FString::Printf(Pattern, *Name);
#elif defined(MUST_NOT_COMPILE_PrintfStringArgument)
	FString::Printf(TEXT("%s"), Name);
#elif defined(MUST_NOT_COMPILE_LogStringArgument)
	UE_LOG(LogTemp, Log, TEXT("%s"), Name);
#elif defined(MUST_NOT_COMPILE_TextFormatStringArgument)
	FText::Format(Text, Name);
#elif defined(MUST_NOT_COMPILE_TextFormatStringPattern)
	FText::Format(Name, 1);
#elif defined(MUST_NOT_COMPILE_TextEquality)
	(void)(Text == Text);
#else
	FString::Printf(TEXT("%s"), *Name);
	UE_LOG(LogTemp, Log, TEXT("%s %s"), Pattern, *Name);
	FText::Format(Text, FText::FromString(Name), 1, 2.0);
	(void)Text.EqualTo(Text);
#endif
}
