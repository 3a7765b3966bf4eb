#pragma once

#include "CoreTypes.h"
#include "Internationalization/Text.h"

/** The buttons a message box offers. */
namespace EAppMsgType
{
	enum Type
	{
		Ok,
		YesNo,
		OkCancel,
		YesNoCancel,
		CancelRetryContinue,
		YesNoYesAllNoAll,
		YesNoYesAllNoAllCancel,
		YesNoYesAll,
	};
}

/** The button the user chose. */
namespace EAppReturnType
{
	enum Type
	{
		No,
		Yes,
		YesAll,
		NoAll,
		Cancel,
		Ok,
		Retry,
		Continue,
	};
}

/** The editor's modal message box. */
struct CORE_API FMessageDialog
{
	/**
	 * Shows Message with the buttons of MessageType and returns the user's choice; OptTitle null means the default
	 * title. Modal: the calling (game) thread waits in it.
	 */
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message, const FText* OptTitle = nullptr);
};
