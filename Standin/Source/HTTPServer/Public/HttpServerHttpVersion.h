#pragma once

#include "CoreMinimal.h"

namespace HttpVersion
{
	/** The protocol version named in a request line. */
	enum class EHttpServerHttpVersion : uint8
	{
		HTTP_VERSION_UNKNOWN,
		HTTP_VERSION_1_0,
		HTTP_VERSION_1_1,
		HTTP_VERSION_2,
	};
}
