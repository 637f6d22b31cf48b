// The instruments the test hosts load into the plug-in: one sine sample mapped to every key,
// saved by the plug-in document's own state saver (an instrument file). Written to the paths in
// LUMBO_FIXTURE_INSTRUMENT, LUMBO_FIXTURE_MAPPED_INSTRUMENT and LUMBO_FIXTURE_CHAINS_INSTRUMENT
// when they are set (the build's test hosts use those files), else into the test's sandbox;
// each file is replaced whole, never rewritten in place.

#include "document/DocumentClassRegistry.h"
#include "model/devices/distortion/Distortion2Device.h"
#include "model/devices/utility/PdcTestDelayDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "tests/shell/ShellSineInstrument.h"
#include "tests/shell/Vst3ShellTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class ShellFixtureInstrumentTest : public Vst3ShellTest {
protected:
  // Saves the document's state as an instrument file: to the path in the environment variable
  // when it is set, else as the file name in the sandbox. The saved bytes, for the load back.
  std::vector<uint8_t> SaveFixture(TLumboPluginDocument& document, const char* variable, const char* fileName) {
    std::vector<uint8_t> bytes = document.SaveState();
    EXPECT_FALSE(bytes.empty());
    const char* target = std::getenv(variable);
    const std::string path = target && target[0] ? std::string(target) : mSandbox + fileName;
    ReplaceWhole(path, bytes);
    return bytes;
  }

private:
  // The build's target files are shared: two test runs of one build tree write them at once,
  // and the test hosts of one run read them while the other run writes. So the bytes go to a
  // file of this process's own beside the target, are checked there as an archive and are
  // renamed over the target in one step: a reader sees the old file or the new one, whole.
  static void ReplaceWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string written = path + ".XXXXXX";
    const int descriptor = ::mkstemp(written.data());
    ASSERT_GE(descriptor, 0) << "no file of our own beside " << path << ": " << std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t count = ::write(descriptor, bytes.data() + done, bytes.size() - done);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        break;
      }
      done += static_cast<size_t>(count);
    }
    const bool readable = ::fchmod(descriptor, 0644) == 0;
    const bool closed = ::close(descriptor) == 0;
    EXPECT_TRUE(done == bytes.size() && readable && closed) << "writing " << written << ": " << std::strerror(errno);
    const int checked = std::system(("unzip -tq '" + written + "' > /dev/null").c_str());
    EXPECT_EQ(checked, 0);
    std::error_code error;
    if (done == bytes.size() && readable && closed && checked == 0) {
      std::filesystem::rename(written, path, error);
      EXPECT_FALSE(error) << "renaming " << written << " over " << path << ": " << error.message();
    }
    if (std::filesystem::exists(written, error)) {
      std::filesystem::remove(written, error);
    }
  }
};

TEST_F(ShellFixtureInstrumentTest, ASineOnEveryKeySavedAsTheState) {
  TVst3PluginShell& shell = NewVst3Shell();
  auto& document = static_cast<TLumboPluginDocument&>(*shell.Document());
  TKorvaneInstrument* instrument = document.Instrument();
  ASSERT_NE(instrument, nullptr);
  ASSERT_TRUE(FillWithSineSample(*instrument));
  const std::vector<uint8_t> bytes = SaveFixture(document, "LUMBO_FIXTURE_INSTRUMENT", "Sine.xkvi");
  ASSERT_FALSE(bytes.empty());
  // The state loads back with its sample and the sample's data.
  document.LoadState(bytes);
  ASSERT_NE(document.Instrument(), nullptr);
  ASSERT_EQ(document.Instrument()->SampleGenerator().Samples().Count(), 1);
  const TSample& loaded = *document.Instrument()->SampleGenerator().Samples().At(0);
  ASSERT_TRUE(loaded.HasSampleData());
  ASSERT_EQ(loaded.FrameCount(), 44100);
  EXPECT_FLOAT_EQ(loaded.ChannelData(0)[25], std::round(16000.0f * std::sin(2.0f * 3.14159265f * 440.0f * 25.0f / 44100.0f)));
}

// The instrument the state round trips of the test hosts load: a looped sine on every key whose
// pitch-bend macro drives the modulation set's pitch and whose channel-pressure macro its
// panning (both neutral at rest, so that any change of theirs is heard), saved at 132 beats per
// minute with its first macro at 12.7 (a value that the way there and back through the
// normalised value does not give exactly). Written to LUMBO_FIXTURE_MAPPED_INSTRUMENT when set.
TEST_F(ShellFixtureInstrumentTest, ASineWithMappedControllerMacrosSavedAsTheState) {
  TVst3PluginShell& shell = NewVst3Shell();
  auto& document = static_cast<TLumboPluginDocument&>(*shell.Document());
  TKorvaneInstrument* instrument = document.Instrument();
  ASSERT_NE(instrument, nullptr);
  ASSERT_TRUE(FillWithSineSample(*instrument, EShellSineVoices::kLoopedAndKept));
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  if (generator.ModulationSets().Count() == 0) {
    generator.InsertModulationSet(0);
  }
  if (generator.DeviceChains().Count() == 0) {
    generator.InsertDeviceChain(0);
  }
  generator.Samples().At(0)->mModulationSetIndex = 0;
  TSampleMixerModulationDevice* mixer = generator.ModulationSets().At(0)->GetMixerDevice();
  ASSERT_NE(mixer, nullptr);
  TInstrumentGlobalProperties& properties = instrument->GlobalProperties();
  const auto map = [](TInstrumentMacroParameter& macro, TFilterDeviceParameter& target, float minimum) {
    auto* mapping = new TInstrumentParameterMapping();
    macro.AddMapping(mapping);
    mapping->SetTarget(&target);
    mapping->mMin = minimum;
    mapping->mMax = 1.0f;
  };
  map(*properties.GetMacro(-1), mixer->Pitch(), 0.0f);
  map(*properties.GetMacro(-3), mixer->Panning(), 0.5f);
  ASSERT_NE(properties.GetMacro(-1)->GetMappings()[0]->GetTargetParameter(), nullptr);
  ASSERT_NE(properties.GetMacro(-3)->GetMappings()[0]->GetTargetParameter(), nullptr);
  properties.GetMacro(0)->mValue = 12.7f;
  properties.mBeatsPerMin = 132.0f;
  const std::vector<uint8_t> bytes = SaveFixture(document, "LUMBO_FIXTURE_MAPPED_INSTRUMENT", "SineMacros.xkvi");
  ASSERT_FALSE(bytes.empty());
  // The mappings and the tempo travel with the state.
  document.LoadState(bytes);
  ASSERT_NE(document.Instrument(), nullptr);
  TInstrumentGlobalProperties& loaded = document.Instrument()->GlobalProperties();
  EXPECT_EQ(loaded.GetMacro(-1)->Mappings().Count(), 1);
  EXPECT_EQ(loaded.GetMacro(-3)->Mappings().Count(), 1);
  EXPECT_EQ(loaded.mBeatsPerMin.Value(), 132.0f);
}

// The instrument the real-time probe swaps with the plain sine while notes sound, so that each
// state load replaces one structure by another: three samples, two modulation sets and two
// effect chains of native devices that make buffers of their own (an oversampling stage, delay
// lines) and report latency (the oversampling's, a look-ahead, a reported test delay), so the
// delay compensation lines up chains of different lengths. Written to
// LUMBO_FIXTURE_CHAINS_INSTRUMENT when set.
TEST_F(ShellFixtureInstrumentTest, ASineThroughEffectChainsSavedAsTheState) {
  TVst3PluginShell& shell = NewVst3Shell();
  auto& document = static_cast<TLumboPluginDocument&>(*shell.Document());
  TKorvaneInstrument* instrument = document.Instrument();
  ASSERT_NE(instrument, nullptr);
  ASSERT_TRUE(FillWithSineSample(*instrument, EShellSineVoices::kLoopedAndKept));
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  while (generator.ModulationSets().Count() < 2) {
    ASSERT_NE(generator.InsertModulationSet(generator.ModulationSets().Count()), nullptr);
  }
  while (generator.DeviceChains().Count() < 2) {
    ASSERT_NE(generator.InsertDeviceChain(generator.DeviceChains().Count()), nullptr);
  }
  // Two more samples above the sine's, each through its own set and chain.
  for (int index = 1; index < 3; ++index) {
    TSample* sample = generator.InsertSample(index);
    ASSERT_TRUE(sample && sample->CreateSampleBuffer(4410, 1, 16, 44100));
    float* data = sample->ChannelData(0);
    for (int frame = 0; frame < 4410; ++frame) {
      data[frame] = std::round(8000.0f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(index * frame) / 44100.0f));
    }
    sample->Mapping().SetNoteRange(TRange<int>(48, 96));
  }
  ASSERT_EQ(generator.Samples().Count(), 3);
  for (int index = 0; index < 3; ++index) {
    generator.Samples().At(index)->mModulationSetIndex = index % 2;
    generator.Samples().At(index)->mDeviceChainIndex = index % 2;
  }
  const auto insert = [&generator](int chain, const char* typeName) -> TFilterDevice* {
    const TPtr<TDocumentNode> node = CreateDocumentNodeOfType(TString(typeName, TString::kEncodingUtf8));
    auto* device = dynamic_cast<TFilterDevice*>(node.Get());
    EXPECT_NE(device, nullptr) << "no device of the type " << typeName;
    if (device) {
      TDocumentList<TFilterDevice>& devices = generator.DeviceChains().At(chain)->Devices();
      devices.InsertNode(device, devices.Count());
    }
    return device;
  };
  auto* distortion = dynamic_cast<TDistortion2Device*>(insert(0, "Distortion2Device"));
  ASSERT_NE(distortion, nullptr);
  distortion->mOversample = true;
  ASSERT_NE(insert(0, "BusCompressorDevice"), nullptr);
  ASSERT_NE(insert(1, "DelayDevice"), nullptr);
  auto* latent = dynamic_cast<TPdcTestDelayDevice*>(insert(1, "PdcTestDelayDevice"));
  ASSERT_NE(latent, nullptr);
  latent->DelayInMs().mValue = 20.0f;
  const int firstChainDevices = generator.DeviceChains().At(0)->DeviceCount();
  const int secondChainDevices = generator.DeviceChains().At(1)->DeviceCount();
  const std::vector<uint8_t> bytes = SaveFixture(document, "LUMBO_FIXTURE_CHAINS_INSTRUMENT", "SineChains.xkvi");
  ASSERT_FALSE(bytes.empty());
  // The structure travels with the state.
  document.LoadState(bytes);
  ASSERT_NE(document.Instrument(), nullptr);
  TInstrumentSampleGenerator& loaded = document.Instrument()->SampleGenerator();
  EXPECT_EQ(loaded.Samples().Count(), 3);
  EXPECT_EQ(loaded.ModulationSets().Count(), 2);
  ASSERT_EQ(loaded.DeviceChains().Count(), 2);
  EXPECT_EQ(loaded.DeviceChains().At(0)->DeviceCount(), firstChainDevices);
  EXPECT_EQ(loaded.DeviceChains().At(1)->DeviceCount(), secondChainDevices);
}
