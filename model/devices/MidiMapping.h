#pragma once

// TMidiMapping: ties one device parameter to a MIDI controller or note: the channel, the
// controller or note number, how a controller value or a note becomes a parameter value, and
// over which part of the parameter's range. It is a document node in the parameter's list of
// mappings, saved with the song or preset and undoable.
//
// The MIDI side matches incoming messages against mappings and calls the mapping's handlers on
// its own thread, while the GUI edits and frees mappings. So the handlers never read the
// mapping: a bound mapping's parameter keeps an immutable snapshot of the mapping's members
// (TMidiMappingSnapshot), republished by the GUI after every change, and the handlers compute
// from that. A removed mapping is unbound: its handlers and the parameter's snapshot are gone,
// and handlers copied before do nothing.
//
// Terms of the value rules, for a parameter range [min, max]: w = max - min, lo = min + w * mMin,
// hi = min + w * mMax, d = hi - lo (negative when the mapping runs downwards); q the parameter's
// value quantum; t the incoming 7-bit value (127 - t when mInverse is set); a the parameter's
// audio value. Arithmetic is single precision except the quantisation, which rounds to the
// nearest multiple of q, halves away from zero, in double precision.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"

class TFilterDeviceParameter;
class TMidiMapping;

// The members of a mapping as plain values, and the value rules over them. Safe on any thread.
struct TMidiMappingValues {
  int mMappingMode = 0;
  int mControllerMode = 0;
  int mNoteMode = 2;
  int mChannel = -1;
  int mCCNumberOrNote = -1;
  float mMin = 0.0f;
  float mMax = 1.0f;
  bool mInverse = false;

  // The parameter value for a note-on with the velocity, a note-off, a controller value.
  float NoteOnValue(const TFilterDeviceParameter& parameter, int velocity) const;
  float NoteOffValue(const TFilterDeviceParameter& parameter) const;
  float ControllerValue(const TFilterDeviceParameter& parameter, int controllerValue) const;
};

// One published state of a mapping; never changed after it was made.
class TMidiMappingSnapshot : public TReferenceCountable {
public:
  explicit TMidiMappingSnapshot(const TMidiMappingValues& values) : mValues(values) {}
  const TMidiMappingValues mValues;
};

// The bang that tells which mapping changed: the persistent one of a mapping carries no
// mapping; each change sends a one-shot copy that points at it.
class TMidiMappingChangedObservable : public TObservableOneShotBang {
public:
  TMidiMappingChangedObservable() = default;
  explicit TMidiMappingChangedObservable(TMidiMapping* mapping);
  ~TMidiMappingChangedObservable() override;
  // Null for the persistent bang, and once the mapping died.
  TMidiMapping* Mapping() const { return mMapping.Get(); }

private:
  TWeakPtr<TMidiMapping> mMapping;
};

// The three value handlers of a mapping, as the MIDI side copies them: plain functions with a
// context, so that a copy costs nothing and calling one allocates nothing.
struct TMidiMappingHandlers {
  void* mContext = nullptr;
  void (*mNoteOn)(void* context, int velocity) = &IgnoreNoteOn;
  void (*mNoteOff)(void* context) = &IgnoreNoteOff;
  void (*mController)(void* context, int value) = &IgnoreController;

  static void IgnoreNoteOn(void*, int) {}
  static void IgnoreNoteOff(void*) {}
  static void IgnoreController(void*, int) {}
};

// The enumerations of a mapping, named TMidiMapping::TMappingMode and so on; declared ahead
// of the class so that their value names are known where its members are.
struct TMidiMappingEnums {
  enum TMappingMode : int { kControllers, kNotes };
  enum TControllerMode : int {
    kAbsolute7Bit,
    kRelativeSignedBit,
    kRelativeSignedBit2,
    kRelativeBinOffset,
    kRelativeTwosComplement,
  };
  enum TNoteMode : int { kTrigger, kGate, kValue };
};

template <>
struct TEnumValueNames<TMidiMappingEnums::TMappingMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Controllers", "Notes"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TMidiMappingEnums::TControllerMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Absolute 7 bit", "Relative signed bit", "Relative signed bit 2",
                                             "Relative bin offset", "Relative two's comp"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TMidiMappingEnums::TNoteMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Trigger", "Gate", "Value"};
    return kNames;
  }
};

class TMidiMapping : public TDocumentNode, public TMidiMappingEnums {
public:
  static constexpr int kUnbound = -2;
  static constexpr int kBoundToDeviceParameter = 2;
  // An action binding's invoker: its handlers run on the GUI role.
  static constexpr int kBoundToAction = 3;

  TMidiMapping();

  // ---- binding, by the parameter whose list the mapping enters and leaves (GUI thread)
  void Bind(TFilterDeviceParameter* parameter, const TMidiMappingHandlers& handlers);
  void Unbind();
  // By an action binding's invoker, whose handlers the MIDI side calls on the GUI role.
  void BindToAction(const TMidiMappingHandlers& handlers);
  TFilterDeviceParameter* TargetParameter() const { return mTargetParameter; }
  int BindingKind() const { return mBindingKind; }
  // What the MIDI side copies together with the binding kind.
  const TMidiMappingHandlers& Handlers() const { return mHandlers; }

  // The members as plain values now (GUI thread).
  TMidiMappingValues Values() const;
  float NoteOnValue(const TFilterDeviceParameter& parameter, int velocity) const;
  float NoteOffValue(const TFilterDeviceParameter& parameter) const;
  float ControllerValue(const TFilterDeviceParameter& parameter, int controllerValue) const;

  // Observers of the mapping (the MIDI side, the mapping frames, the bound parameter) attach
  // here; each change of a member is told with codes 2 and 3 through a one-shot copy.
  TMidiMappingChangedObservable& ChangedObservable() { return *mpChanged; }

  TObservableEnum<TMappingMode> mMappingMode{kControllers};
  TObservableEnum<TControllerMode> mControllerMode{kAbsolute7Bit};
  TObservableEnum<TNoteMode> mNoteMode{kValue};
  TObservableBaseType<int> mChannel{-1};
  TObservableBaseType<int> mCCNumberOrNote{-1};
  TObservableBaseType<float> mMin{0.0f};
  TObservableBaseType<float> mMax{1.0f};
  // Read from documents, never written nor recorded for undo: a clone or a second save loses
  // it.
  TObservableBaseType<bool> mInverse{false};

private:
  void OnMemberChange(TObservable* sender, int code);

  TFilterDeviceParameter* mTargetParameter = nullptr;
  TMidiMappingHandlers mHandlers;
  int mBindingKind = kUnbound;
  TPtr<TMidiMappingChangedObservable> mpChanged;
};

