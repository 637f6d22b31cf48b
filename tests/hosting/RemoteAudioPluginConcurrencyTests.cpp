#include "hosting/remote/RemoteAudioPlugin.h"

#include "base/core/Ptr.h"
#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadManager.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/FileTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A global because the handler is registered with a null context, and atomic so that the count
// holds on whichever thread the handler runs.
std::atomic<int> gRapcCrashMessages{0};

void RapcRecordStatus(void*, const TString& text, int severity) {
  if (severity == 2 && text.StartsWith(TString(u"Ouch."))) {
    gRapcCrashMessages.fetch_add(1);
  }
}

class RemoteAudioPluginConcurrencyTest : public ThreadSystemTest {
protected:
  void SetUp() override {
    ThreadSystemTest::SetUp();
    fs::create_directories(mSandbox.Native("tmp"));
    mGlobals = std::make_unique<TFolderChangeRecorder>();
    gRapcCrashMessages.store(0);
    SetStatusHandler(&RapcRecordStatus, nullptr);
  }
  void TearDown() override {
    SetStatusHandler(nullptr, nullptr);
    mGlobals.reset();
    ThreadSystemTest::TearDown();
  }

  TString PluginFile(const std::string& name) {
    const fs::path path = mSandbox.Native(name);
    unsigned char header[64] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    header[18] = 62;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    return TString(path.string().c_str(), TString::kEncodingUtf8);
  }

  // Declared before the variables because TMPDIR's value is read from it; members die in reverse
  // order, so the sandbox also outlives them.
  TSandbox mSandbox;
  TScopedVariable mTemporary{"TMPDIR", mSandbox.Native("tmp").string()};
  TScopedVariable mPath{"PATH", (std::string(LUMBO_PLUGIN_SERVER_DIR) + ":/usr/bin:/bin").c_str()};
  std::unique_ptr<TFolderChangeRecorder> mGlobals;
};

// The audio thread processes blocks and sends MIDI on the audio channel while the GUI thread
// sets parameters (whose reports come back on the event thread for the waiting GUI role), and
// the server is killed in the middle: everything stays consistent and the death is told once.
TEST_F(RemoteAudioPluginConcurrencyTest, AudioGuiAndEventThreadsShareAnInstanceUntilTheServerDies) {
  TPtr<TRemoteAudioPlugin> plugin(new TRemoteAudioPlugin(TAudioPlugin::kVST));
  ASSERT_TRUE(plugin->Open(PluginFile("stand-in-synth.so"), TString(), nullptr, 1, 44100, 256));
  plugin->SetProcessing(true);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    TScopedThreadRole role(kThreadRoleAudio);
    std::vector<float> left(256), right(256);
    float* outputs[] = {left.data(), right.data()};
    int note = 0;
    while (!stop.load()) {
      TMidiEvent event;
      event.mStatus = 0x90;
      // The remainder binds tighter than the sum: the notes run from 40 to 79, then start at 40
      // again.
      event.mData1 = static_cast<uint8_t>(40 + note++ % 40);
      event.mData2 = 90;
      plugin->QueueMidiEvent(event);
      plugin->ProcessBlock(nullptr, outputs, nullptr, 256);
      blocks.fetch_add(1);
    }
  });
  for (int i = 0; i < 40; ++i) {
    plugin->ApplyParameterValue(0, static_cast<float>(i) / 40.0f);
    EXPECT_EQ(plugin->CachedParameterValue(0), static_cast<float>(i) / 40.0f);
  }
  // At least 20 blocks have returned before the kill, so the server dies in the middle of steady
  // audio work.
  while (blocks.load() < 20) {
    std::this_thread::yield();
  }
  ::kill(static_cast<pid_t>(plugin->ServerProcessId()), SIGKILL);
  while (!plugin->IsServerGone()) {
    plugin->ApplyParameterValue(0, 0.5f);
  }
  // Five more blocks must return after the loss is known; a block stuck on the dead server would
  // keep this loop from ending.
  const int seen = blocks.load();
  while (blocks.load() < seen + 5) {
    std::this_thread::yield();
  }
  // The thread uses the plug-in and the local counters, so it is joined before Close.
  stop.store(true);
  audio.join();
  for (int pass = 0; pass < 5; ++pass) {
    Communicator().ProcessCommands();
  }
  EXPECT_EQ(gRapcCrashMessages.load(), 1);
  plugin->Close();
}

}  // namespace
