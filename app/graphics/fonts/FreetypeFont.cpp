/*
 * Opens font files with FreeType, sets their size and renders characters into cached bitmaps. Both
 * constructors end in LoadFace, which either hands over a face with its size set or throws. After
 * that, CachedGlyph is the way in: on a miss it calls RenderGlyph, which asks FaceForCharacter for
 * a face, and that may open fallback faces through the same LoadFace. The main face's request
 * (size, style, smoothing) is shared by all of this, so fallback glyphs are loaded and rendered
 * like the main ones.
 */
#include "app/graphics/fonts/FreetypeFont.h"

#include "app/graphics/fonts/FreetypeLibrary.h"
#include "app/graphics/port/GraphPort.h"
#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct TFreetypeErrorText {
  int mCode;
  const char* mText;
};

// FreeType's published list of error codes and their texts.
#undef FTERRORS_H_
// The error header is included again with these macros defined, so that its list expands into the
// rows of a table: the value and text of each entry are kept, the symbolic name dropped. The end
// marker has a null text, which the search skips.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {-1, nullptr}};
const TFreetypeErrorText kFreetypeErrorTexts[] =
#include FT_ERRORS_H

const char* FreetypeErrorText(int code) {
  for (const TFreetypeErrorText& entry : kFreetypeErrorTexts) {
    if (entry.mText && entry.mCode == code) {
      return entry.mText;
    }
  }
  return nullptr;
}

void FreetypeFontLog(const TString& text) { WriteLogEntry(TString(u"GraphPort"), text); }

// A damaged face can describe glyphs thousands of pixels large, which take as long to raster
// and to draw: a glyph far beyond the face's pixel size (eight times it, with room for the
// outline and the smallest sizes) is not rendered at all.
bool FreetypeGlyphIsDrawable(FT_Face face, FT_Glyph glyph, int outlineWidth) {
  // The box is in whole pixels. For a 12 pixel face and an outline of 2 the limit is 8 * 12 + 2 *
  // 2 + 16 = 116 pixels in each direction; a face reporting no size counts as 1 pixel, which still
  // allows 24.
  FT_BBox box{};
  FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
  const double size = std::max({1.0, double(face->size ? face->size->metrics.x_ppem : 0),
                                double(face->size ? face->size->metrics.y_ppem : 0)});
  const double limit = 8.0 * size + 2.0 * std::abs(outlineWidth) + 16.0;
  return double(box.xMax) - double(box.xMin) <= limit && double(box.yMax) - double(box.yMin) <= limit;
}

// Half away from zero.
long FreetypeRound(double value) { return std::lround(value); }

bool FreetypeHasGlyph(FT_Face face, char16_t character) {
  // FreeType answers glyph index 0 for a character the face does not map; index 0 is the
  // missing-glyph box, so it counts as not having it.
  return face && FT_Get_Char_Index(face, FT_ULong(character)) != 0;
}

FT_Int32 FreetypeLoadFlags(bool antiAlias, bool autoHint) {
  // The mono target only selects hinting suited to one-bit output. Nothing is rendered at load
  // time, so RenderGlyph still gets an outline it can stroke.
  FT_Int32 flags = antiAlias ? FT_LOAD_DEFAULT : FT_LOAD_TARGET_MONO;
  if (autoHint) {
    flags |= FT_LOAD_FORCE_AUTOHINT;
  }
  return flags;
}

}  // namespace

TFreetypeFont::TFallbackFont::~TFallbackFont() {
  // FreeType destroys the faces still open when its library is shut down, so a font that outlives
  // the library must not release its face a second time.
  if (mFace && IsFreetypeLibraryAlive()) {
    FT_Done_Face(mFace);
  }
}

TFreetypeFont::TFreetypeFont(const TString& family, const TString& postScriptName, const TFaceRequest& request,
                             bool scalesWithUI)
    : mScalesWithUI(scalesWithUI) {
  // mScalesWithUI has to be set before this call, because LoadFace reads it. When LoadFace throws,
  // the destructor does not run; that is why LoadFace releases a half-prepared face itself.
  ResolveAndLoadFace(mFace, family, postScriptName, request);
}

TFreetypeFont::TFreetypeFont(const TString& path, const TPointT<int>& size, float baselineOffset, bool antiAlias,
                             bool autoHint, bool scalesWithUI)
    : mScalesWithUI(scalesWithUI) {
  TFaceRequest request;
  request.mWidth = float(size.mX);
  request.mHeight = float(size.mY);
  request.mExtraBaselineOffset = baselineOffset;
  request.mAntiAlias = antiAlias;
  request.mAutoHint = autoHint;
  LoadFace(mFace, path, 0, request);
}

TFreetypeFont::~TFreetypeFont() {
  // Cached glyphs hold borrowed pointers to the faces that rendered them, so they go before the
  // faces do.
  mGlyphs.clear();
  mFallbackFaces.clear();
  if (mFace && IsFreetypeLibraryAlive()) {
    FT_Done_Face(mFace);
  }
}

void TFreetypeFont::ResolveAndLoadFace(FT_Face& face, const TString& family, const TString& postScriptName,
                                       const TFaceRequest& request) {
  const TFontFileLocation location =
      ResolveFontFile(TFontFaceKey{family, family, postScriptName, request.mBold, request.mItalic});
  if (location.mPath.IsEmpty()) {
    throw TReadableException(FormatWithString(TString(u"Failed to resolve the font file for font '%s'."),
                                              postScriptName.IsEmpty() ? family : postScriptName));
  }
  LoadFace(face, location.mPath, location.mFaceIndex, request);
}

void TFreetypeFont::LoadFace(FT_Face& face, const TString& path, int faceIndex, const TFaceRequest& request) {
  TString fullPath = path;
  if (!path.StartsWith(TString(u"/"))) {
    fullPath = ResourceBaseDirectory().Path() + TString(u"Skin/") + path;
  }
  if (!FileExists(fullPath)) {
    throw TReadableException(FormatWithString(TString(u"The font file '%s' does not exist."), fullPath));
  }
  FT_Library library = FreetypeLibrary();
  FT_Face loaded = nullptr;
  // A missing library is turned into a FreeType error code, so it takes the same path to a
  // readable message as a damaged file.
  const FT_Error error =
      library ? FT_New_Face(library, fullPath.CString(TString::kEncodingUtf8), faceIndex, &loaded) : FT_Err_Invalid_Library_Handle;
  if (error != 0) {
    if (loaded) {
      FT_Done_Face(loaded);
    }
    if (const char* text = FreetypeErrorText(error)) {
      throw TReadableException(FormatWithStrings2(TString(u"Failed to initialize the font file: '%s' (Error: %s)!"),
                                                  fullPath, TString(text, TString::kEncodingUtf8)));
    }
    throw TReadableException(
        FormatWithString(TString(u"Failed to initialize the font file: '%s' (Unknown Error)!"), fullPath));
  }

  float width = request.mWidth;
  float height = request.mHeight;
  FT_Error sizeError = 0;
  if (width == -1.0f && height == -1.0f) {
    if (loaded->num_fixed_sizes > 0) {
      width = float(loaded->available_sizes[0].width);
      height = float(loaded->available_sizes[0].height);
    } else {
      // The main face's current line height; loading the main face itself, its own.
      const FT_Face main = (&face == &mFace || !mFace) ? loaded : mFace;
      width = height = float(main->size->metrics.height) / 64.0f;
    }
    // A scalable face has no size of its own before one is set: its line height is 0, and a
    // font of no pixels is refused rather than drawn at FreeType's one-pixel minimum.
    sizeError = FreetypeRound(width) < 1 || FreetypeRound(height) < 1
                    ? FT_Err_Invalid_Pixel_Size
                    : FT_Set_Pixel_Sizes(loaded, FT_UInt(FreetypeRound(width)), FT_UInt(FreetypeRound(height)));
    // The second attempt makes a bitmap face's size square: a first fixed size of 7 by 13 is
    // retried as 7 by 7. A width rounding to less than 1 is not retried, so the refusal of an
    // empty size stands.
    if (sizeError != 0 && FreetypeRound(width) >= 1) {
      const float retryWidth = loaded->num_fixed_sizes > 0 ? float(loaded->available_sizes[0].width) : width;
      const float retryHeight = loaded->num_fixed_sizes > 0 ? width : height;
      sizeError = FT_Set_Pixel_Sizes(loaded, FT_UInt(FreetypeRound(retryWidth)), FT_UInt(FreetypeRound(retryHeight)));
    }
  } else {
    // At most one of the two is -1 here, and it takes the other's value. The exact comparison
    // works because -1 is represented exactly as a float.
    if (width == -1.0f) {
      width = height;
    } else if (height == -1.0f) {
      height = width;
    }
    double scale = 1.0;
    if (mScalesWithUI) {
      TGraphPort* port = TGraphPort::Instance();
      const TRatio ratio = port ? port->GetUIScaleFactor() : TRatio{1, 1};
      // A zero denominator becomes NaN, which the finiteness test below turns into a size error
      // instead of a division by zero.
      scale = ratio.mDenominator == 0 ? std::nan("") : double(ratio.mNumerator) / double(ratio.mDenominator);
    }
    // Written as negated comparisons so that a NaN size is refused too, along with zero and
    // negative ones.
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(scale)) {
      sizeError = FT_Err_Invalid_Pixel_Size;
    } else if (FT_IS_SCALABLE(loaded)) {
      // Sizes are in 1/64 pixel, since a resolution of 0 means 72 dpi. A height of 12 at a UI
      // scale of 3/2 gives 12 * 64 * 1.5 = 1152, which is 18 pixels.
      sizeError = FT_Set_Char_Size(loaded, FT_F26Dot6(FreetypeRound(width * 64.0 * scale)),
                                   FT_F26Dot6(FreetypeRound(height * 64.0 * scale)), 0, 0);
    } else {
      // Bitmap faces cannot be scaled, so the nearest stored size is looked for. The target is cut
      // to whole pixels: 11 at a scale of 1.25 gives 13, and among square sizes of 8, 12 and 16
      // the loop settles on 12.
      const int targetWidth = int(scale * width);
      const int targetHeight = int(scale * height);
      if (loaded->num_fixed_sizes > 0) {
        int pick = 0;
        for (int i = 1; i < loaded->num_fixed_sizes; ++i) {
          const FT_Bitmap_Size& current = loaded->available_sizes[pick];
          const FT_Bitmap_Size& candidate = loaded->available_sizes[i];
          if (std::abs(current.height - targetHeight) > std::abs(candidate.height - targetHeight) ||
              std::abs(current.width - targetWidth) > std::abs(candidate.width - targetWidth)) {
            pick = i;
          }
        }
        sizeError = FT_Set_Pixel_Sizes(loaded, FT_UInt(loaded->available_sizes[pick].width),
                                       FT_UInt(loaded->available_sizes[pick].height));
      } else {
        sizeError = FT_Set_Pixel_Sizes(loaded, FT_UInt(targetWidth), FT_UInt(targetHeight));
      }
    }
  }
  if (sizeError != 0) {
    FT_Done_Face(loaded);
    throw TReadableException(FormatWithString(TString(u"Failed to set the font size for font: '%s'!"), fullPath));
  }

  // Only loading the main face updates the font's own description; a fallback must not overwrite
  // it. The path is kept as the caller gave it, and the size is the one worked out above before UI
  // scaling, with no -1 left for fallbacks to inherit.
  if (&face == &mFace) {
    mFilePath = path;
    mRequest = request;
    mRequest.mWidth = width;
    mRequest.mHeight = height;
  }
  // The caller's pointer is assigned last, so after an exception it still has its old value and
  // owns nothing new.
  face = loaded;
}

float TFreetypeFont::UnderlinePosition() const { return -float(mFace->underline_position) / 64.0f; }

// The size metrics are 26.6 fixed point: 960 is 15 pixels. They describe the face as it was set,
// so for a font that scales with the UI they already include that scale, unlike Width and Height.
float TFreetypeFont::MaxAdvanceWidth() const { return float(mFace->size->metrics.max_advance) / 64.0f; }

float TFreetypeFont::FaceLineHeight() const { return float(mFace->size->metrics.height) / 64.0f; }

float TFreetypeFont::Ascender() const { return float(mFace->size->metrics.ascender) / 64.0f; }

bool TFreetypeFont::HasLoadedFallback(const TFontFaceKey& key) const {
  for (const TPtr<TFallbackFont>& fallback : mFallbackFaces) {
    if (fallback->mKey == key) {
      return true;
    }
  }
  return false;
}

FT_Face TFreetypeFont::TryFallback(const TFontFaceKey& key, const TFontFileLocation* location, char16_t character) {
  FreetypeFontLog(FormatWithStrings2(TString(u"Trying to load Fallbackfont: '%s' (PS-Name: '%s')..."),
                                     key.mFamilyName, key.mPostScriptName));
  FT_Face face = nullptr;
  // The first attempt asks for the main font's style, the second for the key's own. For a bold
  // main font and a regular preferred family, the bold file is tried first and the regular one
  // only when that cannot be loaded.
  TFaceRequest request = mRequest;
  const auto load = [&] {
    if (location) {
      LoadFace(face, location->mPath, location->mFaceIndex, request);
    } else {
      ResolveAndLoadFace(face, key.mFamilyName, key.mPostScriptName, request);
    }
  };
  try {
    load();
  } catch (const TReadableException&) {
    face = nullptr;
    request.mBold = key.mBold;
    request.mItalic = key.mItalic;
    try {
      load();
    } catch (const TReadableException&) {
      face = nullptr;
    }
  }
  if (face && FreetypeHasGlyph(face, character)) {
    FreetypeFontLog(TString(u"Fallbackfont was successfully loaded."));
    // Ownership of the face passes to the fallback entry. A face without the character is closed
    // below and not remembered, so its key can be tried again for another character.
    mFallbackFaces.push_back(TPtr<TFallbackFont>(new TFallbackFont(key, face)));
    return face;
  }
  FreetypeFontLog(
      TString(u"Fallbackfont was successfully loaded, but can not handle the requested character(s). Skipping..."));
  if (face) {
    FT_Done_Face(face);
  }
  return nullptr;
}

FT_Face TFreetypeFont::FaceForCharacter(char16_t character) {
  if (FreetypeHasGlyph(mFace, character)) {
    return mFace;
  }
  // Faces already open are searched in the order they were added, before any further file is
  // touched.
  for (const TPtr<TFallbackFont>& fallback : mFallbackFaces) {
    if (FreetypeHasGlyph(fallback->mFace, character)) {
      return fallback->mFace;
    }
  }
  for (const TFontFaceKey& key : PreferredFallbackFonts()) {
    if (!HasLoadedFallback(key)) {
      if (FT_Face face = TryFallback(key, nullptr, character)) {
        return face;
      }
    }
  }
  // Then the fonts the system has for the character, in fontconfig's order.
  const TFontFaceKey style{TString(), TString(), TString(), mRequest.mBold, mRequest.mItalic};
  for (const TFontForCharacter& font : FontsForCharacter(char32_t(character), style)) {
    // The key names a family and style but no file, so once one file of a family is kept, its
    // other files are passed over.
    if (!HasLoadedFallback(font.mKey)) {
      if (FT_Face face = TryFallback(font.mKey, &font.mLocation, character)) {
        return face;
      }
    }
  }
  // No face has it: the main face draws its missing-glyph box. Control characters (a carriage
  // return left in a line) are no characters to show: they draw nothing.
  const bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
  return control ? nullptr : mFace;
}

// Looks first in the flat array (unoutlined characters below 256), then in the map for the outline
// width, and renders on a miss. Even a failed rendering is stored, so it is not attempted again.
// The reference stays valid for the font's life.
const TFreetypeFont::TCachedGlyph& TFreetypeFont::CachedGlyph(char16_t character, int outlineWidth) {
  const bool quick = outlineWidth == 0 && character < kQuickGlyphs;
  if (quick && mQuickGlyphs[character]) {
    return *mQuickGlyphs[character];
  }
  auto& glyphs = mGlyphs[outlineWidth];
  const auto found = glyphs.find(character);
  if (found != glyphs.end()) {
    return *found->second;
  }
  TPtr<TCachedGlyph> glyph(new TCachedGlyph());
  // Preset for the cases in which RenderGlyph returns early or cannot produce a bitmap: such a
  // glyph has no pixels but still moves the pen by the font's size.
  glyph->mAdvanceX = mRequest.mWidth;
  glyph->mAdvanceY = mRequest.mHeight;
  RenderGlyph(*glyph, character, outlineWidth);
  TCachedGlyph& result = *glyph;
  glyphs.emplace(character, std::move(glyph));
  if (quick) {
    // The array borrows the pointer. The glyph lives on the heap and is owned by the map's entry,
    // so a rehash of the map does not move it.
    mQuickGlyphs[character] = &result;
  }
  return result;
}

void TFreetypeFont::RenderGlyph(TCachedGlyph& glyph, char16_t character, int outlineWidth) {
  ++mRasterisedGlyphs;
  FT_Face face = FaceForCharacter(character);
  if (!face) {
    return;  // no face at all: nothing drawn, the preset advance
  }
  if (FT_Load_Char(face, FT_ULong(character), FreetypeLoadFlags(mRequest.mAntiAlias, mRequest.mAutoHint)) != 0) {
    return;
  }
  FT_Glyph outline = nullptr;
  // This takes a copy independent of the face's glyph slot. The slot itself keeps the advance,
  // which is read further down.
  if (FT_Get_Glyph(face->glyph, &outline) != 0) {
    return;
  }
  if (!FreetypeGlyphIsDrawable(face, outline, outlineWidth)) {
    FreetypeFontLog(
        FormatWithString(TString(u"Refused a glyph far larger than the font's size (character %s)."),
                         TString(std::to_string(int(character)).c_str())));
    FT_Done_Glyph(outline);
    return;
  }
  FT_Stroker stroker = nullptr;
  bool rendered = false;
  if (outlineWidth != 0) {
    if (FT_Stroker_New(FreetypeLibrary(), &stroker) == 0) {
      // The radius is in 1/64 pixel: a width of 2 gives 128, two pixels of border on either side
      // of the contour.
      FT_Stroker_Set(stroker, FT_Fixed(outlineWidth) * 64, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_ROUND, 0);
      // The last argument makes FreeType free the glyph it replaces, here and in the conversions
      // to a bitmap, so the variable holds the one object left to release at the end.
      if (FT_Glyph_Stroke(&outline, stroker, 1) == 0) {
        // A font without smoothing tries one bit a pixel first and falls back to grey levels when
        // that fails, so the pixel mode stored below may differ from what the font asked for.
        rendered = !mRequest.mAntiAlias && FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_MONO, nullptr, 1) == 0;
        rendered = rendered || FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
      }
    }
  } else {
    rendered = FT_Glyph_To_Bitmap(&outline, mRequest.mAntiAlias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO,
                                  nullptr, 1) == 0;
  }
  if (rendered && outline->format == FT_GLYPH_FORMAT_BITMAP) {
    const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(outline);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    // The main face's ascender is used even for a glyph of a fallback face, which puts both on one
    // baseline.
    const float ascender = Ascender();
    glyph.mOutline = outlineWidth;
    // Stroking moves the bitmap's left edge outwards by the outline width, and adding the width
    // cancels that: a filled glyph at 1 has its stroked form at -1 for a width of 2, and is stored
    // at 1 again.
    glyph.mLeft = outlineWidth + bitmapGlyph->left;
    // With an ascender of 12, a bitmap top of 9 and no offset, the top is 12 - 9 + 1 = 4 and the
    // baseline 13, so the bitmap starts 9 rows above the baseline.
    glyph.mTop = outlineWidth + int(ascender - float(bitmapGlyph->top) + mRequest.mExtraBaselineOffset) + 1;
    glyph.mBaseline = outlineWidth + int(ascender + mRequest.mExtraBaselineOffset) + 1;
    // The advance comes from the unstroked glyph in the slot, so an outline does not widen it.
    glyph.mAdvanceX = float(face->glyph->advance.x) / 64.0f;
    glyph.mAdvanceY = float(face->glyph->advance.y) / 64.0f;
    glyph.mRows = int(bitmap.rows);
    glyph.mColumns = int(bitmap.width);
    glyph.mPitch = std::abs(bitmap.pitch);
    glyph.mGreyLevels = uint16_t(bitmap.num_grays);
    glyph.mPixelMode = uint8_t(bitmap.pixel_mode);
    glyph.mFace = face;
    // The pitch is the number of bytes in a row, not of pixels: a one-bit row 10 pixels wide needs
    // 2 bytes. A space has no rows, so it keeps its advance and an empty pixel vector.
    const size_t bytes = size_t(glyph.mRows) * size_t(glyph.mPitch);
    if (bytes > 0 && bitmap.buffer) {
      // Copied because the bitmap's buffer is freed together with the FreeType glyph below.
      glyph.mPixels.assign(bitmap.buffer, bitmap.buffer + bytes);
    }
  }
  if (stroker) {
    FT_Stroker_Done(stroker);
  }
  if (outline) {
    FT_Done_Glyph(outline);
  }
}
