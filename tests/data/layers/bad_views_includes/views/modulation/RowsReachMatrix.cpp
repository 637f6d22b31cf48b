#include "views/modulation/MatrixHoldsRows.h"
