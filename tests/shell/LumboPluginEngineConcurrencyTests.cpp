#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "base/desktop/StatusMessages.h"
#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/AudioPlayer.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "shell/instance/LumboPluginDocument.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/shell/PluginEngineTestSupport.h"
#include "shell/startup/SampleChainRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr int kEngineStressEvents = 300;

// A player that counts its blocks in a plain word and writes 0.5 into its first output: a block
// that reaches it while another thread counts too is a data race the sanitizer reports.
class TBlockCountingPlayer : public TAudioPlayer {
public:
  TBlockCountingPlayer() : TAudioPlayer(44100, 256) {}
  bool IsOutputActive(int) override { return true; }
  void SetNumInputs(int) override {}
  void SetNumOutputs(int) override {}
  void SetSampleRate(int) override {}
  void SetBlockSize(int) override {}
  void Process(TBufferList, TBufferList, TBufferList outputsLeft, TBufferList, int frames,
               const THostTimeInfo*) override {
    ++mBlocks;
    std::fill_n(outputsLeft.mChannels[0], frames, 0.5f);
  }
  void PostCommand(TCommand*, int) override {}
  int mBlocks = 0;
};

// A chain device that doubles (the spy's Process); its first block on the probing thread runs
// the probe first (other threads never touch the probe).
class TProbingChainDevice : public TSpyDspDevice {
public:
  TProbingChainDevice(TFilterDevice* document, std::function<void()> probe)
      : TSpyDspDevice(document, kNeverSleep), mProbingThread(std::this_thread::get_id()), mProbe(std::move(probe)) {}
  void Process(float* left, float* right, int frames) override {
    if (std::this_thread::get_id() == mProbingThread && mProbe) {
      std::exchange(mProbe, nullptr)();
    }
    TSpyDspDevice::Process(left, right, frames);
  }

private:
  const std::thread::id mProbingThread;
  std::function<void()> mProbe;
};

bool WaitAbove(const std::atomic<int>& counter, int above) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (counter.load() <= above && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  return counter.load() > above;
}

void RecordChainRenderStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<std::string>*>(context)->push_back(text.ToStdString(TString::kEncodingUtf8) +
                                                           (severity ? "/" + std::to_string(severity) : ""));
}

}  // namespace

using LumboPluginEngineConcurrencyTest = PluginEngineTest;

TEST_F(LumboPluginEngineConcurrencyTest, MidiQueuedOnTheGuiThreadWhileTheAudioThreadProcessesLeavesOnce) {
  Shell().mKeepEvents = false;
  const int32_t storage = CurrentGlobalStorageIndex();
  std::atomic<bool> guiDone{false};
  std::thread audioThread([&] {
    const TGlobalStorageScope scope(storage);
    bool last = false;
    while (!last) {
      // One more block after the GUI side finished, so that its last posts are run.
      last = guiDone.load(std::memory_order_acquire);
      ProcessBlock(256);
    }
  });
  for (int index = 0; index < kEngineStressEvents; ++index) {
    QueueMidiOut(0x90, static_cast<uint8_t>(index % 120), 5.0f);
  }
  guiDone.store(true, std::memory_order_release);
  audioThread.join();
  EXPECT_EQ(Shell().mEventCount, kEngineStressEvents);
}

// The GUI thread runs the Audio role's commands in its place (the host is between blocks) and a
// host block arrives during the first of them: the block gets in at once but is silent and
// leaves the engine alone while that command may still be changing it; the next block plays.
TEST_F(LumboPluginEngineConcurrencyTest, AHostBlockDuringARunInPlaceIsSilentAndLeavesTheEngineAlone) {
  // No grace for the audio thread: the flush runs the commands in place at once.
  Communicator().SetWaitTimes(0.0f, 600000.0f);
  const TPlayerEngine& engine = *TPlayerEngine::Instance();
  const int32_t storage = CurrentGlobalStorageIndex();
  uint64_t blocksBefore = 0;
  uint64_t blocksAfterTheHostBlock = 0;
  float firstSample = 0.0f;
  bool ranInPlace = false;
  Communicator().PostFunction(kThreadRoleAudio, [&] {
    ranInPlace = IsRunningInPlace();
    blocksBefore = engine.BlockCount();
    std::thread host([&] {
      const TGlobalStorageScope scope(storage);
      mOutputs.Fill(1.0f);
      ProcessBlock(64);
      firstSample = mOutputs.LeftChannel(0)[0];
    });
    host.join();
    blocksAfterTheHostBlock = engine.BlockCount();
  });
  Communicator().FlushCommands(kThreadRoleAudio);
  EXPECT_TRUE(ranInPlace);
  EXPECT_EQ(blocksAfterTheHostBlock, blocksBefore);
  EXPECT_EQ(firstSample, 0.0f);
  EXPECT_FALSE(TThreadManager::Instance()->IsAudioRoleRunInPlace());

  std::thread host([&] {
    const TGlobalStorageScope scope(storage);
    ProcessBlock(64);
  });
  host.join();
  EXPECT_EQ(engine.BlockCount(), blocksBefore + 1);
}

TEST_F(LumboPluginEngineConcurrencyTest, HostBlocksWhileTheCallsAreHeldAreSilentAndNeverReachThePlayer) {
  const TPtr<TBlockCountingPlayer> player(new TBlockCountingPlayer());
  TAudioIO::Instance()->SetPlayer(player.Get());
  TPluginHostSlaveDriver& driver = *TAudioIO::Instance()->HostDriver();
  const int32_t storage = CurrentGlobalStorageIndex();
  std::atomic<bool> stop{false};
  std::atomic<int> heldBlocks{0};
  std::atomic<int> loudHeldBlocks{0};
  std::atomic<int> admittedBlocks{0};
  std::thread host([&] {
    const TGlobalStorageScope scope(storage);
    while (!stop.load()) {
      mOutputs.Fill(1.0f);
      // As a shell's process call: the hold checked before the Audio role's queue.
      const TAudioPluginShell::TEngine::THostCall call(Engine());
      const float* left = mOutputs.LeftChannel(0);
      // The engine's own call checks the hold again: a hold that came after this one let the
      // block in leaves it silent without the player, as a held block; a release that came
      // after this one held it lets the engine's call in, as an admitted block.
      if (call.Admitted()) {
        ProcessBlock(64);
      } else {
        Engine().Process(mInputs.Left(), mInputs.Right(), mOutputs.Left(), mOutputs.Right(), 64, nullptr);
      }
      if (left[0] == 0.5f) {
        admittedBlocks.fetch_add(1);
        continue;
      }
      heldBlocks.fetch_add(1);
      if (std::any_of(left, left + 64, [](float value) { return value != 0.0f; })) {
        loudHeldBlocks.fetch_add(1);
      }
    }
  });
  const auto waitFor = [](const std::atomic<int>& counter, int above) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (counter.load() <= above && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    return counter.load() > above;
  };
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(waitFor(admittedBlocks, admittedBlocks.load()));
    ASSERT_TRUE(driver.HoldHostCalls(5000.0f));
    EXPECT_TRUE(Engine().IsSuspended());
    // What the render does in the player meanwhile, on this thread.
    for (int block = 0; block < 16; ++block) {
      ++player->mBlocks;
    }
    ASSERT_TRUE(waitFor(heldBlocks, heldBlocks.load()));
    driver.ReleaseHostCalls();
  }
  ASSERT_TRUE(waitFor(admittedBlocks, admittedBlocks.load()));
  stop.store(true);
  host.join();
  EXPECT_FALSE(Engine().IsSuspended());
  EXPECT_EQ(loudHeldBlocks.load(), 0);
  EXPECT_EQ(player->mBlocks, admittedBlocks.load() + 20 * 16);
  TAudioIO::Instance()->SetPlayer(Engine().PlayerEngine());
}

// The editor renders a chain into a sample through the engine on the GUI thread while the host
// keeps calling process: the host's calls meanwhile answer with silence and never enter the
// player (the spy device's plain counters race otherwise), and are admitted again after.
TEST_F(LumboPluginEngineConcurrencyTest, HostBlocksDuringAChainRenderAreSilentAndNeverEnterThePlayer) {
  TPluginHostSlaveDriver& driver = *TAudioIO::Instance()->HostDriver();
  ASSERT_EQ(TAudioIO::Instance()->CurrentArchitecture(), &driver);
  TKorvaneSong& song = mpDocument->Song();
  TKorvaneInstrument& instrument = *song.Instruments().At(0);
  if (instrument.SampleGenerator().GetSampleCount() == 0) {
    instrument.SampleGenerator().InsertSample(0);
  }
  song.SetSelectedInstrumentIndex(0);
  song.SelectSample(0);
  song.SetSelectedTrackIndex(0);
  song.GlobalSongData().mGlobalTrackHeadroom = 1.0f;
  TSample& sample = *song.GetSelectedSample();
  constexpr int kFrames = 20000;
  ASSERT_TRUE(sample.CreateSampleBuffer(kFrames, 1, 16, 44100));
  for (int frame = 0; frame < kFrames; ++frame) {
    sample.ChannelData(0)[frame] = float(frame % 1000);
  }
  PumpUntilIdle();
  ProcessBlock(64);
  TPlayerEngine& engine = *Engine().PlayerEngine();
  const TPtr<TSpyDspDocument> document(new TSpyDspDocument());
  std::atomic<int> heldBlocks{0};
  // The render's first block (on this thread) waits until the host got a held call.
  bool heldDuringTheRender = false;
  const TPtr<TProbingChainDevice> device(
      new TProbingChainDevice(document.Get(), [&] { heldDuringTheRender = WaitAbove(heldBlocks, 0); }));
  TPtr<TPlayerDspDeviceChain> chain;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    AppendToTrackChain(engine.PlayerSong(), *engine.PlayerSong().Track(0), device.Get(), chain);
  }

  const int32_t storage = CurrentGlobalStorageIndex();
  std::atomic<bool> stop{false};
  std::atomic<int> loudHeldBlocks{0};
  std::atomic<int> admittedBlocks{0};
  std::thread host([&] {
    const TGlobalStorageScope scope(storage);
    while (!stop.load()) {
      mOutputs.Fill(1.0f);
      const TAudioPluginShell::TEngine::THostCall call(Engine());
      if (call.Admitted()) {
        ProcessBlock(64);
        admittedBlocks.fetch_add(1);
        continue;
      }
      Engine().Process(mInputs.Left(), mInputs.Right(), mOutputs.Left(), mOutputs.Right(), 64, nullptr);
      const float* left = mOutputs.LeftChannel(0);
      if (std::any_of(left, left + 64, [](float value) { return value != 0.0f; })) {
        loudHeldBlocks.fetch_add(1);
      }
      heldBlocks.fetch_add(1);
    }
  });
  ASSERT_TRUE(WaitAbove(admittedBlocks, 0));
  std::vector<std::string> status;
  SetStatusHandler(&RecordChainRenderStatus, &status);
  {
    const TSampleChainRender render;
    TSampleChainRenderHook::Instance()->RenderDeviceChain(song, sample, 0);
  }
  SetStatusHandler(nullptr, nullptr);
  const int admittedAfter = admittedBlocks.load();
  const bool admittedAgain = WaitAbove(admittedBlocks, admittedAfter);
  stop.store(true);
  host.join();

  EXPECT_TRUE(heldDuringTheRender);
  EXPECT_TRUE(admittedAgain);
  EXPECT_EQ(loudHeldBlocks.load(), 0);
  EXPECT_FALSE(driver.AreHostCallsHeld());
  EXPECT_EQ(status, (std::vector<std::string>{"Processing DSP FX on Sample...", "Done."}));
  EXPECT_EQ(sample.ChannelData(0)[999], 2.0f * 999.0f);
  PumpUntilIdle();
}
