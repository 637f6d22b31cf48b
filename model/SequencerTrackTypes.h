#pragma once

// The mute states of tracks and note columns, stored by name ("Active", "Off", "Mute").

#include "document/ObservableEnum.h"

struct TSequencerTrackTypes {
  // "Off" silences a track at once, "Mute" fades it out; both keep it processing.
  enum TTrackState : int {
    kTrackStateActive = 0,
    kTrackStateOff = 1,
    kTrackStateMute = 2,
  };
};

template <>
struct TEnumValueNames<TSequencerTrackTypes::TTrackState> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Active", "Off", "Mute"};
    return kNames;
  }
};
