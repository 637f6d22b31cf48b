/*
 * Runs script actions for MIDI messages and keeps a register of the song's live mappings.
 * Construction loads the Lua script, reads its action names and limits, then follows the binding
 * list and, given a song, its tracks, instruments, devices and parameters. List events attach or
 * detach what came or went, so the two weak registers, parameter and action mappings, keep up with
 * the document; listeners hear of a change before and after it. A message enters through an Invoke
 * method, becomes a TMidiActionMessage and goes to the script's invoke_action if the action is
 * listed.
 */
#include "model/song/MidiMapper.h"

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/hooks/ScriptingEngineHook.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/ActionScripts.h"
#include "model/tracks/SequencerTrack.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <atomic>
#include <string>

namespace {

std::atomic<bool> sMidiActionScriptSwitch{true};

const char kMidiActionMessageClass[] = "Message";

TString MidiActionText(const char16_t* text) { return ExpandProductPlaceholders(TString(text)); }

void LogMidiAction(const TString& text) { WriteLogEntry(TString(u"MIDI"), text); }

// Plain UTF-16 code-unit order, no locale, case-sensitive.
bool MidiActionNameLess(const TString& a, const TString& b) {
  return std::lexicographical_compare(a.Chars(), a.Chars() + a.Length(), b.Chars(), b.Chars() + b.Length());
}

// ---- the Lua class "Message": a full userdata holding a copy of the message

TMidiActionMessage& CheckedMessage(lua_State* state) {
  return *static_cast<TMidiActionMessage*>(luaL_checkudata(state, 1, kMidiActionMessageClass));
}

int MessageIsTrigger(lua_State* state) {
  lua_pushboolean(state, CheckedMessage(state).IsTrigger());
  return 1;
}

int MessageIsSwitch(lua_State* state) {
  const TMidiActionMessage& message = CheckedMessage(state);
  lua_pushboolean(state, message.mType == TMidiActionMessage::kAbsoluteValue ||
                             message.mType == TMidiActionMessage::kRelativeValue);
  return 1;
}

int MessageIsRelValue(lua_State* state) {
  lua_pushboolean(state, CheckedMessage(state).mType == TMidiActionMessage::kRelativeValue);
  return 1;
}

int MessageIsAbsValue(lua_State* state) {
  lua_pushboolean(state, CheckedMessage(state).mType == TMidiActionMessage::kAbsoluteValue);
  return 1;
}

// Methods are looked up in the metatable; the four properties are read here.
int MessageIndex(lua_State* state) {
  const TMidiActionMessage& message = CheckedMessage(state);
  const std::string key = luaL_checkstring(state, 2);
  if (key == "int_value") {
    lua_pushinteger(state, message.mValue);
  } else if (key == "boolean_value") {
    lua_pushboolean(state, message.mBooleanValue);
  } else if (key == "value_min_scaling") {
    lua_pushnumber(state, message.mMinScaling);
  } else if (key == "value_max_scaling") {
    lua_pushnumber(state, message.mMaxScaling);
  } else {
    // The metatable doubles as the method table; an unknown key gives nil rather than an error.
    lua_getmetatable(state, 1);
    lua_pushvalue(state, 2);
    lua_rawget(state, -2);
  }
  return 1;
}

int MessageNewIndex(lua_State* state) {
  return luaL_error(state, "Message: the property '%s' is read-only", luaL_checkstring(state, 2));
}

void PushMessage(lua_State* state, const TMidiActionMessage& message) {
  // Lua owns this block and frees it without running a destructor, as the metatable has no __gc.
  // TMidiActionMessage therefore has to stay a plain value type that holds no resources.
  auto* copy = static_cast<TMidiActionMessage*>(lua_newuserdata(state, sizeof(TMidiActionMessage)));
  *copy = message;
  luaL_getmetatable(state, kMidiActionMessageClass);
  lua_setmetatable(state, -2);
}

// Walks the value table of "available_actions" (at the top of the stack); false at the first
// value that is no string.
bool ReadActionNames(lua_State* state, std::vector<TString>& names) {
  const int table = lua_gettop(state);
  lua_pushnil(state);
  while (lua_next(state, table) != 0) {
    // A strict type test, since lua_isstring would let numbers through. Failure pops key and
    // value; success pops just the value, because lua_next needs the key to go on.
    if (lua_type(state, -1) != LUA_TSTRING) {
      lua_pop(state, 2);
      return false;
    }
    names.push_back(ActionScriptText(state, -1));
    lua_pop(state, 1);
  }
  return true;
}

}  // namespace

// ---- the change event

TMidiMappingAddedRemovedOrChangedObservable::TMidiMappingAddedRemovedOrChangedObservable(
    TChange change, TMidiMapping& mapping)
    : mChange(change),
      mValues(mapping.Values()),
      mHandlers(mapping.Handlers()),
      mHandlerRole(mapping.BindingKind()),
      mpMapping(&mapping) {}

// ---- the message

TMidiActionMessage TMidiActionMessage::FromNoteOn(const TMidiMapping& mapping, int velocity) {
  TMidiActionMessage message;
  switch (mapping.mNoteMode.EnumValue()) {
    case TMidiMapping::kTrigger:
      message.mType = kTrigger;
      break;
    // Gate sends an on/off pair: 127 and true here, then 0 from FromNoteOff when the key is
    // released.
    case TMidiMapping::kGate:
      message.mType = kAbsoluteValue;
      message.mValue = 127;
      message.mBooleanValue = true;
      break;
    case TMidiMapping::kValue:
      message.mType = kAbsoluteValue;
      message.mValue = velocity;
      message.mBooleanValue = velocity > 64;
      break;
  }
  // The mapping's range travels along unapplied: mValue is not scaled here, so that is left to the
  // script.
  message.mMinScaling = mapping.mMin.Value();
  message.mMaxScaling = mapping.mMax.Value();
  return message;
}

// Modes other than gate keep the default-constructed type and value, but InvokeNoteOffAction still
// passes the message on to the script.
TMidiActionMessage TMidiActionMessage::FromNoteOff(const TMidiMapping& mapping) {
  TMidiActionMessage message;
  if (mapping.mNoteMode.EnumValue() == TMidiMapping::kGate) {
    message.mType = kAbsoluteValue;
    message.mValue = 0;
  }
  message.mMinScaling = mapping.mMin.Value();
  message.mMaxScaling = mapping.mMax.Value();
  return message;
}

// Absolute mode passes the controller value through. The relative modes decode it to a signed
// step, and they differ in how they encode the direction.
TMidiActionMessage TMidiActionMessage::FromController(const TMidiMapping& mapping, int value) {
  TMidiActionMessage message;
  message.mType = kRelativeValue;
  switch (mapping.mControllerMode.EnumValue()) {
    case TMidiMapping::kAbsolute7Bit:
      message.mType = kAbsoluteValue;
      message.mValue = value;
      break;
    // The upper half counts down: 3 gives 3, and 67 gives 64 - 67 = -3.
    case TMidiMapping::kRelativeSignedBit2:
      message.mValue = value < 64 ? value : 64 - value;
      break;
    // 64 is the rest point: 66 gives 2, 63 gives -1.
    case TMidiMapping::kRelativeBinOffset:
      message.mValue = value - 64;
      break;
    // Seven-bit two's complement: 1 gives 1, and 127 gives 127 - 128 = -1.
    case TMidiMapping::kRelativeTwosComplement:
      message.mValue = value <= 64 ? value : value - 128;
      break;
    // The opposite direction to kRelativeSignedBit2: 3 gives -3, 67 gives 3. An unknown mode is
    // decoded this way too.
    case TMidiMapping::kRelativeSignedBit:
    default:
      message.mValue = value < 65 ? -value : value - 64;
      break;
  }
  // For a relative step the flag holds the direction: 3 is true, -3 is false. For an absolute
  // value it is true from 65 up.
  message.mBooleanValue = message.mType == kAbsoluteValue ? value > 64 : message.mValue > 0;
  message.mMinScaling = mapping.mMin.Value();
  message.mMaxScaling = mapping.mMax.Value();
  return message;
}

// An absolute controller at 100 triggers and one at 30 does not; a relative step triggers in both
// directions, whatever its flag says.
bool TMidiActionMessage::IsTrigger() const {
  if (mType == kAbsoluteValue) {
    return mBooleanValue;
  }
  return mType == kTrigger || mType == kRelativeValue;
}

// ---- construction

TMidiMapper::TMidiMapper(TSongPartsContext* song)
    : mSong(song),
      mpActionMappings(new TDocumentList<TMidiActionMappings>()),
      mpMappingChange(new TMidiMappingAddedRemovedOrChangedObservable()) {
  AddNodeMember(mpActionMappings.Get(), MemberNameToElementName(TString(u"mpActionMappings")),
                kXmlReadWrite | kUndoable);
  InitTypeName();
  LoadActionScript();
  FollowList(*mpActionMappings, &TMidiMapper::OnActionBindingListChanged, true);
  // Without a song the script and the bindings are still set up; the parameter register just
  // starts out empty.
  if (song) {
    AttachSong(*song);
  }
}

TMidiMapper::~TMidiMapper() { mpEngine = nullptr; }

// ---- the action script

void TMidiMapper::LoadActionScript() {
  mpEngine = NewActionScriptEngine(IsMidiActionScriptSwitchOn());
  // Without an engine this call clears the action list and sets the three limits to 0, and
  // InvokeAction drops what arrives.
  if (!mpEngine) {
    ReadAvailableActions();
    return;
  }
  // Message has to exist before the file runs, so that the script's top-level code can already
  // refer to it.
  RegisterMessageClass(mpEngine->LuaState());
  mpEngine->SetStrictMode(true);

  const TActionScriptLocation location = FindActionScript(TString(u"GlobalMidiActions.lua"));
  const TString& path = location.mFoundPath;
  if (path.IsEmpty()) {
    ShowActionScriptError(MidiActionText(
        u"Could not find the applications default MIDI action script (GlobalMidiActions.lua).\n"
        u"MIDI mappings will not be available. Please try reinstalling the application."));
    return;
  }
  LogMidiAction(FormatWithArguments(MidiActionText(u"Loading MIDI actions from file '%s'..."), path));
  if (mpEngine->RunFile(path)) {
    ReadAvailableActions();
    return;
  }
  ShowActionScriptRunError(
      location, mpEngine->LastError(),
      MidiActionText(u"Failed to initialize custom MIDI actions from the user preferences: '%s'.\n\n"
                     u"The script either contains errors or the file is out of date, was written for an "
                     u"older version of $MProductString.\n\n"
                     u"In case it's out of date, use the applications default MIDI mapping script at '%s' "
                     u"as new template, remove the file, or fix the errors listed below.\n\n"
                     u"Script Error:\n%s"),
      MidiActionText(u"Failed to initialize MIDI actions. MIDI mapping actions "
                     u"will not be available. Please try reinstalling the "
                     u"application.\n\n%s"));
}

// Builds the metatable that PushMessage attaches. It holds the methods itself, and __index is a
// function instead of the table so that MessageIndex can answer the properties first.
void TMidiMapper::RegisterMessageClass(lua_State* state) {
  static const luaL_Reg kMethods[] = {{"is_trigger", &MessageIsTrigger},
                                      {"is_switch", &MessageIsSwitch},
                                      {"is_rel_value", &MessageIsRelValue},
                                      {"is_abs_value", &MessageIsAbsValue},
                                      {nullptr, nullptr}};
  luaL_newmetatable(state, kMidiActionMessageClass);
  luaL_register(state, nullptr, kMethods);
  lua_pushcfunction(state, &MessageIndex);
  lua_setfield(state, -2, "__index");
  lua_pushcfunction(state, &MessageNewIndex);
  lua_setfield(state, -2, "__newindex");
  lua_pushstring(state, kMidiActionMessageClass);
  lua_pushvalue(state, -2);
  // A raw set stores the global without running metamethods that the globals table may carry. It
  // pops key and value; the pop after it removes the metatable.
  lua_rawset(state, LUA_GLOBALSINDEX);
  lua_pop(state, 1);
}

// Rebuilds the action list and the limits from the loaded script. The old values are dropped
// first, so an early return leaves no actions and limits of 0 instead of stale ones.
void TMidiMapper::ReadAvailableActions() {
  mAvailableActions.clear();
  mSortedAvailableActions.clear();
  mMaxSequenceMappings = 0;
  mMaxTrackMappings = 0;
  mMaxSendTrackMappings = 0;
  if (!mpEngine) {
    return;
  }
  const TString failed = MidiActionText(
      u"Failed to initialize MIDI actions. MIDI mapping actions will not be available. Please try "
      u"reinstalling "
      u"the application.\n\n%s");
  lua_State* state = mpEngine->LuaState();
  const TScriptingCallScope scope(*mpEngine);
  const int top = lua_gettop(state);
  PushRawGlobal(state, "available_actions");
  // available_actions is a function that returns the table. If the script lacks it, calling the
  // nil value fails here as well, so one branch handles both cases.
  if (lua_pcall(state, 0, 1, 0) != 0) {
    const TString error = ActionScriptText(state, -1);
    lua_settop(state, top);
    mAvailableActions.clear();
    mpEngine->ReportError(error);
    ShowActionScriptError(FormatWithArguments(failed, error));
    return;
  }
  if (!lua_istable(state, -1)) {
    ShowActionScriptError(MidiActionText(
        u"Failed to initialize MIDI actions (failed to resolve 'actions'). MIDI mapping actions will not be "
        u"available. Please try reinstalling the application."));
  } else if (!ReadActionNames(state, mAvailableActions)) {
    ShowActionScriptError(MidiActionText(
        u"Failed to initialize MIDI actions ('actions' list contains an invalid value). MIDI mapping actions "
        u"will not be available. Please try reinstalling the application."));
  }
  lua_settop(state, top);
  // mAvailableActions keeps the order in which the table was walked; the sorted copy is the one
  // IsActionAvailable searches.
  mSortedAvailableActions = mAvailableActions;
  std::sort(mSortedAvailableActions.begin(), mSortedAvailableActions.end(), &MidiActionNameLess);

  int limits[3] = {0, 0, 0};
  bool allNumbers = true;
  const char* names[3] = {"MAX_SEQUENCE_MAPPINGS", "MAX_TRACK_MAPPINGS", "MAX_SEND_TRACK_MAPPINGS"};
  for (int i = 0; i < 3; ++i) {
    PushRawGlobal(state, names[i]);
    // The limits count as one set: if two are numbers and the third is nil, the defaults replace
    // all three. The type test is strict, so the string "8" is refused although lua_tointeger
    // would convert it.
    allNumbers = allNumbers && lua_type(state, -1) == LUA_TNUMBER;
    limits[i] = static_cast<int>(lua_tointeger(state, -1));
    lua_pop(state, 1);
  }
  if (allNumbers) {
    mMaxSequenceMappings = limits[0];
    mMaxTrackMappings = limits[1];
    mMaxSendTrackMappings = limits[2];
  } else {
    mMaxSequenceMappings = kDefaultMaxSequenceMappings;
    mMaxTrackMappings = kDefaultMaxTrackMappings;
    mMaxSendTrackMappings = kDefaultMaxSendTrackMappings;
    LogMidiAction(MidiActionText(
        u"Warning: global MIDI actions do not export max sequence/track mapping consts. Guessing some..."));
  }
}

// An exact, case-sensitive match. The comparison has to stay the one used for the sort, or the
// binary search misses names that are there.
bool TMidiMapper::IsActionAvailable(const TString& action) const {
  return std::binary_search(mSortedAvailableActions.begin(), mSortedAvailableActions.end(), action,
                            &MidiActionNameLess);
}

void TMidiMapper::InvokeNoteOnAction(const TString& action, const TMidiMapping& mapping, int velocity) {
  InvokeAction(action, TMidiActionMessage::FromNoteOn(mapping, velocity));
}

void TMidiMapper::InvokeNoteOffAction(const TString& action, const TMidiMapping& mapping) {
  InvokeAction(action, TMidiActionMessage::FromNoteOff(mapping));
}

void TMidiMapper::InvokeControllerAction(const TString& action, const TMidiMapping& mapping, int value) {
  InvokeAction(action, TMidiActionMessage::FromController(mapping, value));
}

// Calls the script's invoke_action with the name and a copy of the message. An action the script
// does not list is dropped silently, as is a call without an engine. A script error goes to the
// engine's report and is not passed back to the caller.
void TMidiMapper::InvokeAction(const TString& action, const TMidiActionMessage& message) {
  if (!IsActionAvailable(action) || !mpEngine) {
    return;
  }
  TSongPartsContext* song = mSong.Get();
  const TActionScriptCall call(mpEngine, song ? &song->SongDocument() : nullptr);
  lua_State* state = call.State();
  PushRawGlobal(state, "invoke_action");
  const std::string name = ActionScriptUtf8(action);
  lua_pushlstring(state, name.data(), name.size());
  PushMessage(state, message);
  if (lua_pcall(state, 2, 0, 0) != 0) {
    call.Engine().ReportError(ActionScriptText(state, -1));
  }
}

// ---- the register

std::vector<TWeakPtr<TMidiMapping>> TMidiMapper::FindMappings(int mappingMode, int channel,
                                                              int ccNumberOrNote) const {
  // Mode, channel and number must match exactly. The search covers parameter mappings, so an
  // action mapping on the same message is not found, and entries whose mapping is gone are
  // skipped.
  std::vector<TWeakPtr<TMidiMapping>> found;
  for (const TWeakPtr<TMidiMapping>& registered : mParameterMappings) {
    const TMidiMapping* mapping = registered.Get();
    if (mapping && mapping->mMappingMode.Value() == mappingMode && mapping->mChannel.Value() == channel &&
        mapping->mCCNumberOrNote.Value() == ccNumberOrNote) {
      found.push_back(registered);
    }
  }
  return found;
}

// Drops those mappings of the device whose message a registered parameter mapping already uses.
// The device must not be attached yet: its own mappings would then be in the register, match
// themselves and be removed. Two parameters of the device that share an unregistered message both
// keep their mappings.
void TMidiMapper::RemoveMappingsOfMappedMessages(TFilterDevice& device) const {
  for (int i = 0; i < device.ParameterCount(); ++i) {
    TFilterDeviceParameter* parameter = device.ParameterAt(i);
    const TMidiMapping* mapping = parameter ? parameter->GetMidiMapping() : nullptr;
    if (mapping && !FindMappings(mapping->mMappingMode.Value(), mapping->mChannel.Value(),
                                 mapping->mCCNumberOrNote.Value())
                        .empty()) {
      parameter->RemoveMidiMapping();
    }
  }
}

namespace {

// The result holds plain pointers that do not keep the mappings alive, so use it before the
// document changes again.
std::vector<TMidiMapping*> LiveMidiMappings(const std::vector<TWeakPtr<TMidiMapping>>& list) {
  std::vector<TMidiMapping*> live;
  for (const TWeakPtr<TMidiMapping>& entry : list) {
    if (TMidiMapping* mapping = entry.Get()) {
      live.push_back(mapping);
    }
  }
  return live;
}

}  // namespace

std::vector<TMidiMapping*> TMidiMapper::ParameterMappings() const {
  return LiveMidiMappings(mParameterMappings);
}

std::vector<TMidiMapping*> TMidiMapper::ActionMappingMappings() const {
  return LiveMidiMappings(mActionMappingMappings);
}

// Enters a mapping directly, without following its parameter's list. There is no test for
// duplicates: a mapping entered twice is listed twice until LeaveRegister removes both entries.
void TMidiMapper::RegisterParameterMapping(TMidiMapping* mapping) {
  if (mapping) {
    AddToRegister(*mapping, false);
  }
}

// mpMappingChange is where listeners subscribe; what fires is a new event that borrows its
// notifiers. The before and after calls build separate events, and each reads the mapping's values
// and handlers at that moment. With no listeners nothing is built.
void TMidiMapper::NotifyMappingChange(TMidiMapping& mapping,
                                      TMidiMappingAddedRemovedOrChangedObservable::TChange change,
                                      bool after) {
  if (!mpMappingChange->HasNotifiers()) {
    return;
  }
  const TPtr<TMidiMappingAddedRemovedOrChangedObservable> event(
      new TMidiMappingAddedRemovedOrChangedObservable(change, mapping));
  event->CopyNotifiersFrom(*mpMappingChange);
  event->Notify(after ? TObservable::kDidChange : TObservable::kWillChange);
}

// Watching the mapping turns its later edits into kChanged events through OnMappingChanged. The
// entry is weak, so the register does not own the mapping.
void TMidiMapper::EnterRegister(TMidiMapping& mapping, bool isAction) {
  mapping.ChangedObservable().AddNotifier(this, &TMidiMapper::OnMappingChanged,
                                          TObservable::kDeliverInObserverRole);
  (isAction ? mActionMappingMappings : mParameterMappings).emplace_back(&mapping);
}

// Clears the mapping from both lists, so the caller need not know its kind, and sweeps out entries
// whose mapping has died in the meantime.
void TMidiMapper::LeaveRegister(TMidiMapping& mapping) {
  mapping.ChangedObservable().RemoveNotifier(this, &TMidiMapper::OnMappingChanged);
  for (std::vector<TWeakPtr<TMidiMapping>>* list : {&mParameterMappings, &mActionMappingMappings}) {
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&](const TWeakPtr<TMidiMapping>& entry) {
                                 return entry.Get() == &mapping || entry.Get() == nullptr;
                               }),
                list->end());
  }
}

// The before event goes out while the mapping is still missing from the register, the after event
// once it is there. RemoveFromRegister mirrors this.
void TMidiMapper::AddToRegister(TMidiMapping& mapping, bool isAction) {
  NotifyMappingChange(mapping, TMidiMappingAddedRemovedOrChangedObservable::kAdded, false);
  EnterRegister(mapping, isAction);
  NotifyMappingChange(mapping, TMidiMappingAddedRemovedOrChangedObservable::kAdded, true);
}

void TMidiMapper::RemoveFromRegister(TMidiMapping& mapping) {
  NotifyMappingChange(mapping, TMidiMappingAddedRemovedOrChangedObservable::kRemoved, false);
  LeaveRegister(mapping);
  NotifyMappingChange(mapping, TMidiMappingAddedRemovedOrChangedObservable::kRemoved, true);
}

// ---- following the song

void TMidiMapper::FollowList(TDocumentListBase& list, void (TMidiMapper::*handler)(TObservable*, int),
                             bool follow) {
  // One handler serves additions and removals and tells them apart by the event's type.
  // Unfollowing must name the same handler that was added.
  if (follow) {
    list.AddedObservable().AddNotifier(this, handler, TObservable::kDeliverInObserverRole);
    list.RemovedObservable().AddNotifier(this, handler, TObservable::kDeliverInObserverRole);
  } else {
    list.AddedObservable().RemoveNotifier(this, handler);
    list.RemovedObservable().RemoveNotifier(this, handler);
  }
}

// The list events report later changes, so the loops are needed to take in what the song already
// holds.
void TMidiMapper::AttachSong(TSongPartsContext& song) {
  FollowList(song.Tracks(), &TMidiMapper::OnTrackListChanged, true);
  FollowList(song.Instruments(), &TMidiMapper::OnInstrumentListChanged, true);
  for (int t = 0; t < song.Tracks().Count(); ++t) {
    AttachChain(song.Tracks().At(t)->FilterDevices(), true);
  }
  for (int i = 0; i < song.Instruments().Count(); ++i) {
    AttachInstrument(*song.Instruments().At(i), true);
  }
}

// Runs the same walk in both directions, so detaching undoes what attaching did. A part added to
// one direction alone would leave notifiers or register entries behind.
void TMidiMapper::AttachInstrument(TKorvaneInstrument& instrument, bool attach) {
  for (int m = 0; m < TInstrumentGlobalProperties::kMacroCount; ++m) {
    if (TInstrumentMacroParameter* macro = instrument.GlobalProperties().GetMacro(m)) {
      AttachParameter(*macro, attach);
    }
  }
  TDocumentList<TInstrumentPhrase>& phrases = instrument.PhraseGenerator().Phrases();
  FollowList(phrases, &TMidiMapper::OnPhraseListChanged, attach);
  for (int p = 0; p < phrases.Count(); ++p) {
    AttachDevice(phrases.At(p)->ScriptDevice(), attach, true);
  }
  AttachChainList(instrument.SampleGenerator().ModulationSets(), attach);
  AttachChainList(instrument.SampleGenerator().DeviceChains(), attach);
}

// Takes the base list type because modulation sets and device chains are lists of different
// classes; the cast picks the container type they share.
void TMidiMapper::AttachChainList(TDocumentListBase& chains, bool attach) {
  FollowList(chains, &TMidiMapper::OnChainListChanged, attach);
  for (int i = 0; i < chains.Count(); ++i) {
    if (auto* chain = dynamic_cast<TFilterDeviceContainer*>(chains.ElementAt(i))) {
      AttachChain(*chain, attach);
    }
  }
}

void TMidiMapper::AttachChain(TFilterDeviceContainer& chain, bool attach) {
  TDocumentList<TFilterDevice>& devices = chain.Devices();
  FollowList(devices, &TMidiMapper::OnDeviceListChanged, attach);
  for (int i = 0; i < devices.Count(); ++i) {
    AttachDevice(*devices.At(i), attach, true);
  }
}

// followParameterSet is false when OnParameterSetChanged calls: the parameters are exchanged while
// the subscription stays, as removing it at the before event would lose the after event.
void TMidiMapper::AttachDevice(TFilterDevice& device, bool attach, bool followParameterSet) {
  for (int i = 0; i < device.ParameterCount(); ++i) {
    if (TFilterDeviceParameter* parameter = device.ParameterAt(i)) {
      AttachParameter(*parameter, attach);
    }
  }
  if (!followParameterSet) {
    return;
  }
  if (attach) {
    device.ParameterSetChangedObservable().AddNotifier(this, &TMidiMapper::OnParameterSetChanged,
                                                       TObservable::kDeliverInObserverRole);
  } else {
    device.ParameterSetChangedObservable().RemoveNotifier(this, &TMidiMapper::OnParameterSetChanged);
  }
}

// The set of followed parameters makes this idempotent: attaching a followed parameter or
// detaching an unfollowed one returns at once, so its mapping is not registered twice. The set
// keys on the plain address, so a parameter has to be detached before it is destroyed; a new one
// at the same address would otherwise count as followed.
void TMidiMapper::AttachParameter(TFilterDeviceParameter& parameter, bool attach) {
  const auto followed = mFollowedParameters.find(&parameter);
  if (attach == (followed != mFollowedParameters.end())) {
    return;
  }
  TDocumentList<TMidiMapping>& mappings = parameter.MidiMappings();
  TMidiMapping* mapping = parameter.GetMidiMapping();
  FollowList(mappings, &TMidiMapper::OnMappingListChanged, attach);
  if (attach) {
    mFollowedParameters.insert(&parameter);
  } else {
    mFollowedParameters.erase(followed);
  }
  if (mapping && attach) {
    AddToRegister(*mapping, false);
  } else if (mapping) {
    RemoveFromRegister(*mapping);
  }
}

namespace {

// The node of a list event at code 3, as a T; null for other codes and kinds.
template <class T>
T* MidiMapperListNode(TObservable* sender, int code, bool& added) {
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return nullptr;
  }
  // An event that is not an addition counts as a removal, which fits because FollowList subscribes
  // to these two kinds.
  added = dynamic_cast<const TDocumentWasAddedObservable*>(event) != nullptr;
  return dynamic_cast<T*>(event->Node());
}

}  // namespace

void TMidiMapper::OnTrackListChanged(TObservable* sender, int code) {
  bool added = false;
  if (auto* track = MidiMapperListNode<TSequencerTrack>(sender, code, added)) {
    AttachChain(track->FilterDevices(), added);
  }
}

void TMidiMapper::OnInstrumentListChanged(TObservable* sender, int code) {
  bool added = false;
  if (auto* instrument = MidiMapperListNode<TKorvaneInstrument>(sender, code, added)) {
    AttachInstrument(*instrument, added);
  }
}

void TMidiMapper::OnPhraseListChanged(TObservable* sender, int code) {
  bool added = false;
  if (auto* phrase = MidiMapperListNode<TInstrumentPhrase>(sender, code, added)) {
    AttachDevice(phrase->ScriptDevice(), added, true);
  }
}

void TMidiMapper::OnChainListChanged(TObservable* sender, int code) {
  bool added = false;
  if (auto* chain = MidiMapperListNode<TFilterDeviceContainer>(sender, code, added)) {
    AttachChain(*chain, added);
  }
}

void TMidiMapper::OnDeviceListChanged(TObservable* sender, int code) {
  bool added = false;
  if (auto* device = MidiMapperListNode<TFilterDevice>(sender, code, added)) {
    AttachDevice(*device, added, true);
  }
}

// Before the change the old parameters are detached while the device still has them; afterwards
// the new set is attached. Acting on the after event alone would leave old addresses in
// mFollowedParameters.
void TMidiMapper::OnParameterSetChanged(TObservable* sender, int code) {
  auto* event = dynamic_cast<TParameterSetChangedObservable*>(sender);
  TFilterDevice* device = event ? event->Device() : nullptr;
  if (!device || (code != TObservable::kWillChange && code != TObservable::kDidChange)) {
    return;
  }
  AttachDevice(*device, code == TObservable::kDidChange, false);
}

// Handles the before event too, unlike the other list handlers, because listeners are to hear of
// the change while the register is still unchanged. The order is before event, register update,
// after event, as in AddToRegister.
void TMidiMapper::OnMappingListChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  auto* mapping = event ? dynamic_cast<TMidiMapping*>(event->Node()) : nullptr;
  if (!mapping || (code != TObservable::kWillChange && code != TObservable::kDidChange)) {
    return;
  }
  const bool added = dynamic_cast<const TDocumentWasAddedObservable*>(event) != nullptr;
  const TDocumentListBase* list = event->List();
  // The list's parent decides the register: a TMidiActionMappings means an action mapping, another
  // parent or none a parameter mapping.
  const bool isAction = list && dynamic_cast<const TMidiActionMappings*>(list->GetParentNode());
  if (code == TObservable::kWillChange) {
    NotifyMappingChange(*mapping,
                        added ? TMidiMappingAddedRemovedOrChangedObservable::kAdded
                              : TMidiMappingAddedRemovedOrChangedObservable::kRemoved,
                        false);
    return;
  }
  if (added) {
    EnterRegister(*mapping, isAction);
  } else {
    LeaveRegister(*mapping);
  }
  NotifyMappingChange(*mapping,
                      added ? TMidiMappingAddedRemovedOrChangedObservable::kAdded
                            : TMidiMappingAddedRemovedOrChangedObservable::kRemoved,
                      true);
}

void TMidiMapper::OnMappingChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TMidiMappingChangedObservable*>(sender);
  TMidiMapping* mapping = event ? event->Mapping() : nullptr;
  if (mapping && (code == TObservable::kWillChange || code == TObservable::kDidChange)) {
    NotifyMappingChange(*mapping, TMidiMappingAddedRemovedOrChangedObservable::kChanged,
                        code == TObservable::kDidChange);
  }
}

// Starts or stops listening to the binding's own mapping list; OnMappingListChanged then files
// what is added there under the action mappings.
void TMidiMapper::OnActionBindingListChanged(TObservable* sender, int code) {
  bool added = false;
  if (auto* binding = MidiMapperListNode<TMidiActionMappings>(sender, code, added)) {
    FollowList(binding->MidiMappings(), &TMidiMapper::OnMappingListChanged, added);
  }
}

// Relaxed order is enough for a lone flag. LoadActionScript reads it when it creates the engine,
// so switching it later does not touch an engine already made.
void SetMidiActionScriptSwitch(bool on) { sMidiActionScriptSwitch.store(on, std::memory_order_relaxed); }

bool IsMidiActionScriptSwitchOn() { return sMidiActionScriptSwitch.load(std::memory_order_relaxed); }
