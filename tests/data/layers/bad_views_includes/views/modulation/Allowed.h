#pragma once
#include "views/modulation/MatrixHoldsRows.h"
