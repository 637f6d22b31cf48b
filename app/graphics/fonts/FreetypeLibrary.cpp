/*
 * Creates one FT_Library on first request and hands out the same handle until shutdown, with one
 * mutex covering both the test and the change of the handle.
 */
#include "app/graphics/fonts/FreetypeLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace {

std::mutex gFreetypeLibraryLock;
FT_Library gFreetypeLibrary = nullptr;

}  // namespace

FT_LibraryRec_* FreetypeLibrary() {
  const std::lock_guard<std::mutex> lock(gFreetypeLibraryLock);
  if (!gFreetypeLibrary && FT_Init_FreeType(&gFreetypeLibrary) != 0) {
    // A failed start leaves null, so the next call tries again.
    gFreetypeLibrary = nullptr;
  }
  return gFreetypeLibrary;
}

bool IsFreetypeLibraryAlive() {
  const std::lock_guard<std::mutex> lock(gFreetypeLibraryLock);
  return gFreetypeLibrary != nullptr;
}

void ShutDownFreetypeLibrary() {
  const std::lock_guard<std::mutex> lock(gFreetypeLibraryLock);
  if (gFreetypeLibrary) {
    FT_Done_FreeType(gFreetypeLibrary);
    // Null again, so a second shutdown does nothing and a later request makes a new library.
    gFreetypeLibrary = nullptr;
  }
}
