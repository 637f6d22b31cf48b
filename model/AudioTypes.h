#pragma once

// Small enumerations of the audio side that documents store by name: the transport's play
// mode, the channels taken from an input pair and the source of tempo and transport.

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

  // Where tempo and transport come from. The plug-in follows its host whatever is chosen; the
  // other sources only name the outside clocks of the transport sync agents.
  enum TClockSource : int {
    kClockSourceInternal = 0,
    kClockSourceMidiClock = 1,
    kClockSourceAbletonLink = 2,
    kClockSourceJackTransport = 3,
  };

  // The curve that shapes a normalised value (a macro mapping's): see dsp/converters/ScalingCurves.h.
  enum TSignalScaling : int {
    kSignalScalingLogFast = 0,
    kSignalScalingLogSlow = 1,
    kSignalScalingLinear = 2,
    kSignalScalingExpSlow = 3,
    kSignalScalingExpFast = 4,
  };

  // The song grid that note triggers snap to.
  enum TTransportQuantizationMode : int {
    kTransportQuantizationNone = 0,
    kTransportQuantizationLine = 1,
    kTransportQuantizationBeat = 2,
    kTransportQuantizationBar = 3,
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

template <>
struct TEnumValueNames<TAudioTypes::TClockSource> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Internal Clock", "MIDI Clock", "Ableton Link", "Jack Transport"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TTransportQuantizationMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Line", "Beat", "Bar"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TSignalScaling> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Log Fast", "Log Slow", "Linear", "Exp Slow", "Exp Fast"};
    return kNames;
  }
};
