/*
 * One thread in the audio role writes parameters while the test thread rebuilds the parameter map
 * 200 times, and afterwards parameters 0 to 7 must still take and return a value.
 */
#include "tests/shell/VstShellTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using VstPluginShellConcurrencyTest = VstShellTest;

TEST_F(VstPluginShellConcurrencyTest, SetParameterOnTheAudioThreadDuringMapRebuildsIsRaceFree) {
  TVstPluginShell& shell = NewShell();
  const int32_t storage = CurrentGlobalStorageIndex();
  std::atomic<bool> done{false};
  std::thread audio([&] {
    const TGlobalStorageScope scope(storage);
    const TScopedThreadRole role(kThreadRoleAudio);
    for (int step = 0; !done.load(); ++step) {
      shell.setParameter(step % 8, static_cast<float>(step % 100) / 100.0f);
    }
  });
  for (int rebuild = 0; rebuild < 200; ++rebuild) {
    shell.RebuildParameterMap();
  }
  // Set before the join, since the audio loop ends only once it reads true.
  done = true;
  audio.join();
  // The map is whole afterwards: a host value is taken for every parameter.
  for (int index = 0; index < 8; ++index) {
    shell.setParameter(index, 0.25f);
    EXPECT_FLOAT_EQ(shell.getParameter(index), 0.25f) << index;
  }
  PumpUntilIdle();
}
