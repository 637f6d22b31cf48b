#include "model/instrument/InstrumentGlobalProperties.h"

#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "model/instrument/InstrumentMacroParameter.h"

TInstrumentGlobalProperties::TInstrumentGlobalProperties() {
  for (int index = 0; index < kMacroCount; ++index) {
    mMacros[index] = new TInstrumentMacroParameter(TString(u"Macro ") + IntToString(index + 1), index);
    AddNodeMember(mMacros[index].Get(), TString(u"Macro") + IntToString(index), kXmlReadWrite | kUndoable);
  }
  InitTypeName();
}

TInstrumentGlobalProperties::~TInstrumentGlobalProperties() = default;

TInstrumentMacroParameter* TInstrumentGlobalProperties::GetMacro(int index) const {
  return index >= 0 && index < kMacroCount ? mMacros[index].Get() : nullptr;
}
