#pragma once

// The views of the modulation kinds whose editing is a handful of device parameters: a column
// of parameter widgets that wraps into a new column below y = 90, for some kinds a meter of
// the device's current output beside it, and the modulation frame around both.
//
// | View                                        | Column                                   | Meter            |
// |---------------------------------------------|------------------------------------------|------------------|
// | TSampleOperandModulationDeviceView          | Value                                    | none             |
// | TSampleVelocityTrackingModulationDeviceView | Mode (Clamp, Scale), Min, Max            | follows mBipolar |
// | TSampleKeyTrackingModulationDeviceView      | Min, Max                                 | follows mBipolar |
// | TSampleLfoModulationDeviceView              | Mode (wave pictures), Frequency,         | follows mBipolar |
// |                                             | Amplitude, Phase, Delay                  |                  |
// | TSampleFaderModulationDeviceView            | Scaling (curve pictures), From, To,      | none             |
// |                                             | Duration, Delay                          |                  |
// | TSampleAutoAmpModulationDeviceView          | Attack, Release, Amount                  | always unipolar  |
// | TSampleAhdsrModulationDeviceView            | five rows: name, scaling box or "---",   | none             |
// |                                             | slider                                   |                  |
// | TSampleMixerModulationDeviceView            | a text only; no header, no operators     | none             |
//
// Every widget edits the device's parameters or document values, so each edit is one undo step
// of the device's document. The meters read what the audio side publishes through the device's
// monitor tap, once per update pass. GUI thread only.

#include "base/core/Ptr.h"
#include "views/modulation/SampleModulationDeviceView.h"

class TColumnRack;
class TRowRack;
class TSampleAhdsrModulationDevice;
class TSampleAutoAmpModulationDevice;
class TSampleFaderModulationDevice;
class TSampleKeyTrackingModulationDevice;
class TSampleLfoModulationDevice;
class TSampleMixerModulationDevice;
class TSampleModulationMeterView;
class TSampleModulationMonitorTap;
class TSampleOperandModulationDevice;
class TSampleVelocityTrackingModulationDevice;

// What the parameter kinds share: the wrapping column, the optional meter row, and the frame
// built around them.
class TSampleParameterModulationDeviceView : public TSampleModulationDeviceView {
public:
  static constexpr int kColumnWrapLength = 90;
  static constexpr int kChoiceLabelWidth = 60;
  static constexpr int kChoiceWidth = 178;
  static constexpr int kRowHeight = 18;

  TColumnRack* ParameterColumn() const { return mColumn.Get(); }
  // Null for kinds without a meter.
  TSampleModulationMeterView* Meter() const { return mMeter.Get(); }
  TRowRack* MeterRow() const { return mMeterRow.Get(); }

protected:
  explicit TSampleParameterModulationDeviceView(TSampleModulationDevice* device);

  // A meter of the tap's value beside the column; a meter that follows polarity switches to
  // the middle line while the device is bipolar. Before FinishBuild.
  void AddMeter(TSampleModulationMonitorTap& tap, bool followsPolarity);
  // The frame around column and meter, and both placed in the content area.
  void FinishBuild();

  TPtr<TColumnRack> mColumn;

private:
  float PublishedValue();
  void OnBipolarChanged(TObservable* sender, int code);

  TSampleModulationMonitorTap* mTap = nullptr;
  TPtr<TSampleModulationMeterView> mMeter;
  TPtr<TRowRack> mMeterRow;
};

class TSampleOperandModulationDeviceView : public TSampleParameterModulationDeviceView {
public:
  explicit TSampleOperandModulationDeviceView(TSampleOperandModulationDevice* device);
};

class TSampleVelocityTrackingModulationDeviceView : public TSampleParameterModulationDeviceView {
public:
  explicit TSampleVelocityTrackingModulationDeviceView(TSampleVelocityTrackingModulationDevice* device);

private:
  TPtr<TSampleVelocityTrackingModulationDevice> mDevice;
};

class TSampleKeyTrackingModulationDeviceView : public TSampleParameterModulationDeviceView {
public:
  explicit TSampleKeyTrackingModulationDeviceView(TSampleKeyTrackingModulationDevice* device);

private:
  TPtr<TSampleKeyTrackingModulationDevice> mDevice;
};

class TSampleLfoModulationDeviceView : public TSampleParameterModulationDeviceView {
public:
  explicit TSampleLfoModulationDeviceView(TSampleLfoModulationDevice* device);

private:
  TPtr<TSampleLfoModulationDevice> mDevice;
};

class TSampleFaderModulationDeviceView : public TSampleParameterModulationDeviceView {
public:
  explicit TSampleFaderModulationDeviceView(TSampleFaderModulationDevice* device);
};

class TSampleAutoAmpModulationDeviceView : public TSampleParameterModulationDeviceView {
public:
  explicit TSampleAutoAmpModulationDeviceView(TSampleAutoAmpModulationDevice* device);

private:
  TPtr<TSampleAutoAmpModulationDevice> mDevice;
};

class TSampleAhdsrModulationDeviceView : public TSampleParameterModulationDeviceView {
public:
  static constexpr int kNameWidth = 48;
  static constexpr int kCompanionWidth = 70;

  explicit TSampleAhdsrModulationDeviceView(TSampleAhdsrModulationDevice* device);
};

class TSampleMixerModulationDeviceView : public TSampleParameterModulationDeviceView {
public:
  explicit TSampleMixerModulationDeviceView(TSampleMixerModulationDevice* device);

  bool HasHeader() const override { return false; }

private:
  TPtr<TSampleMixerModulationDevice> mDevice;
};
