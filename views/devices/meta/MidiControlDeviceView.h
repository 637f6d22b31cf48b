#pragma once

// TMidiControlDeviceView: the panel of "*Instr. MIDI Control". Unless the device sits in an
// instrument's sample effect chain, a row picks the linked instrument by its hexadecimal number
// and names it; below, the 35 controller rows in pages of five rows (the instrument row takes
// the first page's first row), with arrows that add and remove pages. A row is its control part
// (TMidiControlDeviceChartView) and the slider of the controller's value:
// - "CC" rows: the editable name and the controller number box (-1 reads "Off");
// - "PB", "CP" and "Prg" rows: a fixed label ("Pitchbend", "Pressure", "Prg-Change", in
//   parentheses while off) and an On/Off switch (On writes number 0, Off writes -1);
// - every row: the type chooser "PB", "CP", "CC", "Prg".
// A "PB" controller's slider shows -100 % .. 100 %, the others 0 .. 127; the device swaps the
// converters and the sliders follow. Every edit is an undo step of the device's document.
//
// The controller number boxes (shared with the "*Instr. MIDI-CC" panel) read typed text
// through their converter: -1 .. 127 or "Off"; a text that does not read or lies outside the
// range changes nothing, and a stored number outside the range shows clamped. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "views/devices/FilterDeviceView.h"

#include <array>
#include <functional>
#include <memory>

class TColumnRack;
class TFilterDevice;
class TFilterDeviceSlider;
class TMidiControlDevice;
class TObservable;
class TPageArrowButtons;
class TPopUpMenu;
class TRowRack;
class TTextField;
class TTextView;
template <class T>
class TObservableBaseType;
template <class T>
class TSwitchButton;
template <class T>
class TValueBox;
template <class T>
class TLinkedViewValue;

inline constexpr int kControllerNumberBoxWidth = 60;
inline constexpr int kControllerNameFieldWidth = 74;
inline constexpr int kControllerRowHeight = 18;

// The number box of a controller: -1 .. 127 as "%d", -1 as "Off", box style 1, 60 x 18.
TPtr<TValueBox<int>> NewControllerNumberBox(TObservableBaseType<int>& number);
// The name field of a controller (74 x 18, background style 27); the action runs when an edit
// starts.
TPtr<TTextField> NewControllerNameField(TObservableBaseType<TString>& name, std::function<void()> onEditStart);
// The controller row's value slider: its label reads "CC Value" but is hidden, value 40 and
// slider 152 wide.
TPtr<TFilterDeviceSlider> NewControllerValueSlider(TFilterDevice& device, int controller);
// The song instrument at the index: its display name, "Untitled" when that is empty; "None"
// when the index names no instrument.
TString ControllerInstrumentName(const TFilterDevice& device, int index);

class TMidiControlDeviceChartView : public TView {
public:
  static constexpr int kTypeChooserWidth = 50;

  TMidiControlDeviceChartView(TMidiControlDevice* device, int controller);
  ~TMidiControlDeviceChartView() override;

  // Shows the name and number for "CC", the label and switch for the other types.
  void UpdateRow();

  int Controller() const { return mController; }
  TTextView* NameLabel() const { return mNameLabel.Get(); }
  TTextField* NameField() const { return mNameField.Get(); }
  TValueBox<int>* NumberBox() const { return mNumberBox.Get(); }
  TSwitchButton<int>* EnableSwitch() const { return mEnableSwitch.Get(); }
  TPopUpMenu* TypeChooser() const { return mTypeChooser.Get(); }

private:
  int IsControllerOn() const;
  void SetControllerOn(int on);
  void OnRowChanged(TObservable* sender, int code);

  TPtr<TMidiControlDevice> mDevice;
  int mController;
  TPtr<TTextView> mNameLabel;
  TPtr<TTextField> mNameField;
  TPtr<TValueBox<int>> mNumberBox;
  TPtr<TSwitchButton<int>> mEnableSwitch;
  TLinkedViewValue<int>* mEnabledValue = nullptr;
  TPtr<TPopUpMenu> mTypeChooser;
};

class TMidiControlDeviceView : public TFilterDeviceView {
public:
  static constexpr int kControllerCount = 35;
  static constexpr int kWidth = 442;

  explicit TMidiControlDeviceView(TMidiControlDevice* device);
  ~TMidiControlDeviceView() override;

  void LayoutPages();
  // 8 with the instrument row, 7 without.
  int MaximumPages() const;
  // The stored page count clamped to 1 .. MaximumPages.
  int VisiblePages() const;
  TString InstrumentName() const;

  TMidiControlDevice* ControlDevice() const;
  TColumnRack* ColumnRack() const { return mColumnRack.Get(); }
  // Null in a sample effect chain.
  TRowRack* InstrumentRow() const { return mInstrumentRow.Get(); }
  TValueBox<int>* InstrumentBox() const { return mInstrumentBox.Get(); }
  TTextView* InstrumentNameView() const { return mInstrumentNameView.Get(); }
  TRowRack* Row(int controller) const { return mRows[static_cast<size_t>(controller)].Get(); }
  TMidiControlDeviceChartView* Chart(int controller) const { return mCharts[static_cast<size_t>(controller)].Get(); }
  TFilterDeviceSlider* Slider(int controller) const { return mSliders[static_cast<size_t>(controller)].Get(); }
  TPageArrowButtons& PageArrows() const { return *mPageArrows; }

private:
  void OnConvertersChanged();

  TPtr<TColumnRack> mColumnRack;
  TPtr<TRowRack> mInstrumentRow;
  TPtr<TValueBox<int>> mInstrumentBox;
  TPtr<TTextView> mInstrumentNameView;
  std::array<TPtr<TRowRack>, kControllerCount> mRows;
  std::array<TPtr<TMidiControlDeviceChartView>, kControllerCount> mCharts;
  std::array<TPtr<TFilterDeviceSlider>, kControllerCount> mSliders;
  std::unique_ptr<TPageArrowButtons> mPageArrows;
};
