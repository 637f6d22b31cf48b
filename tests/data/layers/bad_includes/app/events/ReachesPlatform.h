#pragma once
#include "base/core/Singleton.h"
// The events know no window system.
#include "app/platform/Screen.h"
