#include "gui/skin/Skin.h"
// The view tree knows no widget built on it.
#include "gui/widgets/statics/StaticViews.h"
