#pragma once

// TAnalogFilterDeviceView: the view of "Analog Filter": the model chooser ("2P K35", "2P Moog",
// "4P Moog", "4P Diode"), three filter-type buttons (LowPass, BandPass, HighPass) and the
// sliders "Cutoff", "Resonance", "Inertia" and "Drive" on the left; the oversampling chooser
// above the response graph on the right.
//
// The diode ladder is low-pass only: while the model is "4P Diode" the BandPass and HighPass
// buttons are disabled and LowPass shows chosen, whatever "Type" holds. The buttons show through
// a linked value and never write "Type" for that, so switching back shows the stored type
// again. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TAnalogFilterDevice;
class TAnalogFilterResponseView;
class TColumnRack;
class TObservable;
class TPopUpMenu;
template <class T>
class TLinkedViewValue;
template <class T>
class TSwitchButtonField;

class TAnalogFilterDeviceView : public TFilterDeviceView {
public:
  static constexpr int kModelChooserWidth = 95;
  static constexpr int kTypeFieldWidth = 69;

  explicit TAnalogFilterDeviceView(TAnalogFilterDevice* device);
  ~TAnalogFilterDeviceView() override;

  // BandPass and HighPass enabled unless the model is "4P Diode"; the shown type follows.
  void UpdateTypeButtons();

  // The type the buttons show: LowPass for "4P Diode", else "Type" to the nearest whole.
  int ShownType() const;

  TColumnRack* LeftColumn() const { return mLeftColumn.Get(); }
  TColumnRack* RightColumn() const { return mRightColumn.Get(); }
  TPopUpMenu* ModelChooser() const { return mModelChooser.Get(); }
  TPopUpMenu* OversamplingChooser() const { return mOversamplingChooser.Get(); }
  TSwitchButtonField<int>* TypeField() const { return mTypeField.Get(); }
  TAnalogFilterResponseView* Graph() const { return mGraph.Get(); }

private:
  TAnalogFilterDevice* AnalogFilter() const;
  void SetType(int type);
  void OnTypeEdited(int code);

  TPtr<TColumnRack> mLeftColumn;
  TPtr<TColumnRack> mRightColumn;
  TPtr<TPopUpMenu> mModelChooser;
  TPtr<TPopUpMenu> mOversamplingChooser;
  TPtr<TSwitchButtonField<int>> mTypeField;
  TPtr<TAnalogFilterResponseView> mGraph;
  // Owned by the view (linked values die with their view).
  TLinkedViewValue<int>* mShownType = nullptr;
};
