#pragma once

// TInstrumentPluginRouting: one output bus of the plug-in an instrument plays: whether the bus
// is active, its name ("Bus #01"), which of its channels are used, and the track it plays
// into (-1 none), chosen automatically by the audio side unless the user assigned one.

#include "document/DocumentNode.h"
#include "document/NamingRules.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"

class TInstrumentPluginRouting : public TDocumentNode {
public:
  TInstrumentPluginRouting() {
    constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
    AddObservableMember(mEnabled, LUMBO_MEMBER_ELEMENT_NAME(mEnabled), kSavedAndUndone);
    AddObservableMember(mName, LUMBO_MEMBER_ELEMENT_NAME(mName), kSavedAndUndone);
    AddObservableMember(mMixMode, LUMBO_MEMBER_ELEMENT_NAME(mMixMode), kSavedAndUndone);
    AddObservableMember(mAutoAssign, LUMBO_MEMBER_ELEMENT_NAME(mAutoAssign), kSavedAndUndone);
    AddObservableMember(mAssignedTrack, LUMBO_MEMBER_ELEMENT_NAME(mAssignedTrack), kSavedAndUndone);
    InitTypeName();
  }

  // Drives the plug-in's activation of the bus.
  TObservableBaseType<bool> mEnabled{true};
  TObservableBaseType<TString> mName;
  TObservableEnum<TAudioTypes::TChannelMixMode> mMixMode{TAudioTypes::kChannelMixLeftAndRight};
  TObservableBaseType<bool> mAutoAssign{true};
  TObservableBaseType<int> mAssignedTrack{-1};
};
