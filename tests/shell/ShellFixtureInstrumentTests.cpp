// The instrument the test hosts load into the plug-in: one sine sample mapped to every key,
// saved by the plug-in document's own state saver (an instrument file). Written to the path in
// LUMBO_FIXTURE_INSTRUMENT when it is set (the build's test hosts use that file), else into
// the test's sandbox.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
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
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  while (generator.Samples().Count() > 0) {
    generator.Samples().RemoveAt(0);
  }
  TSample* sample = generator.InsertSample(0);
  ASSERT_NE(sample, nullptr);
  sample->mName = TString(u"Sine");
  constexpr int kFrames = 44100;
  ASSERT_TRUE(sample->CreateSampleBuffer(kFrames, 1, 16, 44100));
  float* data = sample->ChannelData(0);
  for (int frame = 0; frame < kFrames; ++frame) {
    data[frame] = std::round(16000.0f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(frame) / 44100.0f));
  }
  sample->Mapping().SetNoteRange(TRange<int>(0, 127));
  const std::vector<uint8_t> bytes = document.SaveState();
  ASSERT_FALSE(bytes.empty());
  const char* target = std::getenv("LUMBO_FIXTURE_INSTRUMENT");
  const std::string path = target && target[0] ? std::string(target) : mSandbox + "Sine.xkvi";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(std::system(("unzip -tq '" + path + "' > /dev/null").c_str()), 0);
  // The state loads back with its sample.
  document.LoadState(bytes);
  ASSERT_NE(document.Instrument(), nullptr);
  ASSERT_EQ(document.Instrument()->SampleGenerator().Samples().Count(), 1);
}
