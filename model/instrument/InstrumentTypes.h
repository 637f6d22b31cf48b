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

  // What a modulation device modulates; -1 for none (the set's mixer).
  enum TModulationTarget : int {
    kModulationTargetNone = -1,
    kModulationTargetVolume = 0,
    kModulationTargetPanning = 1,
    kModulationTargetPitch = 2,
    kModulationTargetCutoff = 3,
    kModulationTargetResonance = 4,
    kModulationTargetDrive = 5,
  };
  static constexpr int kNumberOfModulationTargets = 6;

  // How a modulation device's value is applied to the value before it at its target.
  enum TModulationOperator : int {
    kModulationOperatorAdd = 0,
    kModulationOperatorSubtract = 1,
    kModulationOperatorMultiply = 2,
    kModulationOperatorDivide = 3,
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

template <>
struct TEnumValueNames<TInstrumentTypes::TModulationTarget> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Volume", "Panning", "Pitch", "Cutoff", "Resonance", "Drive"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TInstrumentTypes::TModulationOperator> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"+", "-", "*", "/"};
    return kNames;
  }
};
