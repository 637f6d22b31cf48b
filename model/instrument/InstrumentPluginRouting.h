#pragma once

// TInstrumentPluginRouting: one output of the plug-in an instrument plays and the track it
// plays into. This form holds the assigned track (-1 none) and whether the track is chosen
// automatically.

#include "document/DocumentNode.h"
#include "document/NamingRules.h"
#include "document/ObservableValue.h"

class TInstrumentPluginRouting : public TDocumentNode {
public:
  TInstrumentPluginRouting() {
    AddObservableMember(mAssignedTrack, LUMBO_MEMBER_ELEMENT_NAME(mAssignedTrack), kXmlReadWrite | kUndoable);
    AddObservableMember(mAutoAssign, LUMBO_MEMBER_ELEMENT_NAME(mAutoAssign), kXmlReadWrite | kUndoable);
    InitTypeName();
  }

  TObservableBaseType<int> mAssignedTrack{-1};
  TObservableBaseType<bool> mAutoAssign{true};
};
