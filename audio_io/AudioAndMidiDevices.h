#pragma once

// TAudioAndMidiDevices: the device layer behind the song model's hook
// (TAudioAndMidiDevicesHook). It is made with the audio device manager, before any song exists
// (CreateAudioDeviceManager below), the manager keeps it as its device layer
// (TAudioIODeviceLayer, audio/AudioIODeviceLayer.h) and it registers itself in the instance's
// slot; the MIDI device manager joins it while it lives. It answers the hook's questions from the two managers: the current audio
// driver's state, settings, output pair names and player, and the MIDI output ports. Its
// audio-device observable follows the audio manager's device-state bang (2 and 3, on the GUI
// role, where the songs observe), its MIDI device-list observable the MIDI manager's port-list
// bang, and its transport sync settings are copies of the MIDI preferences of the same names.
//
// Registration and the observables: GUI thread. The questions may come from the audio thread
// too: they take no lock, and the MIDI input sync never waits (SyncWithMidiInputThread).

#include "audio_io/audio/AudioIODeviceLayer.h"
#include "document/Observable.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

class TAudioIO;
class TMidiIO;

class TAudioAndMidiDevices : public TAudioIODeviceLayer, public TAudioAndMidiDevicesHook {
public:
  explicit TAudioAndMidiDevices(TAudioIO& audio);
  ~TAudioAndMidiDevices() override;

  void Withdraw() override;
  void JoinMidiManager(TMidiIO& midi) override;
  void LeaveMidiManager(TMidiIO& midi) override;

  bool IsAudioDeviceOpen() const override;
  std::vector<TString> OutputPairNames() const override;
  bool IsAudioDeviceRunning() const override;
  int AudioDeviceSampleRate() const override;
  int AudioDeviceBlockSize() const override;
  bool HasRecordingInputDevice() const override;
  int InputPairCount() const override;
  float AudioInputLatencyMilliseconds() const override;
  float AudioDriverLatencyMilliseconds() const override;
  int AudioDeviceInputSampleFormat() const override;
  int AudioDriverType() const override;
  TAudioPlayer* AudioPlayer() const override;
  // Null installs the manager's silent player.
  void SetAudioPlayer(TAudioPlayer* player) override;
  // Passes the MIDI input lock when it is free; with an input callback in progress it returns
  // at once: the audio thread never waits for a port thread.
  void SyncWithMidiInputThread() override;
  int MidiOutputDeviceIndex(const TString& name) const override;
  // The MIDI manager's input processing is switched on.
  bool IsMidiInputRunning() const override;
  // To the MIDI manager's input router, as a message of another port (routing bit 64) with
  // the input state of now.
  void ReceiveExternalMidi(const TString& portName, const uint8_t (&bytes)[3], int frameOffset) override;
  void OpenMidiInputDevice(const TString& name) override;
  void CloseMidiInputDevice(const TString& name) override;
  void OpenMidiOutputDevice(const TString& name) override;
  void CloseMidiOutputDevice(const TString& name) override;
  int MidiLayerRunMode() const override;
  void SendMidiMessage(int deviceIndex, const uint8_t* bytes, int count, const void* sender, int timingKind,
                       float delayMilliseconds, bool rendering) override;
  void SendStampedMidiMessage(int deviceIndex, const uint8_t (&bytes)[3], float timeStamp, const void* sender,
                              int timingKind, float delayMilliseconds, bool rendering) override;
  // A note's message with its source tag; an output port with an event queue keeps the whole
  // tag, so that the note's queued events can be taken back.
  void SendTaggedMidiMessage(int deviceIndex, const uint8_t* bytes, int count, const TMidiSourceTag& tag,
                             int timingKind, float delayMilliseconds, bool rendering) override;
  // The output port keeps an event queue of its own (the host's MIDI output).
  bool MidiOutputQueuesTimedEvents(int deviceIndex) const override;
  int TakeQueuedMidiEvents(int deviceIndex, const TMidiSourceTag& tag, int afterFrame, TQueuedMidiEvent* removed,
                           int capacity) override;
  float MidiClockMilliseconds() const override;
  TObservableBang* MidiIoDevicesChangedObservable() override;

  void OnAudioDeviceState(TObservable* sender, int code);
  void OnMidiDeviceList(TObservable* sender, int code);

private:
  void CopyMidiSyncSettings();

  TAudioIO* mpAudio;
  TMidiIO* mpMidi = nullptr;
};

// Creates the instance's audio device manager with its device layer attached, and registers that
// making for every instance made later (TSingleton::CreateInstanceFrom). The caller then calls
// OnCreated on the result, as for any singleton.
TAudioIO* CreateAudioDeviceManager();
