#include "model/instrument/SampleFilterDeviceChain.h"

#include "document/NamingRules.h"
#include "model/instrument/InstrumentSampleGenerator.h"

TSampleFilterDeviceChain::TSampleFilterDeviceChain() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), kSavedAndUndone);
  AddObservableMember(mRoutingIndex, MemberNameToElementName(TString(u"mRoutingIndex")), kSavedAndUndone);
  InitTypeName();
}

TSampleFilterDeviceChain::~TSampleFilterDeviceChain() = default;

TInstrumentSampleGenerator* GetOwningSampleGenerator(const TDocumentNode* node) {
  TDocumentNode* parent = node ? node->Parent() : nullptr;
  while (parent && parent->IsDocumentList()) {
    parent = parent->Parent();
  }
  return dynamic_cast<TInstrumentSampleGenerator*>(parent);
}

int GetSampleFxChainIndex(const TSampleFilterDeviceChain* chain) {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(chain);
  return generator ? generator->DeviceChains().IndexOf(chain) : -1;
}
