// A skin font file of any bytes: it either loads as a FreeType font, which then measures and
// draws a short text (filled, outlined, turned and two-coloured) into a small surface, or is
// refused with a readable text. The seed is the skin's DejaVu Sans Mono.

#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/Surface.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdlib>
#include <string>

namespace {

void WriteFontSeeds(const std::string& folder) {
  const fuzz::TBytes font = fuzz::ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  if (!font.empty()) {
    fuzz::WriteSeed(folder, "mono.ttf", font);
  }
}

TGraphPort& FontFuzzPort() {
  static TGraphPort* port = [] {
    ::unsetenv("DISPLAY");
    // fontconfig over the DejaVu folder only (the fallback faces), with its cache in the work
    // folder: the same fonts on every machine, and none of the system configuration's parsing
    // (whose reader keeps a few bytes it never frees).
    const std::string config = "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                               "<cachedir>" + fuzz::WorkPath("fontconfig-cache") + "</cachedir></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE",
             fuzz::WriteWorkFile("fonts.conf", reinterpret_cast<const uint8_t*>(config.data()), config.size()).c_str(),
             1);
    CreateGlobalStorage();
    TSingleton<TGraphPortPrefs>::CreateInstance();
    RegisterGraphPort();
    return TGraphPort::Instance();
  }();
  return *port;
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteFontSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TGraphPort& port = FontFuzzPort();
  static const TPtr<TSurface> surface = [&port] {
    TPtr<TSurface> made = port.CreateSurface({48, 40});
    fuzz::Require(made && made->Lock(), "the surface locks");
    return made;
  }();
  const std::string path = fuzz::WriteWorkFile("font.ttf", data, size);
  // The last byte picks the size (1 to 32 pixels) and whether the glyphs are anti-aliased.
  const int pixels = size > 0 ? 1 + data[size - 1] % 32 : 12;
  const bool antiAlias = size > 0 && (data[size - 1] & 0x80) != 0;
  try {
    const TPtr<TFreetypeFont> font(new TFreetypeFont(TString(path.c_str(), TString::kEncodingUtf8),
                                                     {pixels, pixels}, 0.0f, antiAlias, false, false));
    const TString text(u"Ag\t\u00e9\u2312\nW");
    fuzz::Require(font->TextWidth(text) >= 0, "a width is never negative");
    fuzz::Require(font->TextHeight(text) == 2 * font->LineHeight(), "two lines are two line heights");
    font->DrawText(*surface, {-3, 2}, text, TColor(0, 0, 0));
    font->DrawOutlinedText(*surface, {4, 30}, text, TColor(200, 10, 10), 2, 0.5f);
    font->DrawOrientedText(*surface, {40, 1}, text, TColor(10, 200, 10), 1 + int(size % 3), 1.0f, 1, 0.7f);
    font->DrawTextThresholded(*surface, {1, 1}, text, TColor(1, 2, 3), TColor(4, 5, 6), 0.3f, 0.6f, 1.0f);
  } catch (const TReadableException& exception) {
    fuzz::Require(!exception.Message().IsEmpty(), "a refusal says why");
  }
  return 0;
}
