#pragma once

// The stand-in is an editor build in Development configuration, with automation tests and assertions active
// whatever the CMake build type.
#define WITH_EDITOR 1
#define WITH_EDITORONLY_DATA 1
#define UE_EDITOR 1
#define UE_BUILD_DEBUG 0
#define UE_BUILD_DEVELOPMENT 1
#define UE_BUILD_TEST 0
#define UE_BUILD_SHIPPING 0
#define WITH_DEV_AUTOMATION_TESTS 1
#define WITH_AUTOMATION_TESTS 1
#define DO_CHECK 1
#define DO_GUARD_SLOW 0
