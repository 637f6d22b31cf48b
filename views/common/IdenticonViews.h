#pragma once

// Identicons: the miniature picture of a phrase's notes. For every note column a strip whose
// pixels light up where the phrase has notes, brighter where notes are dense, with the play
// positions drawn across it.
//
// TIdenticonView is the generic base (orientation, margins, frame width, and an Update hook
// that runs whenever the view is resized); TTrackIdenticonView computes the picture of one
// phrase and draws it. The phrase views stretch one per phrase, set its base colour and feed
// it the current play positions:
//
//   TPtr<TTrackIdenticonView> icon = new TTrackIdenticonView(phrase);
//   icon->mBaseColor = TColor(90, 160, 220);
//   icon->mPlayMarkers = {0.25f};      // fractions of the phrase's length
//   icon->Invalidate();
//
// The picture is binned: B pixels along the time axis hold N lines at "lines per bin" each,
// the coarsest of the steps 1, 1/2, 1/4, 1/8 and 1/16 lines (or the exact ratio) that leaves
// at most two lines uncovered. Each bin counts the notes of each note column (note-offs are
// no notes); a bin with any note shows at least half strength and one with notes on half its
// lines or more full strength.
//
// Update and drawing run on the GUI thread. Rows may change on a file thread while a document
// is read: such a change only marks the picture stale, and the next update pass recomputes it.

#include "base/core/Ptr.h"
#include "base/values/Color.h"
#include "base/values/Rect.h"
#include "gui/core/View.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

class TInstrumentPhrase;
class TPatternLine;
class TPatternLineContainer;

class TIdenticonView : public TView {
public:
  // Time runs downward and the note columns stand side by side, or time runs to the right and
  // the note columns are stacked.
  static constexpr int kTimeRunsRight = 0;
  static constexpr int kTimeRunsDown = 1;

  void OnResized() override { Update(); }
  // Recomputes what the view shows.
  virtual void Update() {}

  // The view less the margins, in window coordinates.
  TRectT<int> ContentRect() const;

  int mOrientation = kTimeRunsDown;
  int mMarginLeft = 0;
  int mMarginRight = 0;
  int mMarginTop = 0;
  int mMarginBottom = 0;
  // No frame while 0.
  int mFrameWidth = 0;
};

class TTrackIdenticonView : public TIdenticonView {
public:
  using TBins = std::vector<std::vector<uint32_t>>;

  // Null shows an empty picture.
  explicit TTrackIdenticonView(TInstrumentPhrase* phrase);
  ~TTrackIdenticonView() override;
  TTrackIdenticonView(const TTrackIdenticonView&) = delete;
  TTrackIdenticonView& operator=(const TTrackIdenticonView&) = delete;

  void Update() override;
  void Draw(TSurface& port) override;
  void OnUpdate() override;

  bool HasContent() const { return mHasContent; }
  float LinesPerBin() const { return mLinesPerBin; }
  // One counter vector per note column, as long as the time axis has pixels.
  const TBins& Bins() const { return mBins; }

  // ---- the arithmetic of the picture
  // Lines per bin for N lines on B pixels (B > 0).
  static float ChooseLinesPerBin(int lines, int pixels);
  // The weight of a bin with `count` notes: 1 for none (nothing drawn), down to 0 for full
  // strength.
  static float BinWeight(uint32_t count, float linesPerBin);
  // Each channel scaled by the factor in 8-bit fixed point and clamped.
  static TColor ScaledColor(const TColor& colour, float factor);
  // From `full` (weight 0) to `empty` (weight 1).
  static TColor Blend(const TColor& empty, const TColor& full, float weight);

  TColor mBaseColor{128, 128, 128};
  // Fill the content area even when there is nothing to show.
  bool mFillAlways = true;
  // Positions as fractions 0 ... 1 of the phrase's length; written by the owner, which redraws
  // the view after changing them.
  std::deque<float> mPlayMarkers;

private:
  static void OnLineChanged(void* receiver, TPatternLineContainer* container, int row,
                            const TPatternLine& oldLine, const TPatternLine& newLine);
  void ShowNothing();
  void DrawColumns(TSurface& port, const TRectT<int>& content, const TColor& empty, const TColor& full) const;
  void DrawFrameAndMarkers(TSurface& port, const TColor& background) const;

  TPtr<TInstrumentPhrase> mPhrase;
  bool mHasContent = false;
  float mLinesPerBin = 1.0f;
  TBins mBins;
  std::atomic<bool> mStale{false};
};
