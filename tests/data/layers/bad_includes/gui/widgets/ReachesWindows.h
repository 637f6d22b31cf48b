#pragma once
#include "gui/core/View.h"
#include "gui/skin/SkinColors.h"
// A widget names no composite window made of widgets.
#include "gui/windows/Dialog.h"
