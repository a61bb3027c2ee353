#pragma once
// The wind output class is part of the public header: the host shares its
// layout. Inside the library it is exported (dllexport / default visibility).
#if defined(_WIN32)
#define VR_WIND_API __declspec(dllexport)
#else
#define VR_WIND_API __attribute__((visibility("default")))
#endif
#include "include/vellorapid.h"
