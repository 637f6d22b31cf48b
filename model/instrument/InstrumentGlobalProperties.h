#pragma once

// TInstrumentGlobalProperties: the instrument-wide settings. This form holds the eleven macros:
// the eight host macros 0 to 7 and the controller macros -1 (pitch bend), -2 (modulation
// wheel) and -3 (channel pressure), with the mapping upkeep over all of them.

#include "base/core/Ptr.h"
#include "base/values/Range.h"
#include "document/DocumentNode.h"
#include "model/instrument/InstrumentMacroParameter.h"

#include <array>

class TInstrumentGlobalProperties : public TDocumentNode {
public:
  static constexpr int kNumberOfMacros = 8;
  static constexpr int kFirstMacroIndex = -3;
  static constexpr int kLastMacroIndex = kNumberOfMacros - 1;

  TInstrumentGlobalProperties();
  ~TInstrumentGlobalProperties() override;

  // 0 to 7 the macros, -1 to -3 the controller macros; null for any other index.
  TInstrumentMacroParameter* GetMacro(int index) const;

  // Every macro, in index order -3 to 7: modulation-set mappings of the set move their
  // devices inside the range by delta.
  void ShiftModulationSetDeviceMappings(int setIndex, const TRange<int>& range, int delta);

private:
  std::array<TPtr<TInstrumentMacroParameter>, kNumberOfMacros> mMacros;
  TPtr<TInstrumentMacroParameter> mpPitchBendMacro;
  TPtr<TInstrumentMacroParameter> mpModulationWheelMacro;
  TPtr<TInstrumentMacroParameter> mpChannelPressureMacro;
};
