#pragma once

// TInstrumentPhraseTriggerOptions: how a phrase plays when triggered. This form holds the loop
// end, the line after the loop (kept at most the phrase's number of lines).

#include "document/DocumentNode.h"
#include "document/NamingRules.h"
#include "document/ObservableValue.h"

class TInstrumentPhraseTriggerOptions : public TDocumentNode {
public:
  TInstrumentPhraseTriggerOptions() {
    AddObservableMember(mLoopEnd, LUMBO_MEMBER_ELEMENT_NAME(mLoopEnd), kXmlReadWrite | kUndoable);
    InitTypeName();
  }

  TObservableBaseType<int> mLoopEnd{32};
};
