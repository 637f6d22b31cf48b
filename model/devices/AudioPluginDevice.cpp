/*
 * Mirrors a hosted plug-in in the document: its parameters, current program, buses and options
 * become device state, and changes travel both ways between the two. Plug-in reports write the
 * mirror under the inbound count and the mirror's forwarder writes the plug-in under the outbound
 * count; each direction drops changes seen under the other's count, so a value does not echo. One
 * spin lock guards the parameter index map and the adding, removing and lookup of parameters,
 * because automation may arrive while the GUI thread rebuilds them. Settings that the audio-side
 * player device shares are posted as commands to the Audio role while such a device exists, and
 * some are applied to the plug-in directly when there is none.
 */
#include "model/devices/AudioPluginDevice.h"

#include "base/core/LogEntry.h"
#include "base/system/Clock.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Color.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/SongContext.h"
#include "model/devices/AudioPluginDeviceCommands.h"
#include "model/devices/AudioPluginEditor.h"
#include "model/devices/AudioPluginHostHook.h"
#include "model/devices/AudioPluginParameterValueConverter.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/hooks/PlayerEngineHook.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Stands in while there is no engine or it reports no positive rate.
constexpr int kPluginDefaultSampleRate = 44100;
constexpr int kPluginDefaultBlockSize = 256;

// A device made without a plug-in, as by the default constructor, still gets a name that is not
// empty.
TString PluginDeviceName(const TString& name) { return name.IsEmpty() ? TString(u"PlugInDevice") : name; }

// Counts from 0 like the plug-in's indices, so the third parameter has the key "Parameter2".
TString PluginParameterKey(int index) { return TString(u"Parameter") + IntToString(index); }

// Keeps the buses free of duplicates and in the order they were connected, not sorted: connecting
// 2, then 0, then 2 again gives {2, 0}. Disconnecting a bus that is not listed changes nothing.
void UpdatePluginBusList(std::vector<int>& list, int bus, bool connected) {
  const auto found = std::find(list.begin(), list.end(), bus);
  if (connected && found == list.end()) {
    list.push_back(bus);
  } else if (!connected && found != list.end()) {
    list.erase(found);
  }
}

// Callers pass a freshly made command without keeping it; the local reference sees to it that the
// command is released here when there is no communicator to take it.
void PostPluginPlayerCommand(TCommand* command) {
  const TPtr<TCommand> keep(command);
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleAudio, command);
  }
}

}  // namespace

// ---- the commands' common part (AudioPluginDeviceCommands.h)

TAudioPluginDevicePlayerCommand::TAudioPluginDevicePlayerCommand(TAudioPluginDevice* device)
    : mpDevice(device) {}

TAudioPluginDevicePlayerCommand::~TAudioPluginDevicePlayerCommand() = default;

// Looks the player device up when the command runs, not when it was posted, so a command that
// arrives after the player device was cleared does nothing.
void TAudioPluginDevicePlayerCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (TAudioPluginPlayerDevice* player = mpDevice ? mpDevice->PlayerDevice() : nullptr) {
    ExecuteOn(*player);
  }
}

// ---- construction

TAudioPluginDevice::TAudioPluginDevice()
    : TAudioPluginDevice(TAudioPlugin::kPluginTypeNone, TString(), TString(), TString(), false) {}

// Opens the plug-in, if asked to, before the members are registered, and adds the notifiers last.
// The type and identifier set here therefore do not reach OnIdentityChanged, which would open the
// plug-in a second time; later changes of the two do.
TAudioPluginDevice::TAudioPluginDevice(int pluginType, const TString& identifier, const TString& displayName,
                                       const TString& shortDisplayName, bool instantiate)
    : TEffectDevice(PluginDeviceName(identifier), PluginDeviceName(displayName), PluginDeviceName(shortDisplayName)),
      mpParameterChunk(new TDocumentByteBag()),
      mpParameters(new TDocumentList<TAudioPluginDeviceParameter>()) {
  mPluginType.SetValue(pluginType);
  mPluginIdentifier.SetValue(identifier);
  mPluginDisplayName.SetValue(displayName);
  mPluginShortDisplayName.SetValue(shortDisplayName);
  // False means that mpPlugin is null, so no reaction is attached to a plug-in when the exception
  // leaves. That matters because the destructor, which would detach them, does not run for an
  // object whose constructor threw.
  if (instantiate && !InstantiatePlugin()) {
    throw TReadableException(FormatWithString(TString(u"Failed to initialize the plugin '%s'."), displayName));
  }
  RegisterMembers();
  InitTypeName();
  SyncParameters();
  mPluginType.AddNotifier(this, &TAudioPluginDevice::OnIdentityChanged, TObservable::kDeliverDirect);
  mPluginIdentifier.AddNotifier(this, &TAudioPluginDevice::OnIdentityChanged, TObservable::kDeliverDirect);
  mPluginDisplayName.AddDidChangeNotifier<&TAudioPluginDevice::OnDisplayNameChanged>(
      this, TObservable::kDeliverDirect);
  mPluginShortDisplayName.AddDidChangeNotifier<&TAudioPluginDevice::OnShortDisplayNameChanged>(
      this, TObservable::kDeliverDirect);
  mActiveProgram.AddNotifier(this, &TAudioPluginDevice::OnActiveProgramChanged, TObservable::kDeliverDirect);
}

// The plug-in is reference counted and may outlive the device, so every reaction that points back
// to the device has to come off here.
TAudioPluginDevice::~TAudioPluginDevice() {
  mPluginType.RemoveNotifier(this, &TAudioPluginDevice::OnIdentityChanged);
  mPluginIdentifier.RemoveNotifier(this, &TAudioPluginDevice::OnIdentityChanged);
  mPluginDisplayName.RemoveDidChangeNotifier<&TAudioPluginDevice::OnDisplayNameChanged>(this);
  mPluginShortDisplayName.RemoveDidChangeNotifier<&TAudioPluginDevice::OnShortDisplayNameChanged>(this);
  mActiveProgram.RemoveNotifier(this, &TAudioPluginDevice::OnActiveProgramChanged);
  if (mpPlugin) {
    AttachPluginReactions(false);
  }
  for (int i = 0; i < mpParameters->Count(); ++i) {
    mpParameters->At(i)->AudioValue().RemoveNotifier(this, &TAudioPluginDevice::OnMirrorAudioValueChanged);
  }
}

// Of the stored members only the active program and the parameter list take part in undo; the
// identity, the window position and the state chunk do not.
void TAudioPluginDevice::RegisterMembers() {
  AddObservableMember(mActiveProgram, LUMBO_MEMBER_ELEMENT_NAME(mActiveProgram), kUndoable | kXmlReadWrite);
  AddObservableMember(mPluginType, LUMBO_MEMBER_ELEMENT_NAME(mPluginType), kXmlReadWrite);
  AddObservableMember(mPluginIdentifier, LUMBO_MEMBER_ELEMENT_NAME(mPluginIdentifier), kXmlReadWrite);
  AddObservableMember(mPluginDisplayName, LUMBO_MEMBER_ELEMENT_NAME(mPluginDisplayName), kXmlReadWrite);
  AddObservableMember(mPluginShortDisplayName, LUMBO_MEMBER_ELEMENT_NAME(mPluginShortDisplayName), kXmlReadWrite);
  AddObservableMember(mPluginEditorWindowPosition, LUMBO_MEMBER_ELEMENT_NAME(mPluginEditorWindowPosition),
                      kXmlReadWrite);
  AddObservableMember(mParameterChunkType, LUMBO_MEMBER_ELEMENT_NAME(mParameterChunkType), kXmlReadWrite);
  AddNodeMember(mpParameterChunk.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpParameterChunk), kXmlReadWrite);
  AddNodeMember(mpParameters.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpParameters), kUndoable | kXmlReadWrite);
  // The two lists from here on are accepted when a document is read and are not written when it is
  // saved.
  AddObservableListMember(mProgramNames, LUMBO_MEMBER_ELEMENT_NAME(mProgramNames), kXmlRead);
  AddObservableListMember(mParameterValues, LUMBO_MEMBER_ELEMENT_NAME(mParameterValues), kXmlRead);
}

// ---- the instance

bool TAudioPluginDevice::InstantiatePlugin() {
  // Observers hear the will-change while the previous instance is still in place, and the
  // did-change only after the new one has its reactions, buses and auto-suspend option.
  mPluginInstanceChanged.Notify(TObservable::kWillChange);
  int sampleRate = kPluginDefaultSampleRate;
  if (const TPlayerEngineHook* engine = TPlayerEngineHook::Instance(); engine && engine->SampleRate() > 0) {
    sampleRate = static_cast<int>(engine->SampleRate());
  }
  const TPtr<TAudioPlugin> opened =
      OpenAudioPlugin(mPluginType.Value(), mPluginIdentifier.Value(), sampleRate, kPluginDefaultBlockSize);
  // A failed opening gives null, which drops the previous instance as well. When nothing changes
  // (the same instance, or null both times), the reactions stay attached as they are.
  if (opened.Get() != mpPlugin.Get()) {
    ReplacePluginInstance(opened.Get());
  }
  ConnectPluginInstance();
  mPluginInstanceChanged.Notify(TObservable::kDidChange);
  return mpPlugin.Get() != nullptr;
}

// Takes an instance opened elsewhere through the same steps as InstantiatePlugin. Null is allowed:
// the old reactions are detached and there is nothing to connect.
void TAudioPluginDevice::SetPluginInstance(TAudioPlugin* plugin) {
  mPluginInstanceChanged.Notify(TObservable::kWillChange);
  if (plugin != mpPlugin.Get()) {
    ReplacePluginInstance(plugin);
  }
  ConnectPluginInstance();
  mPluginInstanceChanged.Notify(TObservable::kDidChange);
}

void TAudioPluginDevice::ReplacePluginInstance(TAudioPlugin* plugin) {
  // Detaching must come before the assignment, because AttachPluginReactions works on whatever
  // mpPlugin holds at the time.
  if (mpPlugin) {
    AttachPluginReactions(false);
  }
  mpPlugin = TPtr<TAudioPlugin>(plugin);
  if (mpPlugin) {
    AttachPluginReactions(true);
  }
}

void TAudioPluginDevice::ConnectPluginInstance() {
  if (!mpPlugin) {
    return;
  }
  // The player device hears of the buses and the auto-suspend option through these.
  for (int i = 0; i < mpPlugin->InputBusCount(); ++i) {
    // An effect starts with its first input alone, so a side chain on bus 1 stays off until
    // someone connects it; a synth starts with no input. The buses that stay off are passed on
    // too, which switches them off in the plug-in.
    SetInputBusConnected(i, i == 0 && !mpPlugin->IsSynth());
  }
  for (int i = 0; i < mpPlugin->OutputBusCount(); ++i) {
    // Likewise a plug-in with three outputs starts with output 0 active and 1 and 2 inactive.
    SetOutputBusConnected(i, i == 0);
  }
  SetAutoSuspend(mpPlugin->CanAutoSuspend());
}

// Each registration in the first branch has its counterpart in the second, with the same handler;
// one added here without its removal would leave the plug-in calling a device that is gone.
void TAudioPluginDevice::AttachPluginReactions(bool attach) {
  TAudioPlugin& plugin = *mpPlugin;
  if (attach) {
    // The handlers for the parameter set, the parameter names and the wake-up request run in the
    // observer's role, since the first two rebuild or rename the mirror.
    plugin.ParameterSetChangedObservable().AddNotifier(this, &TAudioPluginDevice::OnPluginParameterSetChanged,
                                                       TObservable::kDeliverInObserverRole);
    plugin.ParameterInfoChangedObservable()
        .AddAttachAndDidChangeNotifier<&TAudioPluginDevice::FollowPluginParameterInfo>(
            this, TObservable::kDeliverInObserverRole);
    plugin.WakeUpRequestObservable().AddNotifier(this, &TAudioPluginDevice::OnPluginWakeUpRequest,
                                                 TObservable::kDeliverInObserverRole);
    // Delivered on the thread that reports, which may be the one that processes. These handlers
    // must cope with that: OnPluginAutomated takes the index lock, and OnPluginProgramChanged
    // moves its work to the GUI role.
    plugin.AutomatedObservable().AddNotifier(this, &TAudioPluginDevice::OnPluginAutomated, TObservable::kDeliverDirect);
    plugin.ProgramChangedObservable().AddDidChangeNotifier<&TAudioPluginDevice::OnPluginProgramChanged>(
        this, TObservable::kDeliverDirect);
    plugin.BusLayoutChangedObservable().AddDidChangeNotifier<&TAudioPluginDevice::OnPluginBusLayoutChanged>(
        this, TObservable::kDeliverDirect);
  } else {
    plugin.ParameterSetChangedObservable().RemoveNotifier(this, &TAudioPluginDevice::OnPluginParameterSetChanged);
    plugin.ParameterInfoChangedObservable().RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TAudioPluginDevice::FollowPluginParameterInfo>(this));
    plugin.WakeUpRequestObservable().RemoveNotifier(this, &TAudioPluginDevice::OnPluginWakeUpRequest);
    plugin.AutomatedObservable().RemoveNotifier(this, &TAudioPluginDevice::OnPluginAutomated);
    plugin.ProgramChangedObservable().RemoveDidChangeNotifier<&TAudioPluginDevice::OnPluginProgramChanged>(
        this);
    plugin.BusLayoutChangedObservable()
        .RemoveDidChangeNotifier<&TAudioPluginDevice::OnPluginBusLayoutChanged>(this);
  }
}

// ---- reactions to the own members

void TAudioPluginDevice::OnIdentityChanged(TObservable* sender, int code) {
  // The type and the identifier change one after the other. Starting from -1 and an empty
  // identifier, setting the type to 1 returns here, and the identifier that follows then opens the
  // plug-in once, with both known.
  if (code != TObservable::kDidChange || mPluginIdentifier.Value().IsEmpty() ||
      mPluginType.Value() == TAudioPlugin::kPluginTypeNone) {
    return;
  }
  SetDeviceName(mPluginIdentifier.Value());
  // A device inside a preset or the clipboard takes the name but opens nothing.
  // PrepareForPresetData and PrepareClone set the flag for the same purpose.
  if (!mNoInstantiate && !IsInsidePreset() && !IsInsideClipboard()) {
    InstantiatePlugin();
  }
}

void TAudioPluginDevice::OnDisplayNameChanged() {
  SetDisplayName(mPluginDisplayName.Value());
}

void TAudioPluginDevice::OnShortDisplayNameChanged() {
  ShortNameObservable() = mPluginShortDisplayName.Value();
}

void TAudioPluginDevice::OnActiveProgramChanged(TObservable* sender, int code) {
  // Passed on before the checks below, so observers of the program preset see both halves of every
  // change, including one that came from the plug-in.
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mProgramPresetChanged.Notify(code);
  }
  // A raised inbound count means that TakePluginProgram is storing what the plug-in itself
  // reported; selecting it again would send it straight back.
  if (code != TObservable::kDidChange || !mpPlugin || InboundChangeCount() != 0) {
    return;
  }
  const TInternalChangeScope internal(GetDocumentRoot());
  // A stored program comes from a file: a negative one names none of the plug-in's.
  if (mActiveProgram.Value() >= 0 && mActiveProgram.Value() < mpPlugin->ProgramCount()) {
    // Forced, so the plug-in gets the program even when it already reports the same index. With
    // 128 programs, 0 to 127 pass, while -1 and 128 are ignored.
    mpPlugin->SelectProgram(mActiveProgram.Value(), true);
  }
}

// ---- reactions to the plug-in

void TAudioPluginDevice::OnPluginParameterSetChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange) {
    // Stays raised from the will-change to the did-change, so nothing written to the mirror while
    // it is emptied and refilled goes to the plug-in. The two codes must come as a pair: a
    // will-change left alone would keep the forwarding blocked.
    mInboundChanges.fetch_add(1);
    RemoveAllParameters();
    NotifyParameterSetWillChange();
  } else if (code == TObservable::kDidChange) {
    SyncParameters();
    NotifyParameterSetChanged();
    // Lowered last, after the mirror has been refilled and its observers notified.
    mInboundChanges.fetch_sub(1);
  }
}

void TAudioPluginDevice::FollowPluginParameterInfo() {
  // The parameter set itself is the same here, so the names are all that is taken from it; values,
  // flags and converters stay as SyncParameters left them.
  mProgramListDirty = true;
  RefreshParameterNames();
}

void TAudioPluginDevice::OnPluginWakeUpRequest(TObservable* sender, int code) {
  // A bypassed device, or one without a player device, ignores the request.
  if (code == TObservable::kDidChange && PlayerDevice() && mpPlugin && IsActive()) {
    PostPluginPlayerCommand(new TAudioPluginDeviceWakeUpDspDeviceCommand(this));
  }
}

void TAudioPluginDevice::OnPluginAutomated(TObservable* sender, int code) {
  // The sender is the report itself and carries the index and the value; a sender of another type
  // is dropped.
  const auto* event = dynamic_cast<const TAudioPluginAutomatedObservable*>(sender);
  // A raised outbound count means that a mirror value is just being passed to the plug-in, and
  // this report may be its echo.
  if (code != TObservable::kDidChange || !event || OutboundChangeCount() != 0) {
    return;
  }
  // The mirror may be rebuilt on the GUI thread meanwhile: the parameter is looked up under
  // the same lock that the rebuild takes.
  TFilterDeviceParameter* parameter = nullptr;
  {
    const TSpinLockGuard lock(&mParameterIndexLock);
    // The device has one parameter of its own ahead of the plug-in's, hence the shift by one:
    // plug-in parameter 4 is device parameter 5 and needs a count of at least 6.
    if (event->mIndex + 1 < ParameterCount()) {
      parameter = ParameterAt(event->mIndex + 1);
    }
    if (parameter) {
      // The count has to be up before the value is set. OnMirrorAudioValueChanged runs directly
      // inside SetValue and would otherwise pass the value back to the plug-in, and on the way
      // call PluginIndexOf, which asks for the lock already held here. Holding the lock across
      // SetValue keeps the parameter from being removed in between.
      const TPluginChangeGuard inbound(mInboundChanges);
      parameter->AudioValue().SetValue(event->mValue);
    }
  }
}

void TAudioPluginDevice::TakePluginProgram() {
  // When this was posted from another thread, the plug-in may have been taken away before it runs.
  if (!mpPlugin) {
    return;
  }
  // Keeps OnActiveProgramChanged from selecting the program in the plug-in again.
  const TPluginChangeGuard inbound(mInboundChanges);
  const TInternalChangeScope internal(GetDocumentRoot());
  mActiveProgram = mpPlugin->CurrentProgram();
  ClearPresetModified();
}

void TAudioPluginDevice::OnPluginProgramChanged() {
  if (CurrentThreadRole() == kThreadRoleGui) {
    TakePluginProgram();
    return;
  }
  // mActiveProgram is an undoable member of the GUI thread: the plug-in's thread posts the
  // change there (with the inbound count raised there, so it is not sent back).
  const TPtr<TAudioPluginDevice> device(this);
  // The captured reference keeps the device alive until the posted function has run. Without a
  // communicator the change is not taken over.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostFunction(kThreadRoleGui, [device] { device->TakePluginProgram(); });
  }
}

void TAudioPluginDevice::OnPluginBusLayoutChanged() {
  mBusLayoutChanged.Notify(TObservable::kDidChange);
}

// ---- the forwarder of mirror changes

int TAudioPluginDevice::PluginIndexOf(const TObservable* audioValue) const {
  const TSpinLockGuard lock(&mParameterIndexLock);
  const auto found = mParameterIndexMap.find(audioValue);
  // -1 stands for a value that is not mapped, for instance after RemoveAllParameters has cleared
  // the map.
  return found == mParameterIndexMap.end() ? -1 : found->second;
}

// Runs on the thread that wrote the mirror value, whichever that is, and passes the value to the
// plug-in unless it came from there.
void TAudioPluginDevice::OnMirrorAudioValueChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  TAudioPlugin* plugin = mpPlugin.Get();
  if (plugin && InboundChangeCount() == 0) {
    const int index = PluginIndexOf(sender);
    // The mirror can be longer than the plug-in's list. With 12 mirrored and 10 real parameters,
    // indices 10 and 11 are not passed on.
    if (index >= 0 && index < plugin->ParameterCount()) {
      // The cast holds because MapParameter registers this handler on audio values of parameters
      // and on nothing else.
      const auto* value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender);
      // The plug-in may report the change back within the call below; the count makes
      // OnPluginAutomated ignore it.
      const TPluginChangeGuard outbound(mOutboundChanges);
      plugin->ApplyParameterValue(index, value->Value());
    }
  }
  // Done for inbound changes too: a value the plug-in changed itself also wakes a suspended player
  // device.
  WakePlayerDevice();
}

void TAudioPluginDevice::WakePlayerDevice() {
  TAudioPluginPlayerDevice* player = PlayerDevice();
  if (!mpPlugin || !player || !IsActive()) {
    return;
  }
  // On the Audio role the player device is called at once, which saves allocating and posting a
  // command; other threads have to go through the queue.
  if (CurrentThreadRole() == kThreadRoleAudio) {
    player->WakeUpFromDocument();
  } else {
    PostPluginPlayerCommand(new TAudioPluginDeviceWakeUpDspDeviceCommand(this));
  }
}

// ---- the mirror

void TAudioPluginDevice::MapParameter(TAudioPluginDeviceParameter* parameter, int index) {
  {
    const TSpinLockGuard lock(&mParameterIndexLock);
    // Mapping a parameter again replaces its index, so repeated syncs leave one entry for each
    // value.
    mParameterIndexMap[&parameter->AudioValue()] = index;
  }
  // SyncParameters maps existing parameters again. Without this check they would collect a second
  // notifier and send each change twice.
  if (!parameter->AudioValue().HasNotifier(this, &TAudioPluginDevice::OnMirrorAudioValueChanged)) {
    parameter->AudioValue().AddNotifier(this, &TAudioPluginDevice::OnMirrorAudioValueChanged,
                                        TObservable::kDeliverDirect);
  }
}

// Brings the mirror in line with the plug-in in place: parameters already in the list are updated
// and kept, missing ones are appended, and surplus ones stay as placeholders. The index in the
// list is the plug-in's index throughout.
void TAudioPluginDevice::SyncParameters() {
  const TInternalChangeScope internal(GetDocumentRoot());
  // Without a plug-in the parameters in the list still become parameters of the device, so they
  // keep their places. No lock is taken, as there is no plug-in whose automation could look them
  // up.
  if (!mpPlugin) {
    for (int i = 0; i < mpParameters->Count(); ++i) {
      TAudioPluginDeviceParameter* parameter = mpParameters->At(i);
      parameter->UpdateFromPlugin(PluginParameterKey(i), 0.0f, false);
      // A parameter can be in the list without belonging to the device yet; the test keeps one
      // from being added twice.
      if (parameter->IndexInDevice() < 0) {
        AddParameter(parameter);
      }
    }
    return;
  }
  TAudioPlugin& plugin = *mpPlugin;
  const int pluginCount = plugin.ParameterCount();
  // The longer of the two decides. With 12 parameters in the list and 10 in the plug-in, 0 to 9
  // are filled in and 10 and 11 become "N/A".
  const int count = std::max(pluginCount, mpParameters->Count());
  for (int i = 0; i < count; ++i) {
    float value = 0.0f;
    TStringDeque texts;
    bool automatable = true;
    TAudioPluginParameterInfo info;
    if (i < pluginCount) {
      info = plugin.ParameterInfo(i);
      // The plug-in's report is not clamped, so a value such as 1.2 becomes 1 here.
      value = std::clamp(info.mValue, 0.0f, 1.0f);
      if (info.mHasValueTexts) {
        texts = info.mValueTexts;
      } else if (info.mIsSwitch) {
        // A switch without texts of its own gets two, which also makes it a stepped parameter
        // below.
        texts = {TString(u"Off"), TString(u"On")};
      }
      automatable = info.mAutomatable;
    }
    // A single text does not make steps; the quantum below divides by the number of texts less
    // one, which would be zero.
    const bool stepped = texts.size() > 1;
    const bool isNew = i >= mpParameters->Count();
    TPtr<TAudioPluginDeviceParameter> parameter;
    if (isNew) {
      parameter = new TAudioPluginDeviceParameter(PluginParameterKey(i), value, stepped);
    } else {
      parameter = mpParameters->At(i);
      parameter->UpdateFromPlugin(PluginParameterKey(i), value, stepped);
    }
    if (i < pluginCount) {
      // A parameter that cannot be automated loses all its flags, but it keeps its place so that
      // the indices after it do not shift.
      parameter->SetFlags(automatable ? TFilterDeviceParameter::kAllFlags : 0);
      parameter->DisplayName() = info.mName;
      if (texts.size() > 1) {
        // The steps span 0 to 1: five texts give a quantum of 0.25, and Off/On gives 1.
        parameter->SetValueQuantum(1.0f / static_cast<float>(texts.size() - 1));
      }
      // The converter is bound to this instance and index, so it is replaced on each sync.
      parameter->SetValueConverter(TPtr<TValueConverter<float>>(new TAudioPluginParameterValueConverter(&plugin, i)));
      // Silent, because the value comes from the plug-in: a notification would run the forwarder
      // and wake the player device for nothing new.
      parameter->AudioValue().SetValueSilently(plugin.ParameterValue(i));
    } else {
      parameter->DisplayName() = TString(u"N/A");
    }
    MapParameter(parameter.Get(), i);
    if (parameter->IndexInDevice() < 0) {
      // OnPluginAutomated walks the device's parameters under this lock, possibly on another
      // thread, so they may grow only while it is held.
      const TSpinLockGuard lock(&mParameterIndexLock);
      AddParameter(parameter.Get());
    }
    if (isNew) {
      const TInternalChangeScope appending(GetDocumentRoot());
      // Appended last, so the parameter is already named, mapped and part of the device when it
      // shows up in the document list. The append itself happens outside the spin lock.
      mpParameters->AppendNode(parameter.Get());
    }
  }
}

void TAudioPluginDevice::RemoveAllParameters() {
  const TInternalChangeScope internal(GetDocumentRoot());
  {
    const TSpinLockGuard lock(&mParameterIndexLock);
    // Emptied first: a value that still changes during the removal finds no index and is not
    // passed to the plug-in.
    mParameterIndexMap.clear();
  }
  // Goes from the back, so the indices of the parameters still to be removed stay valid.
  while (mpParameters->Count() > 0) {
    TAudioPluginDeviceParameter* parameter = mpParameters->At(mpParameters->Count() - 1);
    // Others may still hold the parameter after it has left the list, so the notifier that points
    // to this device comes off first.
    parameter->AudioValue().RemoveNotifier(this, &TAudioPluginDevice::OnMirrorAudioValueChanged);
    {
      // The plug-in's automation looks parameters up under the lock.
      const TSpinLockGuard lock(&mParameterIndexLock);
      RemoveParameter(parameter);
    }
    mpParameters->RemoveAt(mpParameters->Count() - 1);
  }
}

void TAudioPluginDevice::RefreshParameterNames() {
  if (!mpPlugin) {
    return;
  }
  // The device's own first parameter is not counted. With 13 device parameters and 10 in the
  // plug-in, names 0 to 9 are refreshed and the placeholders after them stay as they are.
  const int count = std::min(ParameterCount() - 1, mpPlugin->ParameterCount());
  for (int i = 0; i < count; ++i) {
    ParameterAt(i + 1)->DisplayName() = mpPlugin->ParameterInfo(i).mName;
  }
}

// Lengthens the list to the count with plain placeholders at value 0 and does not shorten it. They
// are mapped at once under their future plug-in index, and a later SyncParameters with a plug-in
// fills them in.
void TAudioPluginDevice::EnsureParameterCount(int count) {
  while (mpParameters->Count() < count) {
    const int index = mpParameters->Count();
    const TPtr<TAudioPluginDeviceParameter> parameter(
        new TAudioPluginDeviceParameter(PluginParameterKey(index), 0.0f, false));
    MapParameter(parameter.Get(), index);
    {
      const TSpinLockGuard lock(&mParameterIndexLock);
      AddParameter(parameter.Get());
    }
    mpParameters->AppendNode(parameter.Get());
  }
}

void TAudioPluginDevice::PrepareForPresetData(int mode) {
  // Unregistering the list takes the parameters out of what the device stores. Together with the
  // flag below, a later change of identity on this device renames it without opening a plug-in.
  RemoveNodeMember(mpParameters.Get());
  mNoInstantiate = true;
}

void TAudioPluginDevice::PrepareClone(TFilterDevice& copy, int mode) const {
  // Copies made in other modes are left alone and may open a plug-in of their own.
  if (mode == kCloneForClipboard) {
    if (auto* device = dynamic_cast<TAudioPluginDevice*>(&copy)) {
      device->mNoInstantiate = true;
    }
  }
}

// ---- device

bool TAudioPluginDevice::HasSideChainInput() const {
  // A synth answers false even when it has an auxiliary input bus.
  return mpPlugin && !mpPlugin->IsSynth() && mpPlugin->FindInputBusOfType(TAudioPlugin::kAuxiliaryBus) >= 0;
}

TString TAudioPluginDevice::PresetSubFolderName() const {
  const TString& key = DeviceName();
  std::u16string cleaned;
  for (int i = 0; i < key.Length(); ++i) {
    const char16_t unit = key.Chars()[i];
    // Drops control characters, the characters that Windows forbids in file names, and '#'. The
    // name "A/B: C#" becomes "AB C".
    if ((unit >= 1 && unit <= 31) || unit == u'"' || unit == u'*' || unit == u'/' || unit == u':' || unit == u'<' ||
        unit == u'>' || unit == u'?' || unit == u'\\' || unit == u'|' || unit == u'#') {
      continue;
    }
    cleaned.push_back(unit);
  }
  const TString name(cleaned.c_str());
  if (!mpPlugin) {
    return name;
  }
  // The enum is used here for its text alone: type 2 and the name "Echo" give "VST3\Echo". Without
  // a plug-in the name stands without a type folder.
  TObservableEnum<TAudioPlugin::TPluginType> type;
  type.SetValue(mpPlugin->PluginType());
  // The sub-folder lies below the device presets on every system alike.
  return type.ToString() + TString(u"\\") + name;
}

bool TAudioPluginDevice::HasExternalEditor() const { return mpPlugin && mpPlugin->Editor(); }

bool TAudioPluginDevice::IsExternalEditorOpen() const { return HasExternalEditor() && mpPlugin->Editor()->IsOpen(); }

void TAudioPluginDevice::SetExternalEditorOpen(bool open) {
  if (!HasExternalEditor()) {
    return;
  }
  TAudioPluginEditor& editor = *mpPlugin->Editor();
  // Asking for the state the editor is already in does nothing, so an open window is not opened
  // again or moved.
  if (!open && editor.IsOpen()) {
    editor.Close();
  } else if (open && !editor.IsOpen()) {
    editor.Open(mPluginEditorWindowPosition.Value(), nullptr);
  }
}

// ---- the player device

void TAudioPluginDevice::SetPlayerDevice(TAudioPluginPlayerDevice* device) {
  // An atomic store, right on every thread: a posted store could land after the player
  // device's destructor cleared it, or leave the device unseen by the GUI for a while.
  mpPlayerDevice.store(device, std::memory_order_release);
}

// With a player device the change is made on the Audio role by the command; without one it is
// written here. The back end is told only of a real difference, so when ConnectPluginInstance
// passes in the plug-in's own setting, this second path does nothing.
void TAudioPluginDevice::SetAutoSuspend(bool autoSuspend) {
  mAutoSuspend = autoSuspend;
  if (PlayerDevice()) {
    PostPluginPlayerCommand(new TAudioPluginDeviceChangeAutosupendCommand(this, autoSuspend));
  } else if (mpPlugin && mpPlugin->CanAutoSuspend() != autoSuspend) {
    mpPlugin->SetCanAutoSuspend(autoSuspend);
    mpPlugin->OnAutoSuspendChanged();
  }
}

void TAudioPluginDevice::SetNeedsStaticProcessingBuffer(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TAudioPlugin* plugin = mpPlugin.Get();
  // Without a player device there is no processing to pause on this device's behalf, so the
  // plug-in is switched directly.
  if (!PlayerDevice()) {
    if (plugin) {
      plugin->SetNeedsStaticProcessingBuffer(on);
    }
    return;
  }
  TFilterDeviceIsActiveParameter* active = IsActiveParameter();
  // Remembered because the device is bypassed during the change and must not come back active if
  // it was not before.
  const bool wasActive = active && active->mValue.Value() > 0.5f;
  if (active) {
    active->mValue.SetValue(0.0f);
  }
  // Once the Audio role ran what was posted, the player device has seen the bypass; a host
  // that stopped calling the audio callback has them run here after the grace time.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->FlushCommands(kThreadRoleAudio);
  }
  if (plugin) {
    plugin->SetNeedsStaticProcessingBuffer(on);
  }
  // A bridged plug-in, or one in the plug-in server, keeps static buffers whatever the setting:
  // switching the option off there still posts true.
  const bool staticBuffers = on || (plugin && (plugin->IsBridged() || plugin->RunsInPluginServer()));
  PostPluginPlayerCommand(new TAudioPluginDeviceChangeStaticProcessingCommand(this, staticBuffers));
  // The bypass ends only after the command is posted.
  if (active && wasActive) {
    active->mValue.SetValue(1.0f);
  }
}

void TAudioPluginDevice::SetSupportsMultiProcessing(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (PlayerDevice()) {
    PostPluginPlayerCommand(new TAudioPluginDeviceChangeMultiProcessorCommand(this, on));
    return;
  }
  if (mpPlugin) {
    // No comparison is needed here, as the plug-in itself ignores a value it already has.
    mpPlugin->SetSupportsMultiProcessing(on);
  }
}

void TAudioPluginDevice::SetInputBusConnected(int bus, bool connected) {
  // The list is kept up to date without a plug-in as well.
  UpdatePluginBusList(mConnectedInputBuses, bus, connected);
  if (mpPlugin) {
    mpPlugin->SetInputBusActive(bus, connected);
  }
  // Player devices of instruments are the ones told of bus changes. The plug-in has switched its
  // bus by now, while the player device follows when the Audio role runs the command.
  if (const TAudioPluginPlayerDevice* player = PlayerDevice(); player && player->IsInstrumentDevice()) {
    PostPluginPlayerCommand(new TAudioPluginDeviceConnectInputBusCommand(this, bus, connected));
  }
}

void TAudioPluginDevice::SetOutputBusConnected(int bus, bool connected) {
  UpdatePluginBusList(mConnectedOutputBuses, bus, connected);
  if (mpPlugin) {
    mpPlugin->SetOutputBusActive(bus, connected);
  }
  // As for the inputs: the plug-in is switched directly, and an instrument's player device by
  // command.
  if (const TAudioPluginPlayerDevice* player = PlayerDevice(); player && player->IsInstrumentDevice()) {
    PostPluginPlayerCommand(new TAudioPluginDeviceConnectOutputBusCommand(this, bus, connected));
  }
}

void TAudioPluginDevice::SetChannelInfo(const TAudioPluginChannelInfo& info) {
  if (!(info == mChannelInfo)) {
    mChannelInfo = info;
  }
  // The plug-in's copy is compared on its own, not just the device's. An instance that replaced
  // another thus still gets the information when the same values are set again, and one that has
  // them is not notified twice.
  if (mpPlugin && !(mpPlugin->ChannelInfo() == mChannelInfo)) {
    mpPlugin->SetChannelInfoCopy(mChannelInfo);
    mpPlugin->OnChannelInfoChanged();
  }
}

TFilterDeviceContainer* TAudioPluginDevice::OwningTrackChain() const {
  TFilterDeviceContainer* chain = GetOwningDeviceContainer(this);
  // Null for a chain in any other place, so a device outside a track chain sends no track
  // information.
  return chain && chain->ChainPlace() == TFilterDeviceContainer::kChainPlaceTrack ? chain : nullptr;
}

void TAudioPluginDevice::UpdateChannelInfo() {
  if (!OwningSongContext(*this)) {
    return;
  }
  TFilterDeviceContainer* chain = OwningTrackChain();
  const int trackIndex = chain ? chain->PlaceIndex() : -1;
  TDocumentNode* track = nullptr;
  const TObservableBaseType<TString>* name = chain ? chain->ChainNameValue(track) : nullptr;
  const TObservableBaseType<TColor>* color = chain ? chain->ChainColorValue() : nullptr;
  // With anything missing, the information sent before stays in force. The instrument index is
  // left at -1 in what is sent below.
  if (trackIndex == -1 || !name || !color) {
    return;
  }
  TAudioPluginChannelInfo info;
  info.mTrackIndex = trackIndex;
  info.mName = name->Value();
  info.mRed = color->Value().mRed;
  info.mGreen = color->Value().mGreen;
  info.mBlue = color->Value().mBlue;
  info.mHasColor = true;
  SetChannelInfo(info);
}

void TAudioPluginDevice::OnAttachedToRoot(TDocumentRoot* root) {
  TEffectDevice::OnAttachedToRoot(root);
  auto* song = dynamic_cast<TSongContext*>(root);
  TFilterDeviceContainer* chain = OwningTrackChain();
  if (!song || !chain) {
    return;
  }
  // The list's own three events, behind the song's handlers, which renumber the tracks first.
  TDocumentListBase& tracks = song->TrackList();
  for (TObservable* event : {static_cast<TObservable*>(&tracks.AddedObservable()),
                             static_cast<TObservable*>(&tracks.RemovedObservable()),
                             static_cast<TObservable*>(&tracks.SwappedObservable())}) {
    event->AddDidChangeNotifier<&TAudioPluginDevice::UpdateChannelInfo>(this,
                                                                        TObservable::kDeliverInObserverRole);
  }
  // What was watched is remembered, because at detaching the device does not look up its chain
  // again; the notifiers must come off the objects they were added to.
  mWatchedTrackList = &tracks;
  TDocumentNode* track = nullptr;
  TObservableBaseType<TString>* name = chain->ChainNameValue(track);
  TObservableBaseType<TColor>* color = chain->ChainColorValue();
  if (track && name && color) {
    name->AddDidChangeNotifier<&TAudioPluginDevice::UpdateChannelInfo>(this,
                                                                       TObservable::kDeliverInObserverRole);
    color->AddDidChangeNotifier<&TAudioPluginDevice::UpdateChannelInfo>(this,
                                                                        TObservable::kDeliverInObserverRole);
    mWatchedTrack = track;
    mpWatchedTrackName = name;
    mpWatchedTrackColor = color;
  }
  // The handlers above report later changes; this call hands over the present state.
  UpdateChannelInfo();
}

void TAudioPluginDevice::OnDetachedFromRoot(TDocumentRoot* root) {
  TEffectDevice::OnDetachedFromRoot(root);
  // Null when nothing was watched, as for a device outside a track chain.
  if (auto* list = dynamic_cast<TDocumentListBase*>(mWatchedTrackList.Get())) {
    list->AddedObservable().RemoveDidChangeNotifier<&TAudioPluginDevice::UpdateChannelInfo>(this);
    list->RemovedObservable().RemoveDidChangeNotifier<&TAudioPluginDevice::UpdateChannelInfo>(this);
    list->SwappedObservable().RemoveDidChangeNotifier<&TAudioPluginDevice::UpdateChannelInfo>(this);
  }
  // The name and colour values are touched only while the track they were taken from can still be
  // reached.
  if (mWatchedTrack.Get()) {
    mpWatchedTrackName->RemoveDidChangeNotifier<&TAudioPluginDevice::UpdateChannelInfo>(this);
    mpWatchedTrackColor->RemoveDidChangeNotifier<&TAudioPluginDevice::UpdateChannelInfo>(this);
  }
  // Cleared so that another detach without an attach in between finds nothing to remove.
  mWatchedTrackList = nullptr;
  mWatchedTrack = nullptr;
  mpWatchedTrackName = nullptr;
  mpWatchedTrackColor = nullptr;
}

// Polls until the player device has stopped processing. It does not ask for the stop itself: the
// caller switches the device off first, as TPluginBypassBracket does, or the wait lasts until the
// timeout.
void TAudioPluginDevice::WaitForPlayerDeviceSuspend() {
  const TAudioPluginPlayerDevice* player = PlayerDevice();
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Returns at once without a player device, and also while the queue from the GUI to the Audio
  // role is held.
  if (!player || (communicator && communicator->Queue(kThreadRoleGui, kThreadRoleAudio).IsHeld())) {
    return;
  }
  const TStopwatch stopwatch;
  while (player->IsProcessingActive()) {
    // The timeout is logged but not reported to the caller, who goes on either way. A return from
    // here is therefore no proof that processing has stopped.
    if (stopwatch.ElapsedMilliseconds() > kSuspendTimeoutMilliseconds) {
      WriteLogEntry(TString(u"Audio Plugins"), TString(u"Timeout while waiting for the plugin device to suspend!"));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
