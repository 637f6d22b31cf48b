/*
 * Loads the whole saved word, so status flags raised since the save are replaced too.
 */
#include "dsp/audio/ScopedFlushToZero.h"

void RestoreFloatingPointMode(const uint32_t* savedWord) { _mm_setcsr(*savedWord); }
