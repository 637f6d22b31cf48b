/*
 * Drives the MIDI manager from several threads at once: a port thread receives, an audio thread
 * sends, and the test's own thread switches processing, handlers and port lists. Worker threads
 * loop until an atomic flag stops them, and waits on the fake ports' and router's counters make
 * sure that messages flowed before and after the changes. The last test instead holds one send
 * inside a port and checks that the audio thread gets past it.
 */
#include "audio_io/midi/MidiIO.h"

#include "tests/audio_io/MidiIOTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Atomic because the receiving and the sending thread may both call the handler.
std::atomic<int> gMidiMonitorCalls{0};
void CountMidiMonitorCall(void*, const TString&, const TMidiMessage&) { ++gMidiMonitorCalls; }

class MidiIOConcurrencyTest : public MidiIOTest {
protected:
  void SetUp() override {
    MidiIOTest::SetUp();
    // Looking up the thread name would add a system call to each send on the audio thread.
    mTimed->mRecordThreadName = false;
    Midi().Start(mRouter.Get());
    Midi().SetInternalInputDevices(0, {TPtr<TMidiInDevice>(mKeys.Get())});
    Midi().SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(mTimed.Get())});
    Midi().AcquireInputDevice(TString(u"Keys"));
    Midi().AcquireOutputDevice(TString(u"Timed"));
    // The ports are listed first, then acquired by name; the work this queued runs out before
    // processing is enabled.
    PumpUntilIdle();
    Midi().EnableProcessing();
  }

  TPtr<TRecordingMidiRouter> mRouter{new TRecordingMidiRouter()};
  TPtr<TFakeMidiInPort> mKeys{new TFakeMidiInPort(u"Keys")};
  TPtr<TFakeMidiOutPort> mTimed{new TFakeMidiOutPort(u"Timed", true)};
};

TEST_F(MidiIOConcurrencyTest, DisablingProcessingWhilePortsDispatchIsClean) {
  std::atomic<bool> stop{false};
  std::thread port([&] {
    while (!stop.load()) {
      mKeys->Receive(TMidiMessage{0x90, 60, 100, 0.0f});
    }
  });
  // The switching starts only once messages arrive, so that it overlaps with dispatch.
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mRouter->ReceivedCount() > 0; }));
  for (int cycle = 0; cycle < 50; ++cycle) {
    Midi().DisableProcessing();
    Midi().EnableProcessing();
  }
  // Taken after the last EnableProcessing: a higher count later shows that messages still get
  // through after 50 cycles.
  const int before = mRouter->ReceivedCount();
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mRouter->ReceivedCount() > before; }));
  stop = true;
  port.join();
  Midi().DisableProcessing();
  EXPECT_FALSE(Midi().IsProcessingEnabled());
}

TEST_F(MidiIOConcurrencyTest, HandlersAndActivityAreSharedByTheGuiPortThreadsAndTheAudioThread) {
  std::atomic<bool> stop{false};
  std::atomic<int> sends{0};
  std::thread port([&] {
    while (!stop.load()) {
      mKeys->Receive(TMidiMessage{0x90, 61, 100, 0.0f});
      Midi().SignalActivityC();
    }
  });
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    while (!stop.load()) {
      Midi().SendMessage(0, TMidiMessage{0x90, 62, 100, 0.0f}, nullptr, 1, 0.0f, false);
      Midi().SignalActivityD();
      Midi().PollActivityC();
      ++sends;
    }
  });
  int owner = 0;
  for (int cycle = 0; cycle < 2000; ++cycle) {
    // The port thread reads the routing names while the GUI changes them.
    if (cycle % 100 == 0) {
      // Every 100th cycle changes the name: Keys at 0, 200 and so on, empty at 100, 300 and so on,
      // which makes 20 changes in 2000 cycles.
      Midi().mMasterInDeviceNameB = TString(cycle % 200 == 0 ? u"Keys" : u"");
      PumpRole(kThreadRoleGui);
    }
    Midi().SetMessageReceivedHandler({&CountMidiMonitorCall, &owner, &owner});
    Midi().SetMessageSentHandler({&CountMidiMonitorCall, &owner, &owner});
    Midi().PollActivityD();
    // Clearing takes the same pair of pointers that the handler was set with, and each cycle ends
    // without a handler, which the check after the loop relies on.
    Midi().ClearMessageReceivedHandler(&owner, &owner);
    Midi().ClearMessageSentHandler(&owner, &owner);
  }
  ASSERT_TRUE(AudioIOWaitUntil([&] { return sends.load() > 0 && mRouter->ReceivedCount() > 0; }));
  stop = true;
  port.join();
  audio.join();
  EXPECT_EQ(Midi().MessageSentHandler().mFunction, nullptr);
  // Compared only after the join, since a running thread could be between its send and its count.
  // Equality means that no send was lost or doubled.
  EXPECT_EQ(mTimed->SentCount(), sends.load());
}

TEST_F(MidiIOConcurrencyTest, TheAudioThreadSendsWhileThePortListsAreRebuilt) {
  const TPtr<TFakeMidiOutPort> other(new TFakeMidiOutPort(u"Other", true));
  other->mRecordThreadName = false;
  // Opened by hand, as this port is never acquired through the manager.
  other->mOpen = true;
  std::atomic<bool> stop{false};
  std::atomic<int> attempts{0};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    while (!stop.load()) {
      Midi().SendMessage(0, TMidiMessage{0x90, 63, 100, 0.0f}, nullptr, 0, 0.0f, false);
      Midi().OutputHasEventQueue(0);
      // Counts tries, including those that find no port during a rebuild, so it is not compared
      // with SentCount.
      ++attempts;
    }
  });
  for (int cycle = 0; cycle < 40; ++cycle) {
    // Even cycles list both ports and odd ones the timed port alone; the last cycle, 39, is odd.
    if (cycle % 2 == 0) {
      Midi().SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(other.Get()), TPtr<TMidiOutDevice>(mTimed.Get())});
    } else {
      Midi().SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(mTimed.Get())});
    }
    PumpUntilIdle();
  }
  // The last list holds the timed port alone, open and acquired: the sends reach it again.
  const int before = mTimed->SentCount();
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mTimed->SentCount() > before; }));
  stop = true;
  audio.join();
  EXPECT_TRUE(Midi().IsProcessingEnabled());
  EXPECT_GT(attempts.load(), 0);
}

}  // namespace

namespace {

class MidiIOSendLockTest : public MidiIOTest {};

TEST_F(MidiIOSendLockTest, TheAudioThreadSendsStraightToThePortWhileTheSendLockIsHeld) {
  // A port that times its messages itself at first, so that no server is made; then one that
  // does not, so that sends go to it directly under the send lock.
  const TPtr<TFakeMidiOutPort> port(new TFakeMidiOutPort(u"Synth", true));
  port->mRecordThreadName = false;
  Midi().Start(nullptr);
  Midi().EnableProcessing();
  Midi().SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(port.Get())});
  Midi().AcquireOutputDevice(TString(u"Synth"));
  PumpUntilIdle();
  ASSERT_EQ(Midi().MidiServer(), nullptr);
  // Changed only after the check that no server exists, and before the threads start, as this flag
  // is not atomic.
  port->mSchedulesByTime = false;
  // The first send takes this flag and clears it, so only the holder's message waits and the audio
  // thread's passes.
  port->mHoldSends = true;

  std::thread holder([&] { Midi().SendMessage(0, TMidiMessage{0x90, 1, 100, 0.0f}, nullptr, 1, 10.0f, false); });
  // The holder must be inside the port before the audio thread starts, or the wrong message could
  // be held.
  ASSERT_TRUE(AudioIOWaitUntil([&] { return port->mHolding.load(); }));
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    Midi().SendMessage(0, TMidiMessage{0x90, 2, 100, 0.0f}, nullptr, 1, 25.0f, false);
  });
  // The held send is released only after this join. If the audio thread waited for the send lock,
  // the join would never return.
  audio.join();
  ASSERT_EQ(port->SentCount(), 1);
  port->mReleaseHeldSend = true;
  holder.join();

  const std::vector<TSentMidi> sent = port->Sent();
  ASSERT_EQ(sent.size(), 2u);
  // The port records a held message only when it is let go, so the audio thread's message comes
  // first, and both delays arrive unchanged.
  EXPECT_EQ(sent[0].mMessage.mData1, 2);
  EXPECT_EQ(sent[0].mRole, kThreadRoleAudio);
  EXPECT_EQ(sent[0].mDelay, 25.0f);
  EXPECT_EQ(sent[1].mMessage.mData1, 1);
  EXPECT_EQ(sent[1].mDelay, 10.0f);
}

}  // namespace
