// The "Stutter": its parameter table, the buffer parameter that follows Mode, its texts and
// pattern values, its window lengths, what it plays in Free and Sync mode (Sync windows that
// outgrow the capture included), its sleep and its run through chains with any slave count.

#include "devices/delay_reverb/StutterDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/StutterDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks the Stutter from its document down to single output samples. The device records its input
// in a capture of three seconds and cuts time into windows, each split into repeats: the first
// passes the input, and the later ones play the recording. Mode decides how the buffer parameter
// is read, as milliseconds in Free or as a part of a beat in Sync, so label, converter and window
// length change together. The sample tests use noise, so that a frame read from the wrong place
// does not pass for the right one. Most DSP tests start with NewStutterDsp, which hands over a
// device at a known rate, with settled gains and a new window.
std::string StutterUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class StutterDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TStutterDevice> NewStutter() { return CreateAs<TStutterDevice>("StutterDevice"); }
  // At 44.1 kHz with settled gains, restarted.
  static TPtr<TStutterDspDevice> NewStutterDsp(TStutterDevice& stutter) {
    TPtr<TStutterDspDevice> dsp = CreateDspAs<TStutterDspDevice>(stutter);
    // A failed creation is handed back as null, so the caller's ASSERT_TRUE reports it instead of
    // a crash here.
    if (dsp) {
      const TScopedThreadRole audio(kThreadRoleAudio);
      dsp->ChangeSampleRate(44100);
      dsp->SnapRampables(TDspDevice::kSnapOnWakeUp);
      // Last of the three, so that the first window begins with the rate and the gains already in
      // place.
      dsp->Restart();
    }
    return dsp;
  }
  // The start shifts the index given to the generator: Noise(512, 9000) holds the frames 9000 to
  // 9511 of the sequence that begins at 0.
  static TKitStereo Noise(int frames, int64_t start = 0) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, start + i);
      block.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(0, 1, start + i);
    }
    return block;
  }
  static void ProcessInBlocks(TDspDevice& dsp, TKitStereo& all) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedFlushToZero flushToZero;
    for (int start = 0; start < all.Frames(); start += 256) {
      // Works in place, and the last block may be short: 11125 frames make 43 blocks of 256 and
      // one of 117.
      dsp.Process(all.mLeft.data() + start, all.mRight.data() + start, std::min(256, all.Frames() - start));
    }
  }
  static bool Reads(const TValueConverter<float>& converter, const char* text, float& value,
                    const TRange<float>& range) {
    return converter.StringToValue(value, TString(text, TString::kEncodingUtf8), range);
  }
};

TEST_F(StutterDeviceTest, ParametersAndXmlFollowTheirOrder) {
  const TPtr<TStutterDevice> stutter = NewStutter();
  ASSERT_TRUE(stutter);
  EXPECT_EQ(StutterUtf8(TStutterDevice::DisplayName()), "Stutter");
  EXPECT_EQ(StutterUtf8(stutter->DeviceName()), "Stutter");
  struct TParameterCase {
    const char* mName;
    const char* mElement;
    float mMinimum;
    float mMaximum;
    float mDefault;
  };
  // The saved element names differ from the visible names: Repeat is stored as Divisor and Skew as
  // Buffer. The rows are in parameter order, which the loop relies on.
  const TParameterCase cases[] = {
      {"Repeat", "Divisor", 1.0f, 16.0f, 1.0f}, {"Skew", "Buffer", 0.0f, 1.0f, 0.5f},
      {"Wet", "Wet", 0.0f, 1.0f, 1.0f},         {"Dry", "Dry", 0.0f, 1.0f, 0.0f},
      {"Mode", "Mode", 0.0f, 1.0f, 0.0f},
  };
  // The five rows above plus the parameter at index 0, hence ParameterAt(i + 1) in the loop.
  ASSERT_EQ(stutter->ParameterCount(), 6);
  stutter->Dry().mValue = 0.25f;
  const std::string path = WrittenXml(*stutter, "stutter.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "StutterDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/Dry/Value)"), "0.25");
  for (int i = 0; i < 5; ++i) {
    const TParameterCase& c = cases[i];
    SCOPED_TRACE(c.mName);
    TFilterDeviceParameter* parameter = stutter->ParameterAt(i + 1);
    EXPECT_EQ(StutterUtf8(parameter->KeyName()), c.mName);
    EXPECT_EQ(parameter->ValueRange().Min(), c.mMinimum);
    EXPECT_EQ(parameter->ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(parameter->DefaultValue(), c.mDefault);
    EXPECT_EQ(parameter->AutomationSlot(), i + 1);
    // Sibling positions count from 1, so row i has to be the element at i + 1 after IsActive.
    EXPECT_EQ(XmlValue(path, "name(/*/IsActive/following-sibling::*[" + std::to_string(i + 1) + "])"), c.mElement);
  }
  EXPECT_EQ(stutter->Divisor().mVisualization.Value(), TFilterDeviceParameter::kMixerAndDevice);
  const TPtr<TFilterDevice> copy = RoundTrip(*stutter);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*stutter));
}

TEST_F(StutterDeviceTest, TheBufferParameterFollowsMode) {
  const TPtr<TStutterDevice> stutter = NewStutter();
  ASSERT_TRUE(stutter);
  int bangs = 0;
  struct TBangCounter : TObserver {
    // The count lives in the test and is reached through a pointer, so one type can serve two
    // observables with separate totals.
    explicit TBangCounter(int* count) : TObserver(kThreadRoleGui), mCount(count) {}
    void OnBang(TObservable*, int code) { *mCount += code == TObservable::kDidChange ? 1 : 0; }
    int* mCount;
  } counter(&bangs);
  stutter->BufferModeChangedObservable().AddNotifier(&counter, &TBangCounter::OnBang);
  int converterChanges = 0;
  TBangCounter converterCounter(&converterChanges);
  stutter->Buffer().ConverterChangedObservable().AddNotifier(&converterCounter, &TBangCounter::OnBang);
  EXPECT_EQ(StutterUtf8(stutter->Buffer().DisplayName().Value()), "Skew");
  EXPECT_EQ(ParameterText(stutter->Buffer(), 0.5f), "251 ms");

  // No pump follows: the new label, the converter and both notifications have to be there as soon
  // as the assignment returns.
  stutter->Mode().mValue = 1.0f;
  EXPECT_EQ(stutter->Buffer().SyncMode(), 1);
  EXPECT_EQ(StutterUtf8(stutter->Buffer().DisplayName().Value()), "Cycle");
  EXPECT_EQ(StutterUtf8(stutter->Buffer().KeyName()), "Cycle");
  EXPECT_EQ(ParameterText(stutter->Buffer(), 0.5f), "1/8 beats");
  // One change of Mode gives one notification on each observable, not one for each thing it
  // relabels.
  EXPECT_EQ(bangs, 1);
  EXPECT_EQ(converterChanges, 1);

  stutter->Mode().mValue = 0.0f;
  EXPECT_EQ(StutterUtf8(stutter->Buffer().DisplayName().Value()), "Skew");
  EXPECT_EQ(bangs, 2);
  // The counters are locals of this test, so they are taken off before they go. The change of Mode
  // further down is no longer counted.
  stutter->BufferModeChangedObservable().RemoveNotifier(&counter, &TBangCounter::OnBang);
  stutter->Buffer().ConverterChangedObservable().RemoveNotifier(&converterCounter, &TBangCounter::OnBang);

  // A loaded Sync device relabels its buffer parameter too.
  const TPtr<TFilterDevice> copy = RoundTrip(*[&] {
    // The lambda runs before RoundTrip is entered, so the document is saved with Mode already at
    // Sync.
    stutter->Mode().mValue = 1.0f;
    return stutter.Get();
  }());
  ASSERT_TRUE(copy);
  EXPECT_EQ(StutterUtf8(static_cast<TStutterDevice&>(*copy).Buffer().DisplayName().Value()), "Cycle");
}

TEST_F(StutterDeviceTest, TextsAndPatternValues) {
  struct TTextCase {
    const TValueConverter<float>* mConverter;
    float mValue;
    const char* mText;
  };
  // The tables below hold pointers to these three converters and compare them to choose a range,
  // so the converters have to outlive the tables.
  const TStutterDivisorValueConverter repeat;
  const TStutterFreeBufferValueConverter skew;
  const TStutterSyncBufferValueConverter cycle;
  const TRange<float> repeatRange(1.0f, 16.0f);
  const TRange<float> unit(0.0f, 1.0f);
  // Repeat shows Original at 1 and below and for a value that is not a number; 1.00001 is the
  // nearest tested value that counts as a real repeat. The Cycle rows fit a divisor of 1 + 15 x (1
  // - value), cut to a whole number: 0 gives 16, 0.5 gives 8.5 and so 1/8, and 1 gives 1.
  const TTextCase texts[] = {
      {&repeat, 1.0f, "Original"},      {&repeat, 0.5f, "Original"},  {&repeat, std::nanf(""), "Original"},
      {&repeat, 1.00001f, "1.000 times"}, {&repeat, 2.5f, "2.500 times"}, {&repeat, 12.0f, "12.00 times"},
      {&skew, 0.0f, "1 ms"},            {&skew, 0.5f, "251 ms"},      {&skew, 1.0f, "1000 ms"},
      {&cycle, 1.0f, "1 beat"},         {&cycle, 0.5f, "1/8 beats"},  {&cycle, 0.0f, "1/16 beats"},
  };
  for (const TTextCase& c : texts) {
    SCOPED_TRACE(c.mText);
    EXPECT_EQ(StutterUtf8(c.mConverter->ValueToString(c.mValue, c.mConverter == &repeat ? repeatRange : unit)),
              c.mText);
  }

  struct TParseCase {
    const TValueConverter<float>* mConverter;
    const char* mText;
    bool mRead;
    float mValue;
  };
  // A typed 1 becomes 1.00001, because exactly 1 is taken by Original. Numbers outside the range
  // are held to it: 40 becomes 16 and 0.2 becomes 1.
  const TParseCase parses[] = {
      {&repeat, "Original", true, 1.0f},  {&repeat, "original", true, 1.0f},  {&repeat, "1", true, 1.00001f},
      {&repeat, "3.5", true, 3.5f},       {&repeat, "40", true, 16.0f},       {&repeat, "0.2", true, 1.0f},
      {&repeat, "many", false, 7.0f},     {&skew, "0 ms", true, 0.0f},        {&skew, "1000 ms", true, 1.0f},
      {&skew, "fast", false, 7.0f},       {&cycle, "1/4 beats", true, 0.8f},  {&cycle, "1 beat", true, 1.0f},
      {&cycle, "1/x", false, 7.0f},
  };
  for (const TParseCase& c : parses) {
    SCOPED_TRACE(c.mText);
    // Rows that cannot be read expect this 7 again: a failed conversion has to leave the caller's
    // value alone.
    float value = 7.0f;
    EXPECT_EQ(Reads(*c.mConverter, c.mText, value, c.mConverter == &repeat ? repeatRange : unit), c.mRead);
    // The comparison allows 4 float steps. 1.00001 is about 84 steps from 1, so the two stay
    // apart.
    EXPECT_FLOAT_EQ(value, c.mValue);
  }
  // The way back for the 0.8 read from this same text above; a rounding slip just below 4 would
  // show 1/3.
  EXPECT_EQ(StutterUtf8(cycle.ValueToString(0.8f, unit)), "1/4 beats");

  const TPtr<TStutterDevice> stutter = NewStutter();
  ASSERT_TRUE(stutter);
  struct TPatternCase {
    unsigned mPattern;
    float mValue;
  };
  // The pattern value is sixteenths: 0x18 is 24 / 16 = 1.5 and 0xFF is 255 / 16 = 15.9375. Below
  // 0x10 the result would be less than 1 and becomes Original, while 0x10 itself becomes the
  // smallest real repeat.
  const TPatternCase patterns[] = {{0x00, 1.0f}, {0x0F, 1.0f}, {0x10, 1.00001f}, {0x18, 1.5f}, {0x20, 2.0f},
                                   {0x40, 4.0f}, {0xFF, 15.9375f}};
  for (const TPatternCase& c : patterns) {
    SCOPED_TRACE(c.mPattern);
    EXPECT_EQ(stutter->Divisor().PatternValueToValue(c.mPattern), c.mValue);
  }
  // 16 x 16 = 256 does not fit into a byte and is held at 255, so the top of the range reads back
  // as 15.9375.
  EXPECT_EQ(stutter->Divisor().ValueToPatternValue(16.0f), 255u);
  EXPECT_EQ(stutter->Divisor().ValueToPatternValue(1.5f), 0x18u);
  EXPECT_EQ(stutter->Divisor().ValueToPatternValue(2.0f), 0x20u);
  EXPECT_EQ(ParameterText(stutter->Divisor(), stutter->Divisor().PatternValueToValue(0x00)), "Original");
  EXPECT_EQ(ParameterText(stutter->Divisor(), stutter->Divisor().PatternValueToValue(0x10)), "1.000 times");
}

TEST_F(StutterDeviceTest, WindowLengthsFollowBufferModeAndTempo) {
  const TPtr<TStutterDevice> stutter = NewStutter();
  const TPtr<TStutterDspDevice> dsp = NewStutterDsp(*stutter);
  ASSERT_TRUE(dsp);
  // Three seconds at 44100 Hz.
  EXPECT_EQ(dsp->CaptureLength(), 132300);
  EXPECT_EQ(dsp->TailLength(), 132300);
  struct TWindowCase {
    const char* mName;
    float mBuffer;
    int mMode;
    float mTempo;
    int mLength;
  };
  // Free: half of Skew gives a quarter of a second, 11025 frames, and 0 still gives 1 ms, cut to
  // 44. Sync: a beat at 120 BPM is 22050 frames, and an eighth of it, 2756.25, is cut to 2756.
  // Tempo 0 has no beat length and falls back to 11025. At 10 BPM a beat would be 264600 frames
  // and is held at the capture length.
  const TWindowCase cases[] = {
      {"Free Skew 0.5", 0.5f, 0, 120.0f, 11025},       {"Free Skew 0", 0.0f, 0, 120.0f, 44},
      {"Free Skew 1", 1.0f, 0, 120.0f, 44100},         {"Sync Cycle 1 at 120", 1.0f, 1, 120.0f, 22050},
      {"Sync Cycle 0.5 at 120", 0.5f, 1, 120.0f, 2756}, {"Sync tempo 0", 1.0f, 1, 0.0f, 11025},
      {"Sync Cycle 1 at 10 BPM", 1.0f, 1, 10.0f, 132300},
  };
  for (const TWindowCase& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(dsp->NewWindowLength(c.mBuffer, c.mMode, c.mTempo), c.mLength);
  }
}

TEST_F(StutterDeviceTest, OriginalAndDryOnlyPassTheInput) {
  struct TPassCase {
    const char* mName;
    float mRepeat;
    float mWet;
    float mDry;
    float mMode;
  };
  const TPassCase cases[] = {
      {"Original, wet only", 1.0f, 1.0f, 0.0f, 0.0f},
      {"Repeat 3, dry only", 3.0f, 0.0f, 1.0f, 0.0f},
      {"Repeat 5 in Sync, dry only", 5.0f, 0.0f, 1.0f, 1.0f},
  };
  for (const TPassCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TStutterDevice> stutter = NewStutter();
    stutter->Divisor().mValue = c.mRepeat;
    stutter->Wet().mValue = c.mWet;
    stutter->Dry().mValue = c.mDry;
    stutter->Mode().mValue = c.mMode;
    stutter->Buffer().mValue = 0.3f;
    const TPtr<TStutterDspDevice> dsp = NewStutterDsp(*stutter);
    ASSERT_TRUE(dsp);
    // Long enough to run on past the end of a window, where a change of window could disturb the
    // signal.
    const TKitStereo input = Noise(30000);
    TKitStereo output = input;
    ProcessInBlocks(*dsp, output);
    // An exact comparison of whole channels: passing the input must neither scale nor round it.
    EXPECT_EQ(output.mLeft, input.mLeft);
    EXPECT_EQ(output.mRight, input.mRight);
  }
}

TEST_F(StutterDeviceTest, FreeRepeatThreeStretchesTheSecondRepeat) {
  const TPtr<TStutterDevice> stutter = NewStutter();
  stutter->Divisor().mValue = 3.0f;
  const TPtr<TStutterDspDevice> dsp = NewStutterDsp(*stutter);
  ASSERT_TRUE(dsp);
  // One full window of 11025 frames and the first 100 of the next, so that the change of window is
  // covered too.
  const TKitStereo input = Noise(11025 + 100);
  TKitStereo output = input;
  ProcessInBlocks(*dsp, output);
  const auto in = [&](int frame) { return input.mLeft[static_cast<std::size_t>(frame)]; };
  const auto out = [&](int frame) { return output.mLeft[static_cast<std::size_t>(frame)]; };
  // The first third plays through as it is recorded.
  for (int i = 0; i < 3675; ++i) {
    ASSERT_EQ(out(i), in(i)) << i;
  }
  // The second repeat spans the other two thirds, fading from the live input into the
  // window's first two thirds with equal power.
  EXPECT_NEAR(out(3675), in(3675), 1.0f);
  // Frame 7350 is the middle of the fade over 7350 frames, so both parts have the weight cos(45
  // degrees) = 0.7071. The live input is at frame 7350, and the recording, one repeat behind, at
  // 3675.
  EXPECT_NEAR(out(3675 + 3675), 0.70710677f * (in(3675 + 3675) + in(3675)), 2.0f);
  // Frame 11024 ends the fade: almost nothing of the live input is left, and the recording has
  // reached frame 7349. The wider tolerance is for that small rest.
  EXPECT_NEAR(out(3675 + 7349), in(7349), 30.0f);
  // The next window starts at 11025; as the old one repeated something, its first repeat fades
  // from the old window's continuation (its frames from 7350 on) into the live input.
  EXPECT_EQ(dsp->WindowLength(), 11025);
  EXPECT_EQ(dsp->RepeatLength(), 3675);
  // The count runs down from the 3675 frames of a repeat, and 100 of them have passed, so about
  // 3575 are left.
  EXPECT_GT(dsp->CrossfadeCount(), 3675 - 101);
  EXPECT_NEAR(out(11025), in(7350), 1.0f);
  // The fade covers a quarter turn in 3675 frames, taken at the middle of each frame, hence 2 x 99
  // + 1. The angle is 199 x pi / 14700, about 0.0425, so the old window still has a weight of
  // 0.999 and the input 0.042.
  EXPECT_NEAR(out(11025 + 99), std::cos(static_cast<float>(M_PI) / (4 * 3675) * (2 * 99 + 1)) * in(7350 + 99) +
                                   std::sin(static_cast<float>(M_PI) / (4 * 3675) * (2 * 99 + 1)) * in(11025 + 99),
              1.0f);
}

TEST_F(StutterDeviceTest, SyncWindowsBeyondTheCaptureStayInsideIt) {
  // Below 40 BPM one beat is longer than half the capture: with the way to the next beat a
  // window, and at Repeat 1.5 even a repeat, grows past the capture's M frames.
  struct TSlowCase {
    float mTempo;
    float mRepeat;
  };
  // A beat is 88200 frames at 30 BPM and 264600 at 10 BPM, against a capture of 132300. At Repeat
  // 1.5 a window must be longer than 198450 frames before a single repeat outgrows the capture.
  for (const TSlowCase c : {TSlowCase{30.0f, 2.0f}, TSlowCase{10.0f, 1.5f}}) {
    SCOPED_TRACE(c.mTempo);
    const TPtr<TStutterDevice> stutter = NewStutter();
    stutter->Divisor().mValue = c.mRepeat;
    stutter->Mode().mValue = 1.0f;
    stutter->Buffer().mValue = 1.0f;
    const TPtr<TStutterDspDevice> dsp = NewStutterDsp(*stutter);
    ASSERT_TRUE(dsp);
    TStutterDspDevice::TTimeInfo info;
    info.mTempo = c.mTempo;
    info.mLinesPerBeat = 4;
    // At 30 BPM and 4 lines per beat this is 22050 frames for a line, so 88200 for a beat.
    info.mSamplesPerLine = 44100.0 * 60.0 / (c.mTempo * 4.0);
    // Starts off the beat, so that the way to the next beat is added to a window.
    info.mSamplePosition = 3000.0;
    int longestWindow = 0;
    int longestRepeat = 0;
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedFlushToZero flushToZero;
    TKitStereo block(1024, 0.0f, 0.0f);
    // A minute of audio holds ten beats even at 10 BPM, enough for several windows to follow one
    // another.
    for (int64_t frame = 0; frame < 44100 * 60; frame += 1024) {
      for (int i = 0; i < 1024; ++i) {
        // Process has written its output into the block, so it is filled with new input every
        // time.
        block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, frame + i);
        block.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(0, 1, frame + i);
      }
      dsp->SetTimeInfo(info);
      dsp->Process(block.mLeft.data(), block.mRight.data(), 1024);
      longestWindow = std::max(longestWindow, dsp->WindowLength());
      longestRepeat = std::max(longestRepeat, dsp->RepeatLength());
      // The device is told the position before each block, so it has to move on by exactly the
      // frames just processed, or the distance to the next beat would be wrong.
      info.mSamplePosition += 1024.0;
    }
    // Makes sure that the run did reach the case it is about; with shorter windows the test would
    // pass without showing anything.
    EXPECT_GT(longestWindow, dsp->CaptureLength());
    if (c.mTempo < 20.0f) {
      EXPECT_GT(longestRepeat, dsp->CaptureLength());
    }
    for (const float sample : block.mLeft) {
      ASSERT_TRUE(std::isfinite(sample));
    }
  }
}

TEST_F(StutterDeviceTest, SleepsAfterTheCaptureLengthAndRestartsWhenWoken) {
  const TPtr<TStutterDevice> stutter = NewStutter();
  stutter->Divisor().mValue = 2.0f;
  const TPtr<TStutterDspDevice> dsp = NewStutterDsp(*stutter);
  ASSERT_TRUE(dsp);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  const TScopedThreadRole audio(kThreadRoleAudio);
  dsp->WakeUp();
  TKitStereo noise = Noise(512);
  dsp->ProcessBlock(true, noise.mLeft.data(), noise.mRight.data(), 512);
  int silentFrames = 0;
  // The limit on the frames ends the loop for a device that does not fall asleep; the check after
  // it then fails.
  while (dsp->IsAwake() && silentFrames < 3 * 132300) {
    TKitStereo silence(512, 0.0f, 0.0f);
    dsp->ProcessBlock(false, silence.mLeft.data(), silence.mRight.data(), 512);
    silentFrames += 512;
  }
  EXPECT_FALSE(dsp->IsAwake());
  // Time is counted in whole blocks, so falling asleep may be seen up to one block early. The
  // upper limit leaves one more capture length on top.
  EXPECT_GE(silentFrames, 132300 - 512);
  EXPECT_LT(silentFrames, 132300 + 3 * 44100);
  // Woken, the first repeat of a fresh window passes the input.
  const TKitStereo input = Noise(512, 9000);
  // Taken from another stretch of the noise than the first block, so that old recorded frames
  // cannot pass for the input.
  TKitStereo output = input;
  ASSERT_TRUE(dsp->SelectActivityTest()(dsp.Get(), true));
  dsp->ProcessBlock(true, output.mLeft.data(), output.mRight.data(), 512);
  EXPECT_TRUE(dsp->IsAwake());
  // At Repeat 2 the first half of a window passes the input. At the default Skew that is about
  // 5500 frames, well beyond these 512.
  EXPECT_EQ(output.mLeft, input.mLeft);
  // Counting from 0 again shows the restart: had the old window gone on, the frames from before
  // the sleep would be included.
  EXPECT_EQ(dsp->WriteCount(), 512);
}

TEST_F(StutterDeviceTest, ProcessingAllocatesNothingAndIsNotBypassed) {
  const TPtr<TStutterDevice> stutter = NewStutter();
  // With Repeat above 1 the device takes the path that plays repeats and not the plain one of
  // Original.
  stutter->Divisor().mValue = 4.0f;
  stutter->Mode().mValue = 1.0f;
  const TPtr<TStutterDspDevice> dsp = NewStutterDsp(*stutter);
  ASSERT_TRUE(dsp);
  EXPECT_EQ(ProcessingAllocations(*dsp, 4096), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
}

TEST_F(StutterDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  // The song's default tempo is drawn at random: the run needs a fixed one.
  Song().GlobalSongData().mBeatsPerMin = 120.0f;
  TKitChainSetup setup;
  setup.mTypeName = "StutterDevice";
  // The edits at 10 and 20 split the run into three parts: Repeat 2 in Free, Repeat 2 in Sync and
  // Repeat 3 in Sync.
  setup.mBlocks = 30;
  setup.mConfigure = [](TFilterDevice& device) {
    auto& stutter = static_cast<TStutterDevice&>(device);
    stutter.Divisor().mValue = 2.0f;
    // A low Skew keeps the windows short, so that the run meets more changes of window, where
    // differences between the runs would show.
    stutter.Buffer().mValue = 0.2f;
  };
  setup.mEdits = {
      {10, [](TFilterDevice& device) { static_cast<TStutterDevice&>(device).Mode().mValue = 1.0f; }},
      {20, [](TFilterDevice& device) { static_cast<TStutterDevice&>(device).Divisor().mValue = 3.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Stutter");
  // Runs that render nothing would be alike as well, so an empty result has to fail.
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
