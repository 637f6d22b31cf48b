#pragma once

// TSampleModulationMeterView: the narrow bar beside a modulation device's controls that shows
// the device's current output. Unipolar it fills from the bottom edge (0 to 1 over the
// height), bipolar from the middle line up (0 to 1) or down (0 to -1). It reads the value
// through a read-only value that its owner keeps (usually a linked value over what the audio
// side last published, refreshed by the owner's update pass) and redraws when it changes.
//
//   TPtr<TSampleModulationMeterView> meter = new TSampleModulationMeterView(published, true);
//
// The owner may flip the unipolar flag at any time and redraw. The colour ramp of the bar is
// the skin's, rebuilt for the height in device pixels when size, skin or fonts change, never
// while drawing. No mouse or key handling. GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/values/Color.h"
#include "base/values/Rect.h"
#include "gui/core/View.h"

#include <optional>
#include <vector>

class TObservable;
template <class T>
class TConstValue;

class TSampleModulationMeterView : public TView {
public:
  static constexpr int kDefaultWidth = 8;
  static constexpr int kDefaultHeight = 82;
  // The skin's ramp that brightens at the top.
  static constexpr int kGradientKind = 1;

  TSampleModulationMeterView(TConstValue<float>* value, bool unipolar);

  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnSkinChanged() override;
  void OnFontsChanged() override;

  bool IsUnipolar() const { return mUnipolar; }
  void SetUnipolar(bool unipolar) { mUnipolar = unipolar; }
  const std::vector<TColor>& Gradient() const { return mGradient; }
  // The lit bar for the value in view coordinates with the view's top left at (x, y), before
  // clipping; none when nothing is lit.
  static std::optional<TRectT<int>> BarRect(float value, bool unipolar, int x, int y, int width, int height);

private:
  void RebuildGradient();

  bool mUnipolar;
  TWeakPtr<TConstValue<float>> mValue;
  std::vector<TColor> mGradient;
};
