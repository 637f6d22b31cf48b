#pragma once

// TSubChainDeviceMacroMapping: one destination of a sub-chain device's macro: a parameter of
// the holding device itself (chain and device index -2) or of a device in one of its inner
// chains (chain index, device index), by its index in the device's parameter list, and how the
// macro's value reaches it (mMin at macro 0, mMax at macro 100, through the mScaling curve;
// mMin above mMax runs backwards). -1 in an index means none. The indices are resolved on every
// use: a mapping that points nowhere stays and addresses nothing. Saved and undoable; GUI
// thread.

#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"

class TFilterDevice;
class TFilterDeviceParameter;

class TSubChainDeviceMacroMapping : public TDocumentNode {
public:
  // The indices of the holding device itself.
  static constexpr int kHoldingDevice = -2;

  TSubChainDeviceMacroMapping();

  // Null when the indices reach no device (or no parameter).
  TFilterDevice* GetDestinationDevice() const;
  TFilterDeviceParameter* GetDestinationParameter() const;
  // Points the mapping at a parameter of the macro's holding device or of a device in one of
  // its inner chains; -1 indices for a parameter elsewhere. The macro is a parameter of the
  // holding device (TSubChainDeviceMacroParameter).
  void SetDestination(const TFilterDeviceParameter* macro, const TFilterDeviceParameter* parameter);

  TObservableBaseType<int> mDestChainIndex{-1};
  TObservableBaseType<int> mDestDeviceIndex{-1};
  TObservableBaseType<int> mDestParameterIndex{-1};
  TObservableBaseType<float> mMin{0.0f};
  TObservableBaseType<float> mMax{1.0f};
  TObservableEnum<TAudioTypes::TSignalScaling> mScaling{TAudioTypes::kSignalScalingLinear};
};
