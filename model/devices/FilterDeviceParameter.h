#pragma once

// TFilterDeviceParameter: one automatable value of a device: a float inside a value range,
// with a default, a type that decides how it is shown, stepped and written into patterns, a
// polarity, a display mode for the mixer and at most one MIDI mapping (MidiMapping.h).
//
// The value is held twice. The document value mValue is saved and undoable; the editor shows
// and changes it. The audio value is what the audio side reads and what playback (automation,
// meta devices, MIDI mappings) writes, from the Audio, MIDI and GUI roles. Each mirrors the
// other through the parameter's own notifiers:
//
//   parameter->mValue = 0.3f;                 // GUI: the audio value follows at once
//   parameter->AudioValue().SetValue(0.7f);   // Audio role: mValue follows on the GUI role,
//                                             // inside an internal change (no undo step)
//
// Changes made on other roles reach the document value through one command the parameter
// makes in advance: it is posted when the first change after the last mirror comes, and the
// GUI role then takes whatever the audio value is by then. A burst of changes therefore costs
// one post, needs no command memory, and its last value always arrives.
//
// A change of the audio value made on the GUI role is an ordinary document change. Re-entrance
// counters keep the two from echoing.
//
// Threads: documents, lists and mappings change on the GUI thread. The audio value, the range,
// the quantum, the type and the polarity are relaxed atomics, so the conversions, the audio
// value and the mapping handlers may run on any thread; they allocate nothing.
//
// In a document a parameter is the element of the device member holding it, with "Value",
// "Visualization" and the list of MIDI mappings.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "base/threads/SpinLock.h"
#include "base/values/Range.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/MidiMapping.h"

#include <atomic>
#include <cstdint>

class TDeviceParameterConverters;
class TFilterDevice;

// The enumerations of a parameter, named TFilterDeviceParameter::TParameterType and so on.
struct TFilterDeviceParameterEnums {
  enum TParameterType : int { kTrigger, kSwitch, kQuantized, kRamped };
  enum TParameterPolarity : int { kUnipolar, kBipolar };
  enum TVisualizationMode : int { kDontShow, kDeviceOnly, kMixerAndDevice };
};

template <>
struct TEnumValueNames<TFilterDeviceParameterEnums::TParameterType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Trigger", "Switch", "Quantized", "Ramped"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TFilterDeviceParameterEnums::TParameterPolarity> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Unipolar", "Bipolar"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TFilterDeviceParameterEnums::TVisualizationMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Dont Show", "Device only", "Mixer and Device"};
    return kNames;
  }
};

class TFilterDeviceParameterMirrorCommand;

class TFilterDeviceParameter : public TDocumentNode, public TFilterDeviceParameterEnums {
public:
  // The document value: a float member.
  class TParameterGuiFloatObservable : public TObservableBaseType<float> {
  public:
    using TObservableBaseType<float>::TObservableBaseType;
    using TObservableBaseType<float>::operator=;
  };

  // The audio value: a float that any role may set and read. Setting an equal value (same
  // bits) sends nothing; otherwise codes 2 and 3 around the store.
  class TParameterAudioFloatObservable : public TObservable {
  public:
    explicit TParameterAudioFloatObservable(float value) : mValue(value) {}
    float Value() const { return mValue.load(std::memory_order_relaxed); }
    void SetValue(float value);
    void SetValueAlways(float value);
    void SetValueSilently(float value) { mValue.store(value, std::memory_order_relaxed); }

  private:
    std::atomic<float> mValue;
  };

  // The flag bits.
  static constexpr int kFlagAutomatable = 1;
  static constexpr int kFlagMetaDestination = 2;
  static constexpr int kFlagMidiMappable = 4;
  static constexpr int kFlagMacroMappable = 8;
  static constexpr int kFlagUsesAutomationFlags = 16;
  static constexpr int kAllFlags = 31;

  TFilterDeviceParameter(const TString& name, const TRange<float>& range, float defaultValue, TParameterType type,
                         TParameterPolarity polarity, TVisualizationMode visualization);
  ~TFilterDeviceParameter() override;

  // ---- operations subclasses change
  // The audio value back to the default, and the mapping removed.
  virtual void ResetToDefault();
  // Not clamped.
  virtual float ValueToNormalized(float value) const;
  virtual float NormalizedToValue(float normalized) const;
  // The 8-bit value of pattern effect commands and back, by type.
  virtual unsigned ValueToPatternValue(float value) const;
  virtual float PatternValueToValue(unsigned patternValue) const;

  // ---- values (any thread)
  // The quantum when set; else 1 for Switch and Quantized parameters, 0 for the others.
  float ValueQuantum() const;
  float NormalizedValueQuantum() const;
  float NormalizedAudioValue() const;
  void SetAudioValueNormalized(float normalized);
  unsigned AudioValueAsPatternValue() const;

  TRange<float> ValueRange() const {
    return TRange<float>(mMinimum.load(std::memory_order_relaxed), mMaximum.load(std::memory_order_relaxed));
  }
  float RawValueQuantum() const { return mQuantum.load(std::memory_order_relaxed); }
  float DefaultValue() const { return mDefaultValue.load(std::memory_order_relaxed); }
  TParameterType ParameterType() const { return static_cast<TParameterType>(mType.load(std::memory_order_relaxed)); }
  TParameterPolarity Polarity() const {
    return static_cast<TParameterPolarity>(mPolarity.load(std::memory_order_relaxed));
  }

  TParameterAudioFloatObservable& AudioValue() { return mAudioValue; }
  const TParameterAudioFloatObservable& AudioValue() const { return mAudioValue; }

  // ---- settings (GUI thread); each updates the observable and the value the other roles read
  void SetValueRange(const TRange<float>& range);
  // -1 for none.
  void SetValueQuantum(float quantum);
  void SetDefaultValue(float value);
  void SetParameterType(TParameterType type);
  void SetPolarity(TParameterPolarity polarity);
  // Observed by views; changed through the setters above.
  const TObservableBaseType<TRange<float>>& ValueRangeObservable() const { return mValueRange; }
  const TObservableEnum<TParameterType>& TypeObservable() const { return mTypeObservable; }
  const TObservableEnum<TParameterPolarity>& PolarityObservable() const { return mPolarityObservable; }

  // ---- the value converter (GUI thread): initially the instance's shared one of the type
  const TPtr<TValueConverter<float>>& ValueConverter() const { return mpValueConverter; }
  // Bangs ConverterChangedObservable when the converter differs.
  void SetValueConverter(const TPtr<TValueConverter<float>>& converter);
  TObservableBang& ConverterChangedObservable() { return mConverterChanged; }
  // The audio value as the converter writes it.
  TString AudioValueString() const;
  // The converter's reading, clamped to the range, becomes the audio value; a text that does
  // not read, or reads as NaN, changes nothing.
  void SetAudioValueFromString(const TString& text);

  // ---- MIDI mapping (GUI thread)
  // The first mapping; null when there is none.
  TMidiMapping* GetMidiMapping() const;
  // Appends a new mapping with the three members set, only while there is none.
  void AddMidiMapping(TMidiMapping::TMappingMode mode, int channel, int number);
  // Appends the node, or its clone when it already has a parent that is no list.
  void AddMidiMappingNode(TMidiMapping* mapping);
  // Removes the last mapping; nothing when there is none.
  void RemoveMidiMapping();
  TDocumentList<TMidiMapping>& MidiMappings() { return *mpMidiMappings; }

  // The handlers bound into this parameter's mapping: they compute from the snapshot of the
  // mapping and store the result as the audio value; nothing while there is no mapping. Any
  // thread; they allocate nothing.
  void HandleNoteOn(int velocity);
  void HandleNoteOff();
  void HandleController(int value);

  // ---- bookkeeping of the other subsystems (GUI thread)
  // Stores both and bangs MappingStateChangedObservable when either differs.
  void SetMacroMapping(bool mapped, int macroIndex);
  // Written by the pattern pool only; each bangs AutomationStateObservable (code 3) when the
  // flag really changes.
  void SetAutomatedByPattern(bool automated);
  void SetAutomatedByEnvelope(bool automated);
  bool IsAutomatedByPattern() const { return mAutomatedByPattern; }
  bool IsAutomatedByEnvelope() const { return mAutomatedByEnvelope; }
  bool IsMacroMapped() const { return mMacroMapped; }
  int MacroIndex() const { return mMacroIndex; }
  TObservableBang& MappingStateChangedObservable() { return mMappingStateChanged; }
  TObservableBang& AutomationStateObservable() { return mAutomationStateChanged; }
  // Registers the display name as the member mName (macro and phrase script parameters).
  void RegisterNameMember();
  // The first ancestor of the node that is no list, when it is a device; else null.
  static TFilterDevice* GetOwningFilterDevice(const TDocumentNode* node);

  TObservableBaseType<TString>& DisplayName() { return mDisplayName; }
  const TString& KeyName() const { return mKeyName.Value(); }
  // Parameters that take their identity from elsewhere (a hosted plug-in's mirror) rename
  // their key.
  void SetKeyName(const TString& name) { mKeyName.SetValue(name); }
  int Flags() const { return mFlags; }
  void SetFlags(int flags) { mFlags = flags; }
  int AppliedImmediately() const { return mAppliedImmediately; }
  void SetAppliedImmediately(int value) { mAppliedImmediately = value; }
  // A further integer setting of the parameter, 1 unless its device sets another (the master
  // mixer's transport parameters take 256).
  int IntegerProperty() const { return mIntegerProperty; }
  void SetIntegerProperty(int value) { mIntegerProperty = value; }
  int AutomationSlot() const { return mAutomationSlot; }
  void SetAutomationSlot(int slot) { mAutomationSlot = slot; }
  int IndexInDevice() const { return mIndexInDevice; }
  void SetIndexInDevice(int index) { mIndexInDevice = index; }

  TObservableEnum<TVisualizationMode> mVisualization;
  TParameterGuiFloatObservable mValue;

private:
  static void NoteOnHandler(void* context, int velocity);
  static void NoteOffHandler(void* context);
  static void ControllerHandler(void* context, int value);

  void OnDocumentValueChanged(TObservable* sender, int code);
  void OnAudioValueChanged();
  // The document value takes the audio value (GUI role).
  void MirrorAudioValue(bool fromPlayback);
  friend class TFilterDeviceParameterMirrorCommand;
  void OnMappingAdded(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);
  void OnMappingChanged(TObservable* sender, int code);
  // Publishes the mapping's members for the handlers; null takes the mapping away.
  void PublishMappingSnapshot(const TMidiMapping* mapping);
  TPtr<TMidiMappingSnapshot> CurrentMappingSnapshot() const;

  bool mAutomatedByPattern = false;
  bool mAutomatedByEnvelope = false;
  bool mMacroMapped = false;
  int mMacroIndex = -1;
  TObservableBang mMappingStateChanged;
  TObservableBang mAutomationStateChanged;
  TObservableBaseType<TString> mDisplayName;
  TObservableBaseType<TString> mKeyName;
  TObservableEnum<TParameterType> mTypeObservable;
  TObservableEnum<TParameterPolarity> mPolarityObservable;
  TObservableBaseType<TRange<float>> mValueRange;
  TObservableBaseType<float> mValueQuantum{-1.0f};
  TObservableBaseType<float> mDefaultObservable;
  int mFlags = kAllFlags;
  int mAppliedImmediately = 0;
  int mIntegerProperty = 1;
  int mAutomationSlot = -1;
  int mIndexInDevice = -1;
  TDeviceParameterConverters* mpSharedConverters;
  TPtr<TValueConverter<float>> mpValueConverter;
  TObservableBang mConverterChanged;

  // What the other roles read.
  std::atomic<float> mMinimum;
  std::atomic<float> mMaximum;
  std::atomic<float> mQuantum{-1.0f};
  std::atomic<float> mDefaultValue;
  std::atomic<int> mType;
  std::atomic<int> mPolarity;

  TParameterAudioFloatObservable mAudioValue;
  // Used only on the GUI thread, which runs both mirror notifiers.
  int mCopyingToAudioValue = 0;
  int mCopyingToDocumentValue = 0;
  // The mirror of changes made on other roles: posted while the flag is clear, which the GUI
  // role clears again before it reads the audio value.
  TPtr<TFilterDeviceParameterMirrorCommand> mpMirrorCommand;
  std::atomic<bool> mMirrorPending{false};

  TPtr<TDocumentList<TMidiMapping>> mpMidiMappings;
  // The snapshot of the first mapping; swapped on the GUI thread, copied by the handlers.
  mutable TSpinLock mSnapshotLock;
  TPtr<TMidiMappingSnapshot> mpMappingSnapshot;
  // The mapping whose changes republish the snapshot.
  TMidiMapping* mSnapshotMapping = nullptr;
};
