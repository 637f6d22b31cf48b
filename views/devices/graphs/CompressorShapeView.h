#pragma once

// TCompressorShapeView: the static transfer curve of a "Bus Compressor": output level over
// input level, both from -70 dB (left, bottom) to 0 dB (right, top), for the current
// threshold, ratio and knee, on a 7 x 7 grid with the unity diagonal as reference. It takes no
// input; notifiers on "Threshold", "Ratio" and "Knee" only mark the curve dirty and invalidate,
// and the next draw rebuilds it (one point per inner pixel column). "Makeup" and the times do
// not shape the curve and are not watched.
//
// GraphGridColor is the grid colour every device graph shares. GUI thread only.

#include "base/core/Ptr.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "gui/core/View.h"

#include <span>
#include <vector>

class TBusCompressorDevice;
class TObservable;

// "Main_Back" blended 75 % with "Automation_Grid" (white without a theme).
TColor GraphGridColor();

// The rate of the running engine that the graphs compare at each draw (44100 without one).
int GraphEngineSampleRate();
// Marks a graph dirty when that rate is not the one it was built at (and takes the new rate);
// true, the graph clean again, when it is to be rebuilt now.
bool TakeGraphRebuild(int& builtSampleRate, bool& dirty);

class TCompressorShapeView : public TView {
public:
  // Inset of the inner area on every side.
  static constexpr int kInset = 2;

  explicit TCompressorShapeView(TBusCompressorDevice* device);
  ~TCompressorShapeView() override;

  void Draw(TSurface& port) override;
  void OnResized() override;

  // The linear output level of each input level i / (n - 1), threshold and knee in dB, ratio a
  // position 0 .. 1.
  static void ComputeCurve(std::span<float> curve, float threshold, float ratio, float knee);

  const std::vector<float>& Curve() const { return mCurve; }
  bool IsDirty() const { return mDirty; }
  // How often a draw rebuilt the curve.
  int RebuildCount() const { return mRebuildCount; }
  // The curve's points as the last draw placed them (window coordinates).
  std::vector<TPointT<float>> CurvePoints() const;
  // The rows of the horizontal grid lines and the columns of the vertical ones.
  std::vector<int> GridRows() const;
  std::vector<int> GridColumns() const;

private:
  void OnShapeChanged();
  void RebuildIfDirty();

  std::vector<float> mCurve;
  bool mDirty = true;
  int mSampleRate = 44100;
  int mRebuildCount = 0;
  TPtr<TBusCompressorDevice> mDevice;
};
