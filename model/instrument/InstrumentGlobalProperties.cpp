#include "model/instrument/InstrumentGlobalProperties.h"

#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "model/instrument/InstrumentParameterMapping.h"

TInstrumentGlobalProperties::TInstrumentGlobalProperties()
    : mpPitchBendMacro(new TInstrumentMacroParameter()),
      mpModulationWheelMacro(new TInstrumentMacroParameter()),
      mpChannelPressureMacro(new TInstrumentMacroParameter()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  for (int i = 0; i < kNumberOfMacros; ++i) {
    mMacros[static_cast<std::size_t>(i)] = TPtr<TInstrumentMacroParameter>(new TInstrumentMacroParameter());
    AddNodeMember(mMacros[static_cast<std::size_t>(i)].Get(), TString(u"Macro") + IntToString(i), kSavedAndUndone);
  }
  AddNodeMember(mpPitchBendMacro.Get(), MemberNameToElementName(TString(u"mpPitchBendMacro")), kSavedAndUndone);
  AddNodeMember(mpModulationWheelMacro.Get(), MemberNameToElementName(TString(u"mpModulationWheelMacro")),
                kSavedAndUndone);
  AddNodeMember(mpChannelPressureMacro.Get(), MemberNameToElementName(TString(u"mpChannelPressureMacro")),
                kSavedAndUndone);
  InitTypeName();
}

TInstrumentGlobalProperties::~TInstrumentGlobalProperties() = default;

TInstrumentMacroParameter* TInstrumentGlobalProperties::GetMacro(int index) const {
  if (index >= 0 && index < kNumberOfMacros) {
    return mMacros[static_cast<std::size_t>(index)].Get();
  }
  switch (index) {
    case -1:
      return mpPitchBendMacro.Get();
    case -2:
      return mpModulationWheelMacro.Get();
    case -3:
      return mpChannelPressureMacro.Get();
    default:
      return nullptr;
  }
}

void TInstrumentGlobalProperties::ShiftModulationSetDeviceMappings(int setIndex, const TRange<int>& range,
                                                                   int delta) {
  for (int index = kFirstMacroIndex; index <= kLastMacroIndex; ++index) {
    GetMacro(index)->ShiftDeviceMappings(TInstrumentParameterMapping::kChainTypeModulationSet, setIndex, range,
                                         delta);
  }
}
