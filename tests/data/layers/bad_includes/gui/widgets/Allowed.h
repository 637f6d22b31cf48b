#pragma once
#include "app/graphics/surface/Surface.h"
#include "gui/core/View.h"
#include "gui/skin/Skin.h"
