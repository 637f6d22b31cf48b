#pragma once
#include "gui/core/layout/SizePolicy.h"
