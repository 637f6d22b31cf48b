/*
 * Three threads under different roles queue 500 messages apiece on one server for one fake port,
 * and each sender's messages must reach the port in the order they were queued. The status byte
 * carries the sender and the first data byte its running index, so the record can be split by
 * sender once the server has stopped.
 */
#include "audio_io/midi/MidiServer.h"

#include "base/threads/ThreadManager.h"
#include "tests/audio_io/MidiIOTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using MidiServerConcurrencyTest = AudioIOTest;

TEST_F(MidiServerConcurrencyTest, SendersOnSeveralThreadsKeepTheirOrder) {
  constexpr int kMessagesPerSender = 500;
  const TPtr<TFakeMidiOutPort> port(new TFakeMidiOutPort(u"Synth", false));
  port->mOpen = true;
  port->mRecordThreadName = false;
  TPtr<TMidiServer> server(new TMidiServer());
  const EThreadRole roles[3] = {kThreadRoleAudio, kThreadRoleNone, kThreadRoleGuiIdle};
  std::vector<std::thread> senders;
  for (int sender = 0; sender < 3; ++sender) {
    senders.emplace_back([&, sender] {
      const TScopedThreadRole role(roles[sender]);
      for (int index = 0; index < kMessagesPerSender; ++index) {
        server->QueueMessage(port.Get(), TMidiMessage{static_cast<uint8_t>(0x90 + sender),
                                                      static_cast<uint8_t>(index % 128), 100, 0.0f},
                             nullptr, 0.0f);
      }
    });
  }
  for (std::thread& sender : senders) {
    sender.join();
  }
  server->Stop();
  server = nullptr;

  const std::vector<TSentMidi> sent = port->Sent();
  ASSERT_EQ(sent.size(), 3u * kMessagesPerSender);
  int next[3] = {0, 0, 0};
  for (const TSentMidi& message : sent) {
    const int sender = message.mMessage.mStatus - 0x90;
    ASSERT_GE(sender, 0);
    ASSERT_LT(sender, 3);
    // The index wraps to fit a data byte, so a sender's message 130 is expected as 2. Senders may
    // interleave freely.
    EXPECT_EQ(message.mMessage.mData1, next[sender] % 128);
    ++next[sender];
  }
}

}  // namespace
