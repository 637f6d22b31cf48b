#pragma once

// TPatternFont: the glyph atlas of one drawing view and the cell-level drawing on it. The atlas
// holds the 45 glyphs of pattern text ("0"-"9", "A"-"Z", ".", "-", "#", a dotted placeholder,
// a short dash, "O" "F" "F" and a filled box) pre-rendered with the master font's current font
// in every colour set, one row per set: 27 rows of height H (section 1) above 6 rows of height
// H + 6 (section 2, the taller centre-bar line). Lines are then drawn as cell copies, with no
// text rendering:
//
//   font.DrawNote(target, {x, y}, 63, 0);          // "D", "#", "5" in the plain colours
//   font.DrawGlyph(target, {x + 3 * A, y}, GlyphIndex('F'), 9);
//
// Section-1 sets: 0 plain, 1-8 the syntax colours of effect kinds 0-7, 9 highlighted, 10-17
// its syntax colours, 18/19 selected (plain/highlighted), 20/21 the same without focus, 22/23
// dimmed, 24 play position, 25/26 selected on it. Section-2 sets: 0/1 centre bar (focus/none),
// 2/3 selected on it, 4/5 the cursor.
//
// The atlas is made on the first drawing and dropped whenever the master font changes; a lost
// surface repaints itself. GUI thread only.

#include "app/events/GuiObject.h"
#include "base/core/Ptr.h"
#include "base/values/Color.h"
#include "base/values/Point.h"

class TObservable;
class TSurface;
class TPatternMasterFont;

class TPatternFont : public TGuiObject {
public:
  static constexpr int kGlyphCount = 45;
  static constexpr int kSetCount = 27;
  static constexpr int kTallSetCount = 6;

  enum TGlyph : int {
    kGlyphLowDash = 36,
    kGlyphMinus = 37,
    kGlyphSharp = 38,
    kGlyphPlaceholder = 39,
    kGlyphShortDash = 40,
    kGlyphOffO = 41,
    kGlyphOffF1 = 42,
    kGlyphOffF2 = 43,
    kGlyphBox = 44,
  };

  explicit TPatternFont(const TPtr<TPatternMasterFont>& master);
  ~TPatternFont() override;

  const TPtr<TPatternMasterFont>& MasterFont() const { return mMaster; }

  // "0"-"9" 0-9, "A"-"Z" 10-35, anything else 0.
  static int GlyphIndex(char16_t character);
  // The first and second glyph of a note's name (note mod 12).
  static int NoteNameGlyph(int note);
  static int NoteAccidentalGlyph(int note);
  // The colour set that syntax colouring gives effect kind k: k + 1, or k + 10 on a
  // highlighted line; an unknown kind the plain set (0 or 9).
  static int SyntaxSetOf(int kind, bool highlighted);

  void DrawGlyph(TSurface& target, const TPointT<int>& position, int glyph, int set);
  void DrawTallGlyph(TSurface& target, const TPointT<int>& position, int glyph, int set);
  void DrawNote(TSurface& target, const TPointT<int>& position, int note, int set);
  void DrawTallNote(TSurface& target, const TPointT<int>& position, int note, int set);

  TColor BackgroundColour(int set) const;
  void FillBackground(TSurface& target, const TPointT<int>& position, int width, int set) const;
  TColor TallBackgroundColour(int set) const;
  void FillTallBackground(TSurface& target, const TPointT<int>& position, int width, int set) const;

  // The atlas, made when missing.
  TSurface& Atlas();
  bool HasAtlas() const { return mAtlas.Get() != nullptr; }
  // Repaints the atlas as its content-restore callback does after a lost surface.
  void RestoreAtlasContents();
  // Atlases made so far.
  int AtlasBuilds() const { return mAtlasBuilds; }

private:
  void FollowMasterFont();
  void RenderAtlas();
  void PaintAtlas(TSurface& atlas) const;
  void PaintRow(TSurface& atlas, int y, int height, int textShift, const TColor& text, const TColor& back,
                bool tall) const;
  void CopyCell(TSurface& target, const TPointT<int>& position, int glyph, int y, int height);
  template <class TDraw>
  void DrawNoteCells(const TPointT<int>& position, int note, TDraw draw) const;

  TPtr<TPatternMasterFont> mMaster;
  TPtr<TSurface> mAtlas;
  int mAtlasBuilds = 0;
};
