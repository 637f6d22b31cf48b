/*
 * Runs the MIDI server against a fake output port, first directly and then through the manager's
 * send calls. The direct tests queue messages with a delay and then read what the port recorded:
 * order, thread, role and contents. Sending happens on the server's thread, so a test waits for
 * the sends or stops the server before it reads the record. The second fixture lets the manager
 * open the port and counts the allocations made while sending under the audio role.
 */
#include "audio_io/midi/MidiServer.h"

#include "audio_io/midi/MidiMessageFactories.h"
#include "base/threads/Thread.h"
#include "tests/audio_io/MidiIOTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

class MidiServerTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    // As the process-wide start-up does, so that the server's thread carries its name.
    LookUpOptionalThreadFunctions();
    mPort->mOpen = true;
    mServer = new TMidiServer();
  }
  void TearDown() override {
    mServer = nullptr;
    AudioIOTest::TearDown();
  }
  void WaitForSends(int count) {
    ASSERT_TRUE(AudioIOWaitUntil([&] { return mPort->SentCount() >= count; })) << count << " sends";
  }

  TPtr<TFakeMidiOutPort> mPort{new TFakeMidiOutPort(u"Synth", false)};
  TPtr<TMidiServer> mServer;
};

TEST_F(MidiServerTest, MessagesGoOutInTheOrderOfTheirDueTimes) {
  ASSERT_TRUE(mServer->IsRunning());
  // The delays are queued out of order and double as the first data byte, so a record of 10, 20,
  // 30 proves that due time decides and not queueing order.
  for (const int delay : {30, 10, 20}) {
    mServer->QueueMessage(mPort.Get(), TMidiMessage{0x90, static_cast<uint8_t>(delay), 100, 0.0f}, nullptr,
                          static_cast<float>(delay));
  }
  WaitForSends(3);
  std::vector<int> order;
  for (const TSentMidi& sent : mPort->Sent()) {
    order.push_back(sent.mMessage.mData1);
    // The server does the waiting itself, so the port is handed a delay of 0 whatever was queued.
    EXPECT_EQ(sent.mDelay, 0.0f);
    EXPECT_EQ(sent.mRole, kThreadRoleMidiServer);
  }
  EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));
}

TEST_F(MidiServerTest, ADelayOfZeroIsSentOnTheServersThread) {
  // Only the address of this variable matters: the port must receive the very pointer that was
  // queued.
  int context = 0;
  mServer->QueueMessage(mPort.Get(), TMidiMessage{0xB0, 7, 100, 0.0f}, &context, 0.0f);
  WaitForSends(1);
  const TSentMidi sent = mPort->Sent()[0];
  EXPECT_EQ(sent.mThreadName, "MIDI Server");
  EXPECT_EQ(sent.mRole, kThreadRoleMidiServer);
  EXPECT_EQ(sent.mContext, &context);
  EXPECT_EQ(sent.mMessage, (TMidiMessage{0xB0, 7, 100, 0.0f}));
}

TEST_F(MidiServerTest, StopWaitsForWhatIsQueuedAndReturnsAtOnceWithoutIt) {
  const TLogRecorder log;
  // With nothing queued there is nothing to wait for. The server stays usable after this call: the
  // two messages queued next must both have gone out when the second Stop returns.
  mServer->Stop();
  EXPECT_EQ(mPort->SentCount(), 0);
  mServer->QueueMessage(mPort.Get(), TMidiMessage{0x90, 60, 100, 0.0f}, nullptr, 30.0f);
  mServer->QueueMessage(mPort.Get(), TMidiMessage{0x80, 60, 0, 0.0f}, nullptr, 60.0f);
  mServer->Stop();
  EXPECT_EQ(mPort->SentCount(), 2);
  EXPECT_TRUE(LoggedTexts(log, u"MIDI").empty());
}

TEST_F(MidiServerTest, AMessageForAPortClosedMeanwhileIsDropped) {
  mServer->QueueMessage(mPort.Get(), TMidiMessage{0x90, 60, 100, 0.0f}, nullptr, 50.0f);
  // The port closes while the message is still waiting out its delay, so what counts is whether
  // the port is open when the message falls due, not when it was queued.
  mPort->mOpen = false;
  mServer->Stop();
  EXPECT_EQ(mPort->SentCount(), 0);
}

TEST_F(MidiServerTest, AQueuedSysexKeepsItsOwnCopyOfTheBytes) {
  const std::vector<uint8_t> original{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
  {
    std::vector<uint8_t> bytes = original;
    const TMidiSysexMessage sysex{bytes.data(), bytes.size(), kMidiSysexComplete, 0.0f};
    ASSERT_TRUE(mServer->QueueSysex(mPort.Get(), sysex, nullptr, 20.0f));
    // The source bytes are overwritten and then destroyed before the delay runs out. A server that
    // kept only the pointer could not deliver the original bytes.
    std::fill(bytes.begin(), bytes.end(), 0x55);
  }
  WaitForSends(1);
  const TSentMidi sent = mPort->Sent()[0];
  EXPECT_TRUE(sent.mIsSysex);
  EXPECT_EQ(sent.mSysex, original);
}

TEST_F(MidiServerTest, ASysexTooLargeForACommandIsNotQueued) {
  const std::vector<uint8_t> bytes(8192, 0x01);
  const TMidiSysexMessage sysex{bytes.data(), bytes.size(), kMidiSysexMiddle, 0.0f};
  // The refusal is reported to the caller through the return value, and the Stop below confirms
  // that no part of the data was sent.
  EXPECT_FALSE(mServer->QueueSysex(mPort.Get(), sysex, nullptr, 0.0f));
  mServer->Stop();
  EXPECT_EQ(mPort->SentCount(), 0);
}

TEST_F(MidiServerTest, ReleasingTheServerGivesUpOnMessagesDueTooLate) {
  const TLogRecorder log;
  // This delay is far longer than the server waits when it is released, so the shutdown ends in
  // the timeout message and the port receives nothing.
  mServer->QueueMessage(mPort.Get(), TMidiMessage{0x90, 60, 100, 0.0f}, nullptr, 60000.0f);
  mServer = nullptr;
  // The queue command may still hold the server; its release on the server thread then hands
  // the end to the GUI role.
  ASSERT_TRUE(AudioIOWaitUntil([&] {
    PumpRole(kThreadRoleGui);
    return LoggedTexts(log, u"MIDI").size() >= 2;
  }));
  EXPECT_EQ(mPort->SentCount(), 0);
  EXPECT_EQ(LoggedTexts(log, u"MIDI"), (std::vector<std::string>{"Shutting down MIDI server...",
                                                                 "Timeout while waiting for the MIDI server to stop!"}));
}

// ---- through the manager

class MidiServerSendTest : public MidiIOTest {
protected:
  void SetUp() override {
    MidiIOTest::SetUp();
    mPort->mRecordThreadName = false;
    Midi().Start(nullptr);
    Midi().EnableProcessing();
    Midi().SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(mPort.Get())});
    // The device is acquired by the name the port was constructed with. Pumping until idle lets
    // the pending work finish before a test relies on the port being open.
    Midi().AcquireOutputDevice(TString(u"Synth"));
    PumpUntilIdle();
  }

  TPtr<TFakeMidiOutPort> mPort{new TFakeMidiOutPort(u"Synth", false)};
};

TEST_F(MidiServerSendTest, QueueingAndFactoriesAllocateNothingOnTheAudioThread) {
  ASSERT_TRUE(mPort->IsOpen());
  ASSERT_NE(Midi().MidiServer(), nullptr);
  constexpr int kQueued = 64;
  // Starting at -1 makes the check below fail unless the thread has stored a real result.
  int64_t allocations = -1;
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    // The thread's first command and first look at its role are made before the trap is set.
    Midi().SendMessage(0, MakeTimedNoteOnMessage(0, 1, 1), nullptr, 1, 0.0f, false);
    // The counter is compared as a difference, so allocations counted earlier do not matter.
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    {
      const AllocationTrap::TScopedRealtimeThread realtime;
      const uint8_t bytes[] = {0xF0, 0x7E, 0x01, 0xF7};
      for (int index = 0; index < kQueued; ++index) {
        Midi().SendMessage(0, MakeTimedNoteOnMessage(index % 16, index, 100), nullptr, 1, 5.0f, false);
        Midi().SendSysex(0, TMidiSysexMessage{bytes, 4, kMidiSysexComplete, 0.0f}, nullptr, 2, 5.0f, false);
      }
    }
    allocations = AllocationTrap::RealtimeAllocationCount() - before;
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  // Each of the 64 rounds sends one note and one sysex, and the warm-up note adds one more: 2 * 64
  // + 1 = 129.
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mPort->SentCount() == 2 * kQueued + 1; }));
  for (const TSentMidi& sent : mPort->Sent()) {
    EXPECT_EQ(sent.mRole, kThreadRoleMidiServer);
  }
}

}  // namespace
