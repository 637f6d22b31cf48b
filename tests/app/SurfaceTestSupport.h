#pragma once

// The drawing tests' surface: the headless back end's software surface over plain memory,
// locked for its whole life.

#include "app/platform/headless/HeadlessSurface.h"

using TMemoryTestSurface = THeadlessSurface;
