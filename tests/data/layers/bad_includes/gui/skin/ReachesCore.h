#pragma once
// The skin sits below the view tree that draws with it.
#include "gui/core/View.h"
