#pragma once

// The views of the first-generation modulation effects: each shows its first five parameters
// as a wrapping slider column on the left and the rest in a framed panel of compact controls
// (auto-labelled mini sliders, a filter type menu, a value box) on the right.
// - TChorusDeviceView ("Chorus") and TFlangerDeviceView ("Flanger"): "Phase", the filter type
//   menu (the twenty filter types without "None": entry n is the value n) and the filter's
//   frequency and resonance. A type change makes the device rename and re-convert those two;
//   the view then replaces just their two columns, at the end of the panel. The header is
//   narrowed by the panel (column width - panel width + 4).
// - TPhaserDeviceView ("Phaser"): "Phase" and the "Stages" value box, whose converter steps by
//   whole stages in every control of that parameter; the header keeps its default width.
// Every control edits the device's parameters, each edit one undo step. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TChorusDevice;
class TColumnRack;
class TFilterDeviceParameter;
class TFilterDevicePopUpMenu;
class TFilterDeviceValueBox;
class TFlangerDevice;
class TObservableBang;
class TPhaserDevice;

// The phasers' "Stages" block: the label above the value box (stepping by whole stages, set
// on the parameter's converter) with its automation indicator.
TPtr<TColumnRack> NewPhaserStagesBlock(TFilterDeviceParameter& parameter, TPtr<TFilterDeviceValueBox>& box);

// What the chorus and the flanger views share; they differ only in the panel's margins.
class TFilteredModulationDeviceView : public TFilterDeviceView {
public:
  struct TParameters {
    std::vector<TFilterDeviceParameter*> mSliders;
    TFilterDeviceParameter* mPhase = nullptr;
    TFilterDeviceParameter* mFilterType = nullptr;
    TFilterDeviceParameter* mFilterFreq = nullptr;
    TFilterDeviceParameter* mFilterResonance = nullptr;
    TObservableBang* mFilterParametersChanged = nullptr;
  };
  struct TMargins {
    int mLeft, mRight, mTop, mBottom;
  };

  ~TFilteredModulationDeviceView() override;

  // The twenty filter types, "LP 2x2 Pole" first.
  static std::vector<TString> FilterTypeEntries();

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TColumnRack* Panel() const { return mPanel.Get(); }
  TColumnRack* PhaseColumn() const { return mPhaseColumn.Get(); }
  TFilterDevicePopUpMenu* FilterTypeMenu() const { return mFilterTypeMenu.Get(); }
  TColumnRack* FilterFreqColumn() const { return mFilterFreqColumn.Get(); }
  TColumnRack* FilterResonanceColumn() const { return mFilterResonanceColumn.Get(); }

protected:
  TFilteredModulationDeviceView(TFilterDevice* device, const TParameters& parameters, const TMargins& margins);

private:
  void RebuildFilterParameterColumns(TObservable* sender, int code);

  TParameters mParameters;
  TPtr<TColumnRack> mSliderColumn;
  TPtr<TColumnRack> mPanel;
  TPtr<TColumnRack> mPhaseColumn;
  TPtr<TFilterDevicePopUpMenu> mFilterTypeMenu;
  TPtr<TColumnRack> mFilterFreqColumn;
  TPtr<TColumnRack> mFilterResonanceColumn;
};

class TChorusDeviceView : public TFilteredModulationDeviceView {
public:
  explicit TChorusDeviceView(TChorusDevice* device);
};

class TFlangerDeviceView : public TFilteredModulationDeviceView {
public:
  explicit TFlangerDeviceView(TFlangerDevice* device);
};

class TPhaserDeviceView : public TFilterDeviceView {
public:
  explicit TPhaserDeviceView(TPhaserDevice* device);

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TColumnRack* Panel() const { return mPanel.Get(); }
  TFilterDeviceValueBox* StagesBox() const { return mStagesBox.Get(); }

private:
  TPtr<TColumnRack> mSliderColumn;
  TPtr<TColumnRack> mPanel;
  TPtr<TFilterDeviceValueBox> mStagesBox;
};
