// The image import of the graph port on any bytes, in each of the four formats it reads: an
// image either loads into a surface of its size or is refused with a readable text.
// (Decoding legitimately needs more memory than the compressed input, so no allocation bound.)

#include "app/graphics/surface/Surface.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "fuzz/support/FuzzSupport.h"

#include <FreeImage.h>

#include <cstdlib>

namespace {

void WriteImageSeeds(const std::string& folder) {
  FIBITMAP* bitmap = FreeImage_Allocate(7, 5, 32);
  const std::pair<const char*, FREE_IMAGE_FORMAT> formats[] = {
      {"seed.png", FIF_PNG}, {"seed.bmp", FIF_BMP}, {"seed.jpg", FIF_JPEG}, {"seed.tif", FIF_TIFF}};
  for (const auto& [name, format] : formats) {
    FIBITMAP* saved = format == FIF_JPEG ? FreeImage_ConvertTo24Bits(bitmap) : FreeImage_Clone(bitmap);
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(format, saved, memory, 0);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    fuzz::WriteSeed(folder, name, fuzz::TBytes(data, data + size));
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(saved);
  }
  FreeImage_Unload(bitmap);
}

TPixelCopyGraphPort& ImageFuzzPort() {
  static TPixelCopyGraphPort* port = [] {
    ::unsetenv("DISPLAY");
    CreateGlobalStorage();
    RegisterGraphPort();
    return static_cast<TPixelCopyGraphPort*>(TGraphPort::Instance());
  }();
  return *port;
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteImageSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"input.png", "input.bmp", "input.jpg", "input.tif"};
  TPixelCopyGraphPort& port = ImageFuzzPort();
  // The signature picks the decoder, else the first byte does, so that one corpus reaches all
  // four; the size's parity picks whether the alpha is ignored.
  const auto starts = [&](uint8_t a, uint8_t b) { return size >= 2 && data[0] == a && data[1] == b; };
  int kind = size > 0 ? data[0] % 4 : 0;
  if (starts(0x89, 'P')) {
    kind = 0;
  } else if (starts('B', 'M')) {
    kind = 1;
  } else if (starts(0xFF, 0xD8)) {
    kind = 2;
  } else if (starts('I', 'I') || starts('M', 'M')) {
    kind = 3;
  }
  try {
    const TPtr<TSurface> surface = port.LoadImageSurfaceFromMemory(data, size, TString(kNames[kind]), size % 2 == 1);
    fuzz::Require(surface && surface->Size().mX > 0 && surface->Size().mY > 0, "a loaded image has pixels");
  } catch (const TReadableException& exception) {
    fuzz::Require(!exception.Message().IsEmpty(), "a refusal says why");
  }
  return 0;
}
