#include "app/graphics/fonts/Font.h"
