#include "app/graphics/text/TextFitting.h"
