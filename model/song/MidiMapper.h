#pragma once

// TMidiMapper: the MIDI action mapping of a song, created with it. It has two jobs.
//
// The register: every MIDI mapping of the song, kept in step as tracks, chains, devices,
// parameters, instruments (macros, phrase script devices, sample chains, modulation sets) and
// the action bindings come and go; each mapping added, removed or changed is published as a
// one-shot TMidiMappingAddedRemovedOrChangedObservable (codes 2 and 3) carrying a snapshot of
// the mapping, made only while someone observes the mapper. The engine follows these events.
//
// The action script "GlobalMidiActions.lua": run once at construction in a scripting engine
// (reached through TScriptingEngineHook), it names the available actions and the three limits
// of per-sequence, per-track and per-send-track action targets, and carries the actions out:
// a fired action mapping calls its "invoke_action" with the action's name and a Lua "Message"
// built from the MIDI value, on the GUI thread, as one undo step of the song. Failures are
// shown as error boxes or logged, never thrown out of the constructor.
//
// The process-wide MIDI action script switch: while it is off, no song loads or runs the MIDI
// action script (no engine, no actions, limits 0). It is on when the library is loaded; the
// plug-in's API start-up turns it off before any song exists. Any thread may read it. With no
// scripting engine hook registered the mapper behaves as with the switch off.
//
// Everything but the switch runs on the GUI thread.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "model/devices/MidiMapping.h"
#include "model/song/MidiActionMappings.h"
#include "model/song/SongPartsContext.h"

#include <unordered_set>
#include <vector>

class TDocumentListBase;
class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TKorvaneInstrument;
class TScriptingEngineAccess;
struct lua_State;

// One change of the register, and (without a mapping) the mapper's holder of the notifiers.
class TMidiMappingAddedRemovedOrChangedObservable : public TObservableOneShotBang {
public:
  enum TChange : int { kAdded = 0, kRemoved = 1, kChanged = 2 };

  TMidiMappingAddedRemovedOrChangedObservable() = default;
  TMidiMappingAddedRemovedOrChangedObservable(TChange change, TMidiMapping& mapping);

  TChange Change() const { return mChange; }
  // The mapping's members, handlers and binding kind (the role its handlers run on) when the
  // event was made.
  const TMidiMappingValues& Values() const { return mValues; }
  const TMidiMappingHandlers& Handlers() const { return mHandlers; }
  int HandlerRole() const { return mHandlerRole; }
  TMidiMapping* Mapping() const { return mpMapping.Get(); }

private:
  TChange mChange = kAdded;
  TMidiMappingValues mValues;
  TMidiMappingHandlers mHandlers;
  int mHandlerRole = TMidiMapping::kUnbound;
  TPtr<TMidiMapping> mpMapping;
};

// What a fired action mapping hands to the script, as the Lua class "Message".
struct TMidiActionMessage {
  enum TType : int { kNone = 0, kTrigger = 1, kAbsoluteValue = 2, kRelativeValue = 3 };

  TType mType = kNone;
  int mValue = -1;
  bool mBooleanValue = false;
  float mMinScaling = 0.0f;
  float mMaxScaling = 1.0f;

  static TMidiActionMessage FromNoteOn(const TMidiMapping& mapping, int velocity);
  static TMidiActionMessage FromNoteOff(const TMidiMapping& mapping);
  static TMidiActionMessage FromController(const TMidiMapping& mapping, int value);
  // "is_trigger": the boolean value for an absolute value, else true for triggers and relative
  // values.
  bool IsTrigger() const;
};

class TMidiMapper : public TDocumentNode, public TMidiActionInvocations {
public:
  // The limits while the script does not say.
  static constexpr int kDefaultMaxSequenceMappings = 128;
  static constexpr int kDefaultMaxTrackMappings = 64;
  static constexpr int kDefaultMaxSendTrackMappings = 32;

  // Loads the action script, then follows the song and registers its mappings.
  explicit TMidiMapper(TSongPartsContext* song);
  ~TMidiMapper() override;

  // ---- the action script
  bool IsActionAvailable(const TString& action) const;
  // As the script listed them.
  const std::vector<TString>& AvailableActions() const { return mAvailableActions; }
  int MaxSequenceMappings() const { return mMaxSequenceMappings; }
  int MaxTrackMappings() const { return mMaxTrackMappings; }
  int MaxSendTrackMappings() const { return mMaxSendTrackMappings; }
  bool HasScriptingEngine() const { return mpEngine.Get() != nullptr; }
  // Build the message and call the script's "invoke_action" as one undo step; nothing for an
  // action that is not available. Script errors are reported by the engine.
  void InvokeNoteOnAction(const TString& action, const TMidiMapping& mapping, int velocity) override;
  void InvokeNoteOffAction(const TString& action, const TMidiMapping& mapping) override;
  void InvokeControllerAction(const TString& action, const TMidiMapping& mapping, int value) override;

  // ---- the register
  // The parameter mappings (not the action mappings) whose mode, channel and controller
  // number or note equal the arguments, in register order.
  std::vector<TWeakPtr<TMidiMapping>> FindMappings(int mappingMode, int channel, int ccNumberOrNote) const;
  // Every parameter of the device whose MIDI mapping names a message that the song maps
  // already loses its mapping: a device coming into the song never brings a second mapping
  // of one message.
  void RemoveMappingsOfMappedMessages(TFilterDevice& device) const;
  // The live mappings of device parameters and macros, and of the action bindings, in the
  // order they became known.
  std::vector<TMidiMapping*> ParameterMappings() const;
  std::vector<TMidiMapping*> ActionMappingMappings() const;
  // Adds a mapping that is no parameter's to the parameter mappings, announced as added.
  void RegisterParameterMapping(TMidiMapping* mapping);
  TMidiMappingAddedRemovedOrChangedObservable& MappingChangeObservable() { return *mpMappingChange; }

  TDocumentList<TMidiActionMappings>& ActionMappings() { return *mpActionMappings; }

private:
  void LoadActionScript();
  void ReadAvailableActions();
  void RegisterMessageClass(lua_State* state);
  void InvokeAction(const TString& action, const TMidiActionMessage& message);

  // ---- following the song
  void FollowList(TDocumentListBase& list, void (TMidiMapper::*handler)(TObservable*, int), bool follow);
  void AttachSong(TSongPartsContext& song);
  void AttachInstrument(TKorvaneInstrument& instrument, bool attach);
  void AttachChainList(TDocumentListBase& chains, bool attach);
  void AttachChain(TFilterDeviceContainer& chain, bool attach);
  void AttachDevice(TFilterDevice& device, bool attach, bool followParameterSet);
  void AttachParameter(TFilterDeviceParameter& parameter, bool attach);
  // Into and out of the register, announced (the two halves without the announcements).
  void AddToRegister(TMidiMapping& mapping, bool isAction);
  void EnterRegister(TMidiMapping& mapping, bool isAction);
  void LeaveRegister(TMidiMapping& mapping);
  void RemoveFromRegister(TMidiMapping& mapping);
  void NotifyMappingChange(TMidiMapping& mapping, TMidiMappingAddedRemovedOrChangedObservable::TChange change,
                           bool after);

  void OnTrackListChanged(TObservable* sender, int code);
  void OnInstrumentListChanged(TObservable* sender, int code);
  void OnPhraseListChanged(TObservable* sender, int code);
  void OnChainListChanged(TObservable* sender, int code);
  void OnDeviceListChanged(TObservable* sender, int code);
  void OnParameterSetChanged(TObservable* sender, int code);
  void OnMappingListChanged(TObservable* sender, int code);
  void OnMappingChanged(TObservable* sender, int code);
  void OnActionBindingListChanged(TObservable* sender, int code);

  TSongPartsRef mSong;
  TPtr<TDocumentList<TMidiActionMappings>> mpActionMappings;
  TPtr<TMidiMappingAddedRemovedOrChangedObservable> mpMappingChange;
  std::vector<TWeakPtr<TMidiMapping>> mParameterMappings;
  std::vector<TWeakPtr<TMidiMapping>> mActionMappingMappings;
  // The parameters whose mapping lists are followed: a set, so that an instrument of many
  // devices attaches each in constant time.
  std::unordered_set<const TFilterDeviceParameter*> mFollowedParameters;
  int mMaxSequenceMappings = kDefaultMaxSequenceMappings;
  int mMaxTrackMappings = kDefaultMaxTrackMappings;
  int mMaxSendTrackMappings = kDefaultMaxSendTrackMappings;
  std::vector<TString> mAvailableActions;
  std::vector<TString> mSortedAvailableActions;
  TPtr<TScriptingEngineAccess> mpEngine;
};

void SetMidiActionScriptSwitch(bool on);
bool IsMidiActionScriptSwitchOn();
