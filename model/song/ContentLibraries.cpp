/*
 * Two entry points with empty bodies: calling them changes no state.
 */
#include "model/song/ContentLibraries.h"

void ScanInstalledContentLibraries() {}

void ReleaseInstalledContentLibraries() {}
