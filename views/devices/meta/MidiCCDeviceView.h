#pragma once

// TMidiCCDeviceView: the panel of the old "*Instr. MIDI-CC" device, built like the
// "*Instr. MIDI Control" panel (MidiControlDeviceView.h) with 14 controllers that are all
// control changes: the optional instrument row ("Instr."), then per controller its control part
// (TMidiCCDeviceChartView: the name field, "CC No." and the number box, -1 reading "Off") and
// the 0 .. 127 slider of its value, in pages of five rows, at most three pages. A number of -1
// disables the controller, which the device then names "Disabled". Every edit is an undo step
// of the device's document. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "views/devices/FilterDeviceView.h"

#include <array>
#include <memory>

class TColumnRack;
class TFilterDeviceSlider;
class TMidiCCDevice;
class TObservable;
class TPageArrowButtons;
class TRowRack;
class TTextField;
class TTextView;
template <class T>
class TValueBox;

class TMidiCCDeviceChartView : public TView {
public:
  static constexpr int kNumberLabelWidth = 50;

  TMidiCCDeviceChartView(TMidiCCDevice* device, int controller);
  ~TMidiCCDeviceChartView() override;

  int Controller() const { return mController; }
  TTextField* NameField() const { return mNameField.Get(); }
  TValueBox<int>* NumberBox() const { return mNumberBox.Get(); }

private:
  void OnNumberChanged();

  TPtr<TMidiCCDevice> mDevice;
  int mController;
  TPtr<TTextField> mNameField;
  TPtr<TValueBox<int>> mNumberBox;
};

class TMidiCCDeviceView : public TFilterDeviceView {
public:
  static constexpr int kControllerCount = 14;
  static constexpr int kMaximumPages = 3;

  explicit TMidiCCDeviceView(TMidiCCDevice* device);
  ~TMidiCCDeviceView() override;

  void LayoutPages();
  // The stored page count clamped to 1 .. 3.
  int VisiblePages() const;
  TString InstrumentName() const;

  TMidiCCDevice* CCDevice() const;
  TColumnRack* ColumnRack() const { return mColumnRack.Get(); }
  // Null in a sample effect chain.
  TRowRack* InstrumentRow() const { return mInstrumentRow.Get(); }
  TTextView* InstrumentNameView() const { return mInstrumentNameView.Get(); }
  TRowRack* Row(int controller) const { return mRows[static_cast<size_t>(controller)].Get(); }
  TMidiCCDeviceChartView* Chart(int controller) const { return mCharts[static_cast<size_t>(controller)].Get(); }
  TFilterDeviceSlider* Slider(int controller) const { return mSliders[static_cast<size_t>(controller)].Get(); }
  TPageArrowButtons& PageArrows() const { return *mPageArrows; }

private:
  TPtr<TColumnRack> mColumnRack;
  TPtr<TRowRack> mInstrumentRow;
  TPtr<TTextView> mInstrumentNameView;
  std::array<TPtr<TRowRack>, kControllerCount> mRows;
  std::array<TPtr<TMidiCCDeviceChartView>, kControllerCount> mCharts;
  std::array<TPtr<TFilterDeviceSlider>, kControllerCount> mSliders;
  std::unique_ptr<TPageArrowButtons> mPageArrows;
};
