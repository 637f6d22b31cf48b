#pragma once

// TDelayDeviceView: the view of "Delay". The slider column shows five sliders in either mode:
// "L Delay" and "R Delay" while free, "L Offset" and "R Offset" while "Line Sync" is on (from
// 0.5), then the feedbacks and "Send". The side panel holds the "Line Sync" toggle, the two
// sync times in lines, the output pans and "Mute Dry". While free, a "Set" button beside each
// sync time turns it into the delay it lasts at the engine's current tempo; while synced the
// sync times' automation indicators take the buttons' places. Nothing is rebuilt on a mode
// change.
//
// "Set" rounds the sync time half away from zero to whole lines and writes lines x samples per
// line / (sample rate / 1000), rounded and clamped to 1 .. 2000 ms, into the delay's audio
// value: one undo step. Without a running engine behind the timing door the panel was handed, or
// while its rate or line length is not a finite positive number (before the host has set a
// rate), "Set" changes nothing.
// GUI thread only.

#include "model/hooks/Door.h"
#include "views/devices/FilterDeviceView.h"

#include <optional>

class TButton;
class TColumnRack;
class TDelayDevice;
class TEngineTiming;
class TFilterDeviceParameter;
class TFilterDeviceSlider;

// The engine's line timing as the GUI reads it.
struct TDelayLineTiming {
  double mSampleRate = 0.0;
  double mSamplesPerLine = 0.0;
};
// The running engine's timing; zeros without one.
TDelayLineTiming CurrentDelayLineTiming(const TDoor<TEngineTiming>& timing);
// The milliseconds "Set" writes for the sync time, clamped to 1 .. maximumMs; none for a timing
// that is not finite and positive.
std::optional<float> DelayMillisecondsForSyncTime(float syncTimeLines, const TDelayLineTiming& timing,
                                                  double maximumMs = 2000.0);
// "Set": the sync time's audio value, as milliseconds at the running engine's timing, into the
// delay's audio value; nothing without a usable timing.
void WriteDelayFromSyncTime(const TDoor<TEngineTiming>& timing, TFilterDeviceParameter& syncTime,
                            TFilterDeviceParameter& delay, double maximumMs);

class TDelayDeviceView : public TFilterDeviceView {
public:
  static constexpr int kWidth = 410;
  static constexpr int kHeaderWidth = 214;

  explicit TDelayDeviceView(TDelayDevice* device);
  ~TDelayDeviceView() override;

  void SetLeftDelayFromSyncTime();
  void SetRightDelayFromSyncTime();
  // Keeps the timing door.
  void HandDoors(const TEditorDoors& doors) override;

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TButton* LeftSetButton() const { return mLeftSetButton.Get(); }
  TButton* RightSetButton() const { return mRightSetButton.Get(); }
  TView* LeftSyncIndicatorRack() const { return mLeftSyncIndicatorRack.Get(); }
  TView* RightSyncIndicatorRack() const { return mRightSyncIndicatorRack.Get(); }
  TFilterDeviceSlider* LeftDelaySlider() const { return mLeftDelaySlider.Get(); }
  TFilterDeviceSlider* RightDelaySlider() const { return mRightDelaySlider.Get(); }
  TFilterDeviceSlider* LeftOffsetSlider() const { return mLeftOffsetSlider.Get(); }
  TFilterDeviceSlider* RightOffsetSlider() const { return mRightOffsetSlider.Get(); }
  TView* Panel() const { return mPanel.Get(); }

private:
  TDelayDevice* Delay() const;
  void FollowLineSync();

  TPtr<TColumnRack> mSliderColumn;
  TPtr<TView> mPanel;
  TPtr<TButton> mLeftSetButton;
  TPtr<TButton> mRightSetButton;
  TPtr<TView> mLeftSyncIndicatorRack;
  TPtr<TView> mRightSyncIndicatorRack;
  TPtr<TFilterDeviceSlider> mLeftDelaySlider;
  TPtr<TFilterDeviceSlider> mRightDelaySlider;
  TPtr<TFilterDeviceSlider> mLeftOffsetSlider;
  TPtr<TFilterDeviceSlider> mRightOffsetSlider;
  TDoor<TEngineTiming> mTiming;
};
