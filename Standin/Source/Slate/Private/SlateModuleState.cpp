#include "SlateModuleState.h"

FStandinSlateState& FStandinSlateState::Get()
{
	static FStandinSlateState State;
	return State;
}
