#pragma once

// TSampleModulationDeviceView: the device frame of one device of a sample modulation set. It
// adds what every modulation kind shares to the frame of TFilterDeviceView: a side panel at the
// left edge with the operator column ("+", "-", "*", "/") that combines the device's output
// with the devices before it, a bipolar switch and, for kinds with a time base, a tempo-sync
// switch in the content's top right corner. The header has no preset compare or stepping
// controls.
//
// Kind views build their own controls first, then the frame with the width they need:
//
//   TSampleOperandModulationDeviceView::TSampleOperandModulationDeviceView(TSampleOperandModulationDevice* d)
//       : TSampleModulationDeviceView(d) {
//     ...column of sliders...
//     BuildModulationFrame(column->Width());
//   }
//
// The switches edit the device's document values, so each click is one undo step and every
// view of the device follows. GUI thread only.

#include "base/core/Ptr.h"
#include "model/hooks/Door.h"
#include "views/devices/FilterDeviceView.h"

class TEnginePlayPositions;
class TSampleModulationDevice;
template <class T>
class TLinkedViewValue;
template <class T>
class TSwitchButton;
template <class T>
class TSwitchButtonField;

class TSampleModulationDeviceView : public TFilterDeviceView {
public:
  static constexpr int kSidePanelWidth = 30;
  static constexpr int kOperatorColumnWidth = 24;
  // The header leaves room for the frame buttons and the bipolar switch, and the sync switch
  // (20 px and a 2 px gap) where the kind has one.
  static constexpr int kHeaderReserve = 114;
  static constexpr int kHeaderReserveWithSync = 136;
  static constexpr int kSwitchWidth = 20;
  static constexpr int kSwitchHeight = 18;
  static constexpr int kSwitchStyle = 5;
  // Where the kinds put their controls in the content area: below the header row.
  static constexpr int kControlsTop = 26;

  explicit TSampleModulationDeviceView(TSampleModulationDevice* device);

  bool HasPresetControls() const override { return false; }
  // Adds the bipolar switch and, for a kind with a time base, the sync switch.
  void OnFrameBuilt() override;
  // Keeps the door to the engine's play positions, which the envelope kinds' play cursors read.
  void HandDoors(const TEditorDoors& doors) override;

  TSampleModulationDevice* ModulationDevice() const;
  // Null until the frame is built (the operator field also for kinds without one).
  TSwitchButtonField<int>* OperatorField() const { return mOperatorField.Get(); }
  TSwitchButton<bool>* BipolarSwitch() const { return mBipolarSwitch.Get(); }
  // Null for kinds without a time base.
  TSwitchButton<bool>* SyncSwitch() const { return mSyncSwitch.Get(); }

protected:
  // The frame with the side panel and its operator column around a content of the width.
  void BuildModulationFrame(int contentWidth);
  const TDoor<TEnginePlayPositions>& PlayPositions() const { return mPlayPositions; }

private:
  bool SyncSwitchState();
  void SetSyncSwitchState(bool on);

  TPtr<TSwitchButtonField<int>> mOperatorField;
  TPtr<TSwitchButton<bool>> mBipolarSwitch;
  TPtr<TSwitchButton<bool>> mSyncSwitch;
  TDoor<TEnginePlayPositions> mPlayPositions;
};
