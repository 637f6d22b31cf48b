#pragma once

// TInstrumentMacroDeviceView: the panel of "*Instr. Macros". Left to right: the modulation
// wheel (a mini slider that stays where it is left) over the channel pressure LED slider (it
// springs back to 0 on release), the pitch bend slider (bipolar, springs back to the centre),
// then the eight macros as a name label, a rotary and a value field. In the header line: the
// instrument row ("Instr.", the hexadecimal number box and the instrument's name) unless the
// device sits in an instrument's sample effect chain (whose instrument it then controls), and
// the phrase program chooser.
//
// The linked instrument's macro names, their mappings and its phrases have no notifications
// this view could rely on: a 1000 ms GUI timer and every change of the linked instrument run
// RefreshFromInstrument. Macros the instrument maps are drawn in "Strong_Body_Font"; when it
// maps some, only those stay enabled. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "views/devices/FilterDeviceView.h"

#include <array>
#include <vector>

class TFilterDeviceMiniSlider;
class TFilterDeviceRotary;
class TInstrumentMacroDevice;
class TKorvaneInstrument;
class TObservable;
class TPopUpMenu;
class TRowRack;
class TColumnRack;
class TTextView;
template <class T>
class TConstLinkedViewValue;
template <class T>
class TLedSliderView;
template <class T>
class TValueBox;
template <class T>
class TValueField;

class TInstrumentMacroDeviceView : public TFilterDeviceView {
public:
  static constexpr int kMacroCount = 8;
  static constexpr int kRefreshMilliseconds = 1000;

  explicit TInstrumentMacroDeviceView(TInstrumentMacroDevice* device);
  ~TInstrumentMacroDeviceView() override;

  void UpdateMacroControls();
  void UpdatePhraseProgramEntries();
  // The two above and the device's parameter names, in order.
  void RefreshFromInstrument();

  TInstrumentMacroDevice* MacroDevice() const;
  // "None" without a linked instrument, "Untitled" for an empty display name.
  TString InstrumentName() const;

  TFilterDeviceMiniSlider* ModulationSlider() const { return mModulationSlider.Get(); }
  TFilterDeviceMiniSlider* PitchbendSlider() const { return mPitchbendSlider.Get(); }
  TLedSliderView<float>* ChannelPressureSlider() const { return mChannelPressureSlider.Get(); }
  TTextView* MacroLabel(int macro) const { return mMacroLabels[static_cast<size_t>(macro)].Get(); }
  TFilterDeviceRotary* MacroRotary(int macro) const { return mMacroRotaries[static_cast<size_t>(macro)].Get(); }
  TValueField<float>* MacroField(int macro) const { return mMacroFields[static_cast<size_t>(macro)].Get(); }
  TPopUpMenu* PhraseChooser() const { return mPhraseChooser.Get(); }
  // Null in a sample effect chain.
  TValueBox<int>* InstrumentBox() const { return mInstrumentBox.Get(); }
  TTextView* InstrumentNameView() const { return mInstrumentNameView.Get(); }
  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TRowRack* TopRow() const { return mTopRow.Get(); }

private:
  TPtr<TView> NewWheelColumn(TInstrumentMacroDevice& device);
  TPtr<TView> NewPitchbendColumn(TInstrumentMacroDevice& device);
  TPtr<TView> NewMacroColumn(TInstrumentMacroDevice& device, int macro);
  TPtr<TView> NewPhraseRow(TInstrumentMacroDevice& device);
  TKorvaneInstrument* LinkedInstrument() const;
  int PhraseProgram() const;
  void SetPhraseProgram(int program);

  TPtr<TFilterDeviceMiniSlider> mModulationSlider;
  TPtr<TFilterDeviceMiniSlider> mPitchbendSlider;
  TPtr<TLedSliderView<float>> mChannelPressureSlider;
  std::array<TPtr<TTextView>, kMacroCount> mMacroLabels;
  std::array<TPtr<TFilterDeviceRotary>, kMacroCount> mMacroRotaries;
  std::array<TPtr<TValueField<float>>, kMacroCount> mMacroFields;
  TPtr<TPopUpMenu> mPhraseChooser;
  TPtr<TValueBox<int>> mInstrumentBox;
  TPtr<TTextView> mInstrumentNameView;
  TPtr<TColumnRack> mMainColumn;
  TPtr<TRowRack> mTopRow;
  TConstLinkedViewValue<TKorvaneInstrument*>* mLinkedInstrument = nullptr;
  bool mTimerRegistered = false;
};
