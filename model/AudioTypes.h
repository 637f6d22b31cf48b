#pragma once

// Small enumerations of the audio side that documents store by name: the transport's play
// mode and the channels taken from an input pair.

#include "document/ObservableEnum.h"

struct TAudioTypes {
  // Whether the transport plays the pattern sequence or loops the current pattern.
  enum TPlayMode : int {
    kPlayModeSong = 0,
    kPlayModePattern = 1,
  };

  // The channels of an input pair that a recording takes.
  enum TChannelMixMode : int {
    kChannelMixLeft = 0,
    kChannelMixRight = 1,
    kChannelMixLeftAndRight = 2,
  };
};

template <>
struct TEnumValueNames<TAudioTypes::TPlayMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Song", "Pattern"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TChannelMixMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"L", "R", "L+R"};
    return kNames;
  }
};
