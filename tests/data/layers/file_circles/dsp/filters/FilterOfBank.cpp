// A filter reaches the bank that holds it only through what the bank hands it.
#include "dsp/filters/HoldsFilters.h"
