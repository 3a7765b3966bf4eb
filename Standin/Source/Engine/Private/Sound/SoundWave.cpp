#include "Sound/SoundWave.h"

#include "Standin/StandinReflection.h"

namespace
{
	// The class as package files name it.
	const StandinReflection::FClassInfo SoundWaveClassInfo = {TEXT("SoundWave"), TEXT("/Script/Engine"), TEXT(""), nullptr, 0};
	const StandinReflection::FClassRegistration SoundWaveClassRegistration(typeid(USoundWave), SoundWaveClassInfo);
}

USoundWave::USoundWave()
{
}

USoundWave::USoundWave(const FObjectInitializer& ObjectInitializer)
	: UObject(ObjectInitializer)
{
}
