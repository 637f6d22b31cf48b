// The "Delay": its parameters and default delay, its delay targets in milliseconds and in
// line sync, its pans, its old chunks in both byte orders, its sleep after the tail, and its
// run through chains with any slave count.

#include "devices/delay_reverb/DelayDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngine.h"
#include "tests/devices/EngineTimingHook.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks a delay document and the processor built from it against worked numbers, saved XML and
// old chunks. Tests that only need start values write them to the document's mValue and then
// create the processor. Tests of live changes write to the audio-side value of a parameter
// instead, and read the processor's targets in the next statement, with no message pump in
// between. Rendered blocks are processed in place, so an expectation on a block reads the output
// in the same buffers that held the input.
class DelayDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TDelayDevice> NewDelay() { return CreateAs<TDelayDevice>("DelayDevice"); }
  // Settled as after its first wake-up: the delays start from 0 and glide otherwise.
  static TPtr<TDelayDspDevice> NewDelayDsp(TDelayDevice& delay) {
    TPtr<TDelayDspDevice> dsp = CreateDspAs<TDelayDspDevice>(delay);
    // A failed creation is handed back as null instead of being used here.
    if (dsp) {
      dsp->SnapRampables(TDspDevice::kSnapOnWakeUp);
    }
    return dsp;
  }
  // Writes the audio-side value under the audio thread role. The role ends with this function, so
  // the expectations that follow a call run outside it.
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // The engine's line length as the audio side reads it at its ticks.
  static void SetLineLength(TDelayDspDevice& dsp, double samples) {
    // A line length is in samples and can be fractional: 120 BPM with 4 lines per beat at 44100 Hz
    // gives 44100 x 60 / 120 / 4 = 5512.5.
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp.OnLineLengthChanged(samples);
  }
};

TEST_F(DelayDeviceTest, ParametersKeepTheirOrderNamesAndDefaults) {
  const TPtr<TDelayDevice> delay = NewDelay();
  ASSERT_TRUE(delay);
  EXPECT_EQ(delay->DeviceName().ToStdString(TString::kEncodingUtf8), "Delay");
  struct TParameterCase {
    const char* mName;
    const char* mElement;
    float mMinimum;
    float mMaximum;
    float mDefault;
  };
  // Read at run time because the default depends on the engine's tempo; a fixed number here would
  // tie the table to one engine state.
  const float line = TDelayDevice::DefaultDelay();
  // Row i stands for the parameter at index i + 1, so the order of the rows is part of the check.
  // The two synced delay commands default to -1, below their range of 0 to 255, which keeps "no
  // command" apart from a request for 0 lines.
  const TParameterCase cases[] = {
      {"L Delay", "LDelay", 1.0f, 2000.0f, line},
      {"R Delay", "RDelay", 1.0f, 2000.0f, line},
      {"L Feedb.", "LFeedback", 0.0f, 1.0f, 0.15f},
      {"R Feedb.", "RFeedback", 0.0f, 1.0f, 0.3f},
      {"Send", "TrackSend", 0.0f, 127.0f, 127.0f},
      {"Line Sync", "LineSync", 0.0f, 1.0f, 0.0f},
      {"Sync L DelayTime", "LSetSyncedDelay", 0.0f, 255.0f, -1.0f},
      {"Sync R DelayTime", "RSetSyncedDelay", 0.0f, 255.0f, -1.0f},
      {"L Output Pan", "LTapPan", 0.0f, 1.0f, 0.0f},
      {"R Output Pan", "RTapPan", 0.0f, 1.0f, 1.0f},
      {"Mute Dry", "MuteDrySignal", 0.0f, 1.0f, 0.0f},
      {"L Sync Time", "LSyncTime", 0.0f, 255.0f, 1.0f},
      {"R Sync Time", "RSyncTime", 0.0f, 255.0f, 3.0f},
      {"L Offset", "LSyncOffset", -1.0f, 1.0f, 0.0f},
      {"R Offset", "RSyncOffset", -1.0f, 1.0f, 0.0f},
  };
  // The 15 rows of the table plus the parameter at index 0, which the table leaves out.
  ASSERT_EQ(delay->ParameterCount(), 16);
  const std::string path = WrittenXml(*delay, "delay.xml");
  for (int i = 0; i < 15; ++i) {
    const TParameterCase& c = cases[i];
    SCOPED_TRACE(c.mName);
    TFilterDeviceParameter* parameter = delay->ParameterAt(i + 1);
    EXPECT_EQ(parameter->KeyName().ToStdString(TString::kEncodingUtf8), c.mName);
    EXPECT_EQ(parameter->ValueRange().Min(), c.mMinimum);
    EXPECT_EQ(parameter->ValueRange().Max(), c.mMaximum);
    EXPECT_EQ(parameter->mValue.Value(), c.mDefault);
    // The one-shot commands are saved only with a MIDI mapping.
    const bool command = i == 6 || i == 7;
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + c.mElement + ")"), command ? "0" : "1") << c.mElement;
  }
  EXPECT_EQ(XmlValue(path, "name(/*)"), "DelayDevice");
  // Two values away from their defaults of 0.15 and 1, so that a copy which merely kept its
  // defaults would not match.
  delay->LFeedback().mValue = 0.6f;
  delay->LSyncTime().mValue = 7.0f;
  const TPtr<TFilterDevice> copy = RoundTrip(*delay);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*delay));
}

TEST_F(DelayDeviceTest, TheDefaultDelayIsOneLineOfTheEngine) {
  struct TDefaultCase {
    const char* mName;
    bool mEngine;
    float mTempo;
    int mLinesPerBeat;
    float mDefault;
  };
  // The default is 60000 / tempo / lines per beat in milliseconds, held to the parameter's range
  // of 1 to 2000. 120 and 4 give 125; 20 and 1 give 3000, held to 2000; 999 and 256 give about
  // 0.23, raised to 1. Without an engine it is 100.
  const TDefaultCase cases[] = {
      {"5512.5-sample line", true, 120.0f, 4, 125.0f},
      {"no engine", false, 0.0f, 0, 100.0f},
      {"line of three seconds", true, 20.0f, 1, 2000.0f},
      {"very short line", true, 999.0f, 256, 1.0f},
  };
  for (const TDefaultCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TEngineTimingHook hook(44100.0, c.mTempo, c.mLinesPerBeat);
    // The hook object exists in each case, but the null pointer of the "no engine" row keeps it
    // from being put in place.
    const TScopedEngineHook scoped(c.mEngine ? &hook : nullptr);
    // Constructed while the hook is in force, since the default is worked out from the engine at
    // that moment.
    const TPtr<TDelayDevice> delay(new TDelayDevice());
    EXPECT_FLOAT_EQ(delay->LDelay().mValue.Value(), c.mDefault);
    EXPECT_FLOAT_EQ(delay->RDelay().mValue.Value(), c.mDefault);
  }
}

TEST_F(DelayDeviceTest, DelayTargetsFollowMillisecondsAndLineSync) {
  struct TTargetCase {
    const char* mName;
    bool mLineSync;
    float mMilliseconds;
    float mSyncLines;
    float mOffset;
    double mLine;
    float mTarget;
  };
  // Milliseconds count 44.1 samples each, so 10 give 441. In line sync the target is (lines +
  // offset) x line length: 1.5 x 5000 = 7500, and 5512.5 loses its fraction. The result stays
  // between 1 and 176400 samples, which is four seconds at 44100 Hz: 0 lines give 1, and 255
  // lines, about 1.4 million samples, stop at the top.
  const TTargetCase cases[] = {
      {"10 ms", false, 10.0f, 1.0f, 0.0f, 5512.5, 441.0f},
      {"2000 ms", false, 2000.0f, 1.0f, 0.0f, 5512.5, 88200.0f},
      {"one line", true, 10.0f, 1.0f, 0.0f, 5512.5, 5512.0f},
      {"half a line more", true, 10.0f, 1.0f, 0.5f, 5000.0, 7500.0f},
      {"no lines", true, 10.0f, 0.0f, 0.0f, 5512.5, 1.0f},
      {"below no lines", true, 10.0f, 0.0f, -1.0f, 5512.5, 1.0f},
      {"255 lines", true, 10.0f, 255.0f, 0.0f, 5512.5, 176400.0f},
  };
  for (const TTargetCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TDelayDevice> delay = NewDelay();
    const TPtr<TDelayDspDevice> dsp = NewDelayDsp(*delay);
    SetLineLength(*dsp, c.mLine);
    // Also set in the synced rows, where 10 ms would give 441. Their other targets show that the
    // milliseconds have no say while line sync is on.
    SetAudio(delay->LDelay(), c.mMilliseconds);
    SetAudio(delay->LSyncTime(), c.mSyncLines);
    SetAudio(delay->LSyncOffset(), c.mOffset);
    SetAudio(delay->LineSync(), c.mLineSync ? 1.0f : 0.0f);
    EXPECT_EQ(dsp->LeftDelay().mTarget, c.mTarget);
    // The tail follows the longer side, plus one sample. The right delay keeps its defaults and
    // can be the longer one: with one line on the left, its 3 lines decide. In the 255-line row
    // the left decides and the tail is 176401.
    EXPECT_EQ(dsp->TailLength(), static_cast<int>(std::max(c.mTarget, dsp->RightDelay().mTarget)) + 1);
  }
}

TEST_F(DelayDeviceTest, SyncedDelayCommandsSetTheMillisecondsOnce) {
  const TPtr<TDelayDevice> delay = NewDelay();
  const TPtr<TDelayDspDevice> dsp = NewDelayDsp(*delay);
  SetLineLength(*dsp, 5000.0);
  // 4 lines of 5000 samples are 20000 samples or 453.51 ms, and the command stores whole
  // milliseconds, 453.
  SetAudio(delay->LSetSyncedDelay(), 4.0f);
  EXPECT_EQ(delay->LDelay().AudioValue().Value(), 453.0f);
  // The target is worked out again from the stored 453 ms, so it is 19977 samples and not the
  // 20000 that the four lines last.
  EXPECT_EQ(dsp->LeftDelay().mTarget, std::trunc(453.0f * 44.1f));
  // The command falls back to -1 once it is carried out, so asking for the same number of lines
  // again is a change of value again.
  EXPECT_EQ(delay->LSetSyncedDelay().AudioValue().Value(), -1.0f);

  SetAudio(delay->LDelay(), 20.0f);
  // Writing the idle value must not be taken for a command: the 20 ms set just before have to
  // survive it.
  SetAudio(delay->LSetSyncedDelay(), -1.0f);
  EXPECT_EQ(delay->LDelay().AudioValue().Value(), 20.0f);
  // Many lines stop at 2000 ms; the right command sets only the right line.
  SetAudio(delay->RSetSyncedDelay(), 200.0f);
  // 200 lines of 5000 samples would be about 22676 ms, far over the parameter's maximum.
  EXPECT_EQ(delay->RDelay().AudioValue().Value(), 2000.0f);
  EXPECT_EQ(delay->LDelay().AudioValue().Value(), 20.0f);
}

TEST_F(DelayDeviceTest, PansPlaceEachEchoWithConstantPower) {
  struct TPanCase {
    const char* mName;
    float mLeftPan;
    float mRightPan;
    float mLeftToLeft;
    float mLeftToRight;
  };
  // Constant power means that the squares of the two gains add up to 1: centred, 0.7071 squared is
  // 0.5 on either side. The rows are mirror images, so the left echo's gains also serve for the
  // right echo with the sides exchanged.
  const TPanCase cases[] = {
      {"each on its side", 0.0f, 1.0f, 1.0f, 0.0f},
      {"both centred", 0.5f, 0.5f, 0.70710677f, 0.70710677f},
  };
  for (const TPanCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TDelayDevice> delay = NewDelay();
    // Different times keep the echoes apart: 1 ms is 44.1 samples and lands on frame 44, 3 ms is
    // 132.3 and lands on frame 132.
    delay->LDelay().mValue = 1.0f;
    delay->RDelay().mValue = 3.0f;
    // With feedback the left line would repeat every 44 frames, and its third echo would fall on
    // frame 132, right where the right echo is read. The right side may keep its feedback, because
    // its second echo at frame 264 lies beyond the block of 256.
    delay->LFeedback().mValue = 0.0f;
    delay->LTapPan().mValue = c.mLeftPan;
    delay->RTapPan().mValue = c.mRightPan;
    delay->MuteDrySignal().mValue = 1.0f;
    // Created after the values are set and then snapped, so the delays are at their full length
    // when the impulse enters.
    const TPtr<TDelayDspDevice> dsp = NewDelayDsp(*delay);
    TKitStereo block(256, 0.0f, 0.0f);
    block.mLeft[0] = 1.0f;
    block.mRight[0] = 1.0f;
    Process(*dsp, block);
    EXPECT_FLOAT_EQ(block.mLeft[44], c.mLeftToLeft);
    EXPECT_FLOAT_EQ(block.mRight[44], c.mLeftToRight);
    EXPECT_FLOAT_EQ(block.mRight[132], c.mLeftToLeft);
    EXPECT_FLOAT_EQ(block.mLeft[132], c.mLeftToRight);
    EXPECT_EQ(block.mLeft[0], 0.0f);  // the dry signal is muted
    // One frame before the echo there is still silence, so the delay is neither short nor smeared
    // ahead of its frame.
    EXPECT_EQ(block.mLeft[43], 0.0f);
  }
}

TEST_F(DelayDeviceTest, OldChunksGiveMillisecondsInBothByteOrders) {
  for (const TChunkOrder order : kChunkOrders) {
    SCOPED_TRACE(ChunkOrderName(order));
    const TPtr<TDelayDevice> old = NewDelay();
    // A chunk without a name holds its delays in samples: 44100 become 1000 ms and 22050 become
    // 500 ms. The leading byte 0 switches the device off.
    const TChunkReadResult unnamed = ReadChunk(*old, {TChunkField::Byte(0), TChunkField::Float(0.5f),
                                                      TChunkField::Float(0.25f), TChunkField::Int32(44100),
                                                      TChunkField::Int32(22050), TChunkField::Int32(99),
                                                      TChunkField::Int32(64)},
                                               order);
    EXPECT_EQ(unnamed.mError, "");
    // One byte and six fields of four bytes: 1 + 6 x 4 = 25, so the chunk is read to its end.
    EXPECT_EQ(unnamed.mPosition, 25);
    EXPECT_NEAR(old->LDelay().AudioValue().Value(), 1000.0f, 0.001f);
    EXPECT_NEAR(old->RDelay().AudioValue().Value(), 500.0f, 0.001f);
    EXPECT_EQ(old->LFeedback().AudioValue().Value(), 0.5f);
    EXPECT_EQ(old->RFeedback().AudioValue().Value(), 0.25f);
    EXPECT_EQ(old->TrackSend().AudioValue().Value(), 64.0f);
    EXPECT_FALSE(old->IsActiveParameter()->AudioValue().Value() > 0.5f);

    const TPtr<TDelayDevice> named = NewDelay();
    // A chunk that starts with this name holds its delays in milliseconds already, so 250 stays
    // 250. The same layout is used again below for the cut read.
    const TChunkLayout layout = {TChunkField::Name("Delay01"), TChunkField::Byte(1),      TChunkField::Float(0.7f),
                                 TChunkField::Float(0.8f),      TChunkField::Int32(250),  TChunkField::Int32(300),
                                 TChunkField::Int32(0),         TChunkField::Int32(100)};
    EXPECT_EQ(ReadChunk(*named, layout, order).mError, "");
    EXPECT_EQ(named->LDelay().AudioValue().Value(), 250.0f);
    EXPECT_EQ(named->RDelay().AudioValue().Value(), 300.0f);
    EXPECT_EQ(named->TrackSend().AudioValue().Value(), 100.0f);

    // Cut inside the right delay: what came before stays, the rest keeps its defaults.
    const TPtr<TDelayDevice> cut = NewDelay();
    // Ten bytes are taken off the end: the last two integers make up eight of them, and two more
    // come out of the right delay.
    const TChunkReadResult result = ReadChunk(*cut, layout, order, 10);
    EXPECT_EQ(result.mError, "Unexpected end of file!");
    EXPECT_EQ(cut->LFeedback().AudioValue().Value(), 0.7f);
    EXPECT_EQ(cut->RFeedback().AudioValue().Value(), 0.8f);
    EXPECT_EQ(cut->LDelay().AudioValue().Value(), 250.0f);
    EXPECT_EQ(cut->RDelay().AudioValue().Value(), TDelayDevice::DefaultDelay());
    EXPECT_EQ(cut->TrackSend().AudioValue().Value(), 127.0f);
  }
}

TEST_F(DelayDeviceTest, SleepsAfterTheTailUnlessTheFeedbackHolds) {
  struct TSleepCase {
    float mFeedback;
    bool mAwakeAtEnd;
  };
  // A feedback of 0.3 lets the echoes die away, while 1.0 sends them round at full level, so the
  // processor must not fall asleep although its input has been silent for long.
  for (const TSleepCase c : {TSleepCase{0.3f, false}, TSleepCase{1.0f, true}}) {
    SCOPED_TRACE(c.mFeedback);
    const TPtr<TDelayDevice> delay = NewDelay();
    delay->LDelay().mValue = 10.0f;
    delay->RDelay().mValue = 10.0f;
    delay->LFeedback().mValue = c.mFeedback;
    delay->RFeedback().mValue = c.mFeedback;
    const TPtr<TDelayDspDevice> dsp = NewDelayDsp(*delay);
    EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The decaying echoes end up below the smallest normal float; here such values become exact
    // zeros, as the test has no engine thread to set this up.
    const TScopedFlushToZero flushToZero;
    TKitStereo block(128, 1000.0f, 1000.0f);
    // Called by hand because this test drives ProcessBlock directly. The first argument then tells
    // a block with signal from the silent ones that follow.
    dsp->WakeUp();
    dsp->ProcessBlock(true, block.mLeft.data(), block.mRight.data(), block.Frames());
    // 400 blocks of 128 frames are 51200 frames, about 116 rounds of the 441-sample delay. At 0.3
    // a round, 1000 shrinks to far less than a float can hold.
    for (int i = 0; i < 400; ++i) {
      // A fresh block for each call, since the output is written over the input and the next block
      // would otherwise not be silent.
      TKitStereo silence(128, 0.0f, 0.0f);
      dsp->ProcessBlock(false, silence.mLeft.data(), silence.mRight.data(), silence.Frames());
    }
    EXPECT_EQ(dsp->IsAwake(), c.mAwakeAtEnd);
  }
}

TEST_F(DelayDeviceTest, ProcessingAllocatesNothingAndResetClearsTheLines) {
  const TPtr<TDelayDevice> delay = NewDelay();
  const TPtr<TDelayDspDevice> dsp = NewDelayDsp(*delay);
  // The longest delay target, 176400 samples, plus one.
  EXPECT_EQ(dsp->LeftLine().Length(), 176401);
  SetAudio(delay->LDelay(), 500.0f);  // a gliding delay takes the per-sample path
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  {
    // The role is held just for the reset and released before the line is inspected.
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  EXPECT_EQ(dsp->LeftLine().Position(), 0);
  const float* samples = dsp->LeftLine().Samples();
  // Counts over the whole storage of the line, so a single leftover sample makes the numbers
  // differ.
  EXPECT_EQ(std::count(samples, samples + dsp->LeftLine().Size(), 0.0f), dsp->LeftLine().Size());
}

TEST_F(DelayDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "DelayDevice";
  setup.mSignal = kKitNoise;
  setup.mConfigure = [](TFilterDevice& device) {
    // The cast holds because mTypeName above asks for this type.
    auto& delay = static_cast<TDelayDevice&>(device);
    delay.LDelay().mValue = 3.0f;
    delay.RDelay().mValue = 5.0f;
    delay.LFeedback().mValue = 0.5f;
    delay.LTapPan().mValue = 0.3f;
  };
  // Changes during the run: one shortens a delay and so makes it glide, the other mutes the dry
  // signal.
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TDelayDevice&>(device).LDelay().mValue = 1.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TDelayDevice&>(device).MuteDrySignal().mValue = 1.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Delay");
  // An empty rendering would compare equal to another empty one, so there has to be some output.
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
