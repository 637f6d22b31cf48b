#include "model/instrument/InstrumentMacroParameter.h"

#include "document/NamingRules.h"

namespace {

bool MacroMappingNamesChain(const TInstrumentParameterMapping& mapping, int chainType, int chainIndex) {
  return mapping.mDestChainType.Value() == chainType && mapping.mDestChainIndex.Value() == chainIndex;
}

}  // namespace

TInstrumentMacroParameter::TInstrumentMacroParameter()
    : TMacroParameter(TString(u"Macro")),
      mpMappings(new TDocumentList<TInstrumentParameterMapping>()) {
  AddNodeMember(mpMappings.Get(), MemberNameToElementName(TString(u"mpMappings")), kXmlReadWrite | kUndoable);
  InitTypeName();
}

TInstrumentMacroParameter::~TInstrumentMacroParameter() = default;

std::vector<TInstrumentParameterMapping*> TInstrumentMacroParameter::GetMappings() const {
  std::vector<TInstrumentParameterMapping*> mappings;
  for (int i = 0; i < mpMappings->Count(); ++i) {
    mappings.push_back(mpMappings->At(i));
  }
  return mappings;
}

void TInstrumentMacroParameter::AddMapping(TInstrumentParameterMapping* mapping) { mpMappings->AppendNode(mapping); }

void TInstrumentMacroParameter::ShiftDeviceMappings(int chainType, int chainIndex, const TRange<int>& range,
                                                    int delta) {
  for (TInstrumentParameterMapping* mapping : GetMappings()) {
    const int device = mapping->mDestDeviceIndex.Value();
    if (MacroMappingNamesChain(*mapping, chainType, chainIndex) && device >= range.Min() && device <= range.Max()) {
      mapping->mDestDeviceIndex = device + delta;
    }
  }
}

void TInstrumentMacroParameter::RemoveDeviceMappings(int chainType, int chainIndex, int deviceIndex) {
  int i = 0;
  while (i < mpMappings->Count()) {
    const TInstrumentParameterMapping& mapping = *mpMappings->At(i);
    if (MacroMappingNamesChain(mapping, chainType, chainIndex) && mapping.mDestDeviceIndex.Value() == deviceIndex) {
      mpMappings->RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void TInstrumentMacroParameter::SwapDeviceMappings(int chainType, int chainIndex, int first, int second) {
  for (TInstrumentParameterMapping* mapping : GetMappings()) {
    if (!MacroMappingNamesChain(*mapping, chainType, chainIndex)) {
      continue;
    }
    if (mapping->mDestDeviceIndex.Value() == first) {
      mapping->mDestDeviceIndex = second;
    } else if (mapping->mDestDeviceIndex.Value() == second) {
      mapping->mDestDeviceIndex = first;
    }
  }
}
