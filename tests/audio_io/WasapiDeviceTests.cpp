/*
 * Drives TWasapiDevice and the format and channel helpers beside it against a fake platform, so no
 * sound hardware is needed. The fixture opens a context over mWorld, which describes two endpoints
 * that a test edits before it calls Init and which records the initialize calls and streams that
 * result. While a stream runs, the device's thread enters the two Record callbacks and they write
 * to mRecord under its lock. Meanwhile the test thread plays or delivers frames through mWorld and
 * waits for the callback count to grow. That handshake of one step, then one wait, makes the block
 * sizes predictable.
 */
#include "audio_io/audio/WasapiDevice.h"

#include "tests/audio_io/AudioIOTestSupport.h"
#include "tests/audio_io/FakeWasapiPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

const char16_t kSpeakers[] = u"{render-1}";
const char16_t kMicrophone[] = u"{capture-1}";

// What the device's callbacks saw, on the device's thread.
struct TWasapiCallbackRecord {
  // Held by both callbacks and by the tests that read the fields while a device may still be
  // running.
  std::mutex mLock;
  std::vector<int> mFrames;
  // Gets an entry just for callbacks that carry input, so in a playback-only test it stays empty
  // while mFrames grows.
  std::vector<int> mFirstInputs;
  int mStops = 0;
  // The next left sample to write. It starts at 1 and runs on across blocks, and nothing here sets
  // it back when a test opens the device again.
  int16_t mNext = 1;
};

void RecordWasapiData(TWasapiDevice::TDevice& device, const void* input, void* output, int frames) {
  auto* record = static_cast<TWasapiCallbackRecord*>(device.UserData());
  const std::lock_guard<std::mutex> lock(record->mLock);
  record->mFrames.push_back(frames);
  if (input) {
    int16_t first = 0;
    // Copies the left sample of the first frame; memcpy makes no demand on the alignment of the
    // untyped buffer.
    std::memcpy(&first, input, sizeof(first));
    record->mFirstInputs.push_back(first);
  }
  if (output) {
    // Stereo 16-bit client frames counting up.
    auto* samples = static_cast<int16_t*>(output);
    for (int frame = 0; frame < frames; ++frame) {
      samples[2 * frame] = record->mNext;
      // The right channel is the left one negated, so swapped or duplicated channels show up as
      // well as lost frames. The first frame is (1, -1), the second (2, -2).
      samples[2 * frame + 1] = static_cast<int16_t>(-record->mNext);
      ++record->mNext;
    }
  }
}

void RecordWasapiStop(TWasapiDevice::TDevice& device) {
  auto* record = static_cast<TWasapiCallbackRecord*>(device.UserData());
  const std::lock_guard<std::mutex> lock(record->mLock);
  ++record->mStops;
}

// Holds one render and one capture endpoint, an initialized context and a device that each test
// opens itself. mWorld is declared before mContext and mDevice and so is destroyed after them, as
// the platform inside the context works on it.
class WasapiDeviceTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    TFakeWasapiEndpoint speakers;
    speakers.mId = TString(kSpeakers);
    speakers.mName = TString(u"Speakers");
    speakers.mMix = FakeWasapiWave(kWasapiFormatInt16, 2, 48000);
    TFakeWasapiEndpoint microphone;
    microphone.mId = TString(kMicrophone);
    microphone.mName = TString(u"Microphone");
    microphone.mDirection = kWasapiCapture;
    microphone.mMix = FakeWasapiWave(kWasapiFormatInt16, 2, 48000);
    // The order matters: Speakers() and Microphone() find their endpoints by index 0 and 1.
    mWorld.mEndpoints = {speakers, microphone};
    mWorld.mDefaultRender = TString(kSpeakers);
    mWorld.mDefaultCapture = TString(kMicrophone);
    // The platform is handed mWorld itself, so what a test changes in the endpoints after SetUp
    // still counts for the next Init or GetDeviceInfo.
    mContext = std::make_unique<TWasapiDevice::TDeviceContext>(std::make_unique<TFakeWasapiPlatform>(mWorld));
    ASSERT_EQ(mContext->Initialize(), 0);
  }
  void TearDown() override {
    // The device is closed before its context goes, and both go before the base class is torn
    // down. Tests that fail halfway through rely on this Uninit to end the device's thread.
    mDevice.Uninit();
    mContext.reset();
    AudioIOTest::TearDown();
  }

  TFakeWasapiEndpoint& Speakers() { return mWorld.mEndpoints[0]; }
  TFakeWasapiEndpoint& Microphone() { return mWorld.mEndpoints[1]; }

  // Stereo 16-bit shared playback (duplex with an input) at 48000 Hz, two periods of 480.
  TWasapiDevice::TDeviceConfig Config(int type = TWasapiDevice::kPlayback, int shareMode = TWasapiDevice::kShared) {
    TWasapiDevice::TDeviceConfig config;
    config.mDeviceType = type;
    config.mSampleRate = 48000;
    // 480 frames at 48000 Hz are 10 ms; with two periods the normal shared path gets a buffer of
    // 960 frames.
    config.mPeriodSize = 480;
    config.mPeriods = 2;
    config.mDataCallback = &RecordWasapiData;
    config.mStopCallback = &RecordWasapiStop;
    config.mUserData = &mRecord;
    // Both sides are filled in whatever the type is, so a test can switch to duplex or loopback by
    // the type alone and then change just the field it is about.
    for (TWasapiDevice::TStreamConfig* side : {&config.mPlayback, &config.mCapture}) {
      side->mFormat = kWasapiFormatInt16;
      side->mChannels = 2;
      side->mShareMode = shareMode;
    }
    config.mPlayback.mDeviceId = TString(kSpeakers);
    config.mCapture.mDeviceId = TString(kMicrophone);
    return config;
  }
  // Returns a copy taken under the lock, so the caller can compare it while the device's thread
  // goes on adding entries.
  std::vector<int> CallbackFrames() {
    const std::lock_guard<std::mutex> lock(mRecord.mLock);
    return mRecord.mFrames;
  }
  void WaitForCallbacks(std::size_t count) {
    // A failed ASSERT leaves this helper but not the test that called it; the checks after the
    // call still run.
    ASSERT_TRUE(AudioIOWaitUntil([&] { return CallbackFrames().size() >= count; })) << count << " callbacks";
  }
  std::vector<TFakeWasapiInitialize> Initializations() {
    // Hands back a copy, so the list a test holds is untouched by later opens or by clearing
    // mInitializations.
    return mWorld.Read([](TFakeWasapiWorld& world) { return world.mInitializations; });
  }

  TFakeWasapiWorld mWorld;
  std::unique_ptr<TWasapiDevice::TDeviceContext> mContext;
  TWasapiCallbackRecord mRecord;
  TWasapiDevice::TDevice mDevice;
};

// ---- formats and channel maps

TEST(WasapiFormats, WaveFormatsMapToTheirCodesAndNames) {
  // Builds a stereo format from the few fields that decide the code. The valid bits and the
  // subformat matter for the extensible tag; the plain tags leave them at their defaults.
  const auto wave = [](int tag, int bits, int valid = 0, int sub = kWasapiWaveFormatPcm) {
    TWasapiWaveFormat format;
    format.mTag = tag;
    format.mChannels = 2;
    format.mBitsPerSample = bits;
    format.mValidBitsPerSample = valid;
    format.mSubFormat = sub;
    return format;
  };
  struct TWaveCase {
    TWasapiWaveFormat mWave;
    int mCode;
    const char* mName;
  };
  // For the extensible tag, container and valid bits are weighed together: 24 valid bits in 32
  // give code 4, 24 in 24 give code 3, and 20 in 32 match nothing and give 0. The same 32 in 32
  // that would be an integer becomes code 6 once the subformat is float.
  const TWaveCase cases[] = {
      {wave(kWasapiWaveFormatPcm, 8), 1, "8-bit Unsigned Int"},
      {wave(kWasapiWaveFormatPcm, 16), 2, "16-bit Signed Int"},
      {wave(kWasapiWaveFormatPcm, 24), 3, "24-bit Signed Int"},
      {wave(kWasapiWaveFormatPcm, 32), 5, "32-bit Signed Int"},
      {wave(kWasapiWaveFormatFloat, 32), 6, "32-bit IEEE Float"},
      {wave(kWasapiWaveFormatFloat, 64), 0, "Unknown"},
      {wave(kWasapiWaveFormatExtensible, 32, 24), 4, "24-bit Signed Int (32-bit aligned)"},
      {wave(kWasapiWaveFormatExtensible, 24, 24), 3, "24-bit Signed Int"},
      {wave(kWasapiWaveFormatExtensible, 16, 16), 2, "16-bit Signed Int"},
      {wave(kWasapiWaveFormatExtensible, 32, 32, kWasapiWaveFormatFloat), 6, "32-bit IEEE Float"},
      {wave(kWasapiWaveFormatExtensible, 32, 20), 0, "Unknown"},
      {wave(2, 16), 0, "Unknown"},
  };
  for (const TWaveCase& c : cases) {
    EXPECT_EQ(WasapiFormatOfWave(c.mWave), c.mCode) << c.mName;
    EXPECT_EQ(TString(WasapiFormatName(c.mCode)), TString(c.mName));
  }
  // Code 0 is a known code named "Unknown", whereas 7 lies past the last format and has a name of
  // its own.
  EXPECT_EQ(TString(TWasapiDevice::FormatName(7)), TString(u"Invalid"));
  // Indexed by format code. Code 3 is packed 24-bit at three bytes, while code 4 carries its 24
  // bits in a four-byte container. Both ends of the table, 0 and 7, have no size.
  const int bytes[] = {0, 1, 2, 3, 4, 4, 4, 0};
  for (int code = 0; code <= 7; ++code) {
    EXPECT_EQ(WasapiBytesPerSample(code), bytes[code]) << code;
  }
  // A format made from a code comes back as that code.
  for (int code = 1; code <= 6; ++code) {
    // Code 4 is the demanding one: the wave format has to keep 24 valid bits apart from the 32-bit
    // container, or it would read back as another 32-bit code.
    EXPECT_EQ(WasapiFormatOfWave(WasapiWaveOfFormat(code, 6, 44100)), code);
  }
  EXPECT_EQ(TString(TWasapiDevice::ResultDescription(-102)),
            TString(u"Device's native sample rate or format is not supported"));
  // A result without a description of its own falls back to a general text.
  EXPECT_EQ(TString(TWasapiDevice::ResultDescription(-19)), TString(u"Unknown error"));
}

// Looks at the first channels entries alone, because the tests reuse one array and longer maps
// leave old values behind the shorter ones.
std::vector<int> WasapiMap(const uint8_t* map, int channels) { return std::vector<int>(map, map + channels); }

TEST(WasapiFormats, DefaultMapsMasksAndTheirValidity) {
  uint8_t map[kWasapiMaxChannels] = {};
  // The length of a row is the channel count asked for: 1 to 8, then 10. Four channels get a
  // single position 10 as their last, and five get the pair 6 and 7 instead.
  const std::vector<std::vector<int>> defaults = {
      {1}, {2, 3}, {2, 3, 4}, {2, 3, 4, 10}, {2, 3, 4, 6, 7}, {2, 3, 4, 5, 11, 12}, {2, 3, 4, 5, 10, 11, 12},
      {2, 3, 4, 5, 6, 7, 11, 12}, {2, 3, 4, 5, 6, 7, 11, 12, 20, 21}};
  for (const std::vector<int>& expected : defaults) {
    const int channels = static_cast<int>(expected.size());
    WasapiDefaultChannelMap(channels, map);
    EXPECT_EQ(WasapiMap(map, channels), expected) << channels;
  }
  WasapiDefaultChannelMap(32, map);
  // From index 8 on, positions count up by one: index 8 has 20 and index 9 has 21 in the last row
  // above. Index 31 is 31 - 8 = 23 places further than the first of them.
  EXPECT_EQ(map[31], kWasapiChannelAux0 + 23);

  struct TMaskCase {
    uint32_t mMask;
    int mChannels;
    std::vector<int> mMap;
  };
  // Bit n of a mask stands for position n + 2, and set bits are taken from the lowest up until the
  // channels run out. So 0x3 | 0x600 has bits 0, 1, 9 and 10 and gives 2, 3, 11, 12, while 0x3F |
  // 0x600 has eight bits for six channels and stops at position 7. An empty mask gives the default
  // map, and the centre bit on a single channel counts as mono, position 1, not 4.
  const TMaskCase masks[] = {
      {0, 1, {1}},
      {0x4, 1, {1}},
      {0x1, 1, {2}},
      {0, 2, {2, 3}},
      // FL FR FC LFE SL SR.
      {0x3F | 0x600, 6, {2, 3, 4, 5, 6, 7}},
      {0x3 | 0x600, 4, {2, 3, 11, 12}},
      // Fewer bits than channels: the rest have no position.
      {0x3, 3, {2, 3, 0}},
  };
  for (const TMaskCase& c : masks) {
    WasapiChannelMapFromMask(c.mMask, c.mChannels, map);
    EXPECT_EQ(WasapiMap(map, c.mChannels), c.mMap) << c.mMask;
  }

  // A position may not occur twice, and mono may not share a map with others. A map that starts
  // with 0 passes even though 2 is repeated after it.
  const uint8_t valid[] = {2, 3, 4};
  const uint8_t twice[] = {2, 3, 2};
  const uint8_t monoOfTwo[] = {1, 2};
  const uint8_t unset[] = {0, 2, 2};
  EXPECT_TRUE(IsValidWasapiChannelMap(valid, 3));
  EXPECT_FALSE(IsValidWasapiChannelMap(twice, 3));
  EXPECT_FALSE(IsValidWasapiChannelMap(monoOfTwo, 2));
  EXPECT_TRUE(IsValidWasapiChannelMap(unset, 3));
  EXPECT_FALSE(IsValidWasapiChannelMap(valid, 0));
  // The array has three entries, so the count has to be refused before the map is read.
  EXPECT_FALSE(IsValidWasapiChannelMap(valid, 33));
}

TEST(WasapiFormats, TheConverterPicksItsMethodFromBothLayouts) {
  struct TMethodCase {
    const char* mName;
    std::vector<uint8_t> mInput;
    std::vector<uint8_t> mOutput;
    TWasapiChannelConverter::EMethod mMethod;
  };
  // Equal layouts, or an output with no positions at all, are copied straight through. The same
  // positions in another order are shuffled. Mono to stereo and stereo to mono have methods of
  // their own, and layouts that fit none of these, such as mono to six channels, go through the
  // weight table.
  const TMethodCase cases[] = {
      {"same layout", {2, 3}, {2, 3}, TWasapiChannelConverter::kPassthrough},
      {"only none", {2, 3}, {0, 0}, TWasapiChannelConverter::kPassthrough},
      {"mono to stereo", {1}, {2, 3}, TWasapiChannelConverter::kMonoExpansion},
      {"mono to 5.1", {1}, {2, 3, 4, 5, 11, 12}, TWasapiChannelConverter::kWeighted},
      {"stereo to mono", {2, 3}, {1}, TWasapiChannelConverter::kStereoToMono},
      {"swapped", {3, 2}, {2, 3}, TWasapiChannelConverter::kShuffle},
      {"stereo to 5.1", {2, 3}, {2, 3, 4, 5, 11, 12}, TWasapiChannelConverter::kWeighted},
  };
  for (const TMethodCase& c : cases) {
    TWasapiChannelConverter converter;
    converter.Setup(kWasapiFormatInt16, static_cast<int>(c.mInput.size()), c.mInput.data(),
                    static_cast<int>(c.mOutput.size()), c.mOutput.data(), 0);
    EXPECT_EQ(converter.Method(), c.mMethod) << c.mName;
  }
  TWasapiChannelConverter swapped;
  const uint8_t in[] = {3, 2};
  const uint8_t out[] = {2, 3};
  swapped.Setup(kWasapiFormatInt16, 2, in, 2, out, 0);
  // Input channel 0 holds position 3, which sits at index 1 of the output. Each frame therefore
  // has its two samples exchanged: 100, 200 becomes 200, 100.
  EXPECT_EQ(swapped.ShuffleTarget(0), 1);
  const int16_t frames[] = {100, 200, -5, 7};
  int16_t moved[4] = {};
  swapped.Process(frames, moved, 2);
  EXPECT_EQ(std::vector<int16_t>(moved, moved + 4), (std::vector<int16_t>{200, 100, 7, -5}));
}

TEST(WasapiFormats, AStereoClientOnASixChannelMixGetsPlaneRatioWeights) {
  const uint8_t stereo[] = {kWasapiChannelFrontLeft, kWasapiChannelFrontRight};
  const uint8_t six[] = {kWasapiChannelFrontLeft,     kWasapiChannelFrontRight, kWasapiChannelFrontCenter,
                         kWasapiChannelLowFrequency, kWasapiChannelSideLeft,   kWasapiChannelSideRight};
  // Rows: inputs FL, FR; columns: outputs FL FR FC LFE SL SR.
  const float expected[2][6] = {{1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.5f}};
  // Integer and float converters must report the same weights, though the integer one works in
  // steps of 1/4096. The values 0, 0.5 and 1 are exact in both, being 0, 2048 and 4096 steps.
  for (const int format : {kWasapiFormatInt16, kWasapiFormatFloat32}) {
    TWasapiChannelConverter converter;
    converter.Setup(format, 2, stereo, 6, six, 0);
    ASSERT_EQ(converter.Method(), TWasapiChannelConverter::kWeighted);
    for (int input = 0; input < 2; ++input) {
      for (int output = 0; output < 6; ++output) {
        EXPECT_FLOAT_EQ(converter.Weight(input, output), expected[input][output])
            << "format " << format << " in " << input << " out " << output;
      }
    }
  }
  TWasapiChannelConverter converter;
  converter.Setup(kWasapiFormatInt16, 2, stereo, 6, six, 0);
  const int16_t frame[] = {1000, 2000};
  int16_t mixed[6] = {};
  // The centre takes half of each input, 500 + 1000 = 1500. Each side channel takes half of the
  // front channel on its own side, and the low-frequency channel gets nothing.
  converter.Process(frame, mixed, 1);
  EXPECT_EQ(std::vector<int16_t>(mixed, mixed + 6), (std::vector<int16_t>{1000, 2000, 1500, 0, 500, 1000}));
  // Integer weights: each product is shifted down by 12 bits on its own.
  const int16_t loud[] = {32767, 32767};
  converter.Process(loud, mixed, 1);
  // 32767 x 2048 >> 12 is 16383, and two of those make 32766. Adding the products before the shift
  // would give 32767, so this value pins down the order of the steps.
  EXPECT_EQ(mixed[2], 32766);
  EXPECT_EQ(mixed[4], 16383);

  // Mixing mode 1 joins equal positions and the diagonal only.
  TWasapiChannelConverter plain;
  plain.Setup(kWasapiFormatFloat32, 2, stereo, 6, six, 1);
  // The front left input no longer reaches the centre, which had half of it in mode 0; equal
  // positions still join at full weight.
  EXPECT_FLOAT_EQ(plain.Weight(0, 2), 0.0f);
  EXPECT_FLOAT_EQ(plain.Weight(1, 1), 1.0f);
}

// ---- device information

TEST_F(WasapiDeviceTest, TheDeviceFormatAndItsOtherExclusiveRatesAreNativeBesideTheMix) {
  // The first entry equals the device's own format; the other two can be found just by trying
  // further rates.
  Speakers().mExclusive = {{kWasapiFormatInt16, 48000}, {kWasapiFormatInt16, 44100}, {kWasapiFormatInt16, 96000}};
  TWasapiDevice::TDeviceInfo info;
  ASSERT_EQ(TWasapiDevice::GetDeviceInfo(*mContext, TWasapiDevice::kPlayback, TString(kSpeakers), info), 0);
  EXPECT_EQ(Utf8(info.mName), "Speakers");
  EXPECT_TRUE(info.mIsDefault);
  std::vector<std::pair<int, int>> natives;
  // Keeps the rate and the flags of each entry. The mix format comes first with flags 0, and the
  // formats open to exclusive use follow with flags 2, which is why 48000 appears twice.
  for (const TWasapiDevice::TNativeFormat& native : info.mNativeFormats) {
    natives.emplace_back(native.mSampleRate, native.mFlags);
  }
  EXPECT_EQ(natives, (std::vector<std::pair<int, int>>{{48000, 0}, {48000, 2}, {44100, 2}, {96000, 2}}));
  // The sample formats are gathered without repeats: four native entries, one format. The lowest
  // and highest rates span the shared and exclusive entries together.
  EXPECT_EQ(info.mFormats, std::vector<int>{kWasapiFormatInt16});
  EXPECT_EQ(info.mMinimumRate, 44100);
  EXPECT_EQ(info.mMaximumRate, 96000);
  EXPECT_EQ(info.mMaximumChannels, 2);
}

TEST_F(WasapiDeviceTest, ARefusedDeviceFormatIsProbedFormatByFormatUntilOneAnswers) {
  struct TProbeCase {
    const char* mName;
    std::vector<std::pair<int, int>> mExclusive;
    std::vector<std::pair<int, int>> mNatives;
    int mFailures;
  };
  // The expected rates do not follow the order of mExclusive: 88200 is listed before 22050 but
  // reported after it, as the result follows the order of probing. The shared mix format stays in
  // front in each case.
  const TProbeCase cases[] = {
      // 16 bit is probed first and answers, so float is never asked for.
      {"16 bit", {{kWasapiFormatInt16, 88200}, {kWasapiFormatInt16, 22050}, {kWasapiFormatFloat32, 48000}},
       {{kWasapiFormatInt16, 48000}, {kWasapiFormatInt16, 22050}, {kWasapiFormatInt16, 88200}}, 0},
      {"24 in 32", {{kWasapiFormatInt24In32, 192000}}, {{kWasapiFormatInt16, 48000}, {kWasapiFormatInt24In32, 192000}}, 0},
      // Nothing answers: one log line, and only the shared mix format is left.
      {"none", {}, {{kWasapiFormatInt16, 48000}}, 1},
  };
  for (const TProbeCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // No case lists 32-bit at 32000 Hz as exclusive, so the device's own format is refused and the
    // probing has to start.
    Speakers().mDeviceFormat = FakeWasapiWave(kWasapiFormatInt32, 2, 32000);
    Speakers().mExclusive = c.mExclusive;
    // Made anew for each case, so the count below covers the messages of this one query.
    const TLogRecorder log;
    TWasapiDevice::TDeviceInfo info;
    ASSERT_EQ(TWasapiDevice::GetDeviceInfo(*mContext, TWasapiDevice::kPlayback, TString(kSpeakers), info), 0);
    std::vector<std::pair<int, int>> natives;
    for (const TWasapiDevice::TNativeFormat& native : info.mNativeFormats) {
      natives.emplace_back(native.mFormat, native.mSampleRate);
    }
    EXPECT_EQ(natives, c.mNatives);
    const std::vector<std::string> logged = LoggedTexts(log, u"WASAPI");
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         "Failed to find suitable device format for device info retrieval: Format not supported"),
              c.mFailures);
  }
}

// ---- opening

TEST_F(WasapiDeviceTest, ASharedPeriodOnTheEnginesFundamentalTakesTheLowLatencyPath) {
  struct TSharedCase {
    int mFundamental;
    bool mLowLatency;
    int mPeriodFrames;
    int mPeriods;
  };
  // The period asked for is 480 frames. On a fundamental of 480 it fits exactly and the stream
  // gets one period as its whole buffer. On 128 the nearest multiple below is 3 x 128 = 384, and
  // the stream falls back to two periods of 480.
  const TSharedCase cases[] = {
      {480, true, 480, 1},
      // 480 rounds down to 384 on a fundamental of 128: below the period, the normal path.
      {128, false, 480, 2},
  };
  for (const TSharedCase& c : cases) {
    SCOPED_TRACE(c.mFundamental);
    Speakers().mFundamentalPeriod = c.mFundamental;
    // The world keeps its list across opens; without the clear the second case would see two
    // calls.
    mWorld.mInitializations.clear();
    const TLogRecorder log;
    const TWasapiDevice::TDeviceConfig config = Config();
    ASSERT_EQ(mDevice.Init(*mContext, &config), 0);
    const std::vector<TFakeWasapiInitialize> calls = Initializations();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mLowLatency, c.mLowLatency);
    EXPECT_EQ(mDevice.Playback().mLowLatency, c.mLowLatency);
    EXPECT_EQ(mDevice.Playback().mPeriodFrames, c.mPeriodFrames);
    EXPECT_EQ(mDevice.Playback().mPeriods, c.mPeriods);
    if (c.mLowLatency) {
      EXPECT_EQ(calls[0].mPeriodFrames, 480);
      // The conversion flags are not the low-latency path's.
      EXPECT_EQ(calls[0].mFlags, kWasapiStreamEventCallback);
      EXPECT_EQ(mDevice.Playback().mBufferFrames, 480);
    } else {
      // Two periods of 10 ms.
      EXPECT_EQ(calls[0].mDuration, 200000);
      // In shared mode the periodicity handed over is 0; the exclusive opens further down pass the
      // duration there as well.
      EXPECT_EQ(calls[0].mPeriodicity, 0);
      const std::vector<std::string> logged = LoggedTexts(log, u"WASAPI");
      EXPECT_NE(std::find(logged.begin(), logged.end(),
                          "Not using IAudioClient3 because the desired period size is larger than the maximum supported "
                          "by IAudioClient3."),
                logged.end());
    }
    const std::vector<std::string> opened = LoggedTexts(log, u"WASAPI");
    EXPECT_NE(std::find(opened.begin(), opened.end(), "Successfully opened playback device: 'Speakers' (Shared)"),
              opened.end());
    // The next round calls Init on the same object, so the device must be closed first.
    mDevice.Uninit();
  }
}

TEST_F(WasapiDeviceTest, AnInvalidExclusivePeriodIsRaisedBySixteenUnitsUntilHalfASecond) {
  // A period of 20000 frames at 48000 Hz: 416666 microseconds.
  TWasapiDevice::TDeviceConfig config = Config(TWasapiDevice::kPlayback, TWasapiDevice::kExclusive);
  config.mPeriodSize = 20000;
  struct TPeriodCase {
    int64_t mAcceptedFrom;
    int mResult;
  };
  // The first case accepts after nine raises: 4166660 + 8 x 16 = 4166788 is still too short, and
  // 4166660 + 9 x 16 = 4166804 is enough. The second would need 6000000, which lies beyond the
  // limit of 5000000, so the device gives up.
  for (const TPeriodCase& c : {TPeriodCase{4166800, 0}, TPeriodCase{6000000, TWasapiDevice::kInvalidArgument}}) {
    SCOPED_TRACE(c.mAcceptedFrom);
    // The answer depends on the duration alone, and the threshold is copied into the lambda
    // because the fake keeps it longer than this round's c needs to live.
    Speakers().mAnswer = [accepted = c.mAcceptedFrom](const TFakeWasapiInitialize& call) {
      return call.mDuration >= accepted ? kWasapiPlatformOk : kWasapiPlatformInvalidDevicePeriod;
    };
    mWorld.mInitializations.clear();
    const TLogRecorder log;
    EXPECT_EQ(mDevice.Init(*mContext, &config), c.mResult);
    const std::vector<TFakeWasapiInitialize> calls = Initializations();
    ASSERT_FALSE(calls.empty());
    // The period is cut to whole microseconds first, 20000 / 48000 s = 416666, and then multiplied
    // by ten into units of 100 ns.
    EXPECT_EQ(calls.front().mDuration, 4166660);
    for (std::size_t index = 1; index < calls.size(); ++index) {
      // ASSERT ends the test at the first wrong step. The second case makes more than 52000 calls,
      // and EXPECT could report each of them.
      ASSERT_EQ(calls[index].mDuration, calls[index - 1].mDuration + 16);
      ASSERT_EQ(calls[index].mPeriodicity, calls[index].mDuration);
    }
    if (c.mResult == 0) {
      EXPECT_EQ(calls.back().mDuration, 4166804);
    } else {
      // The last try lies just above half a second.
      EXPECT_GT(calls.back().mDuration, 5000000);
      EXPECT_LE(calls.back().mDuration, 5000016);
      // The texts are picked by the tag WSAPI here, so messages under the tag WASAPI are not part
      // of this exact comparison.
      EXPECT_EQ(LoggedTexts(log, u"WSAPI"),
                (std::vector<std::string>{"Failed to initialize device in exclusive mode: Invalid argument"}));
    }
    mDevice.Uninit();
  }
}

TEST_F(WasapiDeviceTest, AnUnalignedExclusiveBufferIsOpenedAgainWithTheAlignedDuration) {
  // The size the fake reports for the buffer; the device turns it into the duration of its second
  // attempt.
  Speakers().mBufferFrames = 1000;
  Speakers().mAnswer = [](const TFakeWasapiInitialize& call) {
    // Accepts exactly 1000 x 10000000 / 48000 = 208333.3, cut to 208333, so an error of one unit
    // in the calculation fails the open.
    return call.mDuration == 208333 ? kWasapiPlatformOk : kWasapiPlatformBufferSizeNotAligned;
  };
  const TWasapiDevice::TDeviceConfig config = Config(TWasapiDevice::kPlayback, TWasapiDevice::kExclusive);
  // Read before Init, so that just the activations of this open are counted. Two are needed
  // because the retry uses a fresh client.
  const int activations = mWorld.mActivations;
  ASSERT_EQ(mDevice.Init(*mContext, &config), 0);
  const std::vector<TFakeWasapiInitialize> calls = Initializations();
  ASSERT_EQ(calls.size(), 2u);
  // 10 ms, then 10000000 / 48000 x 1000 frames on a new client.
  EXPECT_EQ(calls[0].mDuration, 100000);
  EXPECT_EQ(calls[1].mDuration, 208333);
  EXPECT_GE(mWorld.mActivations - activations, 2);
  EXPECT_EQ(mDevice.Playback().mPeriods, 1);
  EXPECT_EQ(mDevice.Playback().mBufferFrames, 1000);
}

TEST_F(WasapiDeviceTest, ABadConfigurationIsRefusedBeforeAnythingOpens) {
  EXPECT_EQ(mDevice.Init(*mContext, nullptr), TWasapiDevice::kInvalidArgument);
  TWasapiDevice::TDeviceConfig tooMany = Config();
  // One more than the 32 channels a map may have.
  tooMany.mPlayback.mChannels = 33;
  EXPECT_EQ(mDevice.Init(*mContext, &tooMany), TWasapiDevice::kInvalidDeviceConfig);
  TWasapiDevice::TDeviceConfig twice = Config(TWasapiDevice::kDuplex);
  // The type is duplex so that the capture side counts; its map names the same position twice.
  twice.mCapture.mChannelMap[0] = kWasapiChannelFrontLeft;
  twice.mCapture.mChannelMap[1] = kWasapiChannelFrontLeft;
  EXPECT_EQ(mDevice.Init(*mContext, &twice), TWasapiDevice::kInvalidDeviceConfig);
  TWasapiDevice::TDeviceConfig loopback = Config(TWasapiDevice::kLoopback);
  // Config() makes both sides shared; turning the playback side exclusive is enough for a loopback
  // to be refused.
  loopback.mPlayback.mShareMode = TWasapiDevice::kExclusive;
  EXPECT_EQ(mDevice.Init(*mContext, &loopback), TWasapiDevice::kInvalidDeviceConfig);
  TWasapiDevice::TDeviceConfig unknown = Config(9);
  EXPECT_EQ(mDevice.Init(*mContext, &unknown), TWasapiDevice::kInvalidDeviceConfig);
  // Proves that the checks ran before any endpoint was touched. The device is still uninitialized
  // after five refusals, which Start then reports.
  EXPECT_EQ(mWorld.mActivations, 0);
  EXPECT_EQ(mDevice.Start(), TWasapiDevice::kDeviceNotInitialized);
}

// ---- streaming

TEST_F(WasapiDeviceTest, PlaybackWritesTheWholeBufferFirstThenEachPeriodTheDevicePlayed) {
  // Keeps the stream off the low-latency path, which would shrink the buffer to one period; the
  // 960 checked below depends on it.
  Speakers().mHasEnginePeriod = false;
  const TWasapiDevice::TDeviceConfig config = Config();
  ASSERT_EQ(mDevice.Init(*mContext, &config), 0);
  ASSERT_EQ(mDevice.Playback().mBufferFrames, 960);
  ASSERT_EQ(mDevice.Start(), 0);
  WaitForCallbacks(1);
  const std::shared_ptr<TFakeWasapiStream> stream = mWorld.Stream(TString(kSpeakers));
  // The first callback fills the buffer before the stream is started, so seeing the callback is
  // not enough. The test waits for the start as well before it plays anything.
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mWorld.Read([&](TFakeWasapiWorld&) { return stream->mStarts; }) == 1; }));
  for (int period = 1; period <= 3; ++period) {
    mWorld.Consume(TString(kSpeakers), 480);
    // Waiting after each Consume keeps the periods apart; two in a row could free 960 frames and
    // come back as one block.
    WaitForCallbacks(1 + period);
  }
  EXPECT_EQ(CallbackFrames(), (std::vector<int>{960, 480, 480, 480}));
  ASSERT_EQ(mDevice.Stop(), 0);
  EXPECT_EQ(mDevice.State(), TWasapiDevice::kStopped);
  mWorld.Read([&](TFakeWasapiWorld&) {
    EXPECT_EQ(stream->mRenderedBlocks, (std::vector<int>{960, 480, 480, 480}));
    // The frames arrive in order, left counting up and right down.
    for (int frame = 0; frame < 960 + 3 * 480; ++frame) {
      int16_t samples[2];
      // A stereo 16-bit frame is four bytes, so frame n starts at byte 4 x n. The 960 + 3 x 480 =
      // 2400 frames carry the values 1 to 2400 without a gap between blocks.
      std::memcpy(samples, stream->mRendered.data() + 4 * frame, sizeof(samples));
      EXPECT_EQ(samples[0], frame + 1) << frame;
      EXPECT_EQ(samples[1], -(frame + 1)) << frame;
    }
    EXPECT_EQ(stream->mStops, 1);
    EXPECT_EQ(stream->mResets, 1);
    // Read passes on what the lambda returns; the value itself is not used.
    return 0;
  });
  // A stop asked for is reported too; the driver tells it from a lost device itself.
  {
    const std::lock_guard<std::mutex> lock(mRecord.mLock);
    EXPECT_EQ(mRecord.mStops, 1);
  }
  // The device is already stopped, so a second Stop is an error and not a silent success.
  EXPECT_EQ(mDevice.Stop(), TWasapiDevice::kInvalidOperation);
}

TEST_F(WasapiDeviceTest, AStopWhileTheThreadWaitsForTheStreamIsAnsweredAtOnce) {
  Speakers().mHasEnginePeriod = false;
  for (const int shareMode : {TWasapiDevice::kShared, TWasapiDevice::kExclusive}) {
    SCOPED_TRACE(shareMode);
    TWasapiDevice::TDeviceConfig config = Config(TWasapiDevice::kPlayback, shareMode);
    ASSERT_EQ(mDevice.Init(*mContext, &config), 0);
    // Far longer than the stop's own wait for the thread: only the set events can end it.
    mDevice.SetStreamWaitTime(600000);
    // mRecord is not cleared between the share modes, so the wait has to count from what the
    // previous round left.
    const std::size_t before = CallbackFrames().size();
    ASSERT_EQ(mDevice.Start(), 0);
    WaitForCallbacks(before + 1);
    // The buffer is full and nobody plays it: the thread waits for the stream now.
    EXPECT_EQ(mDevice.Stop(), 0);
    EXPECT_EQ(mDevice.State(), TWasapiDevice::kStopped);
    // It starts again from the same device.
    ASSERT_EQ(mDevice.Start(), 0);
    EXPECT_EQ(mDevice.Stop(), 0);
    mDevice.Uninit();
  }
}

TEST_F(WasapiDeviceTest, ADuplexPacketLargerThanThePlaybackSpaceIsPlayedInPieces) {
  Speakers().mHasEnginePeriod = false;
  Microphone().mHasEnginePeriod = false;
  // Large enough to hold the packet of 2000 frames that is delivered in one go.
  Microphone().mBufferFrames = 2048;
  const TWasapiDevice::TDeviceConfig config = Config(TWasapiDevice::kDuplex);
  ASSERT_EQ(mDevice.Init(*mContext, &config), 0);
  ASSERT_EQ(mDevice.Playback().mBufferFrames, 960);
  ASSERT_EQ(mDevice.Start(), 0);
  // Frames count up from 100, so the first input sample of a callback tells how far into the
  // packet it starts.
  mWorld.Deliver(TString(kMicrophone), 2000, 100);
  // The whole playback buffer first, then what the device played each time.
  WaitForCallbacks(1);
  // The first piece filled all 960 frames of playback space. The remaining 1040 wait until the
  // device has played, which gives 960 and then the last 80.
  mWorld.Consume(TString(kSpeakers), 960);
  WaitForCallbacks(2);
  mWorld.Consume(TString(kSpeakers), 960);
  WaitForCallbacks(3);
  EXPECT_EQ(CallbackFrames(), (std::vector<int>{960, 960, 80}));
  {
    const std::lock_guard<std::mutex> lock(mRecord.mLock);
    // Each piece starts where the last one ended.
    EXPECT_EQ(mRecord.mFirstInputs, (std::vector<int>{100, 1060, 2020}));
  }
  EXPECT_EQ(mDevice.Stop(), 0);
}

TEST_F(WasapiDeviceTest, ALostDeviceEndsTheLoopAndReportsTheStopOnce) {
  Speakers().mHasEnginePeriod = false;
  const TWasapiDevice::TDeviceConfig config = Config();
  ASSERT_EQ(mDevice.Init(*mContext, &config), 0);
  ASSERT_EQ(mDevice.Start(), 0);
  WaitForCallbacks(1);
  const TLogRecorder log;
  mWorld.Unplug(TString(kSpeakers));
  // The state and the stop callback are awaited one after the other, as the thread need not change
  // both at the same moment.
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mDevice.State() == TWasapiDevice::kStopped; }));
  ASSERT_TRUE(AudioIOWaitUntil([&] {
    const std::lock_guard<std::mutex> lock(mRecord.mLock);
    return mRecord.mStops == 1;
  }));
  // A stop of a device that stopped by itself is no stop, and a new start waits for the
  // thread again.
  EXPECT_EQ(mDevice.Stop(), TWasapiDevice::kInvalidOperation);
  // Closing a device that has already ended by itself succeeds, and the count after it shows that
  // no second stop is reported.
  EXPECT_EQ(mDevice.Uninit(), 0);
  const std::lock_guard<std::mutex> lock(mRecord.mLock);
  EXPECT_EQ(mRecord.mStops, 1);
}

}  // namespace
