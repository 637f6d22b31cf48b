#pragma once
#include "gui/core/View.h"
