#pragma once

// TInstrumentPluginRouting: one output of the plug-in an instrument plays and the track it
// plays into. This form holds whether the routing is in use, which channels of the output it
// mixes, the assigned track (-1 none) and whether the track is chosen automatically.

#include "document/DocumentNode.h"
#include "document/NamingRules.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"

class TInstrumentPluginRouting : public TDocumentNode {
public:
  TInstrumentPluginRouting() {
    AddObservableMember(mAssignedTrack, LUMBO_MEMBER_ELEMENT_NAME(mAssignedTrack), kXmlReadWrite | kUndoable);
    AddObservableMember(mAutoAssign, LUMBO_MEMBER_ELEMENT_NAME(mAutoAssign), kXmlReadWrite | kUndoable);
    AddObservableMember(mEnabled, LUMBO_MEMBER_ELEMENT_NAME(mEnabled), kXmlReadWrite | kUndoable);
    AddObservableMember(mMixMode, LUMBO_MEMBER_ELEMENT_NAME(mMixMode), kXmlReadWrite | kUndoable);
    InitTypeName();
  }

  TObservableBaseType<int> mAssignedTrack{-1};
  TObservableBaseType<bool> mAutoAssign{true};
  TObservableBaseType<bool> mEnabled{true};
  TObservableEnum<TAudioTypes::TChannelMixMode> mMixMode{TAudioTypes::kChannelMixLeftAndRight};
};
