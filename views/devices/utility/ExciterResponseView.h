#pragma once

// TExciterResponseView: the band graph of the "Exciter": the spectrum from 10 Hz to 22040 Hz on
// a logarithmic axis, split by the "Low" and "High" crossovers into the Low, Mid and High bands.
// The band the editor shows ("mVisibleBand") is filled stronger than the others. A click into
// a band shows it; a press within 3 pixels of a crossover line drags that crossover: the
// pointer is hidden and the value follows the pointer's relative motion (half a value per view
// width, a sixteenth with Control), so the drag does not stop at the screen edge; the low
// crossover never passes the high one. No response curve is drawn: the sharpness and amount
// settings only cause a redraw. GUI thread only.

#include "base/core/Ptr.h"
#include "base/values/Point.h"
#include "gui/core/View.h"
#include "views/devices/graphs/RelativeDrag.h"

class TExciterDevice;
class TObservable;

class TExciterResponseView : public TView {
public:
  // The graph area is the view inset by this on every side; crossovers are offsets from its
  // left edge.
  static constexpr int kMargin = 3;
  // How far from a line a press grabs it.
  static constexpr int kGrabWidth = 3;
  enum TCaptureKind : int { kCaptureNone = 0, kCaptureBand = 1, kCaptureCrossover = 2 };
  enum THitKind : int { kHitNothing = 0, kHitBand = 1, kHitHandle = 2 };
  // The hover cursor over a crossover line.
  static constexpr int kResizeShape = 21;

  struct THit {
    THitKind mKind = kHitNothing;
    int mIndex = -1;
    bool operator==(const THit&) const = default;
  };

  explicit TExciterResponseView(TExciterDevice* device);
  ~TExciterResponseView() override;

  // The pixel offset of the crossover (0 low, 1 high) from the graph area's left edge.
  int CrossoverPosition(int index) const;
  // What a press at the window x hits: a band (0 Low, 1 Mid, 2 High), a handle (0 low, 1 high)
  // or nothing (only between crossed lines).
  THit HitTest(int x) const;
  // Where the pointer is put on the crossover's line: half-way up the graph area.
  TPointT<int> HandlePosition(int index) const;

  int CaptureKind() const { return mCaptureKind; }
  int DraggedCrossover() const { return mDraggedCrossover; }
  // The fill opacity of the band as the next draw uses it.
  float BandOpacity(int band) const;
  // The pointer the drags move; tests give it a recording one.
  TRelativeDrag& Drag() { return mDrag; }

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

private:
  void DrawBackground(TSurface& port);
  void SetShape(int shape);
  TDragPointer& Pointer() const { return mDrag.Pointer(); }

  TPtr<TExciterDevice> mDevice;
  TPointT<int> mLastPointer{0, 0};
  int mCaptureKind = kCaptureNone;
  int mDraggedCrossover = -1;
  int mShape = TDragPointer::kDefaultShape;
  TRelativeDrag mDrag;
};
