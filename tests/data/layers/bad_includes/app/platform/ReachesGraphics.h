#pragma once
#include "app/events/ApplicationEvent.h"
// The platform's interfaces name no surface.
#include "app/graphics/surface/Surface.h"
