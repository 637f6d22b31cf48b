// The instrument the test hosts load into the plug-in: one sine sample mapped to every key,
// saved by the plug-in document's own state saver (an instrument file). Written to the path in
// LUMBO_FIXTURE_INSTRUMENT when it is set (the build's test hosts use that file), else into
// the test's sandbox.

#include "model/instrument/KorvaneInstrument.h"
#include "tests/shell/ShellSineInstrument.h"
#include "tests/shell/Vst3ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

using ShellFixtureInstrumentTest = Vst3ShellTest;

TEST_F(ShellFixtureInstrumentTest, ASineOnEveryKeySavedAsTheState) {
  TVst3PluginShell& shell = NewVst3Shell();
  auto& document = static_cast<TLumboPluginDocument&>(*shell.Document());
  TKorvaneInstrument* instrument = document.Instrument();
  ASSERT_NE(instrument, nullptr);
  ASSERT_TRUE(FillWithSineSample(*instrument));
  const std::vector<uint8_t> bytes = document.SaveState();
  ASSERT_FALSE(bytes.empty());
  const char* target = std::getenv("LUMBO_FIXTURE_INSTRUMENT");
  const std::string path = target && target[0] ? std::string(target) : mSandbox + "Sine.xkvi";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(std::system(("unzip -tq '" + path + "' > /dev/null").c_str()), 0);
  // The state loads back with its sample and the sample's data.
  document.LoadState(bytes);
  ASSERT_NE(document.Instrument(), nullptr);
  ASSERT_EQ(document.Instrument()->SampleGenerator().Samples().Count(), 1);
  const TSample& loaded = *document.Instrument()->SampleGenerator().Samples().At(0);
  ASSERT_TRUE(loaded.HasSampleData());
  ASSERT_EQ(loaded.FrameCount(), 44100);
  EXPECT_FLOAT_EQ(loaded.ChannelData(0)[25], std::round(16000.0f * std::sin(2.0f * 3.14159265f * 440.0f * 25.0f / 44100.0f)));
}
