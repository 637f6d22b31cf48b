/*
 * Builds the platform MIDI manager over a fake world of ports and takes it down again around each
 * test. SetUp publishes the world through a global pointer, fills in default ports, lets Populate
 * change them and then creates the singleton, whose factory function reads that pointer; TearDown
 * destroys the manager before it clears the pointer. Listen connects a port to a TPortTraffic,
 * whose static callbacks store what arrives under a lock.
 */
#pragma once

// What the tests of the system's MIDI ports share: the manager that is made, over a made-up
// port world the fixture fills before it is made (Populate), in the run mode the fixture asks
// for; an input listener that records what reaches one port.

#include "audio_io/midi/MidiIOPlatformImpl.h"
#include "tests/audio_io/FakeMidiPortPlatform.h"
#include "tests/audio_io/MidiIOTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

// The factory function takes no arguments, so the world has to reach it this way. It is null
// outside a test, and the factory dereferences it unchecked.
inline TFakeMidiPortWorld* gMidiPortWorld = nullptr;

inline TMidiIO* MakePlatformMidiIO() {
  auto* manager = new TMidiIOPlatformImpl(std::make_unique<TFakeMidiPortPlatform>(*gMidiPortWorld));
  manager->AddReference();
  return manager;
}

// The defaults describe a port that the manager lists. The naming test passes another type or flag
// to get ports that are skipped.
inline TDirectMusicPortCaps WdmPort(const char16_t* description, const char16_t* identifier, int portClass,
                                    int type = kDirectMusicPortKernelMode, uint32_t flags = 0) {
  TDirectMusicPortCaps caps;
  caps.mDescription = TString(description);
  caps.mIdentifier = TString(identifier);
  caps.mClass = portClass;
  caps.mType = type;
  caps.mFlags = flags;
  return caps;
}

inline std::vector<TString> MidiNames(std::initializer_list<const char16_t*> names) {
  std::vector<TString> list;
  for (const char16_t* name : names) {
    list.emplace_back(name);
  }
  return list;
}

// What an input listener saw, on the port's thread.
struct TPortTraffic {
  // Guards the vectors below, which port threads may fill while the test is looking at them.
  std::mutex mLock;
  std::vector<TMidiMessage> mMessages;
  std::vector<std::vector<uint8_t>> mSysex;
  std::vector<EMidiSysexChunkClass> mClasses;
  std::vector<float> mSysexTimes;
  // Filled for short messages only, so it runs parallel to mMessages and has no entries for SysEx
  // chunks.
  std::vector<int> mRoles;

  // Static because the listener is a plain function pointer with a context; the context must point
  // to a TPortTraffic.
  static bool OnMessage(void* context, const TMidiMessage& message) {
    auto* traffic = static_cast<TPortTraffic*>(context);
    const std::lock_guard<std::mutex> lock(traffic->mLock);
    traffic->mMessages.push_back(message);
    traffic->mRoles.push_back(CurrentThreadRole());
    return true;
  }
  static bool OnSysex(void* context, const TMidiSysexMessage& sysex) {
    auto* traffic = static_cast<TPortTraffic*>(context);
    const std::lock_guard<std::mutex> lock(traffic->mLock);
    // Copied byte by byte, because the message only points into the sender's buffer.
    traffic->mSysex.emplace_back(sysex.mData, sysex.mData + sysex.mLength);
    traffic->mClasses.push_back(sysex.mChunkClass);
    traffic->mSysexTimes.push_back(sysex.mTime);
    return true;
  }
  // Takes the lock itself, so it must not be called by a thread that already holds mLock. Short
  // messages and SysEx chunks count alike.
  std::size_t MessageCount() {
    const std::lock_guard<std::mutex> lock(mLock);
    return mMessages.size() + mSysex.size();
  }
};

class MidiPlatformTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    TManualAudioClock::Reset();
    gMidiPortWorld = &mWorld;
    // The saved WDM switch is cached for the whole process; without this a test would inherit the
    // answer of an earlier one.
    TMidiIOPlatformImpl::ForgetWdmConfigForTests();
    mWorld.mMmeInputs = MidiNames({u"Keys", u"Pads"});
    mWorld.mMmeOutputs = MidiNames({u"Synth"});
    mWorld.mWdmPorts = {WdmPort(u"Interface", u"{wdm-in}", kDirectMusicPortInputClass),
                        WdmPort(u"Interface", u"{wdm-out}", kDirectMusicPortOutputClass)};
    Populate();
    SetMidiRunMode(RunMode());
    TSingleton<TMidiIO>::CreateInstanceFrom(&MakePlatformMidiIO)->OnCreated();
    // Hot-plug delays then run on the manual clock, so a test moves time forward instead of
    // sleeping.
    Midi().SetHotPlugClock(&TManualAudioClock::Now);
  }
  void TearDown() override {
    // Pending work is run while the manager still exists, and once more after it is destroyed,
    // before the run mode and the world pointer are reset.
    PumpUntilIdle();
    TMidiIO::DestroyInstance();
    PumpUntilIdle();
    SetMidiRunMode(0);
    TMidiIOPlatformImpl::ForgetWdmConfigForTests();
    gMidiPortWorld = nullptr;
    AudioIOTest::TearDown();
  }
  // The world before the manager is made.
  virtual void Populate() {}
  virtual int RunMode() const { return kMidiRunModePlatformPorts | kMidiRunModeInternalPorts; }

  // The unchecked cast holds because SetUp creates the singleton through MakePlatformMidiIO.
  static TMidiIOPlatformImpl& Midi() { return *static_cast<TMidiIOPlatformImpl*>(TMidiIO::Instance()); }
  void Start() {
    Midi().Start(mRouter.Get());
    PumpUntilIdle();
  }
  static std::vector<std::string> InputNames() {
    std::vector<std::string> names;
    for (int index = 0; index < Midi().NumInputDevices(); ++index) {
      names.push_back(Utf8(Midi().InputDeviceName(index)));
    }
    return names;
  }
  static std::vector<std::string> OutputNames() {
    std::vector<std::string> names;
    for (int index = 0; index < Midi().NumOutputDevices(); ++index) {
      names.push_back(Utf8(Midi().OutputDeviceName(index)));
    }
    return names;
  }
  // Opens the input of that name, whose events then reach `traffic`.
  void Listen(const char16_t* name, TPortTraffic& traffic) {
    // The listener is added before the device is acquired, so the first event of the opened port
    // already finds it. Its address is kept, so `traffic` must outlive the listening.
    Midi().AddInputListener({TString(name), &TPortTraffic::OnMessage, &TPortTraffic::OnSysex, &traffic});
    Midi().AcquireInputDevice(TString(name));
    PumpUntilIdle();
  }

  TFakeMidiPortWorld mWorld;
  TPtr<TRecordingMidiRouter> mRouter{new TRecordingMidiRouter()};
  // What listeners saw; they outlive the manager, whose port threads write them.
  TPortTraffic mTraffic;
  TPortTraffic mOtherTraffic;
};

