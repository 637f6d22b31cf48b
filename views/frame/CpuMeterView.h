#pragma once

// TLumboMiniCpuView: a small vertical bar of the audio engine's processing load: the mean load
// of the last blocks fills the bar from the bottom, the highest one is a line, and the tooltip
// gives both numbers. The global properties bar shows it only in a development tree.
//
//   TPtr<TLumboMiniCpuView> cpu = new TLumboMiniCpuView(doors.mLoad);   // reads the engine behind the door
//
// The load ring is read on the GUI thread on every update pass without a lock while the audio
// thread writes it (its entries are relaxed atomics); the view invalidates itself only when one
// of the two cut-down values changed. GUI thread only.

#include "dsp/audio/DspLoadMeter.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"

#include <array>
#include <functional>

class TEngineLoad;

class TLumboMiniCpuView : public TView {
public:
  using TLoadRing = std::array<float, TDspLoadMeter::kHistorySize>;
  // Copies the ring's entries (block time / block duration) into the array; false when there
  // is no engine to read, which leaves the shown values as they are.
  using TLoadSource = std::function<bool(TLoadRing& ring)>;

  static constexpr int kWidth = 6;
  static constexpr int kInitialHeight = 32;

  // The load meter of the engine behind the door is the load source.
  explicit TLumboMiniCpuView(const TDoor<TEngineLoad>& load);
  explicit TLumboMiniCpuView(TLoadSource source);

  void OnUpdate() override;
  TString TooltipText() const override;
  void Draw(TSurface& port) override;

  // Percentages in 0.0 .. 99.9, multiples of 0.1.
  float AverageLoad() const { return mAverageLoad; }
  float PeakLoad() const { return mPeakLoad; }

  // The device rows of a bar of `rows` rows that the average fills: always an even number.
  static int FilledRows(float averagePercent, int rows);
  // A load factor as a percentage cut down to a multiple of 0.1, within 0.0 .. 99.9.
  static float CutDownPercent(double load);

private:
  TLoadSource mLoadSource;
  TLoadRing mRing{};
  float mAverageLoad = 0.0f;
  float mPeakLoad = 0.0f;
};
