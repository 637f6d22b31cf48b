// A hosted VST2 plug-in called from several threads at once: each thread's slot keeps the
// floating-point state the plug-in left there, and every caller gets its own state back.

#include "hosting/vst2/VstPlug.h"

#include "base/folders/KnownFolders.h"
#include "base/threads/ProcessorCounts.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <xmmintrin.h>

namespace {

// Bit 6 of the SSE control and status register MXCSR, the denormals-are-zero switch. The tests
// mask the register value the plug-in reports with it.
constexpr uint32_t kVstPlugConcurrencyDenormalsAreZero = 0x40;

class VstPlugConcurrencyTest : public ModelTest {
protected:
  // The configuration folder is redirected before the folder caches are dropped, so that the
  // preferences and the host created afterwards look up the temporary one.
  void SetUp() override {
    ModelTest::SetUp();
    mConfigHome = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", TemporaryFolder() + "config");
    ForgetKnownFolderCaches();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
    TAudioPluginHost::CreateInstance()->OnCreated();
  }
  // Undoes SetUp in reverse. The folder caches are dropped once more, so that no later test finds
  // the temporary configuration folder in them.
  void TearDown() override {
    TAudioPluginHost::DestroyInstance();
    TAudioPluginHostPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    ForgetKnownFolderCaches();
    mConfigHome.reset();
    ModelTest::TearDown();
  }

  std::unique_ptr<TScopedVariable> mConfigHome;
  // Initialised with the fixture, so the test's thread already has the GUI role when SetUp runs
  // and still has it in TearDown.
  const TScopedThreadRole mGuiRole{kThreadRoleGui};
};

TEST_F(VstPlugConcurrencyTest, WorkersAndRolesCallThePluginAtOnceEachWithItsOwnState) {
  const TProcessorCounts counts = ProcessorCounts();
  TProcessorCounts two = counts;
  // Two logical processors give the plug-in two worker slots. The count is replaced just for the
  // opening and put back before the assertion, so a failed opening cannot leave it behind.
  two.mLogicalProcessors = 2;
  SetProcessorCounts(two);
  const TPtr<TAudioPlugin> plugin = TAudioPluginHost::Instance()->Backend(TAudioPlugin::kVST)->CreateLocalPlugin();
  const std::string path = std::string(LUMBO_TEST_VST2_FOLDER) + "LumboTest-gain.so";
  const bool opened = plugin->Open(TString(path.c_str(), TString::kEncodingUtf8), TString(), nullptr, 1, 44100, 256);
  SetProcessorCounts(counts);
  ASSERT_TRUE(opened);
  auto& vst = dynamic_cast<TVstPlug&>(*plugin);
  const auto pluginState = [&] { return static_cast<uint32_t>(vst.Dispatch(effVendorSpecific, 2, 0, nullptr, 0.0f)); };

  constexpr int kRounds = 300;
  // The threads count failed checks here instead of using test macros; a comparison adds 0 or 1.
  // With 300 rounds of 3, 3 and 2 checks, 2400 are made in total.
  std::atomic<int> wrong{0};
  std::atomic<int> ready{0};
  // A start barrier: the threads spin until the third has arrived, so that their loops overlap.
  const auto waitForAll = [&] {
    ready.fetch_add(1);
    while (ready.load() < 3) {
      std::this_thread::yield();
    }
  };
  // Worker 0 switches denormals-are-zero on in its first call; worker 1 and the Audio role
  // never see it, while all three call at the same time.
  std::thread first([&] {
    const TScopedAudioSlave worker;
    const uint32_t own = _mm_getcsr();
    // Made ahead of the barrier, so the switch is already on in this worker's slot when the other
    // threads first look at theirs.
    vst.Dispatch(effVendorSpecific, 1, 0, nullptr, 0.0f);
    waitForAll();
    for (int round = 0; round < kRounds; ++round) {
      wrong += (pluginState() & kVstPlugConcurrencyDenormalsAreZero) == 0;
      wrong += plugin->ParameterValue(0) != 0.5f;
      wrong += _mm_getcsr() != own;
    }
  });
  std::thread second([&] {
    const TScopedAudioSlave worker;
    const uint32_t own = _mm_getcsr();
    waitForAll();
    for (int round = 0; round < kRounds; ++round) {
      wrong += (pluginState() & kVstPlugConcurrencyDenormalsAreZero) != 0;
      wrong += plugin->ParameterValue(0) != 0.5f;
      wrong += _mm_getcsr() != own;
    }
  });
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    const uint32_t own = _mm_getcsr();
    waitForAll();
    for (int round = 0; round < kRounds; ++round) {
      wrong += (pluginState() & kVstPlugConcurrencyDenormalsAreZero) != 0;
      wrong += _mm_getcsr() != own;
    }
  });
  first.join();
  second.join();
  audio.join();
  // Read after the joins, when the count can no longer change.
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(pluginState() & kVstPlugConcurrencyDenormalsAreZero, 0u) << "the GUI role has its own state too";
  plugin->Close();
}

}  // namespace
