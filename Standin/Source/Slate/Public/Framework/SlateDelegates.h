#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Types/SlateEnums.h"

/** A button's click handler. */
DECLARE_DELEGATE_RetVal(FReply, FOnClicked);

/** Text typed into a box. */
DECLARE_DELEGATE_OneParam(FOnTextChanged, const FText&);

/** Text committed in a box, and how. */
DECLARE_DELEGATE_TwoParams(FOnTextCommitted, const FText&, ETextCommit::Type);
