/*
 * Checks that the ReWire input leaves a chain's sound and latency unchanged, reports the right
 * traits on its audio side and keeps its settings through saving and loading. The chain test
 * renders twice through a real player engine, once with the input between two gainers and once
 * without, and compares the samples bit by bit. The other tests work on a single device, one
 * through its DSP object and one through its model and XML. Each render builds its own engine and
 * destroys it before returning, so the two runs share no engine state.
 */
#include "model/devices/RewireInDevice.h"

#include "model/devices/utility/GainerDevice.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/routing/RewireInDspDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <cstring>

class RewireInDeviceTest : public NativeDeviceKitTest {
protected:
  static constexpr int kFrames = 128;
  static constexpr int kBlocks = 10;

  // Track 0's chain of the fixture tones, the kinds of the type names, a capture; what reached
  // the capture, left then right. The engine's latency goes to `latency`.
  std::vector<float> RenderChain(const std::vector<const char*>& typeNames, int* latency) {
    // The song needs its track before the engine is used, since the chain is later attached to the
    // player's track 0.
    InsertTrack(Song(), 0, u"Chain");
    TPlayerEngine& engine = MakeEngine();
    SetPairs(engine, 1, 1);
    SetBlockSize(engine, kFrames);
    // Holds the models for the whole render, because the DSP devices are created from them. Being
    // declared before devices, it is also destroyed after it.
    std::vector<TPtr<TFilterDevice>> documents;
    std::vector<TPtr<TDspDevice>> devices;
    const TPtr<TSpyDspDocument> helper(new TSpyDspDocument());
    // The vector order becomes the chain order: tone source first, then the named effects, then
    // the capture.
    devices.emplace_back(new TKitSignalDspDevice(helper.Get(), 0, kFrames));
    for (const char* typeName : typeNames) {
      documents.push_back(CreateByTypeName(typeName));
      if (!documents.back()) {
        return {};
      }
      // Volume 0.5 and panning 0.3 make the gainers really alter the signal, so a gainer that is
      // skipped in one of the runs changes the result.
      if (auto* gainer = dynamic_cast<TGainerDevice*>(documents.back().Get())) {
        gainer->Volume().AudioValue().SetValue(0.5f);
        gainer->Panning().AudioValue().SetValue(0.3f);
      }
      // Lets work queued by creating and setting up the document finish before a DSP device is
      // built on it.
      PumpUntilIdle();
      devices.push_back(CreateDsp(*documents.back()));
    }
    // The raw pointer is for reading the result later, while the entry in devices owns the object.
    // It has room for 10 * 128 = 1280 frames per side.
    auto* capture = new TKitCaptureDspDevice(helper.Get(), kBlocks * kFrames);
    devices.emplace_back(capture);
    // Declared outside the audio scope because the chain must outlive it and last until the blocks
    // are rendered.
    TPtr<TPlayerDspDeviceChain> chain;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      TPlayerTrack& player = *engine.PlayerSong().Track(0);
      chain = new TPlayerDspDeviceChain(&engine.PlayerSong(), &player, nullptr, nullptr,
                                        &player.Document().FilterDevices());
      chain->Build();
      player.SetDeviceChain(chain.Get());
      for (const TPtr<TDspDevice>& device : devices) {
        // Inserting at the current device count appends, which keeps the vector's order. Every
        // device gets its block size and is woken before the first block.
        chain->InsertDevice(device.Get(), chain->DeviceCount());
        device->ChangeMaxBlockSize(kFrames);
        device->WakeUp();
      }
      // The new chain makes the earlier plan stale. Latencies are updated before the delays that
      // depend on them, and the total is read last.
      engine.Mixer().mNeedsReplan = true;
      engine.Pdc().UpdateLatencies();
      engine.Pdc().UpdateDelays();
      *latency = engine.Pdc().TotalLatency();
    }
    TEngineTestChannels inputs(1, kFrames);
    TEngineTestChannels outputs(1, kFrames);
    for (int block = 0; block < kBlocks; ++block) {
      ProcessBlock(engine, inputs, outputs, kFrames, nullptr);
    }
    // The samples are copied out before devices is cleared, as capture may dangle after that.
    std::vector<float> rendered = capture->mLeft;
    rendered.insert(rendered.end(), capture->mRight.begin(), capture->mRight.end());
    // Devices and chain are released before the engine goes, and the pump then runs what the
    // teardown has queued. A second call in the same test can so start with a new engine.
    devices.clear();
    chain = nullptr;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    return rendered;
  }
};

TEST_F(RewireInDeviceTest, AChainSoundsTheSameWithTheInputBetweenItsEffects) {
  // -1 is no valid latency, so a render that returned early cannot pass the checks for 0.
  int without = -1;
  const std::vector<float> plain = RenderChain({"GainerDevice", "GainerDevice"}, &without);
  int with = -1;
  const std::vector<float> rewired = RenderChain({"GainerDevice", "RewireInDevice", "GainerDevice"}, &with);
  // 2 sides * 10 blocks * 128 frames = 2560 samples. The size also exposes the empty result of a
  // device that could not be created, and equal sizes keep memcmp within both buffers.
  ASSERT_EQ(plain.size(), static_cast<std::size_t>(2 * kBlocks * kFrames));
  ASSERT_EQ(rewired.size(), plain.size());
  EXPECT_EQ(std::memcmp(plain.data(), rewired.data(), plain.size() * sizeof(float)), 0);
  // Two silent renders would be identical as well, so one sample of the first block's left side
  // must carry sound.
  EXPECT_NE(plain[100], 0.0f) << "the tones went through";
  EXPECT_EQ(with, 0);
  EXPECT_EQ(without, 0);
}

TEST_F(RewireInDeviceTest, TheAudioSideIsAnInputWithoutLatencyThatIgnoresTheCompensation) {
  const TPtr<TFilterDevice> document = CreateByTypeName("RewireInDevice");
  ASSERT_TRUE(document);
  const TPtr<TRewireInDspDevice> device = CreateDspAs<TRewireInDspDevice>(*document);
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->IsInputDevice());
  EXPECT_TRUE(device->SupportsMultiProcessing());
  EXPECT_FALSE(device->RunsWhileBypassed());
  // Nonzero values with their notifications would show up as latency or as a shifted block if the
  // device reacted to them.
  device->SetChainCompensation(300);
  device->OnChainCompensationChanged();
  device->SetTrackDelay(40);
  device->OnTrackDelayChanged();
  EXPECT_EQ(device->LatencyInSamples(), 0);
  TKitStereo block = FixtureBlock(256);
  // Process overwrites the block, so the input is copied first. The comparison is exact, without
  // tolerance.
  const TKitStereo before = block;
  Process(*device, block);
  EXPECT_EQ(block.mLeft, before.mLeft);
  EXPECT_EQ(block.mRight, before.mRight);
  EXPECT_EQ(ProcessingAllocations(*device, 256), 0);
}

TEST_F(RewireInDeviceTest, LoadingAndSavingKeepsEverySetting) {
  const TPtr<TRewireInDevice> device = CreateAs<TRewireInDevice>("RewireInDevice");
  ASSERT_TRUE(device);
  EXPECT_EQ(device->ShortName().ToStdString(TString::kEncodingUtf8), "#ReWire-In");
  ExpectParameterNames(*device, {"Panning", "Volume"});
  EXPECT_EQ(device->mChannelIndex.Value(), 0);
  EXPECT_EQ(device->mChannelMode.Value(), TAudioTypes::kChannelMixLeftAndRight);
  // The angle brackets must be escaped in the XML and come back unchanged. Index and mode also
  // move off the defaults checked above, so a setting lost in saving would be noticed.
  device->mDeviceName = TString(u"Drum Machine <2>");
  device->mChannelIndex = 3;
  device->mChannelMode.SetEnumValue(TAudioTypes::kChannelMixRight);
  device->Panning().AudioValue().SetValue(0.2f);
  // A volume above 1 shows that saving and loading do not cut it to unity.
  device->Volume().AudioValue().SetValue(1.25f);
  ExpectSavedMembers(*device, {"DeviceName", "ChannelIndex", "ChannelMode", "Panning", "Volume"});
  const std::string path = WrittenXml(*device, "rewire.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "RewireInDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/DeviceName)"), "Drum Machine <2>");
  EXPECT_EQ(XmlValue(path, "string(/*/ChannelIndex)"), "3");
  // The mode is stored as the text "R", not as the enumerator's number.
  EXPECT_EQ(XmlValue(path, "string(/*/ChannelMode)"), "R");
  const TPtr<TFilterDevice> copy = RoundTrip(*device);
  // dynamic_cast gives null for a null pointer and for a wrong type, so one assertion covers a
  // failed load and a wrong device.
  auto* loaded = dynamic_cast<TRewireInDevice*>(copy.Get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->mDeviceName.Value(), TString(u"Drum Machine <2>"));
  EXPECT_EQ(loaded->mChannelIndex.Value(), 3);
  EXPECT_EQ(loaded->mChannelMode.Value(), TAudioTypes::kChannelMixRight);
  EXPECT_FLOAT_EQ(loaded->Panning().AudioValue().Value(), 0.2f);
  EXPECT_FLOAT_EQ(loaded->Volume().AudioValue().Value(), 1.25f);
}
