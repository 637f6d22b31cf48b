#include "model/instrument/InstrumentMacroParameter.h"

#include "document/NamingRules.h"

TInstrumentMacroParameter::TInstrumentMacroParameter(const TString& name, int macroIndex)
    : TFilterDeviceParameter(name, TRange<float>(0.0f, 100.0f), 50.0f, kRamped, kUnipolar, kDeviceOnly),
      mpMappings(new TDocumentList<TInstrumentParameterMapping>()),
      mInstrumentMacroIndex(macroIndex) {
  RegisterNameMember();
  AddNodeMember(mpMappings.Get(), MemberNameToElementName(TString(u"mpMappings")), kXmlReadWrite | kUndoable);
  InitTypeName();
}

TInstrumentMacroParameter::~TInstrumentMacroParameter() = default;

void TInstrumentMacroParameter::AddMapping(TInstrumentParameterMapping* mapping) { mpMappings->AppendNode(mapping); }
