#pragma once

// TSampleModulationDevice: the base of the modulation devices that fill a modulation set.
// A device document like an effect device (parameters, on/off, presets, custom name) with four
// settings that tell the player how its output is combined: the target it modulates, the
// operator that applies its value to the value before it at that target, whether its output
// is bipolar (-1 to 1) and whether its times follow the song tempo.
//
// A device is named after its target once a set gives it one ("Cutoff LFO"; the set's filter
// may call the cutoff "Frequency"). Device presets live in "Modulation Presets/<kind>". Times
// convert between milliseconds and units of 1/256 beat at the tempo of the instance's song.
//
// Everything here runs on the GUI thread, except construction and document reading, which
// may run on the file thread before a device joins a song. The monitor taps of the kinds are
// the only state the audio side writes.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/InstrumentTypes.h"
#include "model/devices/FilterDevice.h"

class TSampleModulationDeviceParameter;
class TSampleModulationSet;
template <class T>
class TValueConverter;

class TSampleModulationDevice : public TFilterDevice {
public:
  // One unit of the tempo-synced times: 1/256 beat.
  static constexpr float kBeatUnitsPerBeat = 256.0f;

  // The type name is also the first display name; the short name is shown in narrow views.
  TSampleModulationDevice(const TString& typeName, const TString& shortName);

  // ---- document node: a filter target takes the set's names once the device is in a set,
  // and every device names itself after reading
  void OnAttached() override;
  void OnAfterLoading(bool succeeded) override;

  // ---- presets: "Modulation Presets/<PresetSubFolderName>" in the factory and user libraries
  TPresetKind PresetKind() const override;
  // Operator "*", unipolar, tempo sync off where offered, then the target's defaults. Kinds
  // call this first and then reset their own settings.
  void ResetPropertiesToDefaults() override;

  // ---- operations the kinds change
  // The type name without the characters that file names cannot hold.
  virtual TString PresetSubFolderName() const;
  // The kind offers the tempo-sync switch.
  virtual bool HasTempoSync() const { return true; }
  // Converts the kind's times so that they stand for the same time after mTempoSynced changed.
  virtual void OnTempoSyncChanged() {}
  // The settings the kind prefers at a target, given before it joins a set there.
  virtual void ApplyTargetDefaults(int target) {}

  // ---- operations
  // Sets mTempoSynced and converts the times; nothing when the value stays.
  void SetTempoSynced(bool synced);
  // "<target name> <type name>"; nothing without a target.
  void UpdateDisplayName();
  // The set that holds the device, or null.
  TSampleModulationSet* OwningModulationSet() const;

  // Between milliseconds and units of 1/256 beat at the current song's tempo.
  static float BeatUnitsToMs(float units);
  static float MsToBeatUnits(float milliseconds);
  // The current song's tempo; without a song that of new song data.
  static float CurrentTempo();

  TObservableEnum<TInstrumentTypes::TModulationTarget> mTarget{TInstrumentTypes::kModulationTargetNone};
  TObservableEnum<TInstrumentTypes::TModulationOperator> mOperator{TInstrumentTypes::kModulationOperatorMultiply};
  TObservableBaseType<bool> mBipolar{false};
  TObservableBaseType<bool> mTempoSynced{false};

protected:
  // At Panning and Pitch the operator "+" and a bipolar output; other targets keep theirs.
  void ApplyPanningOrPitchDefaults(int target);

  // ---- what the kinds share in building and showing their parameters
  // A plain converter over the display range, number format "%.3f" unless given.
  static TPtr<TValueConverter<float>> NewDisplayConverter(float displayMinimum, float displayMaximum,
                                                          const char16_t* unit = u"",
                                                          const char16_t* displayFormat = u"%.3f");
  // A modulation parameter (Ramped and Unipolar unless given) shown through a plain converter
  // over the display range, registered as a member named after it.
  TPtr<TSampleModulationDeviceParameter> AddModulationParameter(const char16_t* memberName, const char16_t* name,
                                                                float minimum, float maximum, float defaultValue,
                                                                float displayMinimum, float displayMaximum);
  // The parameters show -1 to 1 while the device is bipolar, else the unipolar display range;
  // their values stay.
  void ShowPolarity(std::initializer_list<TFilterDeviceParameter*> parameters, float unipolarMinimum,
                    float unipolarMaximum);
  // The value a time parameter takes when tempo sync switched: its display value under the
  // old converter, turned from milliseconds into beat units (now synced) or back, then read
  // back through the new converter and clamped to the parameter's range.
  // The parameter's audio value through the converter of the sync state: the value the audio
  // side counts in. Any thread; allocates nothing.
  static float AudioDisplayValue(const TFilterDeviceParameter& parameter, const TValueConverter<float>& unsynced,
                                 const TValueConverter<float>& synced, bool isSynced);
  static float ConvertedTimeValue(const TFilterDeviceParameter& parameter, const TValueConverter<float>& from,
                                  const TValueConverter<float>& to, bool nowSynced);
};

// Copies every setting of the source onto the destination through the source's XML, as the
// undo step "Copy modulation device"; a failure is shown as an error status message. Nothing
// when both are the same device.
void CopyModulationDevice(TSampleModulationDevice* destination, TSampleModulationDevice* source);
