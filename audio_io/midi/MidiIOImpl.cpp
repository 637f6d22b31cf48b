/*
 * Keeps the lists of MIDI ports, opens and closes ports as their names are acquired, and takes the
 * manager through start, rescan, suspend and shutdown. A change of a device-name member runs
 * through the observer to Acquire or Release, which count by name and post an open or close
 * command to the GUI role. Rescan and wake-up instead reopen directly whatever the counts still
 * hold. Output lists change behind a flag and a reader count, so that senders need no lock on
 * them. The input lock guards the router and routing names, the send lock the MIDI server.
 */
#include "audio_io/midi/MidiIOImpl.h"

#include "audio_io/audio/AudioIO.h"
#include "audio_io/midi/MidiInDevice.h"
#include "audio_io/midi/MidiInputRouter.h"
#include "audio_io/midi/MidiRunMode.h"
#include "audio_io/midi/MidiServer.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/instance/SystemCallbacks.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::size_t kMidiAcquisitionBuckets = 8;
constexpr auto kMidiInputCallbackPollInterval = std::chrono::milliseconds(2);

void LogMidi(const TString& text) { WriteLogEntry(TString(u"MIDI"), text); }

void ShowMidiStatus(const TString& text, int severity) { ShowStatusMessage(ExpandProductPlaceholders(text), severity); }

// Kind first, then name: a WDM port called Keys gives "the WDM MIDI device 'Keys'", so a template
// needs its two placeholders in that order.
TString MidiPortMessage(const char16_t* messageTemplate, const TMidiDevice& port) {
  return FormatWithStrings2(TString(messageTemplate), port.KindName(), port.Name());
}

const char16_t kMidiOpenFailedText[] = u"Failed to open the %s MIDI device '%s'!";

void FlushMidiCallerQueues() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->FlushAndWait(CurrentThreadRole());
  }
}

// Opens a port on the GUI role, after everything queued before it there.
class TMidiIOOpenDeviceCommand : public TCommand {
public:
  // The command holds a counted reference, so the port outlives a rescan that drops it from the
  // lists before the command runs.
  explicit TMidiIOOpenDeviceCommand(TMidiDevice* port) : mpPort(port) {}
  void Execute() override {
    FlushMidiCallerQueues();
    // The port may have been opened directly, by ReopenAcquiredDevices, between the posting and
    // this point.
    if (mpPort->IsOpen()) {
      return;
    }
    if (mpPort->Open()) {
      ShowMidiStatus(MidiPortMessage(u"Successfully opened the %s MIDI device '%s'...", *mpPort), 0);
    } else {
      ShowMidiStatus(MidiPortMessage(kMidiOpenFailedText, *mpPort), 2);
    }
  }

private:
  TPtr<TMidiDevice> mpPort;
};

class TMidiIOCloseDeviceCommand : public TCommand {
public:
  explicit TMidiIOCloseDeviceCommand(TMidiDevice* port) : mpPort(port) {}
  void Execute() override {
    FlushMidiCallerQueues();
    // Closing twice is harmless here: CloseAllDevices may have closed the port already.
    if (mpPort->IsOpen()) {
      mpPort->Close();
    }
  }

private:
  TPtr<TMidiDevice> mpPort;
};

// A null command is ignored. When it runs on the spot, the local reference keeps it alive during
// Execute and lets it go afterwards.
void PostMidiPortCommand(TCommand* command) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (command && communicator) {
    communicator->PostCommand(kThreadRoleGui, command);
  } else if (command) {
    // Without the thread system the command runs here.
    const TPtr<TCommand> held(command);
    command->Execute();
  }
}

template <class TPort>
int FindMidiPort(const std::vector<TPtr<TPort>>& ports, const TString& name) {
  // An empty name means no device chosen, so it must not match a port. Among ports of equal name
  // the first in the list wins.
  if (name.IsEmpty()) {
    return -1;
  }
  for (std::size_t index = 0; index < ports.size(); ++index) {
    if (ports[index]->Name() == name) {
      return static_cast<int>(index);
    }
  }
  return -1;
}

template <class TPort>
TString MidiPortNameAt(const std::vector<TPtr<TPort>>& ports, int index) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= ports.size()) {
    return TString();
  }
  return ports[static_cast<std::size_t>(index)]->Name();
}

template <class TPort>
void AppendMidiPorts(std::vector<TPtr<TPort>>& to, const std::vector<TPtr<TPort>>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// ---- construction

TMidiIOImpl::TMidiIOImpl() : mAcquiredInputs(kMidiAcquisitionBuckets), mAcquiredOutputs(kMidiAcquisitionBuckets) {
  mAcquiredInputs.max_load_factor(1.0f);
  mAcquiredOutputs.max_load_factor(1.0f);
  // Exit and power callbacks are static functions without an object; they find their manager
  // through Instance().
  AddExitCallback(&TMidiIOImpl::OnMidiEmergencyExit);
  AddPowerStateListener(&TMidiIOImpl::OnMidiSystemSuspend);
  mpDeviceNameObserver = new TForwardingObserver<TMidiIOImpl>(this, &TMidiIOImpl::OnDeviceNameChanged);
  for (int index = 0; index < kDeviceNameCount; ++index) {
    mpDeviceNameObserver->Observe(*DeviceNameMember(index));
  }
  // Without an audio manager or its device layer there is nothing to join; the destructor tests
  // the same way before it leaves.
  if (TAudioIO* audio = TAudioIO::Instance()) {
    if (TAudioIODeviceLayer* devices = audio->DeviceLayer()) {
      devices->JoinMidiManager(*this);
    }
  }
}

TMidiIOImpl::~TMidiIOImpl() {
  RemoveExitCallback(&TMidiIOImpl::OnMidiEmergencyExit);
  RemovePowerStateListener(&TMidiIOImpl::OnMidiSystemSuspend);
  if (TAudioIO* audio = TAudioIO::Instance()) {
    if (TAudioIODeviceLayer* devices = audio->DeviceLayer()) {
      devices->LeaveMidiManager(*this);
    }
  }
  // Still active means that no orderly Shutdown came first, so ports, router and server are let go
  // here.
  if (IsActive()) {
    Shutdown();
  }
  // Queued commands are processed while the members they may reach still exist.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
  for (int index = 0; index < kDeviceNameCount; ++index) {
    mpDeviceNameObserver->StopObserving(*DeviceNameMember(index));
    if (!mHeldNames[index].IsEmpty()) {
      TAcquisitions& acquisitions = index == 1 ? mAcquiredOutputs : mAcquiredInputs;
      // Inactive and without a port, Release just lowers the count: no close command is posted and
      // the null text is not used.
      Release(acquisitions, false, nullptr, mHeldNames[index], nullptr);
      mHeldNames[index].Clear();
    }
  }
  mpDeviceNameObserver = nullptr;
  // The member is emptied before the server's last reference held here goes with the local, at the
  // end of the destructor.
  const TPtr<TMidiServer> server = mpMidiServer;
  mpMidiServer = nullptr;
}

// The order of mHeldNames: sync in, sync out, master in A to D.
TObservableBaseType<TString>* TMidiIOImpl::DeviceNameMember(int index) {
  // The index must be 0 to 5, as it is not checked. Index 1, sync out, is the one output; the
  // callers rely on that to choose the output side.
  TObservableBaseType<TString>* members[kDeviceNameCount] = {&mSyncInDeviceName,    &mSyncOutDeviceName,
                                                             &mMasterInDeviceNameA, &mMasterInDeviceNameB,
                                                             &mMasterInDeviceNameC, &mMasterInDeviceNameD};
  return members[index];
}

// Whatever order the notifications arrive in (posted ones come late), the name a member held
// acquired is released and the one it holds now is acquired.
void TMidiIOImpl::OnDeviceNameChanged(TMidiIOImpl* manager, TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int index = 0; index < kDeviceNameCount; ++index) {
    TObservableBaseType<TString>* member = manager->DeviceNameMember(index);
    TString& held = manager->mHeldNames[index];
    // Two quick changes from A to B to C may both be notified once the value is already C: the
    // first call releases A and acquires C, the second finds C held and does nothing. Without this
    // test C would be counted twice.
    if (member != sender || member->Value() == held) {
      continue;
    }
    const bool output = index == 1;
    const TString old = held;
    // Recorded before the release and the acquisition, so a notification arriving during either
    // finds the new state.
    held = member->Value();
    if (!old.IsEmpty()) {
      output ? manager->ReleaseOutputDevice(old) : manager->ReleaseInputDevice(old);
    }
    if (!held.IsEmpty()) {
      output ? manager->AcquireOutputDevice(held) : manager->AcquireInputDevice(held);
    }
  }
  manager->UpdateRoutingNames();
}

void TMidiIOImpl::UpdateRoutingNames() {
  // RoutingBits compares against these copies under the same lock, so it need not read the
  // observable members, which the GUI role may be changing. Sync out has no entry because it
  // receives nothing.
  const TCriticalSection::TScopedLock lock(mInputLock);
  mRoutingNames[0] = mSyncInDeviceName.Value();
  mRoutingNames[1] = mMasterInDeviceNameA.Value();
  mRoutingNames[2] = mMasterInDeviceNameB.Value();
  mRoutingNames[3] = mMasterInDeviceNameC.Value();
  mRoutingNames[4] = mMasterInDeviceNameD.Value();
}

int TMidiIOImpl::RoutingBits(const TString& portName) const {
  const TCriticalSection::TScopedLock lock(mInputLock);
  // The sync bit adds to the master bit, and the first matching master wins. A port that is sync
  // in and both master A and B gives 1 | 2 = 3; one that is sync in alone gives 1 | 64 = 65.
  int bits = 0;
  if (!portName.IsEmpty() && portName == mRoutingNames[0]) {
    bits |= kMidiRoutingSyncIn;
  }
  const int masterBits[4] = {kMidiRoutingMasterInA, kMidiRoutingMasterInB, kMidiRoutingMasterInC,
                             kMidiRoutingMasterInD};
  for (int master = 0; master < 4; ++master) {
    if (!portName.IsEmpty() && portName == mRoutingNames[master + 1]) {
      return bits | masterBits[master];
    }
  }
  return bits | kMidiRoutingOtherPort;
}

// ---- start and shut-down

void TMidiIOImpl::Start(TMidiInputRouter* router) {
  StartPlatform();
  if (MidiRunModeUsesPlatformPorts()) {
    ShowMidiStatus(TString(u"Enumerating available MIDI devices..."), 0);
  }
  // The lists must stand before the names are set, since the names are looked up in them.
  RebuildAllLists(MidiRunModeUsesPlatformPorts());
  if (MidiRunModeUsesPlatformPorts()) {
    ShowMidiStatus(TString(u"Activating selected MIDI devices..."), 0);
    // Setting a name while mActive is still false only counts the acquisition; the ports open
    // together in ReopenAcquiredDevices below.
    if (!mPreferencesLoaded) {
      mSyncInDeviceName = DefaultSyncInDeviceName();
      mSyncOutDeviceName = DefaultSyncOutDeviceName();
      mMasterInDeviceNameA = DefaultMasterInDeviceNameA();
      mMasterInDeviceNameB = DefaultMasterInDeviceNameB();
    }
  } else {
    // Without system ports the device names are emptied, which also gives up what they had
    // acquired.
    for (int index = 0; index < kDeviceNameCount; ++index) {
      DeviceNameMember(index)->SetValue(TString());
    }
  }
  EnsureMidiServer();
  SetInputRouter(router);
  // Set before the reopening: from here on a newly acquired name posts its own open command.
  mActive.store(true, std::memory_order_release);
  ReopenAcquiredDevices();
}

void TMidiIOImpl::Shutdown() {
  if (MidiRunModeUsesPlatformPorts()) {
    LogMidi(TString(u"Shut down: Closing all acquired MIDI devices..."));
  }
  // Input and the server's sending stop first, so that router, server and ports are not taken away
  // under a running callback.
  if (IsProcessingEnabled()) {
    DisableProcessing();
  }
  TPtr<TMidiInputRouter> router;
  {
    const TCriticalSection::TScopedLock lock(mInputLock);
    // Just the pointer moves under the lock. The reference is dropped after it, so that a router
    // destroyed here does not run its destructor inside the input lock.
    router = std::move(mpInputRouter);
  }
  router = nullptr;
  TPtr<TMidiServer> server;
  {
    const TCriticalSection::TScopedLock lock(mSendLock);
    server = std::move(mpMidiServer);
  }
  // Released outside the send lock: the server's end waits for its thread.
  server = nullptr;
  // The acquisition counts stay as they are; closing touches the ports alone.
  CloseAllDevices();
  // Commands still queued are processed before the manager turns inactive and the platform part
  // shuts down.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
  mActive.store(false, std::memory_order_release);
  ShutdownPlatform();
}

float TMidiIOImpl::Time() const { return mClock.ElapsedMilliseconds(); }

void TMidiIOImpl::EnableProcessing() { mProcessingEnabled.store(true, std::memory_order_seq_cst); }

void TMidiIOImpl::DisableProcessing() {
  // The flag goes down before the count is read; in the other order a callback could enter unseen
  // after the count had reached 0.
  mProcessingEnabled.store(false, std::memory_order_seq_cst);
  const TStopwatch stopwatch;
  while (mInputCallbacksInFlight.load(std::memory_order_acquire) > 0) {
    // A callback that hangs must not block the GUI for good, so after the limit the wait is given
    // up with a log entry.
    if (stopwatch.ElapsedMilliseconds() > mInputCallbackWaitMilliseconds) {
      LogMidi(TString(u"Timeout while waiting for MIDI IO to finish!!"));
      break;
    }
    std::this_thread::sleep_for(kMidiInputCallbackPollInterval);
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Skipped when called in the MIDI role itself, which would otherwise flush its own queue from
  // inside one of its commands.
  if (communicator && CurrentThreadRole() != kThreadRoleMidi) {
    communicator->FlushCommands(kThreadRoleMidi);
  }
  // The counted reference keeps the server alive through Stop, and the send lock is free again by
  // then.
  if (const TPtr<TMidiServer> server = MidiServer()) {
    server->Stop();
  }
}

void TMidiIOImpl::OnIdle() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->FlushCommandsIfNotServed(kThreadRoleMidi);
  }
}

void TMidiIOImpl::OnMidiEmergencyExit() {
  auto* manager = static_cast<TMidiIOImpl*>(Instance());
  // Shutdown clears the active flag, so a later exit callback or the destructor does not run it
  // again.
  if (manager && manager->IsActive()) {
    manager->Shutdown();
  }
}

void TMidiIOImpl::OnMidiSystemSuspend(int state) {
  auto* manager = static_cast<TMidiIOImpl*>(Instance());
  if (!manager || !manager->IsActive()) {
    return;
  }
  if (state == kPowerStateResumed) {
    LogMidi(TString(u"Wake up: Reopening all previously acquired MIDI devices..."));
    // Suspending leaves the acquisition counts alone, so they still name the ports to open again
    // here.
    manager->ReopenAcquiredDevices();
  } else if (state == kPowerStateSuspending) {
    LogMidi(TString(u"Suspending: Closing all acquired MIDI devices..."));
    manager->CloseAllDevices();
  }
}

// ---- the port lists

void TMidiIOImpl::BeginOutputListChange() {
  // The writer raises the flag and then reads the count; a reader raises the count and then reads
  // the flag. In sequentially consistent order at least one of them sees the other, so no reader
  // stays inside while the list changes. Weaker ordering would let both miss.
  mOutputListChanging.store(true, std::memory_order_seq_cst);
  // Senders inside are short: a send or a look at an event queue.
  while (mOutputListReaders.load(std::memory_order_seq_cst) > 0) {
    std::this_thread::yield();
  }
}

void TMidiIOImpl::EndOutputListChange() { mOutputListChanging.store(false, std::memory_order_seq_cst); }

TMidiIOImpl::TOutputListReader::TOutputListReader(const TMidiIOImpl& manager) : mManager(manager) {
  mManager.mOutputListReaders.fetch_add(1, std::memory_order_seq_cst);
  // A reader that finds a change under way does not wait but stays outside. Code that uses the
  // lists through it must therefore check mEntered first.
  mEntered = !mManager.mOutputListChanging.load(std::memory_order_seq_cst);
  if (!mEntered) {
    // Taken back at once, as the writer is waiting for the count to reach 0; the destructor then
    // leaves it alone.
    mManager.mOutputListReaders.fetch_sub(1, std::memory_order_seq_cst);
  }
}

TMidiIOImpl::TOutputListReader::~TOutputListReader() {
  if (mEntered) {
    mManager.mOutputListReaders.fetch_sub(1, std::memory_order_seq_cst);
  }
}

void TMidiIOImpl::RebuildAllLists(bool enumeratePlatform) {
  BeginOutputListChange();
  // The combined lists are built anew each time, while the platform's own lists are refilled only
  // on request. An internal rescan therefore keeps the same system port objects.
  mAllInputs.clear();
  mAllOutputs.clear();
  if (enumeratePlatform) {
    mPlatformInputs.clear();
    mPlatformOutputs.clear();
    EnumeratePlatformDevices(mPlatformInputs, mPlatformOutputs);
  }
  if (MidiRunModeUsesPlatformPorts()) {
    // System ports come first: with two system outputs and one internal output, the internal one
    // has index 2. Indices held from before a rebuild may thus name another port.
    AppendMidiPorts(mAllInputs, mPlatformInputs);
    AppendMidiPorts(mAllOutputs, mPlatformOutputs);
  }
  if (MidiRunModeUsesInternalPorts()) {
    AppendMidiPorts(mAllInputs, mInternalInputs);
    AppendMidiPorts(mAllOutputs, mInternalOutputs);
  }
  EndOutputListChange();
}

void TMidiIOImpl::Rescan(bool internalOnly) {
  if (!MidiRunModeUsesPlatformPorts() && !MidiRunModeUsesInternalPorts()) {
    return;
  }
  if (internalOnly) {
    ShowMidiStatus(TString(u"Updating internal MIDI devices..."), 0);
  } else {
    LogMidi(TString(u"Rescanning MIDI devices..."));
    ShowMidiStatus(TString(u"Rescanning MIDI devices..."), 0);
  }
  // Remembered so that a rescan during disabled processing does not switch it on.
  const bool wasEnabled = IsProcessingEnabled();
  if (wasEnabled) {
    DisableProcessing();
  }
  // Observers are told, and the queues flushed, while the old lists are still whole.
  mDevicesChanged.Notify(TObservable::kWillChange);
  FlushMidiCallerQueues();
  // Must come before the rebuild: closing walks the combined lists and could not reach a port that
  // had already left them.
  CloseAllDevices();
  // The rebuild clears these lists only when it enumerates. Emptying them here as well covers a
  // run mode without system ports, where the count reported below is then 0.
  if (!internalOnly) {
    mPlatformInputs.clear();
    mPlatformOutputs.clear();
  }
  RebuildAllLists(!internalOnly && MidiRunModeUsesPlatformPorts());
  EnsureMidiServer();
  // Acquisitions are kept by name, so a device that vanished and came back as a new port object is
  // opened again without a new acquisition.
  ReopenAcquiredDevices();
  if (wasEnabled) {
    EnableProcessing();
  }
  mDevicesChanged.Notify(TObservable::kDidChange);
  FlushMidiCallerQueues();
  if (internalOnly) {
    ShowMidiStatus(FormatWithStrings2(TString(u"Found %s internal MIDI input and %s internal MIDI output devices..."),
                                      IntToString(static_cast<int>(mInternalInputs.size())),
                                      IntToString(static_cast<int>(mInternalOutputs.size()))),
                   0);
  } else {
    ShowMidiStatus(FormatWithStrings2(TString(u"Found %s MIDI input and %s MIDI output devices..."),
                                      IntToString(static_cast<int>(mPlatformInputs.size())),
                                      IntToString(static_cast<int>(mPlatformOutputs.size()))),
                   0);
  }
}

void TMidiIOImpl::SetInternalInputDevices(int listIndex, const std::vector<TPtr<TMidiInDevice>>& ports) {
  // Lists other than 0 are ignored. Unchanged ports skip the rescan, which would close and reopen
  // every acquired port.
  if (listIndex != 0 || ports == mInternalInputs) {
    return;
  }
  mInternalInputs = ports;
  Rescan(true);
}

void TMidiIOImpl::SetInternalOutputDevices(int listIndex, const std::vector<TPtr<TMidiOutDevice>>& ports) {
  if (listIndex != 0 || ports == mInternalOutputs) {
    return;
  }
  mInternalOutputs = ports;
  Rescan(true);
}

TString TMidiIOImpl::InputDeviceName(int index) const { return MidiPortNameAt(mAllInputs, index); }

TString TMidiIOImpl::OutputDeviceName(int index) const { return MidiPortNameAt(mAllOutputs, index); }

int TMidiIOImpl::FindInputDevice(const TString& name) const { return FindMidiPort(mAllInputs, name); }

int TMidiIOImpl::FindOutputDevice(const TString& name) const { return FindMidiPort(mAllOutputs, name); }

TMidiInDevice* TMidiIOImpl::InputPortNamed(const TString& name) const {
  const int index = FindInputDevice(name);
  // The pointer is borrowed from the list and holds no reference, so it must not be kept across a
  // rescan.
  return index < 0 ? nullptr : mAllInputs[static_cast<std::size_t>(index)].Get();
}

TMidiOutDevice* TMidiIOImpl::OutputPortNamed(const TString& name) const {
  const int index = FindOutputDevice(name);
  return index < 0 ? nullptr : mAllOutputs[static_cast<std::size_t>(index)].Get();
}

bool TMidiIOImpl::IsSyncInDeviceAvailable() const {
  return !mSyncInDeviceName.Value().IsEmpty() && FindInputDevice(mSyncInDeviceName.Value()) >= 0;
}

bool TMidiIOImpl::IsSyncOutDeviceAvailable() const {
  return !mSyncOutDeviceName.Value().IsEmpty() && FindOutputDevice(mSyncOutDeviceName.Value()) >= 0;
}

// ---- acquisition

void TMidiIOImpl::Acquire(TAcquisitions& acquisitions, bool active, TMidiDevice* port, const TString& name) {
  // The maps have no lock of their own, so acquiring and releasing belong on the GUI role. If sync
  // in and master A both name Keys, its count is 2, and just the first acquisition posts an open
  // command.
  const auto found = acquisitions.find(name);
  if (found != acquisitions.end()) {
    ++found->second;
    return;
  }
  // The name is counted even when no such port exists; should the device turn up in a later
  // rescan, it is opened then.
  acquisitions.emplace(name, 1);
  if (active && port) {
    PostMidiPortCommand(new TMidiIOOpenDeviceCommand(port));
  }
}

void TMidiIOImpl::Release(TAcquisitions& acquisitions, bool active, TMidiDevice* port, const TString& name,
                          const char16_t* releasedText) {
  const auto found = acquisitions.find(name);
  // Releasing a name that is not acquired does nothing, so a count can't fall below zero.
  if (found == acquisitions.end()) {
    return;
  }
  if (--found->second > 0) {
    return;
  }
  // The entry goes at zero instead of staying with a count of 0, because ReopenAcquiredDevices
  // tests for the mere presence of the name.
  acquisitions.erase(found);
  if (active && port) {
    PostMidiPortCommand(new TMidiIOCloseDeviceCommand(port));
    ShowMidiStatus(FormatWithString(TString(releasedText), name), 0);
  }
}

void TMidiIOImpl::AcquireInputDevice(const TString& name) {
  Acquire(mAcquiredInputs, IsActive(), InputPortNamed(name), name);
}

void TMidiIOImpl::ReleaseInputDevice(const TString& name) {
  Release(mAcquiredInputs, IsActive(), InputPortNamed(name), name, u"Released MIDI-In device '%s'...");
}

void TMidiIOImpl::AcquireOutputDevice(const TString& name) {
  Acquire(mAcquiredOutputs, IsActive(), OutputPortNamed(name), name);
}

void TMidiIOImpl::ReleaseOutputDevice(const TString& name) {
  Release(mAcquiredOutputs, IsActive(), OutputPortNamed(name), name, u"Released MIDI-Out device '%s'...");
}

int TMidiIOImpl::InputAcquisitionCount(const TString& name) const {
  const auto found = mAcquiredInputs.find(name);
  return found == mAcquiredInputs.end() ? 0 : found->second;
}

int TMidiIOImpl::OutputAcquisitionCount(const TString& name) const {
  const auto found = mAcquiredOutputs.find(name);
  return found == mAcquiredOutputs.end() ? 0 : found->second;
}

void TMidiIOImpl::ReopenAcquiredDevices() {
  const auto reopen = [](TMidiDevice& port) {
    // Opens directly, without a command, so the ports are ready when Start or Rescan goes on. A
    // port that fails stays acquired and is tried again at the next rescan or wake-up.
    if (!port.IsOpen() && !port.Open()) {
      ShowMidiStatus(MidiPortMessage(kMidiOpenFailedText, port), 2);
    }
  };
  for (const TPtr<TMidiInDevice>& port : mAllInputs) {
    if (mAcquiredInputs.count(port->Name()) != 0) {
      reopen(*port);
    }
  }
  for (const TPtr<TMidiOutDevice>& port : mAllOutputs) {
    if (mAcquiredOutputs.count(port->Name()) != 0) {
      reopen(*port);
    }
  }
}

void TMidiIOImpl::CloseAllDevices() {
  // Closes whatever is open, acquired or not, and leaves the counts alone so that the same ports
  // can be reopened.
  for (const TPtr<TMidiInDevice>& port : mAllInputs) {
    if (port->IsOpen()) {
      port->Close();
    }
  }
  for (const TPtr<TMidiOutDevice>& port : mAllOutputs) {
    if (port->IsOpen()) {
      port->Close();
    }
  }
}

// ---- the MIDI server

void TMidiIOImpl::EnsureMidiServer() {
  {
    const TCriticalSection::TScopedLock lock(mSendLock);
    // A running server is kept, so calling this after each rebuild is cheap.
    if (mpMidiServer && mpMidiServer->IsRunning()) {
      return;
    }
  }
  bool needed = false;
  for (const TPtr<TMidiOutDevice>& port : mAllOutputs) {
    // One port that can't time its messages is enough to need the server. WDM outputs schedule by
    // their own clock, so a list of those alone starts no thread.
    needed = needed || !port->SchedulesByTime();
  }
  if (!needed) {
    return;
  }
  // Made outside the lock (its thread starts meanwhile); the one it replaces goes outside too.
  TPtr<TMidiServer> server(new TMidiServer());
  {
    const TCriticalSection::TScopedLock lock(mSendLock);
    std::swap(server, mpMidiServer);
  }
}

TPtr<TMidiServer> TMidiIOImpl::MidiServer() const {
  const TCriticalSection::TScopedLock lock(mSendLock);
  // The reference is counted under the lock, so the caller's server stays alive even if Shutdown
  // takes it out of the member right afterwards. The result may be null.
  return mpMidiServer;
}
