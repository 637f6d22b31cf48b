#pragma once

// TExciterDeviceView: the view of the "Exciter": the band graph with the two crossover values
// below it, the "High" / "Mid" / "Low" switch, and one settings page per band of which only the
// band in "mVisibleBand" is shown. A page holds the band's "Stereo" / "Mid & Side" switch and
// either the stereo sharpness and amount or the mid and side ones, as the band's mode says.
// The visible band and the modes live in the document, so the graph, the band switch, undo and
// automation all drive the pages through the same notifiers. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TExciterDevice;
class TExciterResponseView;
class TObservable;
class TRowRack;
class TViewPair;
template <class T>
class TLinkedViewValue;
template <class T>
class TSwitchButtonField;

class TExciterDeviceView : public TFilterDeviceView {
public:
  static constexpr int kBands = 3;
  static constexpr int kGraphWidth = 240;
  static constexpr int kGraphHeight = 72;

  explicit TExciterDeviceView(TExciterDevice* device);
  ~TExciterDeviceView() override;

  // The band switch's button: 0 "High" (band 2) to 2 "Low" (band 0).
  int VisibleBandButton() const;
  void SetVisibleBandButton(int index);

  TExciterResponseView* Graph() const { return mGraph.Get(); }
  TSwitchButtonField<int>* BandSwitch() const { return mBandSwitch.Get(); }
  TColumnRack* Page(int band) const { return mPages[band].Get(); }
  TViewPair* ModeRow(int band) const { return mModeRows[band].Get(); }
  TSwitchButtonField<float>* ModeSwitch(int band) const { return mModeSwitches[band].Get(); }
  TRowRack* StereoRow(int band) const { return mStereoRows[band].Get(); }
  TRowRack* MidSideRow(int band) const { return mMidSideRows[band].Get(); }

private:
  TPtr<TColumnRack> BuildPage(TExciterDevice& device, int band);
  void UpdateBandModeRows(int band, int code);
  void UpdateLowModeRows(TObservable* sender, int code);
  void UpdateMidModeRows(TObservable* sender, int code);
  void UpdateHighModeRows(TObservable* sender, int code);
  void UpdateVisibleBandPage();

  TPtr<TExciterDevice> mDevice;
  TPtr<TExciterResponseView> mGraph;
  TLinkedViewValue<int>* mBandButton = nullptr;
  TPtr<TSwitchButtonField<int>> mBandSwitch;
  TPtr<TViewPair> mModeRows[kBands];
  TPtr<TSwitchButtonField<float>> mModeSwitches[kBands];
  TPtr<TColumnRack> mPages[kBands];
  TPtr<TRowRack> mStereoRows[kBands];
  TPtr<TRowRack> mMidSideRows[kBands];
};
