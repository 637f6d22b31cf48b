#pragma once

// TMidiIOImpl: the MIDI device manager's implementation (TMidiIO). The system's ports come from
// the platform hooks at the end, which TMidiIOPlatformImpl fills.
//
// Ports: all inputs and all outputs are the platform list followed by the internal list. A
// port is open while its name is acquired (a count per name): acquiring opens and the last
// release closes it, by a command on the GUI role, once the manager is active; a name no port
// has is only counted, and its port opens when a rescan finds it.
//
// Locks and what they guard (besides the GUI role's own state):
//   input lock (critical section)  the input router, the listeners, the routing names; every
//                                  input dispatch holds it
//   send lock (critical section)   the MIDI server pointer; the audio thread only tries it
//                                  and sends straight to the port when it is held; the server
//                                  is taken out under it and released outside
//   handler lock (spin lock)       the four monitor handlers, copied out before they are
//                                  called
// The port lists change only on the GUI role, while no sender is inside them: a sender that
// finds them changing drops its event, so the audio thread never waits for a rescan.

#include "audio_io/midi/MidiIO.h"
#include "base/core/CriticalSection.h"
#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/threads/SpinLock.h"
#include "document/ForwardingObserver.h"
#include "document/containers/FrameworkContainers.h"

#include <atomic>
#include <vector>

class TMidiServer;

class TMidiIOImpl : public TMidiIO {
public:
  static constexpr float kInputCallbackWaitMilliseconds = 1000.0f;

  TMidiIOImpl();
  ~TMidiIOImpl() override;

  void Start(TMidiInputRouter* router) override;
  void Shutdown() override;
  float Time() const override;
  bool IsProcessingEnabled() const override { return mProcessingEnabled.load(std::memory_order_acquire); }
  void EnableProcessing() override;
  void DisableProcessing() override;
  bool IsSyncInDeviceAvailable() const override;
  bool IsSyncOutDeviceAvailable() const override;
  bool PollActivityA() override { return PollActivity(0); }
  void SignalActivityA() override { SignalActivity(0); }
  bool PollActivityB() override { return PollActivity(1); }
  void SignalActivityB() override { SignalActivity(1); }
  bool PollActivityC() override { return PollActivity(2); }
  void SignalActivityC() override { SignalActivity(2); }
  bool PollActivityD() override { return PollActivity(3); }
  void SignalActivityD() override { SignalActivity(3); }
  TMessageHandler MessageReceivedHandler() const override;
  void SetMessageReceivedHandler(const TMessageHandler& handler) override;
  void ClearMessageReceivedHandler(void* context, const void* owner) override;
  TSysexHandler SysexReceivedHandler() const override;
  void SetSysexReceivedHandler(const TSysexHandler& handler) override;
  void ClearSysexReceivedHandler(void* context, const void* owner) override;
  TMessageHandler MessageSentHandler() const override;
  void SetMessageSentHandler(const TMessageHandler& handler) override;
  void ClearMessageSentHandler(void* context, const void* owner) override;
  TSysexHandler SysexSentHandler() const override;
  void SetSysexSentHandler(const TSysexHandler& handler) override;
  void ClearSysexSentHandler(void* context, const void* owner) override;
  void OnIdle() override;
  TObservableBang& DevicesChangedObservable() override { return mDevicesChanged; }
  int NumInputDevices() const override { return static_cast<int>(mAllInputs.size()); }
  int NumOutputDevices() const override { return static_cast<int>(mAllOutputs.size()); }
  TString InputDeviceName(int index) const override;
  TString OutputDeviceName(int index) const override;
  int FindInputDevice(const TString& name) const override;
  int FindOutputDevice(const TString& name) const override;
  void Rescan(bool internalOnly) override;
  void AcquireInputDevice(const TString& name) override;
  void ReleaseInputDevice(const TString& name) override;
  void AcquireOutputDevice(const TString& name) override;
  void ReleaseOutputDevice(const TString& name) override;
  void SetInternalInputDevices(int listIndex, const std::vector<TPtr<TMidiInDevice>>& ports) override;
  void SetInternalOutputDevices(int listIndex, const std::vector<TPtr<TMidiOutDevice>>& ports) override;
  TMidiInputRouter* InputRouter() const override;
  void SetInputRouter(TMidiInputRouter* router) override;
  void AddInputListener(const TInputListener& listener) override;
  void RemoveInputListener(const TString& portName, void* context) override;
  bool OutputHasEventQueue(int outputIndex) override;
  TPendingMidiEvents OutputPendingEvents(int outputIndex) override;
  void EditOutputPendingEvents(int outputIndex, TPendingMidiEventEditor editor) override;
  void SendSysex(int outputIndex, const TMidiSysexMessage& sysex, void* context, int kind, float delayMilliseconds,
                 bool renderingOffline) override;
  void SendMessage(int outputIndex, const TMidiMessage& message, void* context, int kind, float delayMilliseconds,
                   bool renderingOffline) override;
  void SendTaggedMessage(int outputIndex, const TMidiMessage& message, const TMidiSourceTag& tag, int kind,
                         float delayMilliseconds, bool renderingOffline) override;
  int TakeQueuedOutputEvents(int outputIndex, const TMidiSourceTag& tag, int afterFrame, TQueuedMidiEvent* removed,
                             int capacity) override;
  void WaitForSenders() override;
  int RoutingBits(const TString& portName) const override;
  void SyncWithInputDispatch() override;

  // Opens every port whose name is acquired and that is closed (GUI).
  void ReopenAcquiredDevices();
  // Closes every open port (GUI).
  void CloseAllDevices();
  // Makes a MIDI server when an output port needs one and none runs.
  void EnsureMidiServer();
  bool IsActive() const { return mActive.load(std::memory_order_acquire); }
  // Acquisitions of a name (0 when not acquired).
  int InputAcquisitionCount(const TString& name) const;
  int OutputAcquisitionCount(const TString& name) const;
  // The running server, or null (tests and the benchmark look).
  TPtr<TMidiServer> MidiServer() const;
  // Replaces the wait of DisableProcessing for input callbacks (tests shorten it).
  void SetInputCallbackWaitTime(float milliseconds) { mInputCallbackWaitMilliseconds = milliseconds; }

  // The platform's ports and defaults (TMidiIOPlatformImpl: the MME and WDM ports).
  virtual void EnumeratePlatformDevices(std::vector<TPtr<TMidiInDevice>>& inputs,
                                        std::vector<TPtr<TMidiOutDevice>>& outputs) = 0;
  virtual TString DefaultMasterInDeviceNameA() = 0;
  virtual TString DefaultMasterInDeviceNameB() = 0;
  virtual TString DefaultSyncInDeviceName() = 0;
  virtual TString DefaultSyncOutDeviceName() = 0;
  virtual void StartPlatform() {}
  virtual void ShutdownPlatform() {}

protected:
  // The system's ports as the latest enumeration listed them (GUI).
  const std::vector<TPtr<TMidiInDevice>>& PlatformInputs() const { return mPlatformInputs; }
  void DispatchMessageFromPort(TMidiInDevice& port, const TMidiMessage& message) override;
  void DispatchSysexFromPort(TMidiInDevice& port, const TMidiSysexMessage& sysex) override;

private:
  using TAcquisitions = TStringHashMap<int>;
  // The routing-relevant names: sync in, master in A to D.
  static constexpr int kRoutingNameCount = 5;
  // The device-name members, in the order of mHeldNames.
  static constexpr int kDeviceNameCount = 6;

  // Holds off list changes while a sender is inside the output list; false (and nothing is
  // held) while the lists change.
  class TOutputListReader {
  public:
    explicit TOutputListReader(const TMidiIOImpl& manager);
    ~TOutputListReader();
    explicit operator bool() const { return mEntered; }

  private:
    const TMidiIOImpl& mManager;
    bool mEntered;
  };
  friend class TOutputListReader;

  bool PollActivity(int index);
  void SignalActivity(int index);
  static void OnDeviceNameChanged(TMidiIOImpl* manager, TObservable* sender, int code);
  TObservableBaseType<TString>* DeviceNameMember(int index);
  void UpdateRoutingNames();
  void Acquire(TAcquisitions& acquisitions, bool active, TMidiDevice* port, const TString& name);
  void Release(TAcquisitions& acquisitions, bool active, TMidiDevice* port, const TString& name,
               const char16_t* releasedText);
  TMidiInDevice* InputPortNamed(const TString& name) const;
  TMidiOutDevice* OutputPortNamed(const TString& name) const;
  // Rebuilds the lists of all ports from the sources (GUI; no sender is inside meanwhile).
  void RebuildAllLists(bool enumeratePlatform);
  void BeginOutputListChange();
  void EndOutputListChange();
  TMidiOutDevice* OutputAt(int index) const;
  // The ways of both kinds of events (TMidiMessage, TMidiSysexMessage).
  template <class TEvent>
  void DispatchFromPort(TMidiInDevice& port, const TEvent& event);
  template <class TEvent>
  void SendToOutput(int outputIndex, const TEvent& event, void* context, int kind, float delayMilliseconds,
                    bool renderingOffline);
  // Through the running server, else (or when the audio thread finds the send lock held)
  // straight to the port with the delay.
  template <class TEvent>
  void SendNow(TMidiOutDevice* port, const TEvent& event, void* context, float delayMilliseconds);
  // Takes the send lock; on the Audio role only tries it. False when it was not taken.
  bool EnterSendLock();
  static void OnMidiEmergencyExit();
  static void OnMidiSystemSuspend(int state);

  std::vector<TPtr<TMidiInDevice>> mAllInputs;
  std::vector<TPtr<TMidiOutDevice>> mAllOutputs;
  std::vector<TPtr<TMidiInDevice>> mPlatformInputs;
  std::vector<TPtr<TMidiOutDevice>> mPlatformOutputs;
  std::vector<TPtr<TMidiInDevice>> mInternalInputs;
  std::vector<TPtr<TMidiOutDevice>> mInternalOutputs;
  TAcquisitions mAcquiredInputs;
  TAcquisitions mAcquiredOutputs;
  // What each device-name member holds acquired (GUI), and the observer of the members.
  TString mHeldNames[kDeviceNameCount];
  TPtr<TForwardingObserver<TMidiIOImpl>> mpDeviceNameObserver;

  std::atomic<bool> mActive{false};
  std::atomic<bool> mProcessingEnabled{false};

  mutable TCriticalSection mInputLock;
  TPtr<TMidiInputRouter> mpInputRouter;
  std::vector<TInputListener> mInputListeners;
  TString mRoutingNames[kRoutingNameCount];
  std::atomic<int> mInputCallbacksInFlight{0};
  float mInputCallbackWaitMilliseconds = kInputCallbackWaitMilliseconds;

  mutable TCriticalSection mSendLock;
  TPtr<TMidiServer> mpMidiServer;

  mutable std::atomic<int> mOutputListReaders{0};
  std::atomic<bool> mOutputListChanging{false};

  mutable TSpinLock mHandlerLock;
  TMessageHandler mMessageReceivedHandler;
  TSysexHandler mSysexReceivedHandler;
  TMessageHandler mMessageSentHandler;
  TSysexHandler mSysexSentHandler;

  std::atomic<int> mActivity[4] = {};
  TStopwatch mClock;
  TObservableBang mDevicesChanged;
};
