#pragma once

// TAudioAndMidiDevicesHook: the audio and MIDI device layer as the song model sees it. The
// device layer lives above the model; its device objects derive from this class and register
// themselves in the instance's slot when they are made, before any song. The two events are
// kept here, on the model's side, so that songs can attach to them without knowing the device
// layer; the device layer notifies them. With the slot empty a song attaches nothing and
// opens no device.
//
// Registration, notification and attachment happen on the GUI thread of the instance. The
// player engine asks its questions from the GUI and the audio thread: the device layer answers
// them without locks that the audio thread could wait on.
//
// The base class is the layer without devices: no device runs, no MIDI output exists, and its
// transport sync values keep their defaults. An engine made while the slot is empty works
// against such an object of its own.

#include "base/text/String.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/hooks/AudioDeviceSettings.h"

class TAudioPlayer;

#include "model/hooks/MidiSourceTag.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The running device's state, settings, recording side, driver kind and change bang are the
// editors' part (TAudioDeviceSettings, which this derives from).
class TAudioAndMidiDevicesHook : public TAudioDeviceSettings {
public:
  ~TAudioAndMidiDevicesHook() override = default;

  // The device layer of the calling thread's instance, or null.
  static TAudioAndMidiDevicesHook* Instance();
  // The registered object stays owned by the device layer, which unregisters it before it
  // dies. Unregistering another object than the registered one changes nothing.
  static void Register(TAudioAndMidiDevicesHook* devices);
  static void Unregister(TAudioAndMidiDevicesHook* devices);

  // The open audio device names its output pairs, one entry per pair.
  virtual std::vector<TString> OutputPairNames() const { return {}; }

  // ---- the audio device
  // The sample format of the current device's input stream (0 8 bit, 1 16 bit, 2 24 bit, 3 32
  // bit, 4 64 bit; the host that drives a plug-in delivers 32-bit floats).
  virtual int AudioDeviceInputSampleFormat() const { return 3; }
  // The player the device renders with; null for none (the device then plays silence).
  virtual TAudioPlayer* AudioPlayer() const { return nullptr; }
  // While no device runs the player is installed at once; else the switch is handed to the
  // audio thread and waited for. Null installs none.
  virtual void SetAudioPlayer(TAudioPlayer* player) {}

  // ---- MIDI
  // The MIDI input and output layer: whether it is open, open it, close it (a song load closes
  // it while the old song goes and opens it again afterwards).
  virtual bool IsMidiLayerOpen() const { return false; }
  virtual void OpenMidiLayer() {}
  virtual void CloseMidiLayer() {}
  // Returns once no MIDI input callback is in progress (audio thread, block start).
  virtual void SyncWithMidiInputThread() {}
  // The index of the MIDI output device with that name; -1 when there is none.
  virtual int MidiOutputDeviceIndex(const TString& name) const { return -1; }
  // Users of a MIDI device by name: the first open opens the device, the last close closes
  // it; the layer does the work on its own thread. Names the layer does not list are counted
  // too and open nothing.
  virtual void OpenMidiInputDevice(const TString& name) {}
  virtual void CloseMidiInputDevice(const TString& name) {}
  virtual void OpenMidiOutputDevice(const TString& name) {}
  virtual void CloseMidiOutputDevice(const TString& name) {}
  // The MIDI layer's run mode: bit 0 the system's MIDI ports, bit 1 the ports of the host and
  // of hosted plug-ins. A plug-in instance runs in mode 2.
  virtual int MidiLayerRunMode() const { return 2; }
  // Sends a message (a channel or system message, or a complete system-exclusive one) to the
  // output device, `delayMilliseconds` from now, tagged with its sender; timing kind 0..2 go
  // out at the delay, others at once. Never waits (the audio thread sends the sync messages).
  virtual void SendMidiMessage(int deviceIndex, const uint8_t* bytes, int count, const void* sender, int timingKind,
                               float delayMilliseconds, bool rendering) {}
  // A three-byte channel message with the time stamp it carries (MIDI clock milliseconds);
  // the base sends it without one.
  virtual void SendStampedMidiMessage(int deviceIndex, const uint8_t (&bytes)[3], float timeStamp, const void* sender,
                                      int timingKind, float delayMilliseconds, bool rendering) {
    SendMidiMessage(deviceIndex, bytes, 3, sender, timingKind, delayMilliseconds, rendering);
  }
  // The same with the full source tag of a note event; the base passes the sender on.
  virtual void SendTaggedMidiMessage(int deviceIndex, const uint8_t* bytes, int count, const TMidiSourceTag& tag,
                                     int timingKind, float delayMilliseconds, bool rendering) {
    SendMidiMessage(deviceIndex, bytes, count, tag.mSender, timingKind, delayMilliseconds, rendering);
  }
  // Whether the output queues timed events itself (true only for the host's MIDI output).
  virtual bool MidiOutputQueuesTimedEvents(int deviceIndex) const { return false; }
  // Takes from such an output's queue the events of the tag whose frame offset lies after
  // `afterFrame`, in queue order, at most `capacity` of them, into `removed`, and returns how
  // many it took; the others stay queued, so a caller with a fixed buffer takes them in passes.
  virtual int TakeQueuedMidiEvents(int deviceIndex, const TMidiSourceTag& tag, int afterFrame, TQueuedMidiEvent* removed,
                                   int capacity) {
    return 0;
  }
  // Lights the MIDI output activity display (a counter the display counts down).
  virtual void SignalMidiOutputActivity() {}
  // The MIDI clock: the current MIDI time in milliseconds, stamped into messages.
  virtual float MidiClockMilliseconds() const { return 0.0f; }
  // Asks the MIDI output to send what it holds soon.
  virtual void RequestMidiOutputFlush() {}
  // The running audio device's output latency, the extra latency setting included.
  virtual float AudioOutputLatencyMilliseconds() const { return 0.0f; }
  // The running audio device's input latency (0 while the host drives the audio).
  virtual float AudioInputLatencyMilliseconds() const { return 0.0f; }
  // The running driver's whole latency, input plus output, which audio that leaves through the
  // driver and comes back through its inputs has gone through; 0 while no driver runs and for
  // the host-driven driver of the plug-in.
  virtual float AudioDriverLatencyMilliseconds() const { return 0.0f; }

  // The transport sync settings of the MIDI preferences: which sync messages the engine sends
  // to the output named mSyncOutDeviceName. The device layer saves them with its preferences.
  TObservableBaseType<bool> mSyncSendClock{false};
  TObservableBaseType<bool> mSyncSendMMC{false};
  TObservableBaseType<bool> mSyncSendSPP{false};
  TObservableBaseType<bool> mSyncSendStartStop{false};
  TObservableBaseType<TString> mSyncOutDeviceName;
  // Milliseconds added to the sync messages' times.
  TObservableBaseType<int> mSyncOutOffset{0};
  // The MIDI preferences the live input reads: whether external notes play with the velocity
  // they came with (else at full velocity), and whether MIDI events from the MIDI thread play
  // a fixed block after their arrival instead of at the next block's start.
  TObservableBaseType<bool> mRecordAndPlayVelocity{true};
  TObservableBaseType<bool> mCompensateJitterOnPlayback{false};
  // Whether the other channel messages of external MIDI play: polyphonic aftertouch, channel
  // pressure, program changes, and controllers with pitch bend.
  TObservableBaseType<bool> mRecordAndPlayAftertouch{true};
  TObservableBaseType<bool> mRecordAndPlayChannelPressure{true};
  TObservableBaseType<bool> mRecordAndPlayProgramChanges{true};
  TObservableBaseType<bool> mRecordAndPlayControllers{true};
  // The smoothing of incoming MIDI clock, as a rate for the sync agent's smoother.
  TObservableBaseType<int> mSyncInSmoothing{40};
  // The controllers live input drops from every source (0 … 127; others are never ignored).
  // Any thread, no lock: set by the device layer from the MIDI preferences.
  bool IsControllerIgnored(int controller) const;
  void SetIgnoredControllers(const std::vector<int>& controllers);
  // Whether MIDI input runs; live input plays nothing while it does not. Any thread, no lock.
  virtual bool IsMidiInputRunning() const { return false; }
  // A short MIDI message from outside the MIDI ports (the OSC server's raw MIDI), as from an
  // input port of that name: the device layer hands it to its MIDI input router like a port's,
  // at the frame offset. Audio thread; the base has no router and drops it.
  virtual void ReceiveExternalMidi(const TString& portName, const uint8_t (&bytes)[3], int frameOffset) {}

  // Code 2 before and code 3 after the list of MIDI devices changes.
  TObservableBang& MidiDeviceListObservable() { return mMidiDeviceListChanged; }
  // The MIDI manager's own devices-changed bang (code 3 after its devices were rescanned), for
  // the audio objects that resend what they hold then; null without a MIDI layer, when no
  // rescan ever happens.
  virtual TObservableBang* MidiIoDevicesChangedObservable() { return nullptr; }

private:
  TObservableBang mMidiDeviceListChanged;
  // One bit per controller number.
  std::atomic<uint64_t> mIgnoredControllerBits[2] = {0, 0};
};
