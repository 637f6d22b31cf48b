#pragma once

// TMidiControlDevice ("*Instr. MIDI Control"): 35 slots, each a parameter 0 .. 127 whose value
// goes to an instrument as a MIDI message of the slot's type: pitch bend ("PB"), channel
// pressure ("CP"), a control change with the slot's controller number ("CC") or a program
// change ("Prg"). A slot whose number is -1 is disabled. The instrument is the one that owns
// the outermost chain (a sample effect chain), else the song instrument at mLinkedInstrument;
// the message reaches its MIDI output, its hosted plug-in and its own voices. It produces no
// audio.
//
// Saved members after "IsActive", per slot i: "ControllerValue<i>", "ControllerNumber<i>",
// "ControllerName<i>", "ControllerType<i>"; then "LinkedInstrument" and "VisiblePages". Preset
// files omit only the link. Loading clears every name first, so a name missing from the file
// loads empty.
//
// A pitch bend slot shows -100 % .. 100 % (0 % at 63.5) and maps pattern values so that 128 is
// the centre; the other types show and map 0 .. 127. GUI thread.

#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiControllerSlotsDevice.h"

#include <array>

template <class T>
class TValueConverter;
class TMidiControlDeviceFilterDeviceParameter;

class TMidiControlDevice : public TMidiControllerSlotsDevice<35> {
public:
  enum class TControllerType : int { kPitchBend = 0, kChannelPressure = 1, kControlChange = 2, kProgramChange = 3 };
  using TControllerTypeObservable = TObservableEnum<TControllerType>;

  // "*Instr. MIDI Control".
  static TString DisplayName();
  // The type and value a slot starts with: "PB" at 63.5, "CP" at 127, then "CC" at 0.
  static TControllerType DefaultType(int slot);
  static float DefaultValue(int slot);

  TMidiControlDevice();

  TFilterDeviceParameter& ControllerValue(int slot) const;

  // "Disabled" for number -1; "CC <number>" and " (<name>)" for a name that is not empty;
  // "Pitchbend", "Cha. Pressure", "Prg Change"; "Untitled" for any other type value.
  void UpdateParameterNames();
  // Pitch bend slots show through the percent converter, the others through the 0 .. 127 one;
  // only a converter that differs is swapped, and then the display-changed event fires.
  void UpdateValueConverters();
  // Code 3 after the value display of any slot changed.
  TObservableBang& DisplayChangedObservable() { return mDisplayChanged; }

  // ---- document and device hooks
  // Link 0; every slot disabled, "Untitled" and of its default type. Values and pages stay.
  void ResetPropertiesToDefaults() override;

  std::array<TControllerTypeObservable, kSlotCount> mControllerTypes;

private:
  void OnSlotChanged(TObservable* sender, int code) override;

  std::array<TPtr<TMidiControlDeviceFilterDeviceParameter>, kSlotCount> mControllerValues;
  TPtr<TValueConverter<float>> mpValueConverter;
  TPtr<TValueConverter<float>> mpPitchBendConverter;
  TObservableBang mDisplayChanged;
};

template <>
struct TEnumValueNames<TMidiControlDevice::TControllerType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"PB", "CP", "CC", "Prg"};
    return kNames;
  }
};

// A slot parameter: maps pattern values by its slot's current type (for "PB" 128 is the centre
// 63.5 and 255 the top; the other types take the value rounded, 128 and above as 127).
class TMidiControlDeviceFilterDeviceParameter : public TFilterDeviceParameter {
public:
  TMidiControlDeviceFilterDeviceParameter(const TString& name, float defaultValue,
                                          TMidiControlDevice::TControllerTypeObservable* type);

  unsigned ValueToPatternValue(float value) const override;
  float PatternValueToValue(unsigned patternValue) const override;

private:
  bool IsPitchBend() const;

  TWeakPtr<TMidiControlDevice::TControllerTypeObservable> mpType;
};
