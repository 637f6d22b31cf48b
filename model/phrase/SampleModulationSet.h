#pragma once

// TSampleModulationSet: a modulation set of an instrument's sample generator. This form holds
// the set's name, which the generator gives and the macro mappings show.

#include "document/DocumentNode.h"
#include "document/NamingRules.h"
#include "document/ObservableValue.h"

class TSampleModulationSet : public TDocumentNode {
public:
  TSampleModulationSet() {
    AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }

  TObservableBaseType<TString> mName;
};
