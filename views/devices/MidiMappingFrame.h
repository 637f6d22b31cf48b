#pragma once

// TMidiMappingFrame: the overlay that shows the MIDI mappable targets of the device views while
// the mapping mode is on. One target may be selected: the parameter the user clicked, whose
// mappings the editor's Delete key removes. In the macro mapping mode the overlay may set a
// removal hook that runs before the mappings go (it removes the macro's own assignment).
//
//   if (TMidiMappingFrame* overlay = TMidiMappingFrame::Instance(); overlay && overlay->SelectedParameter()) {
//     overlay->SelectedParameter()->RemoveMidiMapping();
//     overlay->ClearSelection();
//   }
//
// GUI thread only.

#include "base/core/ReferenceCountable.h"
#include "base/core/Singleton.h"
#include "base/core/WeakPtr.h"
#include "model/devices/FilterDeviceParameter.h"
#include "views/ViewsGlobalStorageSlots.h"

#include <functional>

class TMidiMappingFrame : public TReferenceCountable, public TGloballyAccessible<TMidiMappingFrame> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotMidiMappingFrame;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotMidiMappingFramePrevious;

  TMidiMappingFrame() = default;
  ~TMidiMappingFrame() override = default;

  // The selected target's parameter, or null (none selected, or the parameter died).
  TFilterDeviceParameter* SelectedParameter() const { return mpSelectedParameter.Get(); }
  bool HasSelectedTarget() const { return SelectedParameter() != nullptr; }
  void SelectParameter(TFilterDeviceParameter* parameter) { mpSelectedParameter = parameter; }
  void ClearSelection() { mpSelectedParameter = nullptr; }

  // Runs before the selected target's mappings are removed in the macro mapping mode; empty
  // when the overlay set none.
  std::function<void()> mRemovalHook;

private:
  TWeakPtr<TFilterDeviceParameter> mpSelectedParameter;
};
