/*
 * Joins the audio manager and the MIDI manager to the device layer that the rest of the program
 * asks. Audio queries go through mpAudio, set from construction until Withdraw, to the current
 * driver architecture, and have a fixed or inherited answer when there is none. MIDI calls look up
 * the current TMidiIO each time, whereas mpMidi marks the manager whose notifiers are attached,
 * between JoinMidiManager and LeaveMidiManager. Change notifications from both managers are passed
 * on through the layer's own observables, and the MIDI preferences are copied into the hook's
 * fields.
 */
#include "audio_io/AudioAndMidiDevices.h"

#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/midi/MidiIO.h"
#include "audio_io/midi/MidiInputRouter.h"
#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiRunMode.h"
#include "base/threads/ThreadManager.h"

// The layer listens to the audio manager before it registers itself. The MIDI side stays
// unattached until JoinMidiManager.
TAudioAndMidiDevices::TAudioAndMidiDevices(TAudioIO& audio) : TAudioIODeviceLayer(kThreadRoleGui), mpAudio(&audio) {
  mpAudio->DeviceStateNotifier().AddNotifier(this, &TAudioAndMidiDevices::OnAudioDeviceState);
  Register(this);
}

TAudioAndMidiDevices::~TAudioAndMidiDevices() { Unregister(this); }

// Detaches the layer from both managers, so it has to run while they still exist. Afterwards
// mpAudio is null and the audio queries give their answers for a missing driver. A second call
// finds no manager left to detach from.
void TAudioAndMidiDevices::Withdraw() {
  Unregister(this);
  if (mpMidi) {
    LeaveMidiManager(*mpMidi);
  }
  if (mpAudio) {
    mpAudio->DeviceStateNotifier().RemoveNotifier(this, &TAudioAndMidiDevices::OnAudioDeviceState);
    mpAudio = nullptr;
  }
}

namespace {

// The one list that pairs each MIDI preference with its copy in the hook. Attaching, detaching and
// copying all walk it, so a setting added here is handled by all three, and none can stay attached
// after leaving.
template <class TVisitor>
void ForEachCopiedMidiSetting(TMidiIO& midi, TAudioAndMidiDevicesHook& hook, TVisitor visit) {
  visit(midi.mSyncSendClock, hook.mSyncSendClock);
  visit(midi.mSyncSendMMC, hook.mSyncSendMMC);
  visit(midi.mSyncSendSPP, hook.mSyncSendSPP);
  visit(midi.mSyncSendStartStop, hook.mSyncSendStartStop);
  visit(midi.mSyncOutDeviceName, hook.mSyncOutDeviceName);
  visit(midi.mRecordAndPlayVelocity, hook.mRecordAndPlayVelocity);
  visit(midi.mCompensateJitterOnPlayback, hook.mCompensateJitterOnPlayback);
  visit(midi.mRecordAndPlayAftertouch, hook.mRecordAndPlayAftertouch);
  visit(midi.mRecordAndPlayChannelPressure, hook.mRecordAndPlayChannelPressure);
  visit(midi.mRecordAndPlayProgramChanges, hook.mRecordAndPlayProgramChanges);
  visit(midi.mRecordAndPlayControllers, hook.mRecordAndPlayControllers);
  visit(midi.mSyncInSmoothing, hook.mSyncInSmoothing);
}

// The list's own changes (insertions, removals, swaps) and those of its elements.
template <class TVisitor>
void ForEachIgnoredControllersEvent(TMidiIO& midi, TVisitor visit) {
  visit(midi.mIgnoredControllers.GetListChangedObservable());
  visit(midi.mIgnoredControllers.ElementChangedObservable());
}

// A MIDI port opened or closed by name: nothing without a MIDI device manager or a name.
void StepMidiDevice(const TString& name, void (TMidiIO::*step)(const TString&)) {
  if (TMidiIO* midi = TMidiIO::Instance(); midi && !name.IsEmpty()) {
    (midi->*step)(name);
  }
}

}  // namespace

void TAudioAndMidiDevices::JoinMidiManager(TMidiIO& midi) {
  // Leaving first keeps the notifiers on one manager at a time. It also covers joining the same
  // manager twice, which would otherwise attach each notifier again.
  if (mpMidi) {
    LeaveMidiManager(*mpMidi);
  }
  mpMidi = &midi;
  midi.DevicesChangedObservable().AddNotifier(this, &TAudioAndMidiDevices::OnMidiDeviceList);
  ForEachCopiedMidiSetting(midi, *this, [this](auto& preference, auto&) {
    // The preference's type is deduced, so the word template is needed for the compiler to read
    // the angle bracket as the start of template arguments.
    preference.template AddDidChangeNotifier<&TAudioAndMidiDevices::CopyMidiSyncSettings>(this);
  });
  ForEachIgnoredControllersEvent(midi, [this](TObservable& event) {
    event.AddDidChangeNotifier<&TAudioAndMidiDevices::CopyMidiSyncSettings>(this);
  });
  // The notifiers report only later changes, so the present values are fetched once here.
  CopyMidiSyncSettings();
}

// A manager other than the joined one is ignored, so a late call for an earlier manager cannot
// detach the current one. The second argument of the visitor goes unused here, as it does when
// joining.
void TAudioAndMidiDevices::LeaveMidiManager(TMidiIO& midi) {
  if (mpMidi != &midi) {
    return;
  }
  midi.DevicesChangedObservable().RemoveNotifier(this, &TAudioAndMidiDevices::OnMidiDeviceList);
  ForEachCopiedMidiSetting(midi, *this, [this](auto& preference, auto&) {
    preference.template RemoveDidChangeNotifier<&TAudioAndMidiDevices::CopyMidiSyncSettings>(this);
  });
  ForEachIgnoredControllersEvent(midi, [this](TObservable& event) {
    event.RemoveDidChangeNotifier<&TAudioAndMidiDevices::CopyMidiSyncSettings>(this);
  });
  mpMidi = nullptr;
}

// One handler serves every preference and the controller list, and it is not told which of them
// changed, so it copies the whole set each time. Without a joined manager the earlier copies stay
// as they are.
void TAudioAndMidiDevices::CopyMidiSyncSettings() {
  if (mpMidi) {
    ForEachCopiedMidiSetting(*mpMidi, *this, [](auto& preference, auto& copy) { copy.SetValue(preference.Value()); });
    // The list is rebuilt from nothing, so removals carry over as well: if 7 is taken out of 1, 7,
    // 64, the layer receives 1, 64.
    std::vector<int> ignored;
    for (int index = 0; index < mpMidi->mIgnoredControllers.Count(); ++index) {
      ignored.push_back(mpMidi->mIgnoredControllers.At(index)->Value());
    }
    SetIgnoredControllers(ignored);
  }
}

void TAudioAndMidiDevices::OnMidiDeviceList(TObservable* sender, int code) {
  // Both phases are passed on, so listeners can act before the list changes as well as after it.
  // Other codes stop here.
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    MidiDeviceListObservable().Notify(code);
  }
}

void TAudioAndMidiDevices::OnAudioDeviceState(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    AudioDeviceChangedObservable().Notify(code);
  }
}

// Open means that the driver is initialised; it need not be running, which IsAudioDeviceRunning
// asks separately.
bool TAudioAndMidiDevices::IsAudioDeviceOpen() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  return driver && driver->IsInitialised();
}

std::vector<TString> TAudioAndMidiDevices::OutputPairNames() const {
  std::vector<TString> names;
  if (const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr) {
    for (int pair = 0; pair < driver->NumOutputChannelPairs(); ++pair) {
      // Names are added in pair order without gaps, so a position in the result is also the
      // driver's pair index. Without a driver the list is empty.
      names.push_back(driver->OutputChannelDisplayName(pair));
    }
  }
  return names;
}

bool TAudioAndMidiDevices::IsAudioDeviceRunning() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  return driver && driver->IsRunning();
}

int TAudioAndMidiDevices::AudioDeviceSampleRate() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  // The qualified name calls the base class's own version for the missing driver; an unqualified
  // call would come back to this override. The rate is read from any current driver, initialised
  // or not.
  return driver ? driver->mSampleRate : TAudioAndMidiDevicesHook::AudioDeviceSampleRate();
}

int TAudioAndMidiDevices::AudioDeviceBlockSize() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  return driver ? driver->mBlockSize : TAudioAndMidiDevicesHook::AudioDeviceBlockSize();
}

bool TAudioAndMidiDevices::HasRecordingInputDevice() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  // Index 0 is a valid input device; a negative index means that none is selected.
  return driver && driver->mInputDeviceIndex >= 0;
}

int TAudioAndMidiDevices::InputPairCount() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  // The pairs are counted only once the driver is initialised. A driver that is merely selected
  // reports 0.
  return driver && driver->IsInitialised() ? driver->NumInputChannelPairs() : 0;
}

float TAudioAndMidiDevices::AudioInputLatencyMilliseconds() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  return driver && driver->IsRunning() ? driver->CurrentInputLatency() : 0.0f;
}

// Adds both directions, so 5.5 ms in and 7 ms out give 12.5 ms. A stopped driver counts as 0, and
// so does a host-driven one even while it runs.
float TAudioAndMidiDevices::AudioDriverLatencyMilliseconds() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  if (!driver || !driver->IsRunning() || driver->DriverType() == kAudioDriverHostDriven) {
    return 0.0f;
  }
  return driver->InputLatency() + driver->OutputLatency();
}

int TAudioAndMidiDevices::AudioDeviceInputSampleFormat() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  return driver ? static_cast<int>(driver->InputSampleFormat())
                : TAudioAndMidiDevicesHook::AudioDeviceInputSampleFormat();
}

int TAudioAndMidiDevices::AudioDriverType() const {
  const TAudioIOArchitecture* driver = mpAudio ? mpAudio->CurrentArchitecture() : nullptr;
  return driver ? static_cast<int>(driver->DriverType()) : TAudioAndMidiDevicesHook::AudioDriverType();
}

TAudioPlayer* TAudioAndMidiDevices::AudioPlayer() const { return mpAudio ? mpAudio->Player() : nullptr; }

void TAudioAndMidiDevices::SetAudioPlayer(TAudioPlayer* player) {
  if (mpAudio) {
    mpAudio->SetPlayer(player);
  }
}

void TAudioAndMidiDevices::SyncWithMidiInputThread() {
  if (TMidiIO* midi = TMidiIO::Instance()) {
    midi->SyncWithInputDispatch();
  }
}

// Gives -1 when there is no MIDI manager, so a caller must check the index before using it.
int TAudioAndMidiDevices::MidiOutputDeviceIndex(const TString& name) const {
  const TMidiIO* midi = TMidiIO::Instance();
  return midi ? midi->FindOutputDevice(name) : -1;
}

bool TAudioAndMidiDevices::IsMidiInputRunning() const {
  const TMidiIO* midi = TMidiIO::Instance();
  return midi && midi->IsProcessingEnabled();
}

// Feeds a message from outside the MIDI ports into the input router, as if it had arrived at the
// named port. It is stamped with the MIDI clock's present time, and the frame offset travels
// separately. Without a manager or a router the message is dropped.
void TAudioAndMidiDevices::ReceiveExternalMidi(const TString& portName, const uint8_t (&bytes)[3], int frameOffset) {
  TMidiIO* midi = TMidiIO::Instance();
  TMidiInputRouter* router = midi ? midi->InputRouter() : nullptr;
  if (!router) {
    return;
  }
  const TMidiMessage message{bytes[0], bytes[1], bytes[2], midi->Time()};
  router->ReceiveMessage(portName, kMidiRoutingOtherPort, message, frameOffset, midi->IsProcessingEnabled());
}

void TAudioAndMidiDevices::OpenMidiInputDevice(const TString& name) {
  StepMidiDevice(name, &TMidiIO::AcquireInputDevice);
}

void TAudioAndMidiDevices::CloseMidiInputDevice(const TString& name) {
  StepMidiDevice(name, &TMidiIO::ReleaseInputDevice);
}

void TAudioAndMidiDevices::OpenMidiOutputDevice(const TString& name) {
  StepMidiDevice(name, &TMidiIO::AcquireOutputDevice);
}

void TAudioAndMidiDevices::CloseMidiOutputDevice(const TString& name) {
  StepMidiDevice(name, &TMidiIO::ReleaseOutputDevice);
}

int TAudioAndMidiDevices::MidiLayerRunMode() const { return MidiRunMode(); }

namespace {

// One to three bytes as a message stamped with the MIDI clock's time.
TMidiMessage MidiMessageOf(TMidiIO& midi, const uint8_t* bytes, int count) {
  // The caller must have checked that there is at least one byte. Absent data bytes become 0, so
  // the two bytes 0xC0 0x05 give status 0xC0, first data 5 and second data 0.
  TMidiMessage message;
  message.mStatus = bytes[0];
  message.mData1 = count > 1 ? bytes[1] : 0;
  message.mData2 = count > 2 ? bytes[2] : 0;
  message.mTime = midi.Time();
  return message;
}

}  // namespace

void TAudioAndMidiDevices::SendMidiMessage(int deviceIndex, const uint8_t* bytes, int count, const void* sender,
                                           int timingKind, float delayMilliseconds, bool rendering) {
  TMidiIO* midi = TMidiIO::Instance();
  // A message holds three bytes at most, so a longer one, such as system exclusive data, is
  // dropped whole and not cut short. The caller gets no sign of it.
  if (!midi || !bytes || count <= 0 || count > 3) {
    return;
  }
  // SendMessage takes a pointer to non-const, hence the cast; nothing is written through it here.
  midi->SendMessage(deviceIndex, MidiMessageOf(*midi, bytes, count), const_cast<void*>(sender), timingKind,
                    delayMilliseconds, rendering);
}

void TAudioAndMidiDevices::SendStampedMidiMessage(int deviceIndex, const uint8_t (&bytes)[3], float timeStamp,
                                                  const void* sender, int timingKind, float delayMilliseconds,
                                                  bool rendering) {
  if (TMidiIO* midi = TMidiIO::Instance()) {
    // The time comes from the caller, where SendMidiMessage reads the MIDI clock. The array type
    // fixes the length at three, so no count has to be checked.
    const TMidiMessage message{bytes[0], bytes[1], bytes[2], timeStamp};
    midi->SendMessage(deviceIndex, message, const_cast<void*>(sender), timingKind, delayMilliseconds, rendering);
  }
}

// Like SendMidiMessage with the same limits on length, but the source is given as a tag, the type
// by which TakeQueuedMidiEvents selects events.
void TAudioAndMidiDevices::SendTaggedMidiMessage(int deviceIndex, const uint8_t* bytes, int count,
                                                 const TMidiSourceTag& tag, int timingKind, float delayMilliseconds,
                                                 bool rendering) {
  TMidiIO* midi = TMidiIO::Instance();
  if (!midi || !bytes || count <= 0 || count > 3) {
    return;
  }
  midi->SendTaggedMessage(deviceIndex, MidiMessageOf(*midi, bytes, count), tag, timingKind, delayMilliseconds,
                          rendering);
}

bool TAudioAndMidiDevices::MidiOutputQueuesTimedEvents(int deviceIndex) const {
  TMidiIO* midi = TMidiIO::Instance();
  return midi && midi->OutputHasEventQueue(deviceIndex);
}

int TAudioAndMidiDevices::TakeQueuedMidiEvents(int deviceIndex, const TMidiSourceTag& tag, int afterFrame,
                                               TQueuedMidiEvent* removed, int capacity) {
  TMidiIO* midi = TMidiIO::Instance();
  // Without a manager the result is 0 and the caller's buffer is left untouched, so only as many
  // entries as the result says may be read.
  return midi ? midi->TakeQueuedOutputEvents(deviceIndex, tag, afterFrame, removed, capacity) : 0;
}

float TAudioAndMidiDevices::MidiClockMilliseconds() const {
  const TMidiIO* midi = TMidiIO::Instance();
  return midi ? midi->Time() : 0.0f;
}

// Null without a MIDI manager, so callers must test it. This is the manager's own observable,
// while OnMidiDeviceList notifies the layer's.
TObservableBang* TAudioAndMidiDevices::MidiIoDevicesChangedObservable() {
  TMidiIO* midi = TMidiIO::Instance();
  return midi ? &midi->DevicesChangedObservable() : nullptr;
}

namespace {

// The singleton's creator: every instance's manager gets its own layer, made when the manager
// is made, as the product's start-up made the first.
TAudioIO* MakeAudioIOWithDeviceLayer() {
  // The manager has to exist first, because the layer's constructor attaches to it. The local
  // pointer gives up its reference on return, so without the extra one the manager would be
  // destroyed before the singleton received it.
  const TPtr<TAudioIO> audio(new TAudioIO());
  audio->AttachDeviceLayer(TPtr<TAudioIODeviceLayer>(new TAudioAndMidiDevices(*audio)));
  audio->AddReference();  // the slot's reference
  return audio.Get();
}

}  // namespace

TAudioIO* CreateAudioDeviceManager() { return TSingleton<TAudioIO>::CreateInstanceFrom(&MakeAudioIOWithDeviceLayer); }
