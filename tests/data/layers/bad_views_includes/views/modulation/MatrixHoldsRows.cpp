#include "views/modulation/RowsReachMatrix.h"
