#include "model/instrument/InstrumentParameterMapping.h"

#include "document/NamingRules.h"

TInstrumentParameterMapping::TInstrumentParameterMapping() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mDestChainType, MemberNameToElementName(TString(u"mDestChainType")), kSavedAndUndone);
  AddObservableMember(mDestChainIndex, MemberNameToElementName(TString(u"mDestChainIndex")), kSavedAndUndone);
  AddObservableMember(mDestDeviceIndex, MemberNameToElementName(TString(u"mDestDeviceIndex")), kSavedAndUndone);
  AddObservableMember(mDestParameterIndex, MemberNameToElementName(TString(u"mDestParameterIndex")),
                      kSavedAndUndone);
  InitTypeName();
}

TInstrumentParameterMapping::~TInstrumentParameterMapping() = default;
