#pragma once
#include "base/globals/Singleton.h"
// The events know no window system.
#include "app/platform/Screen.h"
