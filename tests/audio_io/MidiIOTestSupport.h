#pragma once

// What the MIDI tests share: ports that record what reaches them, a router that records what
// it receives, a manager whose system ports the test chooses, and a fixture with both device
// managers of the instance (the audio one carries the song model's hook).

#include "audio_io/midi/MidiIO.h"
#include "audio_io/midi/MidiIOImpl.h"
#include "audio_io/midi/MidiInDevice.h"
#include "audio_io/midi/MidiInputRouter.h"
#include "audio_io/midi/MidiOutDevice.h"
#include "audio_io/midi/MidiRunMode.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The open state of a made-up port: it opens (or fails to) and counts, and remembers the role
// it opened on.
template <class TPortBase>
class TFakeMidiPort : public TPortBase {
public:
  TFakeMidiPort(const char16_t* name, const char16_t* kind) : TPortBase(TString(name)), mKind(kind) {}

  TString KindName() const override { return mKind; }
  bool IsOpen() const override { return mOpen.load(); }
  bool Open() override {
    mOpenRole = CurrentThreadRole();
    ++mOpens;
    mOpen = mOpenSucceeds;
    return mOpenSucceeds;
  }
  void Close() override {
    ++mCloses;
    mOpen = false;
  }

  TString mKind;
  std::atomic<bool> mOpen{false};
  bool mOpenSucceeds = true;
  std::atomic<int> mOpens{0};
  std::atomic<int> mCloses{0};
  std::atomic<int> mOpenRole{-2};
};

// An input port that hands what the test gives it to the manager, as a system port's callback
// thread does.
class TFakeMidiInPort : public TFakeMidiPort<TMidiInDevice> {
public:
  explicit TFakeMidiInPort(const char16_t* name, const char16_t* kind = u"MME") : TFakeMidiPort(name, kind) {}

  void Receive(const TMidiMessage& message) { TMidiIO::DispatchInputMessage(*this, message); }
  void Receive(const TMidiSysexMessage& sysex) { TMidiIO::DispatchInputSysex(*this, sysex); }
};

// What reached an output port.
struct TSentMidi {
  TMidiMessage mMessage;
  std::vector<uint8_t> mSysex;
  bool mIsSysex = false;
  void* mContext = nullptr;
  float mDelay = 0.0f;
  int mRole = kThreadRoleNone;
  std::string mThreadName;
};

class TFakeMidiOutPort : public TFakeMidiPort<TMidiOutDevice> {
public:
  TFakeMidiOutPort(const char16_t* name, bool schedulesByTime, const char16_t* kind = u"MME")
      : TFakeMidiPort(name, kind), mSchedulesByTime(schedulesByTime) {
    mSent.reserve(4096);
  }

  bool SchedulesByTime() const override { return mSchedulesByTime; }
  bool SendsWhileRenderingOffline() const override { return mSendsOffline; }
  void SendSysex(const TMidiSysexMessage& sysex, void* context, float delay) override {
    TSentMidi sent;
    sent.mIsSysex = true;
    sent.mSysex.assign(sysex.mData, sysex.mData + sysex.mLength);
    Record(std::move(sent), context, delay);
  }
  void SendMessage(const TMidiMessage& message, void* context, float delay) override {
    // A send made while mHoldSends is set stays inside until the test clears it.
    if (mHoldSends.exchange(false)) {
      mHolding = true;
      while (!mReleaseHeldSend.load()) {
        std::this_thread::yield();
      }
      mHolding = false;
    }
    TSentMidi sent;
    sent.mMessage = message;
    Record(std::move(sent), context, delay);
  }

  std::vector<TSentMidi> Sent() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mSent;
  }
  int SentCount() const { return mSentCount.load(); }

  bool mSchedulesByTime;
  bool mSendsOffline = false;
  // Records the sending thread's name too (costs a system call; off for the audio-thread tests).
  bool mRecordThreadName = true;
  std::atomic<bool> mHoldSends{false};
  std::atomic<bool> mHolding{false};
  std::atomic<bool> mReleaseHeldSend{false};

private:
  void Record(TSentMidi sent, void* context, float delay) {
    sent.mContext = context;
    sent.mDelay = delay;
    sent.mRole = CurrentThreadRole();
    if (mRecordThreadName) {
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof(name));
      sent.mThreadName = name;
    }
    std::lock_guard<std::mutex> lock(mLock);
    mSent.push_back(std::move(sent));
    mSentCount.fetch_add(1);
  }

  mutable std::mutex mLock;
  std::vector<TSentMidi> mSent;
  std::atomic<int> mSentCount{0};
};

struct TRoutedMidi {
  std::string mPortName;
  int mRoutingBits = 0;
  TMidiMessage mMessage;
  bool mIsSysex = false;
  bool mProcessingEnabled = false;
  int mRole = kThreadRoleNone;
};

// Records what it receives; throws from ReceiveMessage while mThrow is set.
class TRecordingMidiRouter : public TMidiInputRouter {
public:
  void ReceiveMessage(const TString& portName, int routingBits, const TMidiMessage& message, int,
                      bool processingEnabled) override {
    if (mThrow) {
      throw std::runtime_error("router failed");
    }
    Record({portName.ToStdString(TString::kEncodingUtf8), routingBits, message, false, processingEnabled,
            CurrentThreadRole()});
  }
  void ReceiveSysex(const TString& portName, int routingBits, const TMidiSysexMessage&, int,
                    bool processingEnabled) override {
    Record({portName.ToStdString(TString::kEncodingUtf8), routingBits, TMidiMessage(), true, processingEnabled,
            CurrentThreadRole()});
  }
  bool IsActive() override { return true; }

  std::vector<TRoutedMidi> Received() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mReceived;
  }
  int ReceivedCount() const {
    std::lock_guard<std::mutex> lock(mLock);
    return static_cast<int>(mReceived.size());
  }

  std::atomic<bool> mThrow{false};

private:
  void Record(TRoutedMidi routed) {
    std::lock_guard<std::mutex> lock(mLock);
    mReceived.push_back(std::move(routed));
  }

  mutable std::mutex mLock;
  std::vector<TRoutedMidi> mReceived;
};

// A manager whose system ports are the ones the test put into sPlatformInputs and
// sPlatformOutputs before it was made; the system's default names are "Default Keys" (master
// A) and "Default Sync" (sync in and out).
class TTestMidiIO : public TMidiIOImpl {
public:
  void EnumeratePlatformDevices(std::vector<TPtr<TMidiInDevice>>& inputs,
                                std::vector<TPtr<TMidiOutDevice>>& outputs) override {
    ++sEnumerations;
    inputs = sPlatformInputs;
    outputs = sPlatformOutputs;
  }
  TString DefaultMasterInDeviceNameA() override { return TString(u"Default Keys"); }
  TString DefaultMasterInDeviceNameB() override { return TString(); }
  TString DefaultSyncInDeviceName() override { return TString(u"Default Sync"); }
  TString DefaultSyncOutDeviceName() override { return TString(u"Default Sync"); }

  static inline std::vector<TPtr<TMidiInDevice>> sPlatformInputs;
  static inline std::vector<TPtr<TMidiOutDevice>> sPlatformOutputs;
  static inline int sEnumerations = 0;
};

class MidiIOTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    SetMidiRunMode(MidiRunModeForTest());
    TTestMidiIO::sEnumerations = 0;
    TSingleton<TMidiIO>::CreateInstanceOf<TTestMidiIO>()->OnCreated();
  }
  void TearDown() override {
    PumpUntilIdle();
    TMidiIO::DestroyInstance();
    PumpUntilIdle();
    SetMidiRunMode(0);
    TTestMidiIO::sPlatformInputs.clear();
    TTestMidiIO::sPlatformOutputs.clear();
    AudioIOTest::TearDown();
  }
  // The plug-in's mode unless a fixture wants another.
  virtual int MidiRunModeForTest() const { return kMidiRunModeInternalPorts; }

  static TMidiIOImpl& Midi() { return *static_cast<TMidiIOImpl*>(TMidiIO::Instance()); }
  static std::vector<std::string> StatusTexts(const std::vector<TRecordedStatus>& statuses) {
    std::vector<std::string> texts;
    for (const TRecordedStatus& status : statuses) {
      texts.push_back(status.mText);
    }
    return texts;
  }
};
