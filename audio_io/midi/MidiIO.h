#pragma once

// TMidiIO: the MIDI device manager of one plug-in instance, a per-instance singleton and a
// document node whose members are the MIDI preferences (the product's preference document
// holds it as "mpMidiIO", element "MidiIO"). This class is its interface and its preferences;
// TMidiIOImpl implements it and TMidiIOPlatformImpl, the class that is made, adds the system's
// ports.
//
// Ports come from the system (MidiRunMode bit 0) and from other parts of the program, which
// hand in internal ports (bit 1; the plug-in engine's "Plugin: Output"). The manager opens a
// port while its name is acquired (counted acquisition by name: the six device-name members
// acquire their ports), routes what input ports receive to listeners, the input router and the
// monitor, and sends to output ports, timed by the port itself or by the MIDI server thread.
//
// The API start-up makes it with TSingleton<TMidiIO>::CreateInstanceOf<TMidiIOPlatformImpl>()
// and OnCreated, which registers its making for every instance made later. The API shut-down
// finalises and releases it before the audio device manager.
//
// Threads: preferences, acquisition, rescans and the port lists belong to the GUI role, and
// ports open and close there only. Input dispatch runs on the ports' callback threads, in the
// MIDI role for its length, under the input lock. Sending runs on the sending thread (the audio
// thread during playback), which never waits on a blocking lock. The activity counters are
// atomic and the monitor handlers are swapped under a spin lock, so the GUI, port threads and
// the audio thread share them safely.
//
// The editors see it only through the narrow interfaces of midi/MidiPorts.h (the output port
// list, the monitor taps and clock, the input router), which hold those parts of its interface,
// through doors the shell opens to the instance's manager.

#include "audio_io/common/AudioIoGlobalStorageSlots.h"
#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiOutDevice.h"
#include "audio_io/midi/MidiPorts.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "base/globals/Singleton.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"

#include <vector>

class TMidiInDevice;
class TMidiInputRouter;
class TString;

class TMidiIO : public TSingleton<TMidiIO>,
                public TDocumentNode,
                public TMidiOutputPorts,
                public TMidiMonitorTaps,
                public TMidiInputFeed {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotMidiIO;

  // An input listener sees the events of the port it names first; a handler that answers true
  // consumes the event (no later listener, router or monitor sees it). Either handler may be
  // null.
  struct TInputListener {
    TString mPortName;
    bool (*mOnMessage)(void* context, const TMidiMessage& message) = nullptr;
    bool (*mOnSysex)(void* context, const TMidiSysexMessage& sysex) = nullptr;
    void* mContext = nullptr;
  };

  TMidiIO();
  ~TMidiIO() override;

  // Loading first empties the six device names, which releases their ports.
  void OnBeforeLoading() override;
  void OnAfterLoading(bool succeeded) override;

  // Input dispatch, called by an input port on its callback thread: the event goes to the
  // manager of the port's instance (nothing without one).
  static void DispatchInputMessage(TMidiInDevice& port, const TMidiMessage& message);
  static void DispatchInputSysex(TMidiInDevice& port, const TMidiSysexMessage& sysex);

  virtual void Start(TMidiInputRouter* router) = 0;
  virtual void Shutdown() = 0;
  virtual void EnableProcessing() = 0;
  virtual void DisableProcessing() = 0;
  virtual bool IsSyncInDeviceAvailable() const = 0;
  virtual bool IsSyncOutDeviceAvailable() const = 0;
  // Signal lights an activity indicator (A and B for 4 polls, C and D for 8); Poll answers
  // whether it is lit and counts it down.
  virtual bool PollActivityA() = 0;
  virtual void SignalActivityA() = 0;
  virtual bool PollActivityB() = 0;
  virtual void SignalActivityB() = 0;
  virtual bool PollActivityC() = 0;
  virtual void SignalActivityC() = 0;
  virtual bool PollActivityD() = 0;
  virtual void SignalActivityD() = 0;
  // The application's idle step (GUI).
  virtual void OnIdle() = 0;
  // The input ports, as the output ports of TMidiOutputPorts: the empty string outside the
  // list, -1 for none or an empty name.
  virtual int NumInputDevices() const = 0;
  virtual TString InputDeviceName(int index) const = 0;
  virtual int FindInputDevice(const TString& name) const = 0;
  virtual void Rescan(bool internalOnly) = 0;
  virtual void AcquireInputDevice(const TString& name) = 0;
  virtual void ReleaseInputDevice(const TString& name) = 0;
  virtual void AcquireOutputDevice(const TString& name) = 0;
  virtual void ReleaseOutputDevice(const TString& name) = 0;
  // Replaces the internal ports (list 0) and rescans them, unless the list holds the same
  // ports in the same order already.
  virtual void SetInternalInputDevices(int listIndex, const std::vector<TPtr<TMidiInDevice>>& ports) = 0;
  virtual void SetInternalOutputDevices(int listIndex, const std::vector<TPtr<TMidiOutDevice>>& ports) = 0;
  virtual void SetInputRouter(TMidiInputRouter* router) = 0;
  virtual void AddInputListener(const TInputListener& listener) = 0;
  // Removes the listeners of the port with that context.
  virtual void RemoveInputListener(const TString& portName, void* context) = 0;
  // The output port's event queue; false, an empty span, or nothing (the editor is only
  // released) outside the list.
  virtual bool OutputHasEventQueue(int outputIndex) = 0;
  virtual TPendingMidiEvents OutputPendingEvents(int outputIndex) = 0;
  virtual void EditOutputPendingEvents(int outputIndex, TPendingMidiEventEditor editor) = 0;
  // Sends to an output port, at once, by the port's own timing or through the MIDI server
  // (message kinds 0, 1 and 2 to a port that cannot time them). Dropped while processing is
  // disabled, for an index outside the list, for a closed port and, while rendering offline,
  // for a port that does not send then.
  virtual void SendSysex(int outputIndex, const TMidiSysexMessage& sysex, void* context, int kind,
                         float delayMilliseconds, bool renderingOffline) = 0;
  virtual void SendMessage(int outputIndex, const TMidiMessage& message, void* context, int kind,
                           float delayMilliseconds, bool renderingOffline) = 0;
  // A note's message with its source tag: to a port with an event queue that times its
  // messages itself as such (so that the note's queued events can be taken back), to any other
  // as SendMessage with the tag's sender as the context.
  virtual void SendTaggedMessage(int outputIndex, const TMidiMessage& message, const TMidiSourceTag& tag, int kind,
                                 float delayMilliseconds, bool renderingOffline) = 0;
  // Audio role: the events of the tag after `afterFrame` taken out of the output port's event
  // queue (TMidiOutDevice::TakeQueuedEvents); 0 outside the list or without a queue.
  virtual int TakeQueuedOutputEvents(int outputIndex, const TMidiSourceTag& tag, int afterFrame,
                                     TQueuedMidiEvent* removed, int capacity) = 0;
  // Returns once no direct send is under way.
  virtual void WaitForSenders() = 0;
  // A point of order with the input dispatch for the audio thread at a block's start: passes
  // the input lock when it is free, returns at once while a callback holds it (never waits).
  virtual void SyncWithInputDispatch() = 0;
  // Where a port's messages come from: 1 the sync input, one of 2, 4, 8, 16 for the master
  // inputs A to D, else 64.
  virtual int RoutingBits(const TString& portName) const = 0;

  // MIDI
  TObservableBaseType<bool> mEnableWindowsWDMDevices{true};
  TObservableBaseType<bool> mAutoRescanHotPluggedDevices{true};
  TObservableBaseType<bool> mRecordNoteOffs{true};
  TObservableBaseType<bool> mRecordAndPlayVelocity{true};
  TObservableBaseType<bool> mRecordAndPlayAftertouch{true};
  TObservableBaseType<bool> mRecordAndPlayChannelPressure{true};
  TObservableBaseType<bool> mRecordAndPlayProgramChanges{true};
  TObservableBaseType<bool> mRecordAndPlayControllers{true};
  TObservableBaseType<bool> mCompensateLatenciesOnRecording{false};
  TObservableBaseType<bool> mCompensateJitterOnPlayback{false};
  TObservableList<TObservableBaseType<int>> mIgnoredControllers;
  TObservableBaseType<bool> mSyncSendMMC{true};
  TObservableBaseType<bool> mSyncSendClock{true};
  TObservableBaseType<bool> mSyncSendSPP{true};
  TObservableBaseType<bool> mSyncSendStartStop{true};
  TObservableBaseType<float> mSyncInOffset{0.0f};
  TObservableBaseType<int> mSyncInSmoothing{40};
  TObservableBaseType<float> mSyncOutOffset{0.0f};
  TObservableBaseType<TString> mSyncInDeviceName;
  TObservableBaseType<TString> mSyncOutDeviceName;
  TObservableBaseType<TString> mMasterInDeviceNameA;
  TObservableBaseType<TString> mMasterInDeviceNameB;
  TObservableBaseType<TString> mMasterInDeviceNameC;
  TObservableBaseType<TString> mMasterInDeviceNameD;

protected:
  virtual void DispatchMessageFromPort(TMidiInDevice& port, const TMidiMessage& message) = 0;
  virtual void DispatchSysexFromPort(TMidiInDevice& port, const TMidiSysexMessage& sysex) = 0;

  // Set by OnAfterLoading: whether the preferences were read.
  bool mPreferencesLoaded = false;
};
