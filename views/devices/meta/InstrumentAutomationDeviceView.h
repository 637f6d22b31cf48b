#pragma once

// TInstrumentAutomationDeviceView: the panel of "*Instr. Automation". Unless the device sits in
// an instrument's sample effect chain, a row picks the linked instrument by its hexadecimal
// number and names it; below, the 35 slot rows (TInstrumentAutomationSlider) in pages of five
// rows (the instrument row takes the first page's first row), with arrows that add and remove
// pages. Each slot row has a chooser of the hosted plug-in's parameters, a target switch that
// lets the next parameter touched in the plug-in's editor be chosen, the slot's slider and the
// plug-in's own text for the driven parameter's value.
//
// The plug-in's parameter names have no dependable notification: a 1000 ms GUI timer re-reads
// them while the panel is shown, and the choosers are refilled only when a name differs. An
// instrument index or a parameter number that names nothing shows "No plugin instrument
// selected", "No Parameter" and "No value", and the target switches are disabled. GUI thread
// only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceView.h"

#include <array>
#include <memory>
#include <vector>

class TAudioPlugin;
class TAudioPluginDevice;
class TColumnRack;
class TInstrumentAutomationDevice;
class TObservable;
class TPageArrowButtons;
class TPopUpMenu;
class TRowRack;
class TTextView;
template <class T>
class TConstLinkedViewValue;
template <class T>
class TObservableBaseType;
template <class T>
class TSwitchButton;
template <class T>
class TValueBox;

class TInstrumentAutomationSlider : public TFilterDeviceSlider {
public:
  static constexpr int kValueWidth = 80;
  static constexpr int kSliderWidth = 152;
  static constexpr int kLabelWidth = 120;
  static constexpr int kChooserWidth = 102;
  static constexpr int kSwitchSize = 18;

  TInstrumentAutomationSlider(TInstrumentAutomationDevice* device, TFilterDeviceParameter* parameter,
                              TObservableBaseType<int>* parameterNumber, int slot);
  ~TInstrumentAutomationSlider() override;

  // The plug-in's display text of the driven parameter and its unit, fitted to the value's
  // width; "No value" when there is no such parameter.
  TString ValueText() const override;
  void UpdateValueText();
  // The plug-in's parameter names as the chooser's entries.
  void SetParameterNames(const std::vector<TString>& names);

  bool IsTargetEnabled() const;
  bool IsTargetOn() const;
  void SetTargetOn(bool on);

  int Slot() const { return mSlot; }
  int ParameterNumber() const;
  TPopUpMenu* Chooser() const { return mChooser.Get(); }
  TSwitchButton<bool>* TargetSwitch() const { return mTargetSwitch.Get(); }

private:
  TPtr<TInstrumentAutomationDevice> mDevice;
  TWeakPtr<TObservableBaseType<int>> mParameterNumber;
  int mSlot;
  TPtr<TPopUpMenu> mChooser;
  TPtr<TSwitchButton<bool>> mTargetSwitch;
};

class TInstrumentAutomationDeviceView : public TFilterDeviceView {
public:
  static constexpr int kSlotCount = 35;
  static constexpr int kRowsPerPage = 5;
  static constexpr int kRefreshMilliseconds = 1000;
  static constexpr int kWidth = 442;

  explicit TInstrumentAutomationDeviceView(TInstrumentAutomationDevice* device);
  ~TInstrumentAutomationDeviceView() override;

  void OnVisibilityChanged() override;

  void LayoutPages();
  void Refresh();
  // The plug-in device the linked instrument plays, when it holds a loaded plug-in.
  TAudioPluginDevice* LinkedPluginDevice() const;
  TAudioPlugin* LinkedPlugin() const;
  // The linked instrument's name, or "No plugin instrument selected".
  TString InstrumentName() const;
  // 8 with the instrument row, 7 without.
  int MaximumPages() const;
  // The stored page count clamped to 1 .. MaximumPages.
  int VisiblePages() const;

  TInstrumentAutomationDevice* AutomationDevice() const;
  TInstrumentAutomationSlider* SlotRow(int slot) const { return mSlots[static_cast<size_t>(slot)].Get(); }
  TColumnRack* ColumnRack() const { return mColumnRack.Get(); }
  // Null in a sample effect chain.
  TRowRack* InstrumentRow() const { return mInstrumentRow.Get(); }
  TValueBox<int>* InstrumentBox() const { return mInstrumentBox.Get(); }
  TTextView* InstrumentNameView() const { return mInstrumentNameView.Get(); }
  TPageArrowButtons& PageArrows() const { return *mPageArrows; }
  const std::vector<TString>& ParameterNames() const { return mParameterNames; }

private:
  void OnTimer();
  void OnLinkedPluginChanged();
  void OnPluginParameterChanged(TObservable* sender, int code);
  void WatchPlugin(TAudioPlugin* plugin);

  TPtr<TColumnRack> mColumnRack;
  TPtr<TRowRack> mInstrumentRow;
  TPtr<TValueBox<int>> mInstrumentBox;
  TPtr<TTextView> mInstrumentNameView;
  std::array<TPtr<TInstrumentAutomationSlider>, kSlotCount> mSlots;
  std::unique_ptr<TPageArrowButtons> mPageArrows;
  std::vector<TString> mParameterNames;
  TWeakPtr<TAudioPlugin> mWatchedPlugin;
  TConstLinkedViewValue<TAudioPlugin*>* mLinkedPlugin = nullptr;
  bool mTimerRegistered = false;
};
