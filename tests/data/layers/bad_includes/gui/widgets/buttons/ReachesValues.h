#pragma once
#include "gui/widgets/values/ValueField.h"
