#pragma once

// The small enumerations of the instrument model that documents store by name.

#include "document/ObservableEnum.h"

struct TInstrumentTypes {
  // How the sound of a MIDI output device comes back, for latency handling.
  enum TMidiInstrumentType : int {
    kMidiInstrumentExternal = 0,
    kMidiInstrumentLineInReturn = 1,
    kMidiInstrumentInternal = 2,
  };

  // The order of the two bank-select controller messages.
  enum TMidiBankOrder : int {
    kMidiBankOrderMsbLsb = 0,
    kMidiBankOrderLsbMsb = 1,
  };
};

template <>
struct TEnumValueNames<TInstrumentTypes::TMidiInstrumentType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"ext. MIDI", "LineIn Ret", "int. MIDI"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TInstrumentTypes::TMidiBankOrder> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"MSB, LSB", "LSB, MSB"};
    return kNames;
  }
};
