#pragma once

// TInstrumentTypes: the enumerations that the instrument's documents share with the player and
// the editor. This form holds those of the modulation devices.

#include "document/ObservableEnum.h"

struct TInstrumentTypes {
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
