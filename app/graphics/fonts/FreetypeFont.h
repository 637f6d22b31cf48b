#pragma once

// TFreetypeFont: a font file opened with FreeType at a pixel size. Glyphs are rendered into
// small bitmaps on first use and kept for the font's life, once per (outline width,
// character); a character the main face lacks is looked for in fallback faces (the preferred
// fallback families, then fontconfig's fonts for the character, FontResolution.h), which are
// kept too. Glyphs of fallback faces sit on the main face's baseline. A character in no face
// is kept as an empty glyph that advances by the font's width.
//
// Paths keep '/'; an absolute path starts with "/", any other is below the resource folder's
// "Skin" folder ("Fonts/DejaVuSans.ttf"). Sizes: (-1, -1) takes the face's first fixed size or
// its current line height, (-1, 12) is 12 × 12; a font that scales with the UI sets its face at
// the UI scale (72 dpi, so one point is one pixel) while Width and Height answer the unscaled
// size.
//
// Font files are outside input: construction throws TReadableException and leaves nothing:
//   "The font file '%s' does not exist."
//   "Failed to initialize the font file: '%s' (Error: %s)!"   FreeType's text for the error
//   "Failed to set the font size for font: '%s'!"
//   "Failed to resolve the font file for font '%s'."
//
// GUI thread only.

#include "app/graphics/fonts/Font.h"
#include "app/graphics/fonts/FontResolution.h"
#include "base/core/Ptr.h"
#include "base/values/Point.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;

class TFreetypeFont : public TFont {
public:
  // What a face is loaded with.
  struct TFaceRequest {
    float mWidth = -1.0f;
    float mHeight = -1.0f;
    float mExtraHorizontalSpacing = 0.0f;
    float mExtraVerticalSpacing = 0.0f;
    // Moves glyphs down, pixels.
    float mExtraBaselineOffset = 0.0f;
    bool mAntiAlias = true;
    bool mAutoHint = false;
    bool mBold = false;
    bool mItalic = false;
  };

  class TCachedGlyph : public TReferenceCountable {
  public:
    // Relative to the pen's x and to the line's top.
    int mLeft = 0;
    int mTop = 0;
    int mOutline = 0;
    int mBaseline = 0;
    float mAdvanceX = 0.0f;
    float mAdvanceY = 0.0f;
    int mRows = 0;
    int mColumns = 0;
    int mPitch = 0;
    std::vector<uint8_t> mPixels;
    uint16_t mGreyLevels = 0;
    // 1: one bit a pixel, 2: one byte a pixel.
    uint8_t mPixelMode = 2;
    // The face that rendered it (not owned); null when no face has the character.
    FT_FaceRec_* mFace = nullptr;
  };

  class TFallbackFont : public TReferenceCountable {
  public:
    TFallbackFont(const TFontFaceKey& key, FT_FaceRec_* face) : mKey(key), mFace(face) {}
    ~TFallbackFont() override;
    TFontFaceKey mKey;
    FT_FaceRec_* mFace;
  };

  // A family (and PostScript name) resolved to its file.
  TFreetypeFont(const TString& family, const TString& postScriptName, const TFaceRequest& request,
                bool scalesWithUI);
  // A font file at a size (-1 for a value not given), face 0, neither bold nor italic.
  TFreetypeFont(const TString& path, const TPointT<int>& size, float baselineOffset, bool antiAlias, bool autoHint,
                bool scalesWithUI);
  ~TFreetypeFont() override;

  TString FontFilePath() const override { return mFilePath; }
  bool ScalesWithUiScale() const override { return mScalesWithUI; }
  float Height() const override { return mRequest.mHeight; }
  float Width() const override { return mRequest.mWidth; }
  bool IsBold() const override { return mRequest.mBold; }
  bool IsItalic() const override { return mRequest.mItalic; }
  float UnderlinePosition() const override;
  float MaxAdvanceWidth() const override;
  float FaceLineHeight() const override;
  float ExtraHorizontalSpacing() const override { return mRequest.mExtraHorizontalSpacing; }
  float ExtraVerticalSpacing() const override { return mRequest.mExtraVerticalSpacing; }

  int CharWidth(const TSurface& surface, char16_t character) override;
  int CharWidth(char16_t character) override;
  int TextWidth(const TSurface& surface, const TString& text) override;
  int TextWidth(const TString& text) override;
  int TextHeight(const TSurface& surface, const TString& text) override;
  int TextHeight(const TString& text) override;
  int LineHeight(const TSurface& surface) override;
  int LineHeight() override;
  int Descent(const TSurface& surface) override;
  TPointT<int> DrawTextThresholded(TSurface& surface, const TPointT<int>& position, const TString& text,
                                   const TColor& colour, const TColor& secondColour, float lowThreshold,
                                   float highThreshold, float opacity) override;
  TPointT<int> DrawText(TSurface& surface, const TPointT<int>& position, const TString& text, const TColor& colour,
                        float opacity = 1.0f, int maskMode = 0, float alphaLimit = 1.0f) override;
  TPointT<int> DrawOutlinedText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                const TColor& colour, int outline, float opacity = 1.0f, int maskMode = 0,
                                float alphaLimit = 1.0f) override;
  TPointT<int> DrawOrientedText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                const TColor& colour, int orientation, float opacity = 1.0f, int maskMode = 0,
                                float alphaLimit = 1.0f) override;
  TPointT<int> DrawOrientedOutlinedText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                        const TColor& colour, int outline, int orientation, float opacity = 1.0f,
                                        int maskMode = 0, float alphaLimit = 1.0f) override;

  // The glyph of the character rendered with the outline width (0: filled).
  const TCachedGlyph& CachedGlyph(char16_t character, int outlineWidth);
  // The main face when it has the character, else a fallback face that has it (loaded on first
  // need); null when no face has it.
  FT_FaceRec_* FaceForCharacter(char16_t character);

  FT_FaceRec_* MainFace() const { return mFace; }
  size_t FallbackFaceCount() const { return mFallbackFaces.size(); }
  // How many glyphs were rendered (or tried); a cache hit renders nothing.
  int RasterisedGlyphCount() const { return mRasterisedGlyphs; }

private:
  void ResolveAndLoadFace(FT_FaceRec_*& face, const TString& family, const TString& postScriptName,
                          const TFaceRequest& request);
  void LoadFace(FT_FaceRec_*& face, const TString& path, int faceIndex, const TFaceRequest& request);
  bool HasLoadedFallback(const TFontFaceKey& key) const;
  FT_FaceRec_* TryFallback(const TFontFaceKey& key, const TFontFileLocation* location, char16_t character);
  void RenderGlyph(TCachedGlyph& glyph, char16_t character, int outlineWidth);
  float Ascender() const;
  // Text measuring and drawing (FreetypeFontText.cpp).
  double UiScale() const;
  float GlyphAdvance(const TCachedGlyph& glyph) const;
  float Kerning(char16_t first, char16_t second, int outline);
  // The same, with the face of the second character's glyph at that outline already looked up.
  float Kerning(char16_t first, char16_t second, int outline, FT_FaceRec_* secondFace);
  int MeasureCharWidth(double scale, char16_t character);
  int MeasureTextWidth(double scale, const TString& text);
  int MeasureLineHeight(double scale) const;

  FT_FaceRec_* mFace = nullptr;
  TFaceRequest mRequest;
  bool mScalesWithUI = false;
  TString mFilePath;
  std::unordered_map<int, std::unordered_map<char16_t, TPtr<TCachedGlyph>>> mGlyphs;
  // The glyphs of outline width 0 below kQuickGlyphs that mGlyphs holds, by character: a page
  // looks up every character of every caption it draws and measures.
  static constexpr char16_t kQuickGlyphs = 256;
  std::array<const TCachedGlyph*, kQuickGlyphs> mQuickGlyphs{};
  // The kerning found for each pair of characters and outline width (a face's kerning never
  // changes); cleared when it holds kMaxKernings pairs.
  static constexpr size_t kMaxKernings = 4096;
  std::unordered_map<uint64_t, float> mKernings;
  // The pairs last found there, each in the slot its bits pick: a page's captions repeat a few
  // pairs, and the map's look-up cost more than the rest of placing a glyph.
  struct TKerningSlot {
    uint64_t mPair = 0;
    float mValue = 0.0f;
    bool mHeld = false;
  };
  static constexpr size_t kKerningSlots = 512;
  std::array<TKerningSlot, kKerningSlots> mKerningSlots{};
  // The widths MeasureTextWidth found at mMeasuredScale, by text: a face's advances and
  // kerning never change, and a page measures the same captions at every paint. Cleared when
  // the scale changes or it holds kMaxMeasuredWidths texts.
  struct TMeasuredTextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };
  static constexpr size_t kMaxMeasuredWidths = 4096;
  std::unordered_map<std::u16string, int, TMeasuredTextHash, std::equal_to<>> mMeasuredWidths;
  double mMeasuredScale = 0.0;
  std::deque<TPtr<TFallbackFont>> mFallbackFaces;
  int mRasterisedGlyphs = 0;
};
