// FreeImage's entry points that the graph ports and the windowing start-up call, defined here
// as forwarders to the library opened by the first of those calls (see
// base/platform/OptionalLibrary.h): FreeImage and its image codecs' libraries are many, and a
// host's scan of the plug-in never reads or writes an image. The plug-in library links with
// --as-needed (shell/CMakeLists.txt), so that the library these forwarders replace is not
// named among those the loader maps with it. A program that calls FreeImage itself (the tests)
// still links it; these calls then reach the same loaded library.

#include "base/platform/OptionalLibrary.h"

#include <FreeImage.h>

// Return type, name, parameters, arguments.
#define LUMBO_FREEIMAGE_FUNCTIONS(X)                                                                             \
  X(FIBITMAP*, FreeImage_Allocate, (int width, int height, int bpp, unsigned red, unsigned green, unsigned blue), \
    (width, height, bpp, red, green, blue))                                                                       \
  X(void, FreeImage_CloseMemory, (FIMEMORY * stream), (stream))                                                  \
  X(FIBITMAP*, FreeImage_ConvertTo16Bits555, (FIBITMAP * dib), (dib))                                            \
  X(FIBITMAP*, FreeImage_ConvertTo16Bits565, (FIBITMAP * dib), (dib))                                            \
  X(FIBITMAP*, FreeImage_ConvertTo24Bits, (FIBITMAP * dib), (dib))                                               \
  X(FIBITMAP*, FreeImage_ConvertTo32Bits, (FIBITMAP * dib), (dib))                                               \
  X(void, FreeImage_DeInitialise, (), ())                                                                        \
  X(unsigned, FreeImage_GetBPP, (FIBITMAP * dib), (dib))                                                         \
  X(BYTE*, FreeImage_GetBits, (FIBITMAP * dib), (dib))                                                           \
  X(unsigned, FreeImage_GetBlueMask, (FIBITMAP * dib), (dib))                                                    \
  X(FREE_IMAGE_COLOR_TYPE, FreeImage_GetColorType, (FIBITMAP * dib), (dib))                                      \
  X(unsigned, FreeImage_GetGreenMask, (FIBITMAP * dib), (dib))                                                   \
  X(unsigned, FreeImage_GetHeight, (FIBITMAP * dib), (dib))                                                      \
  X(FREE_IMAGE_TYPE, FreeImage_GetImageType, (FIBITMAP * dib), (dib))                                            \
  X(unsigned, FreeImage_GetPitch, (FIBITMAP * dib), (dib))                                                       \
  X(unsigned, FreeImage_GetRedMask, (FIBITMAP * dib), (dib))                                                     \
  X(BYTE*, FreeImage_GetScanLine, (FIBITMAP * dib, int scanline), (dib, scanline))                               \
  X(unsigned, FreeImage_GetWidth, (FIBITMAP * dib), (dib))                                                       \
  X(void, FreeImage_Initialise, (BOOL localPluginsOnly), (localPluginsOnly))                                     \
  X(FIBITMAP*, FreeImage_Load, (FREE_IMAGE_FORMAT format, const char* path, int flags), (format, path, flags))  \
  X(FIBITMAP*, FreeImage_LoadFromMemory, (FREE_IMAGE_FORMAT format, FIMEMORY* stream, int flags),               \
    (format, stream, flags))                                                                                     \
  X(FIMEMORY*, FreeImage_OpenMemory, (BYTE * data, DWORD size), (data, size))                                    \
  X(BOOL, FreeImage_Save, (FREE_IMAGE_FORMAT format, FIBITMAP* dib, const char* path, int flags),               \
    (format, dib, path, flags))                                                                                  \
  X(BOOL, FreeImage_SeekMemory, (FIMEMORY * stream, long offset, int origin), (stream, offset, origin))          \
  X(void, FreeImage_SetOutputMessage, (FreeImage_OutputMessageFunction function), (function))                    \
  X(void, FreeImage_Unload, (FIBITMAP * dib), (dib))

namespace {

struct TFreeImageEntries {
  TFreeImageEntries() {
    TOptionalLibrary& library = mLibrary;
    LUMBO_FREEIMAGE_FUNCTIONS(LUMBO_OPTIONAL_LOOK_UP)
  }

  TOptionalLibrary mLibrary{"libfreeimage.so.3"};
  LUMBO_FREEIMAGE_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
};

// Opened by the first call, from any thread (later calls wait for the first).
const TFreeImageEntries& OptionalEntries() {
  static TFreeImageEntries entries;
  return entries;
}

}  // namespace

extern "C" {
LUMBO_FREEIMAGE_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
}
