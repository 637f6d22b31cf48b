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

  // What a new note in the same column does to the sample's previous note.
  enum TSampleNewNoteAction : int {
    kSampleNewNoteActionCut = 0,
    kSampleNewNoteActionNoteOff = 1,
    kSampleNewNoteActionNone = 2,
  };

  // Where a keyzone plays.
  enum TSampleSplitNoteLayer : int {
    kSampleSplitNoteOnLayer = 0,
    kSampleSplitNoteOffLayer = 1,
    kSampleSplitDisabledLayer = 2,
  };

  // How keyzones that hold the same note and velocity play.
  enum TSampleKeyZoneOverlappingMode : int {
    kSampleKeyZoneOverlappingPlayAll = 0,
    kSampleKeyZoneOverlappingCycle = 1,
    kSampleKeyZoneOverlappingRandom = 2,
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

  // The wave of a modulation LFO.
  enum TModulationLfoMode : int {
    kModulationLfoSin = 0,
    kModulationLfoSaw = 1,
    kModulationLfoPulse = 2,
    kModulationLfoRandom = 3,
  };

  // How a phrase follows the key that triggers it.
  enum TPhraseKeyTrackingMode : int {
    kPhraseKeyTrackingNone = 0,
    kPhraseKeyTrackingTranspose = 1,
    kPhraseKeyTrackingOffset = 2,
  };

  // How notes of the instrument play its phrases: not at all, the selected one, or the one the
  // phrase map assigns to the key.
  enum TPhrasePlaybackMode : int {
    kPhrasePlaybackOff = 0,
    kPhrasePlaybackSelective = 1,
    kPhrasePlaybackKeymap = 2,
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
struct TEnumValueNames<TInstrumentTypes::TSampleNewNoteAction> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Cut", "NoteOff", "None"};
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
struct TEnumValueNames<TInstrumentTypes::TSampleKeyZoneOverlappingMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Play All", "Cycle", "Random"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TInstrumentTypes::TSampleSplitNoteLayer> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Note-On Layer", "Note-Off Layer", "Disabled Layer"};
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

template <>
struct TEnumValueNames<TInstrumentTypes::TModulationLfoMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Sin", "Saw", "Pulse", "Random"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TInstrumentTypes::TPhraseKeyTrackingMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Transpose", "Offset"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TInstrumentTypes::TPhrasePlaybackMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Off", "Selective", "Keymap"};
    return kNames;
  }
};
