#include "gui/widgets/buttons/Button.h"
