// The "Repeater": its parameter table and saved members, the Divisor's texts and pattern
// values, its repeat lengths, the capture loop with its crossfades and release fade, the
// trigger pads and the record hook, the engine events and its run through chains.

#include "devices/delay_reverb/RepeaterDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/delay_reverb/RepeaterDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives the repeater through its document parameters, its trigger pads and the engine's events,
// and checks the DSP's state, lengths and samples after each step. Most tests take a DSP from
// NewRepeaterDsp, which sets 44.1 kHz, 120 BPM and a parent chain, because commands have no effect
// outside a chain. At that tempo a whole note is 88200 frames, the figure behind the expected
// lengths. Changes made through AudioValue act at once, while hook calls and changes to the
// document's Hold arrive after PumpUntilIdle. The record hook is shared by the whole process, so
// the fixture clears it after each test.
std::string RepeaterUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Collects what the hook receives. The call count adds up over the whole test, while the values
// are replaced by each call, so a test that triggers two calls sees just the second one's values.
struct TRepeaterHookRecord {
  int mCalls = 0;
  void* mContext = nullptr;
  std::vector<TRepeaterRecordedValue> mValues;
};

// Matches the hook's plain function type, so the record travels through the untyped context
// pointer. The values are copied into the record, which lets a test read them after the call has
// returned.
void RecordRepeaterHook(void* context, const TRepeaterRecordedValue* values, int count) {
  auto* record = static_cast<TRepeaterHookRecord*>(context);
  ++record->mCalls;
  record->mContext = context;
  record->mValues.assign(values, values + count);
}

class RepeaterDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
    // The XML test saves a trigger with a MIDI mapping, and loading it back has to create a
    // TMidiMapping from its type name.
    RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
  }
  void TearDown() override {
    // A test's record lives on its stack. The hook must be gone before the next test runs, or a
    // later call would write into a record that no longer exists.
    SetRepeaterRecordHook(nullptr, nullptr);
    NativeDeviceKitTest::TearDown();
  }
  static TPtr<TRepeaterDevice> NewRepeater() { return CreateAs<TRepeaterDevice>("RepeaterDevice"); }
  // At 44.1 kHz and 120 BPM, inside a chain so that its commands run.
  TPtr<TRepeaterDspDevice> NewRepeaterDsp(TRepeaterDevice& repeater) {
    TPtr<TRepeaterDspDevice> dsp = CreateDspAs<TRepeaterDspDevice>(repeater);
    if (dsp) {
      const TScopedThreadRole audio(kThreadRoleAudio);
      dsp->ChangeSampleRate(44100);
      dsp->SetTempo(120.0f);
      // The fixture owns the chain and the DSP gets a plain pointer to it. Each call replaces the
      // chain, so a DSP from an earlier call shouldn't be used once a new one has been made.
      mpChain = TPtr<TPlayerDspDeviceChain>(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
      dsp->SetParentChain(mpChain.Get());
    }
    return dsp;
  }
  // A distinct, non-repeating signal: the noise fixture.
  static TKitStereo Noise(int frames, int64_t start = 0) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      // The start offset lets consecutive blocks continue one signal: after Noise(2000), the call
      // Noise(400, 2000) delivers the next 400 frames.
      block.mLeft[static_cast<std::size_t>(i)] = KitNoiseSample(0, 0, start + i);
      block.mRight[static_cast<std::size_t>(i)] = KitNoiseSample(0, 1, start + i);
    }
    return block;
  }
  // Runs the block through Process in pieces of 256 frames (the engine's block size).
  static void ProcessInBlocks(TDspDevice& dsp, TKitStereo& all) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedFlushToZero flushToZero;
    for (int start = 0; start < all.Frames(); start += 256) {
      // The last piece takes what is left: 400 frames run as 256 and 144. The pieces don't line up
      // with the repeat lengths, so loop ends fall in the middle of a block.
      const int n = std::min(256, all.Frames() - start);
      dsp.Process(all.mLeft.data() + start, all.mRight.data() + start, n);
    }
  }

  // As a fixture member, the chain outlives the DSP that a test holds as a local variable.
  TPtr<TPlayerDspDeviceChain> mpChain;
};

TEST_F(RepeaterDeviceTest, ParametersMembersAndTriggersFollowTheirTable) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  EXPECT_EQ(RepeaterUtf8(TRepeaterDevice::DisplayName()), "Repeater");
  EXPECT_EQ(RepeaterUtf8(repeater->DeviceName()), "Repeater");
  // Four parameters come first, then the 24 triggers, so trigger i is found at index 4 + i.
  ASSERT_EQ(repeater->ParameterCount(), 4 + 24);
  struct TParameterCase {
    int mIndex;
    const char* mName;
    float mMaximum;
    float mDefault;
    int mSlot;
  };
  const TParameterCase cases[] = {
      {1, "Mode", 4.0f, 0.0f, 1}, {2, "Divisor", 1.0f, 0.5f, 2}, {3, "Sync", 1.0f, 0.0f, 3}};
  for (const TParameterCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TFilterDeviceParameter* parameter = repeater->ParameterAt(c.mIndex);
    EXPECT_EQ(RepeaterUtf8(parameter->KeyName()), c.mName);
    EXPECT_EQ(parameter->ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(parameter->DefaultValue(), c.mDefault);
    EXPECT_EQ(parameter->AutomationSlot(), c.mSlot);
  }
  EXPECT_EQ(ParameterText(repeater->Mode(), 3.0f), "Triplet");
  EXPECT_EQ(ParameterText(repeater->SyncMode(), 1.0f), "Lines");
  const char* const names[] = {"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"};
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    TFilterDeviceParameter* trigger = repeater->ParameterAt(4 + i);
    ASSERT_EQ(trigger, &repeater->MidiTrigger(i));
    // The triggers form three groups of eight, in the order even, triplet, dotted, with the same
    // eight lengths in each. Trigger 10 is in the second group at place 10 % 8 = 2, so it is "1/4
    // triplet".
    const std::string suffix = i >= 16 ? " dotted" : i >= 8 ? " triplet" : "";
    EXPECT_EQ(RepeaterUtf8(trigger->KeyName()), std::string(names[i % 8]) + suffix);
    EXPECT_EQ(trigger->Flags(), 12);
    EXPECT_EQ(trigger->AutomationSlot(), -1);
    EXPECT_EQ(trigger->ParameterType(), TFilterDeviceParameter::kQuantized);
  }
  EXPECT_TRUE(repeater->mHold.Value());
  EXPECT_FALSE(repeater->SongIsPlaying());
}

TEST_F(RepeaterDeviceTest, XmlKeepsOrderAndMappingsButNoPressedTriggers) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  repeater->Divisor().mValue = 0.25f;
  repeater->mHold.SetValue(false);
  repeater->MidiTrigger(3).AddMidiMapping(TMidiMapping::kNotes, 2, 60);
  // Presses the mapped trigger before saving, to show that the mapping is written without the
  // pressed state. After loading, the trigger must be at 0.
  repeater->MidiTrigger(3).mValue = 1.0f;
  const std::string path = WrittenXml(*repeater, "repeater.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "RepeaterDevice");
  // Triggers without a mapping have nothing to save.
  const char* const order[] = {"Mode", "Divisor", "Hold", "SyncMode", "MidiTrigger3"};
  for (int i = 0; i < 5; ++i) {
    // Counts the elements after IsActive by position. MidiTrigger3 follows SyncMode directly,
    // which shows that triggers 0 to 2 weren't written at all.
    EXPECT_EQ(XmlValue(path, "name(/*/IsActive/following-sibling::*[" + std::to_string(i + 1) + "])"), order[i])
        << i;
  }
  EXPECT_EQ(XmlValue(path, "string(/*/Divisor/Value)"), "0.25");
  EXPECT_EQ(XmlValue(path, "string(/*/Hold)"), "false");
  EXPECT_EQ(XmlValue(path, "count(/*/MidiTrigger3/Value)"), "0");
  EXPECT_EQ(XmlValue(path, "count(/*/MidiTrigger3/Visualization)"), "0");

  const TPtr<TFilterDevice> copy = RoundTrip(*repeater);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*repeater));
  auto& loaded = static_cast<TRepeaterDevice&>(*copy);
  EXPECT_EQ(loaded.MidiTrigger(3).mValue.Value(), 0.0f);
  ASSERT_NE(loaded.MidiTrigger(3).GetMidiMapping(), nullptr);
  EXPECT_EQ(loaded.MidiTrigger(3).GetMidiMapping()->mChannel.Value(), 2);
  EXPECT_FALSE(loaded.mHold.Value());
  EXPECT_EQ(loaded.Divisor().mValue.Value(), 0.25f);
}

TEST_F(RepeaterDeviceTest, DivisorTextsFollowTheModeAndPatternValuesStepByEighths) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  struct TTextCase {
    float mMode;
    float mValue;
    const char* mText;
  };
  // The number shown is 2 to the power of 8 * value, at most 128. In mode 1 the value is used as
  // it is: 0.55 gives 2^4.4 = 21.11. Modes 2 to 4 show whole steps: 0.875 gives 2^7 = 128, and 1.0
  // stays at 128. Mode 0 shows two decimals as mode 1 does.
  const TTextCase texts[] = {
      {2.0f, 0.5f, "1 / 16"},   {3.0f, 0.875f, "1 / 128"}, {4.0f, 1.0f, "1 / 128"},  {2.0f, 0.0f, "1 / 1"},
      {1.0f, 0.5f, "1 / 16.00"}, {1.0f, 0.55f, "1 / 21.11"}, {0.0f, 1.0f, "1 / 128.00"},
  };
  for (const TTextCase& c : texts) {
    SCOPED_TRACE(std::string(c.mText));
    // The text depends on the mode that is active when it is asked for, so the mode has to be set
    // before the value is converted.
    SetAudioValue(repeater->Mode(), c.mMode);
    EXPECT_EQ(ParameterText(repeater->Divisor(), c.mValue), c.mText);
  }

  struct TParseCase {
    const char* mText;
    bool mRead;
  };
  const TParseCase parses[] = {{"8", true},   {"1/8", true}, {"/8", true}, {"1 / 8", true},
                               {"0", false},  {"-4", false}, {"x", false}, {"", false}};
  const TValueConverter<float>& converter = *repeater->Divisor().ValueConverter();
  for (const TParseCase& c : parses) {
    SCOPED_TRACE(std::string("\"") + c.mText + "\"");
    // Starts from a value that no case produces. A refused text must leave it at 0.7; an accepted
    // one gives 0.375, as 8 = 2^3 and 3 / 8 = 0.375.
    float value = 0.7f;
    EXPECT_EQ(converter.StringToValue(value, TString(c.mText, TString::kEncodingUtf8), repeater->Divisor().ValueRange()),
              c.mRead);
    EXPECT_FLOAT_EQ(value, c.mRead ? 0.375f : 0.7f);
  }
  // A refused text leaves the parameter's value as it was.
  repeater->Divisor().SetAudioValueFromString(TString(u"x"));
  EXPECT_EQ(repeater->Divisor().AudioValue().Value(), 0.5f);

  struct TPatternCase {
    unsigned mPattern;
    float mValue;
  };
  // A pattern value is the parameter times 256: 0x20 = 32 gives 0.125 and 0xFF gives 255 / 256.
  // The full value 1.0 would need 256, which is more than the highest pattern value, so it is
  // written as 255 and reads back slightly lower.
  const TPatternCase patterns[] = {{0x00, 0.0f}, {0x20, 0.125f}, {0x80, 0.5f}, {0xE0, 0.875f}, {0xFF, 0.99609375f}};
  for (const TPatternCase& c : patterns) {
    SCOPED_TRACE(c.mPattern);
    EXPECT_EQ(repeater->Divisor().PatternValueToValue(c.mPattern), c.mValue);
    EXPECT_EQ(repeater->Divisor().ValueToPatternValue(c.mValue), c.mPattern);
  }
  EXPECT_EQ(repeater->Divisor().ValueToPatternValue(1.0f), 255u);
  EXPECT_EQ(repeater->Divisor().ValueToPatternValue(-0.5f), 0u);
}

TEST_F(RepeaterDeviceTest, RepeatLengthsFollowModeDivisorAndTempo) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  const TPtr<TRepeaterDspDevice> dsp = NewRepeaterDsp(*repeater);
  ASSERT_TRUE(dsp);
  // The buffer holds the longest repeat of 496125 frames (11.25 seconds), one more frame and the
  // longest crossfade of 2205 frames. The crossfade reads what followed the loop's end, so that
  // part must fit behind even the longest repeat.
  EXPECT_EQ(dsp->BufferLength(), 496125 + 1 + 2205);
  struct TLengthCase {
    const char* mName;
    float mMode;
    float mDivisor;
    float mTempo;
    int mLength;
  };
  // At 120 BPM, 1/16 is 88200 / 16 = 5512.5, cut to 5512. A triplet takes two thirds of it, 3675,
  // and a dotted length one and a half times, 8268. Free 0.55 divides by 21.11 and gives 4177.
  // Even 0.99 lies between steps and falls back to 7, which is 1/128. A whole note at 5 BPM would
  // need 2116800 frames, so it is held at the longest repeat, and tempo 0, which gives no usable
  // length, ends there too.
  const TLengthCase cases[] = {
      {"Even 1/16", 2.0f, 0.5f, 120.0f, 5512},
      {"Triplet 1/16", 3.0f, 0.5f, 120.0f, 3675},
      {"Dotted 1/16", 4.0f, 0.5f, 120.0f, 8268},
      {"Free 0.55", 1.0f, 0.55f, 120.0f, 4177},
      {"Free 1", 1.0f, 1.0f, 120.0f, 689},
      {"Even 0.875", 2.0f, 0.875f, 120.0f, 689},
      {"Even 1", 2.0f, 1.0f, 120.0f, 689},
      {"Even 0.99 keeps the step", 2.0f, 0.99f, 120.0f, 689},
      {"very slow tempo", 2.0f, 0.0f, 5.0f, 496125},
      {"tempo 0", 2.0f, 0.5f, 0.0f, 496125},
  };
  for (const TLengthCase& c : cases) {
    SCOPED_TRACE(c.mName);
    SetAudioValue(repeater->Mode(), c.mMode);
    SetAudioValue(repeater->Divisor(), c.mDivisor);
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->SetTempo(c.mTempo);
    EXPECT_EQ(dsp->ComputeRepeatLength(), c.mLength);
  }
}

TEST_F(RepeaterDeviceTest, TheFirstRepeatPassesTheInputThenTheCaptureLoops) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  repeater->Mode().mValue = 2.0f;
  const TPtr<TRepeaterDspDevice> dsp = NewRepeaterDsp(*repeater);
  ASSERT_TRUE(dsp);
  // Three repeats and 100 frames more, so both later repeats are complete and the third loop end
  // has been passed.
  const TKitStereo input = Noise(3 * 5512 + 100);
  TKitStereo output = input;
  ProcessInBlocks(*dsp, output);
  EXPECT_EQ(dsp->State(), TRepeaterDspDevice::kRepeating);
  EXPECT_EQ(dsp->RepeatLength(), 5512);
  // Nothing has been captured yet to play back, so the first repeat must equal the input exactly,
  // with no fade in.
  for (int i = 0; i < 5512; ++i) {
    ASSERT_EQ(output.mLeft[static_cast<std::size_t>(i)], input.mLeft[static_cast<std::size_t>(i)]) << i;
    ASSERT_EQ(output.mRight[static_cast<std::size_t>(i)], input.mRight[static_cast<std::size_t>(i)]) << i;
  }
  // Each later repeat crossfades from what followed the loop's end into the loop's start.
  const int crossfade = dsp->CrossfadeLength();
  ASSERT_GT(crossfade, 0);
  for (const int repeat : {1, 2}) {
    for (int r = 0; r < 5512; ++r) {
      // The repeats are compared with the input's first 5512 frames, not with the output before
      // them, so an error in the second repeat can't hide one in the third.
      const std::size_t at = static_cast<std::size_t>(repeat * 5512 + r);
      const float loop = input.mLeft[static_cast<std::size_t>(r)];
      if (r >= crossfade) {
        ASSERT_EQ(output.mLeft[at], loop) << repeat << " " << r;
      } else {
        // The signal that came right after the loop's end is still in the buffer, so a repeat can
        // go on from it without a jump. A gain of 0 plays that signal and a gain of 1 the loop.
        // Both repeats use the same stretch, as the capture isn't rewritten by what is played.
        const float after = input.mLeft[static_cast<std::size_t>(5512 + r)];
        const float g = dsp->Envelope().ValueAt(static_cast<double>(r) / crossfade);
        ASSERT_FLOAT_EQ(output.mLeft[at], after + g * (loop - after)) << repeat << " " << r;
      }
    }
  }
  // The write position counts on through the repeats instead of returning to 0 at each loop end: 3
  // * 5512 + 100 = 16636.
  EXPECT_EQ(dsp->WritePosition(), 3 * 5512 + 100);
}

TEST_F(RepeaterDeviceTest, CrossfadeLengthFollowsTheJumpAtTheLoopEnds) {
  struct TJumpCase {
    const char* mName;
    float mDivisor;
    float mStart;
    float mEnd;
    int mRepeat;
    int mCrossfade;
  };
  // The length grows with the jump, measured against a full scale of 65536: a jump of 32768 gives
  // half of 2205, cut to 1102. It doesn't go below 22 frames, even when the ends are equal, and it
  // can't exceed the repeat itself, which limits the last case to 689.
  const TJumpCase cases[] = {
      {"identical ends", 0.5f, 1000.0f, 1000.0f, 5512, 22},
      {"full-scale jump", 0.5f, -32768.0f, 32768.0f, 5512, 2205},
      {"half-scale jump", 0.5f, 0.0f, 32768.0f, 5512, 1102},
      {"full-scale jump, short repeat", 0.875f, -32768.0f, 32768.0f, 689, 689},
  };
  for (const TJumpCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TRepeaterDevice> repeater = NewRepeater();
    repeater->Mode().mValue = 2.0f;
    repeater->Divisor().mValue = c.mDivisor;
    const TPtr<TRepeaterDspDevice> dsp = NewRepeaterDsp(*repeater);
    ASSERT_TRUE(dsp);
    // The jump is taken between frame 0 and the first frame after the loop, at index mRepeat. The
    // ten extra frames make sure that this frame is captured and the loop end is reached.
    TKitStereo block(c.mRepeat + 10, 0.0f, 0.0f);
    block.mLeft[0] = c.mStart;
    block.mRight[0] = c.mStart;
    block.mLeft[static_cast<std::size_t>(c.mRepeat)] = c.mEnd;
    block.mRight[static_cast<std::size_t>(c.mRepeat)] = c.mEnd;
    ProcessInBlocks(*dsp, block);
    EXPECT_EQ(dsp->CrossfadeLength(), c.mCrossfade);
  }
}

TEST_F(RepeaterDeviceTest, ModeOffFadesToDryThenPassesTheInputExactly) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  repeater->Mode().mValue = 2.0f;
  repeater->Divisor().mValue = 0.875f;
  const TPtr<TRepeaterDspDevice> dsp = NewRepeaterDsp(*repeater);
  ASSERT_TRUE(dsp);
  // After 2000 frames with a repeat of 689, the device is in its third repeat and plays the loop,
  // so there is a wet signal to fade from.
  TKitStereo warm = Noise(2000);
  ProcessInBlocks(*dsp, warm);
  SetAudioValue(repeater->Mode(), 0.0f);
  // The fade is 88 frames, about two milliseconds at 44.1 kHz. It is set as soon as the mode goes
  // off, before another frame is processed.
  EXPECT_EQ(dsp->FadeLength(), 88);
  const TKitStereo input = Noise(400, 2000);
  TKitStereo output = input;
  ProcessInBlocks(*dsp, output);
  EXPECT_EQ(dsp->State(), TRepeaterDspDevice::kIdle);
  // The fade starts from the wet signal: the first frames differ from the input.
  int differing = 0;
  for (int i = 0; i < 88; ++i) {
    differing += output.mLeft[static_cast<std::size_t>(i)] != input.mLeft[static_cast<std::size_t>(i)] ? 1 : 0;
  }
  // Without this, a hard switch to the dry signal would pass too. Not all 88 frames are required
  // to differ, since the fade moves towards the input.
  EXPECT_GT(differing, 40);
  // From the first frame after the fade, the output must be the input itself, not a mix with a
  // gain of nearly 1.
  for (int i = 88; i < 400; ++i) {
    ASSERT_EQ(output.mLeft[static_cast<std::size_t>(i)], input.mLeft[static_cast<std::size_t>(i)]) << i;
    ASSERT_EQ(output.mRight[static_cast<std::size_t>(i)], input.mRight[static_cast<std::size_t>(i)]) << i;
  }
}

TEST_F(RepeaterDeviceTest, TriggersPickModeAndDivisorAndReachTheRecordHook) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  const TPtr<TRepeaterDspDevice> dsp = NewRepeaterDsp(*repeater);
  ASSERT_TRUE(dsp);
  TRepeaterHookRecord record;
  SetRepeaterRecordHook(&RecordRepeaterHook, &record);

  SetAudioValue(repeater->MidiTrigger(10), 1.0f);
  // Trigger 10 splits into 10 / 8 = 1, the triplet group and so mode 3, and 10 % 8 = 2, which
  // makes the Divisor 2 / 8 = 0.25.
  EXPECT_EQ(repeater->Mode().AudioValue().Value(), 3.0f);
  EXPECT_EQ(repeater->Divisor().AudioValue().Value(), 0.25f);
  EXPECT_EQ(dsp->ActiveTrigger(), 10);
  // The parameters change at once, but the hook is called only when messages are pumped. The
  // values arrive scaled to 0 .. 1: mode 3 of 4 is 0.75, and the Divisor already has that range.
  PumpUntilIdle();
  ASSERT_EQ(record.mCalls, 1);
  EXPECT_EQ(record.mContext, &record);
  ASSERT_EQ(record.mValues.size(), 2u);
  EXPECT_EQ(record.mValues[0].mpParameter, &repeater->Mode());
  EXPECT_FLOAT_EQ(record.mValues[0].mNormalized, 0.75f);
  EXPECT_EQ(record.mValues[1].mpParameter, &repeater->Divisor());
  EXPECT_FLOAT_EQ(record.mValues[1].mNormalized, 0.25f);

  // Pressing 3 while 10 is held releases 10 first (Off and its record), then sets Even 0.375.
  SetAudioValue(repeater->MidiTrigger(3), 1.0f);
  EXPECT_EQ(repeater->MidiTrigger(10).AudioValue().Value(), 0.0f);
  EXPECT_EQ(repeater->Mode().AudioValue().Value(), 2.0f);
  EXPECT_EQ(repeater->Divisor().AudioValue().Value(), 0.375f);
  EXPECT_EQ(dsp->ActiveTrigger(), 3);
  PumpUntilIdle();
  // One press brings two calls here, one for the release of 10 and one for 3, so the count goes
  // from 1 to 3. The values kept are those of the second call: mode 2 of 4 is 0.5.
  EXPECT_EQ(record.mCalls, 3);
  EXPECT_FLOAT_EQ(record.mValues[0].mNormalized, 0.5f);

  // Releasing any trigger switches off.
  SetAudioValue(repeater->MidiTrigger(3), 0.0f);
  EXPECT_EQ(repeater->Mode().AudioValue().Value(), 0.0f);
  EXPECT_EQ(dsp->ActiveTrigger(), -1);
  PumpUntilIdle();
  EXPECT_EQ(record.mCalls, 4);

  // Without the hook, or once the device left its chain, a record does nothing.
  SetRepeaterRecordHook(nullptr, nullptr);
  SetAudioValue(repeater->MidiTrigger(1), 1.0f);
  // The pending record has to be pumped while no hook is set. Pumped after the hook is back, it
  // could be delivered and raise the count.
  PumpUntilIdle();
  SetRepeaterRecordHook(&RecordRepeaterHook, &record);
  dsp->SetParentChain(nullptr);
  SetAudioValue(repeater->MidiTrigger(1), 0.0f);
  PumpUntilIdle();
  EXPECT_EQ(record.mCalls, 4);
}

TEST_F(RepeaterDeviceTest, EngineEventsRestartStopAndResyncTheLoop) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  repeater->Mode().mValue = 2.0f;
  repeater->Divisor().mValue = 0.875f;
  const TPtr<TRepeaterDspDevice> dsp = NewRepeaterDsp(*repeater);
  ASSERT_TRUE(dsp);
  TKitStereo warm = Noise(3000);
  ProcessInBlocks(*dsp, warm);
  ASSERT_EQ(dsp->WritePosition(), 3000);

  // Playback start: a new capture from the next frame on.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The start puts the device in the idle state but leaves the mode on, so the next block begins
    // a new capture. That is why the write position below is 100 and not 3100.
    dsp->OnPlaybackStarted(0.0);
  }
  EXPECT_TRUE(repeater->SongIsPlaying());
  EXPECT_EQ(dsp->State(), TRepeaterDspDevice::kIdle);
  TKitStereo afterStart = Noise(100, 3000);
  const TKitStereo startInput = afterStart;
  ProcessInBlocks(*dsp, afterStart);
  EXPECT_EQ(dsp->WritePosition(), 100);
  EXPECT_EQ(afterStart.mLeft, startInput.mLeft);

  // A tempo change restarts the capture too, at the new length.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // At 60 BPM a whole note is 176400 frames, so 1/128 becomes 1378.
    dsp->OnTempoChanged(60.0);
  }
  EXPECT_EQ(dsp->Tempo(), 60.0f);
  TKitStereo afterTempo = Noise(50, 3100);
  ProcessInBlocks(*dsp, afterTempo);
  EXPECT_EQ(dsp->WritePosition(), 50);
  EXPECT_EQ(dsp->RepeatLength(), 1378);

  // Repeats: a line start leaves a pending Divisor for the end of the current repeat.
  SetAudioValue(repeater->Divisor(), 0.625f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnLineStarted();
  }
  EXPECT_EQ(dsp->RepeatLength(), 1378);
  // 50 frames of the repeat have already run, so 1328 are left. The one frame more begins the next
  // repeat, and that is where the pending length takes over.
  TKitStereo toRepeatEnd = Noise(1378 - 50 + 1, 3150);
  ProcessInBlocks(*dsp, toRepeatEnd);
  EXPECT_EQ(dsp->RepeatLength(), 5512);

  // Lines: a pending Divisor restarts the loop at the next line.
  SetAudioValue(repeater->SyncMode(), 1.0f);
  SetAudioValue(repeater->Divisor(), 0.75f);
  // Setting the Divisor alone changes nothing yet in this sync mode either. The line start that
  // follows applies it at once, in the middle of the repeat: 176400 / 64 = 2756.
  EXPECT_EQ(dsp->RepeatLength(), 5512);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnLineStarted();
  }
  EXPECT_EQ(dsp->RepeatLength(), 2756);

  // Playback stop: off at once, and the parameter shows it.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Unlike the start, the stop also switches the mode parameter off, and it goes straight to
    // idle without passing through the release fade.
    dsp->OnPlaybackStopped();
  }
  EXPECT_FALSE(repeater->SongIsPlaying());
  EXPECT_EQ(repeater->Mode().AudioValue().Value(), 0.0f);
  EXPECT_EQ(dsp->State(), TRepeaterDspDevice::kIdle);

  // Outside a chain the commands do nothing.
  SetAudioValue(repeater->Mode(), 2.0f);
  // Takes the DSP out of its chain with the mode on again. The stop then leaves the mode at 2,
  // where inside a chain it would have set it to 0.
  dsp->SetParentChain(nullptr);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnPlaybackStopped();
  }
  EXPECT_EQ(repeater->Mode().AudioValue().Value(), 2.0f);
}

TEST_F(RepeaterDeviceTest, HoldOffWhileRepeatingSwitchesOffWithAFade) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  repeater->Mode().mValue = 4.0f;
  repeater->Divisor().mValue = 0.875f;
  const TPtr<TRepeaterDspDevice> dsp = NewRepeaterDsp(*repeater);
  ASSERT_TRUE(dsp);
  TKitStereo warm = Noise(2000);
  ProcessInBlocks(*dsp, warm);
  repeater->mHold.SetValue(false);
  // Hold is changed in the document, so the DSP learns of it through the pumped messages and then
  // turns the mode off.
  PumpUntilIdle();
  EXPECT_EQ(repeater->Mode().AudioValue().Value(), 0.0f);
  // Ten frames are fewer than the fade needs, so the device is caught while still releasing. A
  // longer block would end in the idle state.
  TKitStereo block = Noise(10, 2000);
  ProcessInBlocks(*dsp, block);
  EXPECT_EQ(dsp->State(), TRepeaterDspDevice::kReleasing);
}

TEST_F(RepeaterDeviceTest, ProcessingAndCommandsAllocateNothingAndItNeverSleeps) {
  const TPtr<TRepeaterDevice> repeater = NewRepeater();
  ASSERT_TRUE(repeater);
  repeater->Mode().mValue = 2.0f;
  repeater->Divisor().mValue = 0.875f;
  const TPtr<TRepeaterDspDevice> dsp = NewRepeaterDsp(*repeater);
  ASSERT_TRUE(dsp);
  // The sleep mode alone would let the device sleep after two seconds of silence. The loop at the
  // end shows that it stays awake all the same.
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  EXPECT_EQ(ProcessingAllocations(*dsp, 2048), 0);
  EXPECT_EQ(AudioRoleAllocations([&] {
              dsp->OnLineStarted();
              dsp->OnTempoChanged(90.0);
              dsp->OnPlaybackStarted(0.0);
              dsp->OnPlaybackStopped();
              dsp->Reset();
            }),
            0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  dsp->WakeUp();
  bool awake = true;
  // 800 blocks of 128 frames are 102400 frames, about 2.3 seconds at 44.1 kHz and so past the
  // two-second limit. The stop above has already turned the mode off, so the device stays awake
  // even when it isn't repeating.
  for (int i = 0; i < 800 && awake; ++i) {
    TKitStereo silence(128, 0.0f, 0.0f);
    dsp->ProcessBlock(false, silence.mLeft.data(), silence.mRight.data(), silence.Frames());
    awake = dsp->IsAwake();
  }
  EXPECT_TRUE(awake);
}

TEST_F(RepeaterDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  // The song's default tempo is drawn at random: the run needs a fixed one.
  Song().GlobalSongData().mBeatsPerMin = 120.0f;
  TKitChainSetup setup;
  setup.mTypeName = "RepeaterDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    auto& repeater = static_cast<TRepeaterDevice&>(device);
    repeater.Mode().mValue = 2.0f;
    repeater.Divisor().mValue = 0.875f;
  };
  setup.mEdits = {
      {4, [](TFilterDevice& device) { static_cast<TRepeaterDevice&>(device).Mode().mValue = 3.0f; }},
      {9, [](TFilterDevice& device) { static_cast<TRepeaterDevice&>(device).Mode().mValue = 0.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Repeater");
  ASSERT_FALSE(rendered.empty());
  // The first repeat of 689 frames passes the input of every track (blocks 5 and 6 are silent).
  for (int track = 0; track < 3; ++track) {
    // 5 * 128 = 640 frames lie within the first repeat of 689, where the output has to equal the
    // input exactly on all three tracks.
    for (int frame = 0; frame < 5 * 128; ++frame) {
      ASSERT_EQ(RenderedSample(rendered, setup, track, 1, frame), KitFixtureSample(track, 1, frame)) << frame;
    }
  }
}

}  // namespace
