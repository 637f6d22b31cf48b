#pragma once

// TInstrumentGlobalProperties: the settings of a whole instrument. This form holds its eight
// macros, saved as "Macro0" to "Macro7".
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"

#include <array>

class TInstrumentMacroParameter;

class TInstrumentGlobalProperties : public TDocumentNode {
public:
  static constexpr int kMacroCount = 8;

  TInstrumentGlobalProperties();
  ~TInstrumentGlobalProperties() override;

  // Null outside 0..7.
  TInstrumentMacroParameter* GetMacro(int index) const;

private:
  std::array<TPtr<TInstrumentMacroParameter>, kMacroCount> mMacros;
};
