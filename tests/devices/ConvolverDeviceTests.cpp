// The "Convolver": its parameters, texts and members; impulse files into the byte bags, names
// and folders, failures and undo; documents with broken impulse data; the preparation of the
// impulse (cut, ratio, debounce, background thread and its absence), the wet path against an
// independent convolution, mono mode, a held engine lock, and its run through chains.

#include "base/desktop/StatusMessages.h"
#include "base/system/Clock.h"
#include "devices/delay_reverb/ConvolverDspDevice.h"
#include "document/DocumentByteBag.h"
#include "document/Maneuver.h"
#include "dsp/fir/ImpulseResponseResampler.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/ConvolverDevice.h"
#include "document/DocumentRoot.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A stopwatch clock the test steps by hand, in milliseconds.
std::atomic<int64_t> gConvolverTestMilliseconds{0};
// The clock runs at 1000 ticks a second, so one tick is one millisecond, and both readings come
// from the same counter. Time stands still between calls of Step, so the waiting time before a
// preparation passes exactly when a test says so and not because the machine is slow.
const TStopwatchClock kConvolverSteppedClock{[](int64_t* frequency) {
                                               *frequency = 1000;
                                               return true;
                                             },
                                             [] { return gConvolverTestMilliseconds.load(); },
                                             [] { return static_cast<uint32_t>(gConvolverTestMilliseconds.load()); }};
// A clock whose every reading is a second later.
const TStopwatchClock kConvolverFastClock{[](int64_t* frequency) {
                                            *frequency = 1000;
                                            return true;
                                          },
                                          [] { return gConvolverTestMilliseconds += 1000; },
                                          [] { return static_cast<uint32_t>(gConvolverTestMilliseconds.load()); }};

// Messages received so far, each as its severity, a colon and the text. SetUp empties the list,
// and a test that counts messages empties it again just before the call it watches.
std::vector<std::string> gConvolverStatus;
void ConvolverStatusHandler(void*, const TString& text, int severity) {
  gConvolverStatus.push_back(std::to_string(severity) + ":" + text.ToStdString(TString::kEncodingUtf8));
}

// The 16-bit fixture sample of a frame and channel: full scale both ways included.
int16_t ConvolverFileSample(int frame, int channel) {
  // The remainder lies in 0..65535, so the cast loses nothing: frame 0 of channel 0 gives -32768,
  // frame 1 gives 2731 - 32768 = -30037, and frame 0 of channel 1 gives -21768. The channel offset
  // makes swapped channels show up as wrong values.
  return static_cast<int16_t>((frame * 2731 + channel * 11000) % 65536 - 32768);
}

// Reads the bag as 32-bit floats stored low byte first. The division drops an incomplete last
// group, so a bag of three bytes gives no sample.
std::vector<float> BagFloats(const TDocumentByteBag& bag) {
  std::vector<float> samples(bag.Size() / 4);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const uint8_t* b = bag.Data() + i * 4;
    // Shifts put the word together by value, so the result doesn't depend on the byte order of the
    // machine running the test.
    const uint32_t bits = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                          static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    // The copy takes over the bit pattern; a cast of the integer would convert its numeric value
    // instead.
    std::memcpy(&samples[i], &bits, 4);
  }
  return samples;
}

// The inverse of BagFloats: 1.0f has the bits 0x3F800000 and becomes the bytes 00 00 80 3F.
std::vector<uint8_t> FloatBytes(const std::vector<float>& samples) {
  std::vector<uint8_t> bytes;
  for (const float sample : samples) {
    uint32_t bits = 0;
    std::memcpy(&bits, &sample, 4);
    for (int b = 0; b < 4; ++b) {
      bytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    }
  }
  return bytes;
}

// A decaying noise impulse at the bags' scale (±0.5 full scale).
std::vector<float> DecayingImpulse(int frames, int seed) {
  std::vector<float> samples(static_cast<std::size_t>(frames));
  // The xorshift steps below map zero to zero, so the state must not start there. The small seeds
  // used here keep it away from zero and give each impulse its own repeatable noise.
  uint32_t x = 2463534242u + static_cast<uint32_t>(seed);
  for (int i = 0; i < frames; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const double noise = static_cast<double>(x) / 4294967296.0 - 0.5;
    // The noise lies within ±0.5, so the first frames stay within ±0.2 and the last ones within
    // about ±0.2 * exp(-4), or ±0.004. With zero frames the loop doesn't run, so the division by
    // frames does no harm.
    samples[static_cast<std::size_t>(i)] = static_cast<float>(0.4 * noise * std::exp(-4.0 * i / frames));
  }
  return samples;
}

// The fixture of all convolver tests. It puts a recording status handler and the hand-stepped
// clock in place before a test creates its devices, and gives helpers that act in the audio role
// where a chain would.
class ConvolverDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
    gConvolverStatus.clear();
    SetStatusHandler(&ConvolverStatusHandler, nullptr);
    gConvolverTestMilliseconds = 1000000;
    SetStopwatchClock(&kConvolverSteppedClock);
  }
  void TearDown() override {
    // The clock, the handler and the event switch outlive a test object. They are put back here,
    // so a test may change them and leave early on a failed ASSERT without affecting the next one.
    SetStopwatchClock(nullptr);
    SetStatusHandler(nullptr, nullptr);
    TConvolverDspDevice::SetEventCreationFailsForTesting(false);
    NativeDeviceKitTest::TearDown();
  }

  static TPtr<TConvolverDevice> NewConvolver() { return CreateAs<TConvolverDevice>("ConvolverDevice"); }
  // Brings a new processor to the state it has in a running chain. Without the attachment its
  // preparation jobs would end without running, and without the snap the parameter values set
  // before the call could still be ramping in the first block.
  static TPtr<TConvolverDspDevice> NewConvolverDsp(TConvolverDevice& convolver) {
    TPtr<TConvolverDspDevice> dsp = CreateDspAs<TConvolverDspDevice>(convolver);
    if (dsp) {
      // The role holds to the end of this block, so the caller goes on in its former role.
      const TScopedThreadRole audio(kThreadRoleAudio);
      dsp->OnAttachedToChain();
      dsp->SnapRampables(TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  static void Step(int milliseconds) { gConvolverTestMilliseconds += milliseconds; }
  static void Tick(TConvolverDspDevice& dsp) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp.OnTick();
  }
  // Ticks after the debounce and waits (at most ten seconds) for the posted preparations.
  static void PrepareNow(TConvolverDevice& convolver, TConvolverDspDevice& dsp) {
    // The wait is over after 201 ms but not after 150 ms, as the burst test shows. The step must
    // come before the tick, because the tick is what compares the times and posts the job.
    Step(201);
    Tick(dsp);
    WaitForPreparations(convolver);
  }
  static void WaitForPreparations(TConvolverDevice& convolver) {
    // The job runs on another thread in real time, which the stepped clock doesn't touch, hence
    // the real sleep. If the limit is reached, the expectation below reports it and the test goes
    // on instead of hanging.
    for (int i = 0; i < 10000 && convolver.PendingUpdates().load() != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(convolver.PendingUpdates().load(), 0);
  }
  // Fills the device as stored data would, without a file. An empty right side makes a mono
  // impulse.
  static void SetImpulse(TConvolverDevice& convolver, const std::vector<float>& left, const std::vector<float>& right,
                         int rate) {
    const std::vector<uint8_t> leftBytes = FloatBytes(left);
    const std::vector<uint8_t> rightBytes = FloatBytes(right);
    convolver.ImpulseDataLeft().SetData(leftBytes.data(), leftBytes.size());
    convolver.ImpulseDataRight().SetData(rightBytes.data(), rightBytes.size());
    convolver.mImpulseDataSampleRate.SetValue(rate);
    // This comes last, because the buffer is built from both bags and the rate together; an
    // earlier call would see a mixture of old and new values.
    convolver.UpdateImpulseBuffer();
  }

  // A 16-bit file of the fixture samples, made by sox; the path, empty when sox failed.
  std::string SoxFile(const std::string& name, int rate, int channels, int frames) {
    const std::string folder = TemporaryFolder() + "ir/";
    std::system(("mkdir -p '" + folder + "'").c_str());
    const std::string raw = folder + name + ".raw";
    {
      // The enclosing block closes the stream, so that all samples are written out before sox
      // opens the file.
      std::ofstream out(raw, std::ios::binary);
      for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
          // The unsigned form makes the shift and mask below work on the plain bit pattern. The
          // low byte goes first, which is what the -L option tells sox.
          const uint16_t bits = static_cast<uint16_t>(ConvolverFileSample(frame, channel));
          out.put(static_cast<char>(bits & 0xFF));
          out.put(static_cast<char>(bits >> 8));
        }
      }
    }
    // Sox picks the output format from the extension of this name, so the same helper makes WAV
    // and FLAC files.
    const std::string path = folder + name;
    const std::string command = "sox -t raw -r " + std::to_string(rate) + " -e signed -b 16 -L -c " +
                                std::to_string(channels) + " '" + raw + "' '" + path + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
  static TString Text(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }
  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
};

TEST_F(ConvolverDeviceTest, ParametersMembersAndSlotsFollowTheirOrder) {
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  ASSERT_TRUE(convolver);
  EXPECT_EQ(Utf8(convolver->DeviceName()), "Convolver");
  EXPECT_EQ(Utf8(CreateByDeviceName("Convolver")->CppTypeName()), "TConvolverDevice");
  // One expected parameter. A slot of -1 means that no slot is looked up for it.
  struct TParameterCase {
    const char* mName;
    const char* mElement;
    float mMinimum, mMaximum, mDefault;
    int mFlags;
    int mSlot;
  };
  const TParameterCase cases[] = {
      {"Gain", "Gain", 0.0f, 1.4125375f, 0.50118721f, 0, -1},
      {"Start", "Start", 0.0f, 1.0f, 0.0f, 0, -1},
      {"Length", "Length", 0.01f, 1.0f, 1.0f, 0, -1},
      {"Resample", "Resample", 0.0f, 1.0f, 0.5f, 0, -1},
      {"Predelay", "PreDelay", 0.0f, 500.0f, 0.0f, 31, 1},
      {"Color", "Color", 0.0f, 1.0f, 0.5f, 31, 2},
      {"Dry Mix", "Dry", 0.0f, 1.0f, 1.0f, 31, 3},
      {"Wet Mix", "Wet", 0.0f, 1.0f, 0.25f, 31, 4},
  };
  // One more than the table has rows: the loop below starts at index 1, so parameter 0 is counted
  // but not compared.
  ASSERT_EQ(convolver->ParameterCount(), 9);
  const std::string path = WrittenXml(*convolver, "convolver.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "ConvolverDevice");
  for (int i = 0; i < 8; ++i) {
    const TParameterCase& c = cases[i];
    SCOPED_TRACE(c.mName);
    // The position is part of what is tested, so a parameter inserted between two others makes the
    // later rows fail.
    TFilterDeviceParameter* parameter = convolver->ParameterAt(i + 1);
    EXPECT_EQ(Utf8(parameter->KeyName()), c.mName);
    EXPECT_FLOAT_EQ(parameter->ValueRange().Min(), c.mMinimum);
    EXPECT_FLOAT_EQ(parameter->ValueRange().Max(), c.mMaximum);
    EXPECT_FLOAT_EQ(parameter->DefaultValue(), c.mDefault);
    EXPECT_EQ(parameter->Flags(), c.mFlags);
    if (c.mSlot > 0) {
      EXPECT_EQ(convolver->GetParameterBySlot(c.mSlot), parameter);
    }
    // The element name is kept apart from the key name, since they can differ: the parameter shown
    // as "Dry Mix" is written as "Dry".
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + c.mElement + ")"), "1");
  }
  EXPECT_EQ(convolver->GetParameterBySlot(5), nullptr);
  for (const char* element : {"Stereo", "ImpulseDataLeft", "ImpulseDataRight", "ImpulseDataSampleRate", "SampleName"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + ")"), "1") << element;
  }
  EXPECT_EQ(XmlValue(path, "string(/*/SampleName)"), "No impulse loaded");
  // The percentage is relative to the range and not the raw value: the minimum 0.01 shows as 0 %,
  // not as 1 %.
  EXPECT_EQ(ParameterText(convolver->Length(), 0.01f), "0.000 %");
  EXPECT_EQ(ParameterText(convolver->Length(), 1.0f), "100.000 %");
  EXPECT_EQ(ParameterText(convolver->PreDelay(), 500.0f), "500 ms");
  // A new device already has a buffer object, just one without channels, so the tests can ask it
  // for its channel count without a null check.
  EXPECT_EQ(convolver->CurrentImpulseBuffer()->ChannelCount(), 0);
}

TEST_F(ConvolverDeviceTest, TheResampleConverterShowsSpeedsAndReadsThemBack) {
  const TConvolverResampleValueConverter converter;
  const TRange<float> range(0.0f, 1.0f);
  // The scale is exponential, with one octave to either side of the middle: 0.0 gives half speed,
  // 0.5 the original speed and 1.0 double speed.
  for (const auto& [value, text] : {std::pair<float, const char*>{0.0f, "0.500x"}, {0.5f, "1.000x"}, {1.0f, "2.000x"}}) {
    EXPECT_EQ(Utf8(converter.ValueToString(value, range)), text) << value;
  }
  struct TReadCase {
    const char* mText;
    bool mRead;
    float mValue;
  };
  // Numbers beyond the scale are read and clamped: "3" ends at 1.0 and "0.2" at 0.0. Text without
  // a number is refused.
  for (const TReadCase& c : {TReadCase{"3", true, 1.0f}, {"0.2", true, 0.0f}, {"1", true, 0.5f},
                             {"2.000x", true, 1.0f}, {"fast", false, 0.75f}}) {
    SCOPED_TRACE(c.mText);
    // No successful case expects 0.75, so a converter that reports success without writing is
    // noticed, and the refused text must leave exactly this value.
    float value = 0.75f;
    EXPECT_EQ(converter.StringToValue(value, Text(c.mText), range), c.mRead);
    EXPECT_NEAR(value, c.mValue, 1e-6f);
  }
}

TEST_F(ConvolverDeviceTest, ImpulseFilesFillTheBagsAtHalfScale) {
  struct TFileCase {
    const char* mName;
    int mRate;
    int mChannels;
  };
  const TFileCase cases[] = {
      {"m44.wav", 44100, 1}, {"s48.wav", 48000, 2}, {"q96.wav", 96000, 4},
      {"m48.flac", 48000, 1}, {"s96.flac", 96000, 2}, {"q44.flac", 44100, 4},
  };
  // Long enough for the sample values to wrap several times, as one pass through the 16-bit range
  // takes about 24 frames.
  constexpr int kFrames = 3000;
  for (const TFileCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const std::string path = SoxFile(c.mName, c.mRate, c.mChannels, kFrames);
    const TPtr<TConvolverDevice> convolver = NewConvolver();
    ASSERT_TRUE(convolver->LoadImpulseFile(Text(path)));
    EXPECT_EQ(convolver->mImpulseDataSampleRate.Value(), c.mRate);
    const std::vector<float> left = BagFloats(convolver->ImpulseDataLeft());
    const std::vector<float> right = BagFloats(convolver->ImpulseDataRight());
    ASSERT_EQ(left.size(), static_cast<std::size_t>(kFrames));
    // A mono file leaves the right bag empty instead of repeating the left one. Of a file with
    // four channels, the first two are kept.
    ASSERT_EQ(right.size(), c.mChannels > 1 ? static_cast<std::size_t>(kFrames) : 0u);
    for (int i = 0; i < kFrames; ++i) {
      // Dividing by 65536 instead of 32768 is the half scale: the sample -32768 must arrive as
      // -0.5. The tolerance is far below one 16-bit step, which is about 0.000015 here.
      ASSERT_NEAR(left[static_cast<std::size_t>(i)], ConvolverFileSample(i, 0) / 65536.0f, 1e-7f) << i;
      if (c.mChannels > 1) {
        ASSERT_NEAR(right[static_cast<std::size_t>(i)], ConvolverFileSample(i, 1) / 65536.0f, 1e-7f) << i;
      }
    }
    EXPECT_EQ(Utf8(convolver->mSampleName.Value()), c.mName);
    // The folder keeps its final separator, so folder and name joined give the path again.
    EXPECT_EQ(Utf8(convolver->mSampleDirectoryPath.Value()), TemporaryFolder() + "ir/");
    const TPtr<TConvolverDevice::TImpulseBuffer> buffer = convolver->CurrentImpulseBuffer();
    EXPECT_EQ(buffer->ChannelCount(), c.mChannels > 1 ? 2 : 1);
    EXPECT_EQ(buffer->SampleRate(), c.mRate);
    // The buffer holds the bag's samples unchanged at the file's own rate; resampling is left to
    // the preparation in the processor.
    EXPECT_EQ(buffer->Left(), left);
  }
  // Full scale both ways is ±0.5.
  EXPECT_EQ(ConvolverFileSample(0, 0), -32768);
}

TEST_F(ConvolverDeviceTest, APathWithoutSeparatorIsAllName) {
  const std::string path = SoxFile("hall.wav", 44100, 1, 100);
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // A bare name is looked up in the working directory, so the test has to move there for the load.
  ASSERT_EQ(::chdir((TemporaryFolder() + "ir").c_str()), 0);
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  const bool loaded = convolver->LoadImpulseFile(TString(u"hall.wav"));
  // The directory is restored before the result is checked, since a failed ASSERT leaves the test
  // at once and later tests would then run in the wrong folder.
  ASSERT_EQ(::chdir(previous), 0);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Utf8(convolver->mSampleName.Value()), "hall.wav");
  EXPECT_EQ(Utf8(convolver->mSampleDirectoryPath.Value()), "");
  // 100 frames of four bytes each.
  EXPECT_EQ(convolver->ImpulseDataLeft().Size(), 400u);
}

TEST_F(ConvolverDeviceTest, AFailedLoadChangesNothingAndUndoBringsTheOldImpulseBack) {
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  // The device has to be part of the song for its changes to reach the song's undo history.
  Song().Tracks().At(0)->FilterDevices().InsertDevice(convolver.Get(), 1, false);
  PumpUntilIdle();
  const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
  const std::string first = SoxFile("first.wav", 44100, 2, 500);
  const std::string second = SoxFile("second.wav", 48000, 1, 800);
  // Drops the insertion of the device from the history, so that the steps left to undo are the two
  // loads.
  Song().ClearUndoHistory();
  {
    // The scope gathers the changes of one load, which are bags, rate, name and folder, into a
    // single undo step that ends with the block.
    const TManeuverScope step(&Song());
    ASSERT_TRUE(convolver->LoadImpulseFile(Text(first)));
  }
  // A copy, because the second load replaces the bag's content and the bytes are compared again
  // after the undo.
  const std::vector<uint8_t> firstLeft(convolver->ImpulseDataLeft().Data(),
                                       convolver->ImpulseDataLeft().Data() + convolver->ImpulseDataLeft().Size());

  const std::string broken = TemporaryFolder() + "ir/broken.wav";
  std::ofstream(broken) << "not audio at all";
  gConvolverStatus.clear();
  EXPECT_FALSE(convolver->LoadImpulseFile(Text(broken)));
  ASSERT_EQ(gConvolverStatus.size(), 1u);
  // A search backwards from position 0 can match just at the start, so this checks the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(gConvolverStatus[0].rfind(
                "2:The given file is either not a valid audio sample file or failed to load: '", 0),
            0u)
      << gConvolverStatus[0];
  EXPECT_GT(gConvolverStatus[0].size(), 90u);  // the reader's reason follows
  EXPECT_EQ(Utf8(convolver->mSampleName.Value()), "first.wav");
  EXPECT_EQ(convolver->mImpulseDataSampleRate.Value(), 44100);
  // 500 frames of four bytes: the failed load has left the right side of the first file in place
  // too.
  EXPECT_EQ(convolver->ImpulseDataRight().Size(), 2000u);
  EXPECT_FALSE(convolver->LoadImpulseFile(Text(TemporaryFolder() + "ir/missing.flac")));
  EXPECT_EQ(convolver->ImpulseDataLeft().Size(), 2000u);

  {
    const TManeuverScope step(&Song());
    ASSERT_TRUE(convolver->LoadImpulseFile(Text(second)));
  }
  PumpUntilIdle();
  // The processor was created before both loads, so this shows that a new buffer reaches an
  // existing processor once the pending messages are pumped.
  EXPECT_EQ(dsp->ImpulseBuffer()->SampleRate(), 48000);
  EXPECT_EQ(dsp->ImpulseBuffer()->ChannelCount(), 1);
  Song().Undo();
  PumpUntilIdle();
  EXPECT_EQ(Utf8(convolver->mSampleName.Value()), "first.wav");
  EXPECT_EQ(convolver->mImpulseDataSampleRate.Value(), 44100);
  EXPECT_EQ(std::vector<uint8_t>(convolver->ImpulseDataLeft().Data(),
                                 convolver->ImpulseDataLeft().Data() + convolver->ImpulseDataLeft().Size()),
            firstLeft);
  const TPtr<TConvolverDevice::TImpulseBuffer> restored = convolver->CurrentImpulseBuffer();
  EXPECT_EQ(restored->ChannelCount(), 2);
  EXPECT_EQ(restored->FrameCount(), 500);
  // The same object and not an equal copy: after the undo, device and processor share one buffer.
  EXPECT_EQ(dsp->ImpulseBuffer().Get(), restored.Get());
  // The buffer has arrived but no tick has run since, so the preparation is still to come.
  EXPECT_TRUE(dsp->ImpulseDirty());

  convolver->ClearImpulseData();
  EXPECT_EQ(Utf8(convolver->mSampleName.Value()), "No impulse loaded");
  EXPECT_EQ(Utf8(convolver->mSampleDirectoryPath.Value()), "");
  EXPECT_EQ(convolver->mImpulseDataSampleRate.Value(), 0);
  EXPECT_EQ(convolver->CurrentImpulseBuffer()->ChannelCount(), 0);
  Song().Tracks().At(0)->FilterDevices().RemoveDevice(convolver.Get(), false);
  PumpUntilIdle();
}

TEST_F(ConvolverDeviceTest, DocumentsWithBrokenImpulseDataLoadAndPlayDry) {
  struct TBrokenCase {
    const char* mName;
    int mLeftFrames;
    int mRightFrames;
    int mRate;
    int mChannels;
    bool mEngines;
  };
  const TBrokenCase cases[] = {
      {"rate 0", 300, 300, 0, 0, false},
      {"negative rate", 300, 0, -44100, 0, false},
      {"short right bag", 300, 120, 44100, 1, true},
      {"odd byte count", 0, 0, 44100, 0, false},
  };
  for (const TBrokenCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TConvolverDevice> source = NewConvolver();
    SetImpulse(*source, DecayingImpulse(c.mLeftFrames, 1), DecayingImpulse(c.mRightFrames, 2), c.mRate);
    // SetImpulse writes whole floats, so an incomplete one has to be put in afterwards. The
    // source's own buffer isn't rebuilt; what counts is the buffer that the loaded device builds
    // from the saved text.
    if (c.mLeftFrames == 0) {
      const uint8_t three[3] = {1, 2, 3};
      source->ImpulseDataLeft().SetData(three, 3);
    }
    const TPtr<TConvolverDevice> loaded = NewConvolver();
    LoadText(*loaded, SavedXml(*source));
    EXPECT_EQ(loaded->CurrentImpulseBuffer()->ChannelCount(), c.mChannels);
    // With the wet level at full, any wet signal would change the block. Dry stays at its default
    // of 1.0, so an output equal to the input proves that there was none.
    loaded->Wet().mValue = 1.0f;
    const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*loaded);
    PrepareNow(*loaded, *dsp);
    // A right bag of 120 frames beside a left one of 300 is dropped and the left side plays as
    // mono, so this case still has engines. The others end without channels and so without
    // engines.
    EXPECT_EQ(dsp->HasEngines(), c.mEngines);
    TKitStereo block = FixtureBlock(512);
    const TKitStereo input = block;
    Process(*dsp, block);
    if (!c.mEngines) {
      EXPECT_EQ(block.mLeft, input.mLeft);
      EXPECT_EQ(block.mRight, input.mRight);
    }
  }
}

TEST_F(ConvolverDeviceTest, RatiosAndCutsFollowTheShapingValues) {
  // The ratio is the device rate over the impulse rate, times 2^(2v - 1) for the third argument v:
  // 44100 / 48000 = 0.91875 at 0.5, and twice that at 1.0.
  EXPECT_FLOAT_EQ(TConvolverDspDevice::ResampleRatio(44100, 48000, 0.5f), 0.91875f);
  EXPECT_FLOAT_EQ(TConvolverDspDevice::ResampleRatio(44100, 48000, 1.0f), 1.8375f);
  EXPECT_FLOAT_EQ(TConvolverDspDevice::ResampleRatio(44100, 44100, 0.0f), 0.5f);
  // Beyond the resampler's factors: clamped.
  EXPECT_FLOAT_EQ(TConvolverDspDevice::ResampleRatio(192000, 100, 1.0f), 256.0f);
  // Unclamped this would be 100 / 192000 / 2, about 0.00026, and the case above would be 3840.
  EXPECT_FLOAT_EQ(TConvolverDspDevice::ResampleRatio(100, 192000, 0.0f), 1.0f / 256.0f);
  struct TCutCase {
    int mCount;
    float mStart, mLength;
    int mOffset, mKept;
  };
  // Start covers the first half of the impulse: 1.0 on 1000 frames gives offset 499, and 0.5 gives
  // 249. Length is a share of what remains, rounded down: (1000 - 249) * 0.5 = 375.5 keeps 375,
  // and 50 * 0.01 = 0.5 keeps none. A single frame survives any Start.
  for (const TCutCase& c : {TCutCase{1000, 1.0f, 1.0f, 499, 501}, {1000, 0.0f, 0.01f, 0, 10}, {1000, 0.5f, 0.5f, 249, 375},
                            {50, 0.0f, 0.01f, 0, 0}, {1, 1.0f, 1.0f, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.mCount) + " " + std::to_string(c.mStart));
    const int offset = TConvolverDspDevice::StartOffset(c.mCount, c.mStart);
    EXPECT_EQ(offset, c.mOffset);
    EXPECT_EQ(TConvolverDspDevice::KeptFrames(c.mCount, offset, c.mLength), c.mKept);
  }

  // Length 0.01 of 50 frames keeps nothing: the engines go.
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  SetImpulse(*convolver, DecayingImpulse(50, 3), {}, 44100);
  const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
  PrepareNow(*convolver, *dsp);
  // Engines must exist first, so that their absence below is the result of the shorter length.
  EXPECT_TRUE(dsp->HasEngines());
  SetAudioValue(convolver->Length(), 0.01f);
  PrepareNow(*convolver, *dsp);
  EXPECT_FALSE(dsp->HasEngines());
}

// Two seconds of noise over a constant level, so that the impulse and its resampled forms
// stay well above the tail trim's threshold up to their last frame.
std::vector<float> LevelledNoiseImpulse(int frames) {
  std::vector<float> samples = DecayingImpulse(frames, 21);
  for (float& sample : samples) {
    // The source lies within ±0.2, so the result stays between 0.2 and 0.3 and has no zero
    // crossing. A silent frame in a resampled form can then only mean a lost tail.
    sample = 0.25f + 0.25f * sample;
  }
  return samples;
}

TEST_F(ConvolverDeviceTest, ALongImpulseIsResampledWholeAtEveryRatePair) {
  constexpr int kDeviceRates[] = {44100, 48000, 88200, 96000, 192000};
  constexpr int kImpulseRates[] = {44100, 48000, 96000};
  constexpr float kResamples[] = {0.0f, 0.5f, 1.0f};
  constexpr int kLastFrames = 16;
  for (const int impulseRate : kImpulseRates) {
    const std::vector<float> impulse = LevelledNoiseImpulse(2 * impulseRate);
    const int count = static_cast<int>(impulse.size());
    for (const int deviceRate : kDeviceRates) {
      for (const float resample : kResamples) {
        SCOPED_TRACE(std::to_string(deviceRate) + " Hz from " + std::to_string(impulseRate) + " Hz, resample " +
                     std::to_string(resample));
        // The ratio takes the inverse of the Resample value: double speed means half as many
        // frames. With equal rates, Resample 1.0 gives the ratio 0.5, and 88200 frames become
        // 44100.
        const float ratio = TConvolverDspDevice::ResampleRatio(deviceRate, impulseRate, 1.0f - resample);
        TImpulseResponseResampler resampler(ratio);
        resampler.Resample(impulse.data(), count);
        const std::vector<float>& out = resampler.Output();
        // A started frame counts as a whole one, so the length is rounded up.
        ASSERT_EQ(out.size(), static_cast<std::size_t>(std::ceil(static_cast<double>(count) * ratio)));
        // The level holds until the converter's edge, where it falls, but no frame is silent.
        EXPECT_GT(out[out.size() - kLastFrames], 0.1f);
        for (std::size_t k = out.size() - kLastFrames; k < out.size(); ++k) {
          ASSERT_NE(out[k], 0.0f) << k << " of " << out.size();
        }
      }
    }
  }

  // The device prepares the whole resampled impulse, in both channels.
  struct TPreparedCase {
    int mDeviceRate, mImpulseRate;
    float mResample;
  };
  // The first case stretches most, 192000 / 44100 * 2 or about 8.7 times, and the last shrinks
  // most, to about 0.23 of the length. A work buffer sized for the middle case would fail the
  // first.
  for (const TPreparedCase& c : {TPreparedCase{192000, 44100, 0.0f}, {48000, 44100, 0.5f}, {44100, 96000, 1.0f}}) {
    SCOPED_TRACE(std::to_string(c.mDeviceRate) + " Hz from " + std::to_string(c.mImpulseRate) + " Hz");
    const std::vector<float> impulse = LevelledNoiseImpulse(2 * c.mImpulseRate);
    const TPtr<TConvolverDevice> convolver = NewConvolver();
    SetImpulse(*convolver, impulse, impulse, c.mImpulseRate);
    const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
    const float inverted = 1.0f - c.mResample;
    // Called directly, without debounce or thread, so the length can be read straight after the
    // call.
    dsp->PrepareImpulse(*convolver->CurrentImpulseBuffer(), 0.0f, 1.0f, 0.5f, inverted, c.mDeviceRate);
    const float ratio = TConvolverDspDevice::ResampleRatio(c.mDeviceRate, c.mImpulseRate, inverted);
    EXPECT_EQ(dsp->PreparedLength(), static_cast<int>(std::ceil(static_cast<double>(impulse.size()) * ratio)));
  }
}

TEST_F(ConvolverDeviceTest, ABurstOfChangesGivesOnePreparation) {
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  SetImpulse(*convolver, DecayingImpulse(2000, 4), DecayingImpulse(2000, 5), 44100);
  const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
  EXPECT_TRUE(dsp->HasBackgroundThread());
  // The first preparation is done before counting, so that the one counted below comes from the
  // burst.
  PrepareNow(*convolver, *dsp);
  const int before = dsp->Preparations();
  // The five changes span 200 ms, but each one starts the wait afresh, so no job is posted during
  // the burst.
  for (int i = 0; i < 5; ++i) {
    SetAudioValue(convolver->Gain(), 0.2f + 0.1f * i);
    Step(40);
    Tick(*dsp);
  }
  EXPECT_EQ(convolver->PendingUpdates().load(), 0);
  Step(150);
  Tick(*dsp);
  EXPECT_EQ(convolver->PendingUpdates().load(), 0);  // 150 ms since the last change
  {
    // The job waits at the swap while the lock is held: one preparation pending.
    const std::lock_guard<std::mutex> held(dsp->EngineLock());
    // 150 + 51 = 201 ms since the last change, which is just past the wait.
    Step(51);
    Tick(*dsp);
    EXPECT_EQ(convolver->PendingUpdates().load(), 1);
    // The count rises after the swap, so it is unchanged while the lock holds the job back.
    EXPECT_EQ(dsp->Preparations(), before);
  }
  WaitForPreparations(*convolver);
  // A long quiet time without a change must not start another job.
  Step(1000);
  Tick(*dsp);
  EXPECT_EQ(convolver->PendingUpdates().load(), 0);
  EXPECT_EQ(dsp->Preparations(), before + 1);
  EXPECT_FALSE(dsp->ImpulseDirty());
}

TEST_F(ConvolverDeviceTest, AJobOfADeviceOutsideAnyChainEndsUnrunAndIsNoLongerPending) {
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  SetImpulse(*convolver, DecayingImpulse(1000, 15), {}, 44100);
  const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnDetachedFromChain();
  }
  // The tick still posts a job, which ends without running. The helper also checks that the
  // pending count returns to zero, since a job that kept it raised would look like a preparation
  // that never finishes.
  PrepareNow(*convolver, *dsp);
  EXPECT_EQ(dsp->Preparations(), 0);
  EXPECT_FALSE(dsp->HasEngines());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnAttachedToChain();
  }
  // A change after the new attachment asks for a preparation again, and this time the job runs.
  SetAudioValue(convolver->Start(), 0.1f);
  PrepareNow(*convolver, *dsp);
  EXPECT_EQ(dsp->Preparations(), 1);
  EXPECT_TRUE(dsp->HasEngines());

  // Init Parameters: stereo again and no impulse.
  convolver->mStereo.SetValue(false);
  convolver->ResetPropertiesToDefaults();
  EXPECT_TRUE(convolver->mStereo.Value());
  EXPECT_EQ(convolver->CurrentImpulseBuffer()->ChannelCount(), 0);
  EXPECT_EQ(Utf8(convolver->mSampleName.Value()), "No impulse loaded");
}

TEST_F(ConvolverDeviceTest, WithoutAWakeUpEventPreparationRunsInTheTick) {
  // Set before the processor is created, since that is when it decides whether it gets a
  // background thread.
  TConvolverDspDevice::SetEventCreationFailsForTesting(true);
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  SetImpulse(*convolver, DecayingImpulse(1000, 6), {}, 44100);
  const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
  EXPECT_FALSE(dsp->HasBackgroundThread());
  // PrepareNow isn't used here because it would wait. The engines have to be there as soon as the
  // tick returns.
  Step(201);
  Tick(*dsp);
  EXPECT_TRUE(dsp->HasEngines());
  EXPECT_EQ(convolver->PendingUpdates().load(), 0);
  EXPECT_EQ(dsp->Preparations(), 1);
}

TEST_F(ConvolverDeviceTest, EachDeviceHasOneThreadThatEndsWithIt) {
  SetStopwatchClock(nullptr);
  // The count covers all processors alive in the process, so the test compares against a starting
  // value and not against zero.
  const int before = TConvolverDspDevice::LiveBackgroundThreads();
  {
    const TPtr<TConvolverDevice> convolver = NewConvolver();
    TPtr<TConvolverDspDevice> first = NewConvolverDsp(*convolver);
    TPtr<TConvolverDspDevice> second = NewConvolverDsp(*convolver);
    EXPECT_EQ(TConvolverDspDevice::LiveBackgroundThreads(), before + 2);
    // Real time, because the point is that ending a thread that sits waiting for work doesn't take
    // noticeably long.
    const auto start = std::chrono::steady_clock::now();
    first = nullptr;
    second = nullptr;
    PumpUntilIdle();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(TConvolverDspDevice::LiveBackgroundThreads(), before);
  }
  SetStopwatchClock(&kConvolverSteppedClock);
}

// ---- the independent reference of the wet path

// The cookbook's low-pass (kind 0) or high-pass (kind 1) at Q 1, transposed direct form II.
std::vector<double> ReferenceBiquad(const std::vector<double>& in, int kind, double frequency, double rate) {
  const double w = 2.0 * M_PI * frequency / rate;
  // The general form is sin(w) / (2 * Q), here with Q = 1.
  const double alpha = std::sin(w) / 2.0;
  const double c = std::cos(w);
  // The last feed-forward coefficient equals the first in both kinds, so b0 also serves for it in
  // the loop.
  const double b0 = kind == 0 ? (1.0 - c) / 2.0 : (1.0 + c) / 2.0;
  const double b1 = kind == 0 ? 1.0 - c : -(1.0 + c);
  const double a0 = 1.0 + alpha;
  const double a1 = -2.0 * c;
  const double a2 = 1.0 - alpha;
  double z1 = 0.0;
  double z2 = 0.0;
  std::vector<double> out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const double y = (b0 / a0) * in[i] + z1;
    // The order matters: z1 needs the z2 of the previous sample, so z2 is updated after it.
    z1 = (b1 / a0) * in[i] - (a1 / a0) * y + z2;
    z2 = (b0 / a0) * in[i] - (a2 / a0) * y;
    out[i] = y;
  }
  return out;
}

// Computes the wet signal step by step in double precision: resample, trim the tail, convolve,
// filter, delay. It shares just the resampler with the device, so an error in the block
// convolution can't cancel out.
std::vector<double> ReferenceWet(const std::vector<float>& impulse, const std::vector<float>& input, float gain,
                                 int rate, int predelay) {
  // Even at ratio 1 the impulse goes through the converter, because its filter shapes the samples
  // and the device's impulse has passed through it too.
  TImpulseResponseResampler resampler(1.0f);
  resampler.Resample(impulse.data(), static_cast<int>(impulse.size()));
  std::vector<float> prepared = resampler.Output();
  const double g = static_cast<double>(gain * 44100.0f / static_cast<float>(rate));
  // -96 dB is about 0.0000158. It is divided by the gain because it applies to the scaled impulse,
  // while the loop below looks at unscaled samples: with a gain of 0.501 the limit is about
  // 0.0000316.
  const float threshold = std::pow(10.0f, -96.0f / 20.0f) / static_cast<float>(g);
  std::size_t n = prepared.size();
  // Cuts quiet frames from the end but stops at 65 frames, however quiet they are. The impulse
  // needs at least one frame, as n is unsigned and n - 1 would wrap at zero.
  while (n - 1 >= 65 && std::fabs(prepared[n - 1]) < threshold) {
    --n;
  }
  std::vector<double> wet(input.size(), 0.0);
  for (std::size_t i = 0; i < input.size(); ++i) {
    double sum = 0.0;
    // The plain sum over the impulse. The bound k <= i treats the input before the block as
    // silence, which matches a processor without history.
    for (std::size_t k = 0; k < n && k <= i; ++k) {
      sum += static_cast<double>(prepared[k]) * g * input[i - k];
    }
    wet[i] = sum;
  }
  // At 44100 Hz the low-pass sits at 19845 Hz and the high-pass at 4.41 Hz.
  wet = ReferenceBiquad(wet, 0, 0.45 * rate, rate);
  wet = ReferenceBiquad(wet, 1, 0.0001 * rate, rate);
  std::vector<double> delayed(wet.size(), 0.0);
  // What the delay pushes past the end of the block is dropped, so input and result keep the same
  // length.
  for (std::size_t i = static_cast<std::size_t>(predelay); i < wet.size(); ++i) {
    delayed[i] = wet[i - static_cast<std::size_t>(predelay)];
  }
  return delayed;
}

TEST_F(ConvolverDeviceTest, TheWetPathIsTheConvolutionOfThePreparedImpulse) {
  struct TWetCase {
    const char* mName;
    float mPredelay;
    int mDelay;
    float mStart;
    float mLength;
  };
  const TWetCase cases[] = {
      {"whole impulse, 0 ms", 0.0f, 1, 0.0f, 1.0f},
      {"cut impulse, 500 ms", 500.0f, 22050, 0.3f, 0.6f},
  };
  const std::vector<float> left = DecayingImpulse(3000, 7);
  const std::vector<float> right = DecayingImpulse(3000, 8);
  for (const TWetCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TConvolverDevice> convolver = NewConvolver();
    SetImpulse(*convolver, left, right, 44100);
    // The values are set before the processor exists, so its snap takes them over and no ramp
    // disturbs the comparison with the reference.
    convolver->Dry().mValue = 0.0f;
    convolver->Wet().mValue = 1.0f;
    convolver->PreDelay().mValue = c.mPredelay;
    convolver->Start().mValue = c.mStart;
    convolver->Length().mValue = c.mLength;
    const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
    // 500 ms at 44100 Hz are 22050 samples. A predelay of zero still gives one sample, so the
    // reference must be shifted by one as well.
    EXPECT_EQ(dsp->PreDelaySamples(), c.mDelay);
    PrepareNow(*convolver, *dsp);
    ASSERT_TRUE(dsp->HasEngines());
    // Room for the delay, 4000 frames of noise and 2000 frames of the impulse ringing on after it.
    const int frames = c.mDelay + 6000;
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < 4000; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, i);
      block.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(0, 1, i);
    }
    const TKitStereo input = block;
    // Blocks of 256 with a shorter last one, 113 frames in the first case, so that errors at block
    // borders or with odd sizes show in the comparison.
    for (int done = 0; done < frames; done += 256) {
      TKitStereo part(std::min(256, frames - done), 0.0f, 0.0f);
      std::copy_n(block.mLeft.begin() + done, part.Frames(), part.mLeft.begin());
      std::copy_n(block.mRight.begin() + done, part.Frames(), part.mRight.begin());
      Process(*dsp, part);
      std::copy_n(part.mLeft.begin(), part.Frames(), block.mLeft.begin() + done);
      std::copy_n(part.mRight.begin(), part.Frames(), block.mRight.begin() + done);
    }
    for (int channel = 0; channel < 2; ++channel) {
      const std::vector<float>& impulse = channel == 0 ? left : right;
      const int offset = TConvolverDspDevice::StartOffset(3000, c.mStart);
      // In the second case the offset is 449 and (3000 - 449) * 0.6 = 1530.6 keeps 1530 frames.
      const int kept = TConvolverDspDevice::KeptFrames(3000, offset, c.mLength);
      const std::vector<float> cut(impulse.begin() + offset, impulse.begin() + offset + kept);
      const std::vector<double> expected =
          ReferenceWet(cut, channel == 0 ? input.mLeft : input.mRight, convolver->Gain().mValue.Value(), 44100, c.mDelay);
      const std::vector<float>& got = channel == 0 ? block.mLeft : block.mRight;
      double largest = 0.0;
      double error = 0.0;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        largest = std::max(largest, std::fabs(expected[i]));
        error = std::max(error, std::fabs(expected[i] - got[i]));
      }
      // Guards the relative error below: with a silent result the comparison would say nothing.
      EXPECT_GT(largest, 100.0);
      EXPECT_LT(error / largest, 1e-5) << "channel " << channel;
      // Exact zeros, not small values: before the delay has passed, nothing may leak into the
      // output.
      for (int i = 0; i < c.mDelay; ++i) {
        ASSERT_EQ(got[static_cast<std::size_t>(i)], 0.0f) << i;
      }
    }
  }
}

TEST_F(ConvolverDeviceTest, MonoModeAndAMonoImpulseFeedBothSides) {
  const std::vector<float> impulse = DecayingImpulse(800, 9);
  struct TModeCase {
    const char* mName;
    bool mStereo;
  };
  for (const TModeCase& c : {TModeCase{"mono impulse in stereo mode", true}, {"mono mode", false}}) {
    SCOPED_TRACE(c.mName);
    const TPtr<TConvolverDevice> convolver = NewConvolver();
    SetImpulse(*convolver, impulse, {}, 44100);
    convolver->Dry().mValue = 0.0f;
    convolver->mStereo.SetValue(c.mStereo);
    const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
    PrepareNow(*convolver, *dsp);
    TKitStereo block(2048, 0.0f, 0.0f);
    // The two sides get different noise, so equal outputs can't come from equal inputs.
    for (int i = 0; i < 2048; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, i);
      block.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(1, 1, i);
    }
    // Taken before the processing, which overwrites the block in place.
    TKitStereo swapped(2048, 0.0f, 0.0f);
    swapped.mLeft = block.mRight;
    swapped.mRight = block.mLeft;
    Process(*dsp, block);
    if (c.mStereo) {
      // Each side convolves its own input with the one channel.
      const TPtr<TConvolverDspDevice> other = NewConvolverDsp(*convolver);
      // The second processor starts without history like the first. With exchanged inputs its
      // right output must then match the first one's left output bit for bit, which shows that
      // both sides are treated alike.
      PrepareNow(*convolver, *other);
      Process(*other, swapped);
      EXPECT_EQ(block.mLeft, swapped.mRight);
      EXPECT_NE(block.mLeft, block.mRight);
    } else {
      EXPECT_EQ(block.mLeft, block.mRight);
    }
  }
}

TEST_F(ConvolverDeviceTest, AHeldEngineLockGivesASilentWetBlockAndNothingAllocates) {
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  SetImpulse(*convolver, DecayingImpulse(4000, 10), DecayingImpulse(4000, 11), 44100);
  const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
  PrepareNow(*convolver, *dsp);
  ASSERT_TRUE(dsp->HasEngines());
  TKitStereo block = FixtureBlock(256, 256);
  const TKitStereo input = block;
  {
    // A swap in progress: the block passes dry only, and Process does not wait.
    const std::lock_guard<std::mutex> held(dsp->EngineLock());
    // On a thread of its own, because this one already owns the mutex and must not try to lock it
    // again. The join happens while the lock is still held, so a Process that waited for it would
    // hang the test.
    std::thread audio([&] { Process(*dsp, block); });
    audio.join();
  }
  EXPECT_EQ(block.mLeft, input.mLeft);
  EXPECT_EQ(block.mRight, input.mRight);
  // The same fixture frames as before, now with the lock free: the difference comes from the wet
  // signal alone.
  TKitStereo convolved = FixtureBlock(256, 256);
  Process(*dsp, convolved);
  EXPECT_NE(convolved.mLeft, input.mLeft);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);

  // Without an impulse nothing rings: the device goes to sleep.
  const TPtr<TConvolverDevice> empty = NewConvolver();
  const TPtr<TConvolverDspDevice> quiet = NewConvolverDsp(*empty);
  EXPECT_EQ(quiet->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
  const TScopedThreadRole audio(kThreadRoleAudio);
  quiet->WakeUp();
  bool awake = true;
  // 800 blocks of 128 frames are 102400 frames, about 2.3 seconds at 44100 Hz and so a little more
  // than the two seconds after which it sleeps.
  for (int i = 0; i < 800 && awake; ++i) {
    TKitStereo silence(128, 0.0f, 0.0f);
    quiet->ProcessBlock(false, silence.mLeft.data(), silence.mRight.data(), silence.Frames());
    awake = quiet->IsAwake();
  }
  EXPECT_FALSE(awake);
}

TEST_F(ConvolverDeviceTest, ResetKeepsTheImpulseAndClearsTheHistory) {
  const TPtr<TConvolverDevice> convolver = NewConvolver();
  SetImpulse(*convolver, DecayingImpulse(3000, 12), {}, 44100);
  convolver->Dry().mValue = 0.0f;
  // 20 ms are 882 samples, so the delay line holds noise at the reset as well as the convolution.
  convolver->PreDelay().mValue = 20.0f;
  const TPtr<TConvolverDspDevice> dsp = NewConvolverDsp(*convolver);
  PrepareNow(*convolver, *dsp);
  TKitStereo noise = FixtureBlock(2048);
  Process(*dsp, noise);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  EXPECT_TRUE(dsp->HasEngines());
  // Impulse and predelay together last 3000 + 882 = 3882 frames, so a block of 4096 would show
  // leftovers from either of them.
  TKitStereo silence(4096, 0.0f, 0.0f);
  Process(*dsp, silence);
  EXPECT_EQ(silence.mLeft, std::vector<float>(4096, 0.0f));
  TKitStereo again = FixtureBlock(2048);
  Process(*dsp, again);
  // The processor still produces sound after the reset with no new preparation, so the impulse
  // itself was kept.
  EXPECT_NE(again.mLeft, std::vector<float>(2048, 0.0f));
}

TEST_F(ConvolverDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  // Preparation in the first tick, on the audio thread: the same blocks in every run.
  TConvolverDspDevice::SetEventCreationFailsForTesting(true);
  // Each reading of this clock moves it on by 1000 ms, far more than the debounce, so the first
  // tick finds the wait already over.
  SetStopwatchClock(&kConvolverFastClock);
  TKitChainSetup setup;
  setup.mTypeName = "ConvolverDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    auto& convolver = static_cast<TConvolverDevice&>(device);
    SetImpulse(convolver, DecayingImpulse(1500, 13), DecayingImpulse(1500, 14), 48000);
    convolver.Wet().mValue = 0.6f;
    convolver.Dry().mValue = 0.0f;
    convolver.PreDelay().mValue = 3.0f;
  };
  // The edits start at block 3 and leave the blocks before it unchanged for the level check at the
  // end. They change the color, switch to mono and bring in the dry signal while the chain is
  // running.
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TConvolverDevice&>(device).Color().mValue = 0.2f; }},
      {8, [](TFilterDevice& device) { static_cast<TConvolverDevice&>(device).mStereo.SetValue(false); }},
      {9, [](TFilterDevice& device) { static_cast<TConvolverDevice&>(device).Color().mValue = 0.9f; }},
  };
  setup.mEdits.push_back({10, [](TFilterDevice& device) { static_cast<TConvolverDevice&>(device).Dry().mValue = 1.0f; }});
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Convolver");
  ASSERT_FALSE(rendered.empty());
  // Without dry signal, what comes out before the edits is the convolution: the impulse was
  // prepared in the first tick.
  float largest = 0.0f;
  for (int track = 0; track < kKitTracks; ++track) {
    // Starts at the second block, because a predelay of 3 ms, 132 samples at 44100 Hz, leaves the
    // first 128 frames silent, and ends before the first edit.
    for (int frame = 128; frame < 3 * 128; ++frame) {
      largest = std::max(largest, std::fabs(RenderedSample(rendered, setup, track, 0, frame)));
    }
  }
  EXPECT_GT(largest, 10.0f);
  SetStopwatchClock(&kConvolverSteppedClock);
}

}  // namespace
