// The MIDI monitor feed while other threads receive and send: the handlers post pooled
// commands (no heap allocation on the audio thread), the lines appear only when the GUI role
// drains, a SysEx buffer reused right after the handler still logs its bytes, and a feed that
// goes with commands in flight leaves nothing behind.

#include "base/globals/GlobalStorage.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "views/instrument/midi/MidiMonitorFeed.h"
#include "views/instrument/midi/MidiMonitorView.h"
#include "views/prefs/MidiMonitorPrefs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

class MidiMonitorFeedTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mIncoming = new TMidiMonitorView(&mInFilters);
    mOutgoing = new TMidiMonitorView(&mOutFilters);
    mFeed = new TMidiMonitorFeed(mIncoming.Get(), mOutgoing.Get());
  }
  void TearDown() override {
    mFeed = nullptr;
    PumpRole(kThreadRoleGui);
    mIncoming = nullptr;
    mOutgoing = nullptr;
    ValueWidgetTest::TearDown();
  }
  // Drains the GUI role until the monitor holds `count` lines, with a deadline.
  void DrainUntil(const TMidiMonitorView& monitor, size_t count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (monitor.Console()->Lines().size() < count && std::chrono::steady_clock::now() < giveUp) {
      PumpRole(kThreadRoleGui);
      std::this_thread::yield();
    }
  }

  TMidiMonitorPrefs mInFilters;
  TMidiMonitorPrefs mOutFilters;
  TPtr<TMidiMonitorView> mIncoming;
  TPtr<TMidiMonitorView> mOutgoing;
  TPtr<TMidiMonitorFeed> mFeed;
};

TEST_F(MidiMonitorFeedTest, MessagesFromTheAudioThreadAppearWhenTheGuiDrains) {
  ASSERT_TRUE(mFeed->IsFeeding());
  void* context = mFeed->HandlerContext();
  std::atomic<int64_t> allocations{-1};
  const int32_t instance = CurrentGlobalStorageIndex();
  std::thread audio([&] {
    const TGlobalStorageScope scope(instance);
    const TScopedThreadRole role(kThreadRoleAudio);
    const TString port(u"Plugin: Host In");
    uint8_t bytes[8] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x01, 0x02, 0xF7};
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (int i = 0; i < 100; ++i) {
      TMidiMonitorFeed::OnMessageReceived(context, port, {0x90, 60, 100, 1.0f});
      // Clock ticks are dropped here while the filter hides them, active sensing by default.
      TMidiMonitorFeed::OnMessageReceived(context, port, {0xFE, 0, 0, 1.0f});
    }
    TMidiMonitorFeed::OnSysexSent(context, port, {bytes, sizeof bytes, kMidiSysexComplete, 2.0f});
    // The sender reuses its buffer at once.
    std::memset(bytes, 0, sizeof bytes);
    allocations.store(AllocationTrap::ThreadAllocationCount() - before);
  });
  audio.join();
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_TRUE(mIncoming->Console()->Lines().empty());
  EXPECT_TRUE(mOutgoing->Console()->Lines().empty());
  DrainUntil(*mIncoming, 100);
  DrainUntil(*mOutgoing, 2);
  EXPECT_EQ(mIncoming->Console()->Lines().size(), 100u);
  ASSERT_EQ(mOutgoing->Console()->Lines().size(), 2u);
  EXPECT_EQ(mOutgoing->Console()->Lines()[1].mText, TString(u"              F0 43 10 4C 00 01 02 F7 "));
}

TEST_F(MidiMonitorFeedTest, ALongSysexIsCutToTheBoundAndSaysItsLength) {
  std::vector<uint8_t> bytes(5000, 0x22);
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  TMidiMonitorFeed::OnSysexReceived(mFeed->HandlerContext(), TString(u"In"),
                                    {bytes.data(), bytes.size(), kMidiSysexComplete, 1.0f});
  DrainUntil(*mIncoming, 1);
  ASSERT_FALSE(mIncoming->Console()->Lines().empty());
  const TString& header = mIncoming->Console()->Lines()[0].mText;
  EXPECT_GE(header.Find(TString(u"(first 1024 of 5000 bytes)")), 0);
  // 1024 bytes in pieces of 32.
  EXPECT_EQ(mIncoming->Console()->Lines().size(), 1u + 32u);
}

TEST_F(MidiMonitorFeedTest, TheFeedGoesWhileThreadsStillSend) {
  void* context = mFeed->HandlerContext();
  std::atomic<bool> stop{false};
  const int32_t instance = CurrentGlobalStorageIndex();
  std::thread midi([&] {
    const TGlobalStorageScope scope(instance);
    const TScopedThreadRole role(kThreadRoleMidi);
    const TString port(u"Keys");
    while (!stop.load()) {
      TMidiMonitorFeed::OnMessageReceived(context, port, {0xB0, 7, 1, 1.0f});
      std::this_thread::yield();
    }
  });
  DrainUntil(*mIncoming, 10);
  mFeed = nullptr;
  TMidiMonitorView* incoming = mIncoming.Get();
  const size_t logged = incoming->Console()->Lines().size();
  for (int pass = 0; pass < 10; ++pass) {
    PumpRole(kThreadRoleGui);
  }
  // The commands still queued ran, holding their monitor, and logged nothing.
  EXPECT_EQ(incoming->Console()->Lines().size(), logged);
  mIncoming = nullptr;
  stop.store(true);
  midi.join();
  PumpRole(kThreadRoleGui);
}

}  // namespace
