// The "*LFO": its lines-per-cycle display, its old chunks, and its waves, resets and custom
// envelope tick by tick on the audio side.

#include "devices/delay_reverb/DelayDspDevice.h"
#include "devices/meta/LfoDspDevice.h"
#include "dsp/audio/EnvelopePointEvaluation.h"
#include "model/devices/EnvelopeEvaluation.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/devices/meta/LfoDeviceTpcConverter.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/player/MetaDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Matches by address, not by name, so the parameter has to belong to this very device object. The
// index is what a link's Parameter() value holds to pick its target. The result is -1 when the
// device has no such parameter.
int LfoParameterIndexIn(const TFilterDevice& device, const TFilterDeviceParameter& parameter) {
  for (int index = 0; index < device.ParameterCount(); ++index) {
    if (device.ParameterAt(index) == &parameter) {
      return index;
    }
  }
  return -1;
}

// Drives a single LFO by calling OnTick directly. A test sets audio values on the document, ticks
// the DSP device made from it, and reads what the tick left in link 0, so no chain and no target
// device are needed. The phase lives in the DSP device and carries on from one call to the next.
class LfoDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TLfoDevice> NewLfo() { return CreateAs<TLfoDevice>("LfoDevice"); }
  static TPtr<TLfoDspDevice> NewLfoDsp(TLfoDevice& lfo) { return CreateDspAs<TLfoDspDevice>(lfo); }
  // Audio values as the audio side sees them.
  static void SetAudio(TFilterDeviceParameter& parameter, float value) {
    // The value is written in the audio thread's role, the same role the ticks run in, and that
    // role ends with this scope.
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // One tick; the value sent, or -1 when nothing was sent.
  static float Tick(TLfoDspDevice& dsp, TLfoDevice& lfo) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TMetaDeviceLink& link = lfo.Link(0);
    // The -1 is put back before each tick, so a value left by an earlier tick cannot pass for a
    // new one. It cannot be confused with a wave value, because what the LFO sends lies between 0
    // and 1.
    link.mCurrentOutputValue.store(-1.0f);
    dsp.OnTick();
    return link.mCurrentOutputValue.load();
  }
  // Runs on from the current phase, so a test that needs a known start resets first. The vector
  // grows while ticking, which is why the allocation test below has its own loop.
  static std::vector<float> Ticks(TLfoDspDevice& dsp, TLfoDevice& lfo, int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
      values.push_back(Tick(dsp, lfo));
    }
    return values;
  }
};

// What the custom wave relies on in the envelope evaluation.
TEST(LfoEnvelopeEvaluationTest, TheCasesTheCustomWaveUses) {
  // The evaluations below use a length of 64 steps. The point at 5 lies inside it and the one at
  // 70 outside, so the same kind of single-point envelope gives its value in one case and -1 in
  // the other.
  const std::vector<TEnvelopePoint> single = {TEnvelopePoint{5, 0.3f, 0.0f}};
  const std::vector<TEnvelopePoint> late = {TEnvelopePoint{70, 0.3f, 0.0f}};
  const std::vector<TEnvelopePoint> pair = {TEnvelopePoint{10, 0.4f, 0.0f}, TEnvelopePoint{20, 0.8f, 0.0f}};
  // The slopes differ, 0.04 per step in the first segment and 0.03 in the second, so a curve
  // through these points can be told from straight lines.
  const std::vector<TEnvelopePoint> three = {TEnvelopePoint{0, 0.2f, 0.0f}, TEnvelopePoint{10, 0.6f, 0.0f},
                                             TEnvelopePoint{20, 0.9f, 0.0f}};
  struct TCase {
    const char* mName;
    const std::vector<TEnvelopePoint>* mPoints;
    int mMode;
    int mStep;
    float mFraction;
    float mValue;
  };
  // In Lines, step 15 is halfway from 0.6 to 0.9, hence 0.75. In Curves, step 5 gives the midpoint
  // 0.4 plus an eighth of the slope difference: (0.04 - 0.035) / 8 = 0.000625. In the second
  // segment both slopes are 0.03 when evaluated, so that term vanishes and the result is 0.75
  // again.
  const TCase cases[] = {
      {"a single point below the end time", &single, TEnvelope::kLines, 10, 0.0f, 0.3f},
      {"a single point at or after the end time", &late, TEnvelope::kLines, 75, 0.0f, -1.0f},
      {"a key before the first point", &pair, TEnvelope::kLines, 2, 0.5f, 0.4f},
      {"fraction 0 on a point, Points", &three, TEnvelope::kPoints, 10, 0.0f, 0.6f},
      {"fraction 0 on a point, Lines", &three, TEnvelope::kLines, 10, 0.0f, 0.6f},
      {"fraction 0 on a point, Curves", &three, TEnvelope::kCurves, 10, 0.0f, 0.6f},
      {"halfway in Lines", &three, TEnvelope::kLines, 15, 0.0f, 0.75f},
      // The first Curves segment ends with the centred slope (0.9 - 0.2) / 20 = 0.035 at the
      // second point; the second starts with its own slope 0.03 when evaluated.
      {"halfway in the first Curves segment", &three, TEnvelope::kCurves, 5, 0.0f, 0.400625f},
      {"halfway in the second Curves segment", &three, TEnvelope::kCurves, 15, 0.0f, 0.75f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_NEAR(EvaluateEnvelope(c.mPoints->data(), c.mPoints->size(), 64, c.mMode, c.mStep, c.mFraction), c.mValue,
                1e-6f);
  }
  EXPECT_DOUBLE_EQ(BendEnvelopeCurve(0.5, 1.0), std::pow(0.5, 17.0));
  // No points at all give the same -1 as a point outside the length: there is no value to send.
  EXPECT_EQ(EvaluateEnvelope(nullptr, 0, 64, TEnvelope::kLines, 3, 0.0f), -1.0f);
  // The table starts with an entry so that the check for an empty one shows that rendering clears
  // what was there before.
  std::vector<float> table = {1.0f};
  // The result is the step of the table's first entry. Without points it is the length itself, 64;
  // for the single point at 5 it is 5, and the table then holds just that point's value.
  EXPECT_EQ(RenderEnvelopeTable({}, 64, TEnvelope::kLines, table, -1), 64);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(RenderEnvelopeTable(single, 64, TEnvelope::kLines, table, -1), 5);
  EXPECT_EQ(table, std::vector<float>{0.3f});
  // The rendered table starts the second segment with the centred slope the first ended with.
  ASSERT_EQ(RenderEnvelopeTable(three, 64, TEnvelope::kCurves, table, -1), 0);
  // Steps 0 to 20 with both ends included make 21 entries. As the first entry is step 0, an index
  // into the table is also the step.
  ASSERT_EQ(table.size(), 21u);
  EXPECT_NEAR(table[5], 0.400625f, 1e-6f);
  // Rendered, the second segment runs from slope 0.035 to 0.03, which adds 0.005 / 8 = 0.000625 to
  // the middle value 0.75. The evaluation above gives 0.75 for the same step, so the two must not
  // be expected to agree in Curves.
  EXPECT_NEAR(table[15], 0.750625f, 1e-6f);
}

TEST_F(LfoDeviceTest, NamesParametersAndXmlSurviveARoundTrip) {
  const TPtr<TLfoDevice> lfo = NewLfo();
  ASSERT_TRUE(lfo);
  const auto utf8 = [](const TString& text) { return text.ToStdString(TString::kEncodingUtf8); };
  EXPECT_EQ(utf8(TLfoDevice::DeviceName()), "*LFO");
  EXPECT_EQ(utf8(lfo->DisplayName()), "*LFO");
  EXPECT_EQ(utf8(lfo->ShortName()), "*LFO");
  const char* const names[] = {"Dest. Track", "Dest. Effect", "Dest. Parameter", "Amplitude",
                               "Offset",      "Frequency",    "Type",            "Reset"};
  ASSERT_EQ(lfo->ParameterCount(), 9);
  // Parameter 0 is left out of the name check, so names[0] belongs to parameter 1 and the nine
  // parameters need only eight names.
  for (int index = 1; index <= 8; ++index) {
    EXPECT_EQ(utf8(lfo->ParameterAt(index)->DisplayName().Value()), names[index - 1]) << index;
  }
  // The target is added to the short name only by this call; a new LFO has no target yet, which
  // reads as "None".
  lfo->UpdateDisplayName();
  EXPECT_EQ(utf8(lfo->ShortName()), "*LFO>None");

  const std::string path = WrittenXml(*lfo, "lfo.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "LfoDevice");
  for (const char* element : {"DestTrack", "DestEffect", "DestParameter", "Amplitude", "Offset", "Frequency", "Type",
                              "CustomEnvelope", "CustomEnvelopeOneShot", "UseAdjustedEnvelopeLength"}) {
    // The path looks at direct children of the root, so each element has to be there exactly once
    // and at the top level.
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + ")"), "1") << element;
  }
  EXPECT_EQ(XmlValue(path, "count(/*/DestMin)"), "0") << "the link's range is not saved";

  // The values set here differ from those of a new LFO, so a member that was not saved or not
  // loaded would show up in the copy as its default.
  lfo->Amplitude().mValue = 0.25f;
  lfo->Type().mValue = static_cast<float>(TLfoDevice::kPulse);
  lfo->mCustomEnvelopeOneShot = true;
  lfo->mUseAdjustedEnvelopeLength = false;
  lfo->CustomEnvelope().AddPoint(20, 0.75f);
  const TPtr<TFilterDevice> copy = RoundTrip(*lfo);
  ASSERT_TRUE(copy);
  // Comparing the two saved texts covers the members that have no check of their own below.
  EXPECT_EQ(SavedXml(*copy), SavedXml(*lfo));
  auto& lfoCopy = static_cast<TLfoDevice&>(*copy);
  EXPECT_EQ(lfoCopy.Amplitude().mValue.Value(), 0.25f);
  EXPECT_TRUE(lfoCopy.mCustomEnvelopeOneShot.Value());
  EXPECT_FALSE(lfoCopy.mUseAdjustedEnvelopeLength.Value());
  // The wave is built from the envelope by deferred work, so it can be looked at only after the
  // queue has run. Its three points are the default envelope's two and the one added at 20.
  PumpUntilIdle();
  ASSERT_TRUE(lfoCopy.CustomWave());
  EXPECT_EQ(lfoCopy.CustomWave()->Points().size(), 3u) << "the loaded envelope makes the wave";
}

TEST_F(LfoDeviceTest, TheFrequencyShowsAndReadsAsLinesPerCycle) {
  const TPtr<TLfoDevice> lfo = NewLfo();
  // The cast relies on the frequency parameter having been given this converter. The methods
  // called below take the timing as an argument, so the cases can choose one without an engine.
  const auto& converter = static_cast<const TLfoDeviceTpcConverter&>(*lfo->Frequency().ValueConverter());
  const TRange<float> range(0.000001f, 60.0f);
  // The frequency is in degrees per tick, so lines per cycle are 360 / (value x ticks per line).
  // At 6 ticks, 0.9375 gives 360 / 5.625 = 64 lines. The lowest value of the range stands for a
  // cycle without end and shows as INF.
  const TLfoTiming oldTiming{6, false};
  const TLfoTiming newTiming{12, true};
  struct TShowCase {
    float mValue;
    TLfoTiming mTiming;
    const char* mText;
  };
  // Values show four significant digits, so the number of decimals shrinks as the number grows:
  // 1.000, 64.00, 640.0. At 12000 no decimals are left.
  const TShowCase shown[] = {
      {0.000001f, oldTiming, "INF LPC"},
      {60.0f, oldTiming, "1.000 LPC"},
      {60.0f, newTiming, "1.000 LPC"},
      {0.9375f, oldTiming, "64.00 LPC"},
      {0.09375f, oldTiming, "640.0 LPC"},
      {0.005f, oldTiming, "12000 LPC"},
  };
  for (const TShowCase& c : shown) {
    SCOPED_TRACE(c.mText);
    EXPECT_EQ(converter.ValueToString(c.mValue, range, c.mTiming).ToStdString(TString::kEncodingUtf8), c.mText);
  }
  struct TReadCase {
    const char16_t* mText;
    TLfoTiming mTiming;
    bool mRead;
    float mValue;
  };
  // "inf" counts in upper or lower case and anywhere in the text, and a unit after a number is
  // ignored. A negative number of lines gives the top of the range, 60. Text without a number is
  // refused.
  const TReadCase read[] = {
      {u"inf", oldTiming, true, 0.000001f},
      {u"xxInFyy", newTiming, true, 0.000001f},
      {u"64", oldTiming, true, 0.9375f},
      {u"64 lpc", oldTiming, true, 0.9375f},
      {u"1", newTiming, true, 60.0f},
      {u"-3", oldTiming, true, 60.0f},
      {u"fast", oldTiming, false, 7.0f},
  };
  for (const TReadCase& c : read) {
    SCOPED_TRACE(TString(c.mText).ToStdString(TString::kEncodingUtf8));
    // 7 is the expected value of no readable case, so finding it afterwards shows that refused
    // text leaves the caller's value untouched.
    float value = 7.0f;
    EXPECT_EQ(converter.StringToValue(value, TString(c.mText), range, c.mTiming), c.mRead);
    // The tolerance scales with the expected value. A fixed one wide enough for 60 would accept
    // almost anything for 0.000001.
    EXPECT_NEAR(value, c.mValue, c.mValue * 1e-4f);
  }
  // Without an engine the default is 64 lines per cycle at 6 ticks per line.
  EXPECT_FLOAT_EQ(lfo->Frequency().DefaultValue(), 0.9375f);
  // With the new timing the increment is scaled to the ticks per line: 60 x 6 / 12 = 30 degrees.
  // Twelve such ticks still cover 360 degrees, which is why 60 shows as 1.000 LPC in both timings
  // above.
  EXPECT_EQ(TLfoTiming(newTiming).PhaseIncrement(60.0), 30.0);
}

TEST_F(LfoDeviceTest, OldChunksInBothByteOrders) {
  struct TChunkCase {
    const char* mName;
    TChunkLayout mLayout;
    int mCut;
    bool mActive;
    bool mWritten;
    const char* mError;
  };
  // In order: the link's effect and parameter, then amplitude, offset, frequency and type. The
  // track is not part of the chunk, so the link's track stays at -1 in each case.
  const TChunkLayout fields = {TChunkField::Int32(2),       TChunkField::Int32(5),     TChunkField::Float(0.75f),
                               TChunkField::Float(-0.25f), TChunkField::Float(12.0f), TChunkField::Int32(7)};
  // The tagged form puts a name and the active byte in front of the same fields. The byte is 0
  // here, so an LFO that was read from it is inactive, while the untagged form leaves a new LFO
  // active.
  TChunkLayout tagged = {TChunkField::Name("LFO01"), TChunkField::Byte(0)};
  tagged.insert(tagged.end(), fields.begin(), fields.end());
  const TChunkCase cases[] = {
      {"tagged", tagged, 0, false, true, ""},
      {"without the tag", fields, 0, true, true, ""},
      // The active byte read from the tag stays; no parameter changes.
      {"tagged, cut", tagged, 2, false, false, "Unexpected end of file!"},
      {"without the tag, cut", fields, 3, true, false, "Unexpected end of file!"},
  };
  for (const TChunkOrder order : kChunkOrders) {
    for (const TChunkCase& c : cases) {
      SCOPED_TRACE(std::string(c.mName) + ", " + ChunkOrderName(order));
      const TPtr<TLfoDevice> lfo = NewLfo();
      // A cut ends the data before the last field is complete. The fields ahead of the cut could
      // be read, yet the checks below expect them at their defaults: values are applied only once
      // the whole chunk has been read.
      const TChunkReadResult result = ReadChunk(*lfo, c.mLayout, order, c.mCut);
      EXPECT_EQ(result.mError, c.mError);
      EXPECT_EQ(lfo->IsActive(), c.mActive);
      TMetaDeviceLink& link = lfo->Link(0);
      EXPECT_EQ(link.Effect().AudioValue().Value(), c.mWritten ? 2.0f : -1.0f);
      EXPECT_EQ(link.Parameter().AudioValue().Value(), c.mWritten ? 5.0f : -1.0f);
      EXPECT_EQ(link.Track().AudioValue().Value(), -1.0f);
      EXPECT_EQ(lfo->Amplitude().AudioValue().Value(), c.mWritten ? 0.75f : 0.5f);
      EXPECT_EQ(lfo->Offset().AudioValue().Value(), c.mWritten ? -0.25f : 0.0f);
      EXPECT_EQ(lfo->Frequency().AudioValue().Value(), c.mWritten ? 12.0f : lfo->Frequency().DefaultValue());
      // A type outside the waves is kept as read.
      EXPECT_EQ(lfo->Type().AudioValue().Value(), c.mWritten ? 7.0f : 0.0f);
      // A chunk read to its end switches the adjusted length off; after a failed read the default,
      // on, remains.
      EXPECT_EQ(lfo->mUseAdjustedEnvelopeLength.Value(), !c.mWritten);
    }
  }
}

TEST_F(LfoDeviceTest, WavesAreSentOncePerTickAndThePhaseAdvances) {
  const TPtr<TLfoDevice> lfo = NewLfo();
  const TPtr<TLfoDspDevice> dsp = NewLfoDsp(*lfo);
  // A quarter cycle per tick.
  SetAudio(lfo->Frequency(), 90.0f);
  SetAudio(lfo->Amplitude(), 1.0f);
  struct TWaveCase {
    int mType;
    std::vector<float> mValues;
  };
  // The sent value belongs to the phase before the tick moves it. At 90 degrees per tick the
  // phases are 0, 90, 180, 270 and 0 again, so the sine, scaled as 0.5 + 0.5 x sin, gives 0.5, 1,
  // 0.5, 0, 0.5.
  const TWaveCase cases[] = {
      {TLfoDevice::kSin, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f}},
      {TLfoDevice::kSaw, {0.0f, 0.25f, 0.5f, 0.75f, 0.0f}},
      // Low for the first half of the cycle.
      {TLfoDevice::kPulse, {0.0f, 0.0f, 1.0f, 1.0f, 0.0f}},
      // A type from an old file outside the waves sends nothing.
      {7, {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f}},
  };
  for (const TWaveCase& c : cases) {
    SCOPED_TRACE(c.mType);
    SetAudio(lfo->Type(), static_cast<float>(c.mType));
    // Each case starts at phase 0 again; otherwise it would begin where the five ticks of the case
    // before stopped, at 90 degrees.
    SetAudio(lfo->ResetParameter(), 0.0f);
    const std::vector<float> values = Ticks(*dsp, *lfo, 5);
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_NEAR(values[i], c.mValues[i], 1e-6f) << "tick " << i;
    }
    // Five ticks make 450 degrees, which wraps to 90. This holds for type 7 too: a type that sends
    // nothing still moves the phase.
    EXPECT_EQ(lfo->DisplayedPhase(), 90.0f);
  }
  // Amplitude 0 sends the middle plus the offset; amplitude 1 and offset 0.5 clamp at 1.
  SetAudio(lfo->Type(), TLfoDevice::kSin);
  SetAudio(lfo->Amplitude(), 0.0f);
  SetAudio(lfo->Offset(), 0.2f);
  // With amplitude 0 the phase has no influence, so no reset is needed first: 0.5 + 0.2 gives 0.7
  // at each tick.
  EXPECT_EQ(Ticks(*dsp, *lfo, 3), std::vector<float>(3, 0.7f));
  SetAudio(lfo->Amplitude(), 1.0f);
  SetAudio(lfo->Offset(), 0.5f);
  SetAudio(lfo->ResetParameter(), 0.0f);
  // At phases 0, 90 and 180 the sum is 1, 1.5 and 1, so the clamp acts on the second tick. A
  // fourth tick, at 270 degrees, would send 0.5.
  EXPECT_EQ(Ticks(*dsp, *lfo, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

TEST_F(LfoDeviceTest, ResetSetsThePhaseAndRandomDrawsAfterIt) {
  const TPtr<TLfoDevice> lfo = NewLfo();
  const TPtr<TLfoDspDevice> dsp = NewLfoDsp(*lfo);
  SetAudio(lfo->Frequency(), 1.0f);
  // A reset value counts in 256ths of a cycle: 64 / 256 x 360 = 90 degrees. It takes effect as
  // soon as the value is set, without waiting for a tick.
  SetAudio(lfo->ResetParameter(), 64.0f);
  EXPECT_DOUBLE_EQ(dsp->Phase(), 90.0);
  EXPECT_EQ(lfo->DisplayedPhase(), 90.0f);
  // The parameter rests unset again, so that the same value triggers once more.
  EXPECT_TRUE(lfo->ResetParameter().IsUnset());
  SetAudio(lfo->Amplitude(), 1.0f);
  EXPECT_FLOAT_EQ(Tick(*dsp, *lfo), 1.0f);
  // The tick above moved the phase on to 91 degrees, so being back at 90 proves that the repeated
  // value triggered again.
  SetAudio(lfo->ResetParameter(), 64.0f);
  EXPECT_DOUBLE_EQ(dsp->Phase(), 90.0);

  // "Random" draws at the first tick after construction, holds for 90 degrees of frequency,
  // and draws again at the first tick after a reset.
  const TPtr<TLfoDevice> random = NewLfo();
  const TPtr<TLfoDspDevice> randomDsp = NewLfoDsp(*random);
  SetAudio(random->Type(), TLfoDevice::kRandom);
  SetAudio(random->Amplitude(), 1.0f);
  SetAudio(random->Frequency(), 30.0f);
  const std::vector<float> values = Ticks(*randomDsp, *random, 4);
  // 30 degrees per tick: the counter reaches 90 again at the third tick.
  EXPECT_EQ(values[1], values[0]);
  // The comparison takes two draws to be different numbers; only the ticks at which a draw happens
  // are being tested.
  EXPECT_NE(values[2], values[1]);
  EXPECT_EQ(values[3], values[2]);
  SetAudio(random->ResetParameter(), 0.0f);
  EXPECT_NE(Tick(*randomDsp, *random), values[3]);
}

TEST_F(LfoDeviceTest, TheDefaultCustomEnvelopeRisesOverTheCycle) {
  const TPtr<TLfoDevice> lfo = NewLfo();
  const TPtr<TLfoDspDevice> dsp = NewLfoDsp(*lfo);
  SetAudio(lfo->Type(), TLfoDevice::kCustom);
  SetAudio(lfo->Amplitude(), 1.0f);
  struct TLengthCase {
    bool mAdjusted;
    int mSteps;
  };
  // The default envelope rises from 0 at step 0 to 1 at step 63. With the adjusted length the
  // cycle ends at that last point and has 63 steps; without it the cycle has the full 64, and step
  // 63 is played as a step of its own.
  for (const TLengthCase c : {TLengthCase{true, 63}, TLengthCase{false, 64}}) {
    SCOPED_TRACE(c.mAdjusted);
    lfo->mUseAdjustedEnvelopeLength = c.mAdjusted;
    // The change of length reaches the audio side through deferred work, so the queue has to run
    // before the first tick.
    PumpUntilIdle();
    // One envelope step per tick.
    SetAudio(lfo->Frequency(), static_cast<float>(360.0 / c.mSteps));
    SetAudio(lfo->ResetParameter(), 0.0f);
    const std::vector<float> values = Ticks(*dsp, *lfo, c.mSteps + 1);
    EXPECT_EQ(values[0], 0.0f);
    // Adjusted: a linear rise to 1 at the cycle's end; otherwise the last step holds 1.
    const float last = values[static_cast<std::size_t>(c.mSteps - 1)];
    EXPECT_NEAR(last, c.mAdjusted ? 62.0f / 63.0f : 1.0f, 1e-5f);
    EXPECT_NEAR(values[10], 10.0f / 63.0f, 1e-5f);
  }
  // One-shot: the phase stops at the end and the last value stays.
  lfo->mCustomEnvelopeOneShot = true;
  lfo->mUseAdjustedEnvelopeLength = true;
  PumpUntilIdle();
  SetAudio(lfo->Frequency(), 60.0f);
  SetAudio(lfo->ResetParameter(), 0.0f);
  const std::vector<float> values = Ticks(*dsp, *lfo, 10);
  // At 60 degrees per tick the phase gets to 360 after six ticks and stays there instead of
  // wrapping to 0, so later ticks keep sending the end value 1.
  EXPECT_DOUBLE_EQ(dsp->Phase(), 360.0);
  EXPECT_EQ(values[8], 1.0f);
  EXPECT_EQ(values[9], 1.0f);
}

TEST_F(LfoDeviceTest, EnvelopeEditsReachTheAudioSideBuiltAndTicksAllocateNothing) {
  const TPtr<TLfoDevice> lfo = NewLfo();
  const TPtr<TLfoDspDevice> dsp = NewLfoDsp(*lfo);
  SetAudio(lfo->Type(), TLfoDevice::kCustom);
  SetAudio(lfo->Amplitude(), 1.0f);
  // Both sides point at the same wave object from the start; the DSP device has no copy of its
  // own.
  EXPECT_EQ(dsp->CustomWave(), lfo->CustomWave().Get());
  lfo->CustomEnvelope().mPlayMode.SetEnumValue(TEnvelope::kPoints);
  lfo->CustomEnvelope().AddPoint(32, 0.5f);
  PumpUntilIdle();
  // The pointer is fetched again after the edits, as an edit gives the audio side a newly built
  // wave.
  const TLfoCustomWave* wave = dsp->CustomWave();
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave, lfo->CustomWave().Get());
  EXPECT_EQ(wave->PlayMode(), TEnvelope::kPoints);
  EXPECT_EQ(wave->Points().size(), 3u);
  // The table is already filled when the audio side gets the wave, so a tick has nothing to
  // render.
  EXPECT_FALSE(wave->Table().empty());
  // This is 180 degrees, or 32 of 64 steps. The ticks fall on the start, on step 32 with the added
  // point's 0.5, and on the start again.
  SetAudio(lfo->Frequency(), 360.0f / 64.0f * 32.0f);
  SetAudio(lfo->ResetParameter(), 0.0f);
  // The vector gets its full size before counting starts, so that storing the results inside the
  // loop allocates nothing.
  std::vector<float> values(4, -2.0f);
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Allocations are counted only while the thread is flagged real-time, so the flag covers just
    // the ticks, and the counter is compared with its earlier state.
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (float& value : values) {
      dsp->OnTick();
      value = lfo->Link(0).mCurrentOutputValue.load();
    }
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  // Points mode holds each point's value from its step on.
  EXPECT_EQ(values[0], 0.0f);
  EXPECT_EQ(values[1], 0.5f);
  EXPECT_EQ(values[2], 0.0f);
}

TEST_F(LfoDeviceTest, AnInactiveLfoSendsNothingShowsPhaseZeroAndKeepsItsPhase) {
  const TPtr<TLfoDevice> lfo = NewLfo();
  const TPtr<TLfoDspDevice> dsp = NewLfoDsp(*lfo);
  SetAudio(lfo->Frequency(), 10.0f);
  Ticks(*dsp, *lfo, 2);
  EXPECT_EQ(lfo->DisplayedPhase(), 20.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    lfo->SetActiveAudioValue(false);
  }
  // The switch is made on the audio side; the queue runs before the ticks so that the change has
  // settled.
  PumpUntilIdle();
  EXPECT_EQ(Ticks(*dsp, *lfo, 3), std::vector<float>(3, -1.0f));
  // The shown phase and the real one part here: the display goes to 0 while the DSP device keeps
  // its 20 degrees to go on from.
  EXPECT_EQ(lfo->DisplayedPhase(), 0.0f);
  EXPECT_DOUBLE_EQ(dsp->Phase(), 20.0);
}

TEST_F(LfoDeviceTest, AChainWithAnLfoOnItsDelayRendersAlikeOnEveryRunAndSlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "DelayDevice";
  setup.mBlocks = 24;
  setup.mConfigure = [](TFilterDevice& document) {
    auto& delay = static_cast<TDelayDevice&>(document);
    delay.LDelay().mValue = 20.0f;
    delay.RDelay().mValue = 30.0f;
    delay.LFeedback().mValue = 0.5f;
  };
  // Starts at -1, so a render that reported no count could not pass for one without allocations.
  int64_t allocations = -1;
  const std::vector<float> plain = RenderChains(setup, 0, &allocations);

  setup.mMetaTypeName = "LfoDevice";
  setup.mConfigureMeta = [](TFilterDevice& meta) {
    auto& lfo = static_cast<TLfoDevice&>(meta);
    // This Delay serves only to look up the index of its left delay parameter; the chains get
    // their own devices.
    const TPtr<TDelayDevice> delay(new TDelayDevice());
    // Track -1 stands for the track the LFO itself is on.
    lfo.Link(0).Track().mValue = -1.0f;
    lfo.Link(0).Effect().mValue = 1.0f;
    lfo.Link(0).Parameter().mValue = static_cast<float>(LfoParameterIndexIn(*delay, delay->LDelay()));
    lfo.Type().mValue = static_cast<float>(TLfoDevice::kSin);
    lfo.Amplitude().mValue = 0.01f;
    lfo.Frequency().mValue = 45.0f;
  };
  const std::vector<float> reference = RenderChains(setup, 0, &allocations);
  ASSERT_EQ(reference.size(), plain.size());
  EXPECT_EQ(allocations, 0);
  // The LFO moves the left line: the output is not the plain delay's.
  EXPECT_NE(std::memcmp(reference.data(), plain.data(), plain.size() * sizeof(float)), 0);
  // Zero slaves come up again on purpose: it repeats the reference run and shows that two equal
  // runs match. The comparison is of bytes, so even a difference in the last bit of a sample
  // fails.
  for (const int threads : {0, 2, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " slaves");
    const std::vector<float> rendered = RenderChains(setup, threads, &allocations);
    ASSERT_EQ(rendered.size(), reference.size());
    EXPECT_EQ(std::memcmp(rendered.data(), reference.data(), reference.size() * sizeof(float)), 0);
    EXPECT_EQ(allocations, 0);
  }
}

TEST_F(LfoDeviceTest, TheViewsEditorCallbacksNeedBoth) {
  const TPtr<TLfoDevice> lfo = NewLfo();
  EXPECT_FALSE(lfo->HasExternalEditor());
  bool visible = false;
  // With only the query callback there is nothing to show the editor with, so the device reports
  // no editor, and opening it has no effect.
  lfo->SetExternalEditorCallbacks([&] { return visible; }, nullptr);
  EXPECT_FALSE(lfo->HasExternalEditor());
  lfo->SetExternalEditorOpen(true);
  EXPECT_FALSE(visible);
  // Both callbacks work on the same flag, so opening through one is what the query through the
  // other sees.
  lfo->SetExternalEditorCallbacks([&] { return visible; }, [&](bool show) { visible = show; });
  EXPECT_TRUE(lfo->HasExternalEditor());
  lfo->SetExternalEditorOpen(true);
  EXPECT_TRUE(lfo->IsExternalEditorOpen());
}

// An LFO in a chain, aimed at a spy's "Amount" in the same chain.
class LfoChainTest : public MetaDspDeviceTestBase {
protected:
  TLfoDspDevice& AddLfo(TPlayerDspDeviceChain& chain) {
    // The fixture holds the document and the chain gets the DSP device. The link is aimed at
    // effect 1 of the LFO's own chain; a test with another target overwrites these values
    // afterwards.
    mLfos.emplace_back(new TLfoDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    auto* device = new TLfoDspDevice(mLfos.back().Get());
    chain.InsertDevice(device, chain.DeviceCount());
    TMetaDeviceLink& link = mLfos.back()->Link(0);
    link.Track().AudioValue().SetValue(-1.0f);
    link.Effect().AudioValue().SetValue(1.0f);
    link.Parameter().AudioValue().SetValue(static_cast<float>(TSpyDspDocument::kAmountIndex));
    return *device;
  }
  TLfoDevice& Lfo(int index) const { return *mLfos[static_cast<std::size_t>(index)]; }
  static void TickIn(TLfoDspDevice& dsp) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp.OnTick();
  }
  void TearDown() override {
    // The base class tears down first and the documents go after it, so they are still there while
    // the devices made from them are being removed.
    MetaDspDeviceTestBase::TearDown();
    mLfos.clear();
  }
  std::vector<TPtr<TLfoDevice>> mLfos;
};

TEST_F(LfoChainTest, EachTickSendsToTheTargetAndADelayedResetWaitsItsTicks) {
  TPlayerEngine::Instance()->SetTicksPerLine(6, false);
  TLfoDspDevice& dsp = AddLfo(Chain(1));
  TLfoDevice& lfo = Lfo(0);
  SetValue(lfo.Type(), TLfoDevice::kSaw);
  SetValue(lfo.Amplitude(), 1.0f);
  SetValue(lfo.Frequency(), 36.0f);
  TickIn(dsp);
  EXPECT_FLOAT_EQ(Amount(Spy(Chain(1), 1)), 0.0f);
  TickIn(dsp);
  EXPECT_FLOAT_EQ(Amount(Spy(Chain(1), 1)), 0.1f);
  EXPECT_FLOAT_EQ(lfo.Link(0).mCurrentInputValue.load(), 0.1f);

  // Half a line of delay at 6 ticks per line: a reset that comes with a tick (before its
  // OnTick) applies at the start of the third tick after that one.
  Chain(1).SetPendingLineDelay(128);
  // The pending delay applies to values set while it is in force, so it goes up just for the reset
  // and back to 0 right after. 128 / 256 of a line is 3 of its 6 ticks.
  SetValue(lfo.ResetParameter(), 64.0f);
  Chain(1).SetPendingLineDelay(0);
  // The parameter is unset at once although the reset itself is still waiting.
  EXPECT_TRUE(lfo.ResetParameter().IsUnset());
  std::vector<double> phases;
  for (int tick = 0; tick < 4; ++tick) {
    TickIn(dsp);
    phases.push_back(dsp.Phase());
  }
  // Two ticks have already brought the phase to 72. Three more give 108, 144 and 180; then the
  // reset sets 90 ahead of the fourth tick, which moves it on to 126.
  EXPECT_EQ(phases, (std::vector<double>{108.0, 144.0, 180.0, 126.0}));
}

// Records the frame of each tick, counted from the first block the test runs.
class TLfoTickFrameRecorder : public TDspDevice {
public:
  TLfoTickFrameRecorder(TFilterDevice* document, int blockSize) : TDspDevice(document, kControlOnly), mBlockSize(blockSize) {
    // Room is reserved up front so that recording a tick does not allocate on the audio side.
    mTickFrames.reserve(256);
  }
  void Process(float* left, float* right, int frames) override {}
  void OnTick() override {
    const TPlayerSongEngine& engine = *Engine();
    // The engine has already counted the running block when a tick arrives, hence the - 1: a tick
    // in the first block of the run gets block 0 plus its offset in it.
    mTickFrames.push_back(static_cast<int64_t>(engine.BlockCount() - 1 - mFirstBlock) * mBlockSize +
                          engine.mSamplesDoneInBlock);
  }
  uint64_t mFirstBlock = 0;
  int mBlockSize;
  std::vector<int64_t> mTickFrames;
};

// Records the frame at which each change of a parameter's audio value is applied.
struct TLfoAppliedValueRecorder : public TAudioObject {
  TLfoAppliedValueRecorder(const TPlayerEngine& engine, const TPlayerDspDeviceChain& chain, int blockSize)
      : mpEngine(&engine), mpChain(&chain), mBlockSize(blockSize) {
    mFrames.reserve(256);
    mValues.reserve(256);
  }
  void OnChanged(TObservable* observable, int code) {
    // A change is announced before and after it happens; taking only the second gives one entry
    // per change, with the new value in place.
    if (code == TObservable::kDidChange) {
      mFrames.push_back(static_cast<int64_t>(mpEngine->BlockCount() - 1 - mFirstBlock) * mBlockSize +
                        mpChain->CurrentSubBlockOffset());
      mValues.push_back(static_cast<TFilterDeviceParameter::TParameterAudioFloatObservable*>(observable)->Value());
    }
  }
  const TPlayerEngine* mpEngine;
  const TPlayerDspDeviceChain* mpChain;
  int mBlockSize;
  uint64_t mFirstBlock = 0;
  std::vector<int64_t> mFrames;
  std::vector<float> mValues;
};

TEST_F(LfoChainTest, EachTickLandsOnADelaysLineAtTheTicksFrameRoundedDownToSixteen) {
  constexpr int kBlock = 256;
  TPlayerEngine& engine = *TPlayerEngine::Instance();
  engine.SetTicksPerLine(6, false);
  TPlayerDspDeviceChain& chain = Chain(1);
  const TPtr<TDelayDevice> delay(new TDelayDevice());
  auto* ticks = new TLfoTickFrameRecorder(mpSpyDocument.Get(), kBlock);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    chain.InsertDevice(ticks, chain.DeviceCount());
    chain.InsertDevice(new TDelayDspDevice(delay.Get()), chain.DeviceCount());
  }
  // Taken before the LFO is appended, while the Delay is still the last device. The link needs
  // this index in place of the 1 that AddLfo sets.
  const int delayIndex = chain.DeviceCount() - 1;
  AddLfo(chain);
  TLfoDevice& lfo = Lfo(0);
  SetValue(lfo.Link(0).Effect(), static_cast<float>(delayIndex));
  SetValue(lfo.Link(0).Parameter(), static_cast<float>(LfoParameterIndexIn(*delay, delay->LDelay())));
  SetValue(lfo.Type(), TLfoDevice::kSaw);
  SetValue(lfo.Amplitude(), 1.0f);
  SetValue(lfo.Frequency(), 9.0f);
  engine.Mixer().mNeedsReplan = true;

  TLfoAppliedValueRecorder applied(engine, chain, kBlock);
  // Both recorders count from the same block, so their frames can be compared directly.
  ticks->mFirstBlock = applied.mFirstBlock = engine.BlockCount();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Attached after the set-up, so the values set above are not recorded. It has to be removed
    // before the recorder, a local object, goes away.
    delay->LDelay().AudioValue().AddNotifier(&applied, &TLfoAppliedValueRecorder::OnChanged);
  }
  TEngineTestChannels inputs(1, kBlock);
  TEngineTestChannels outputs(1, kBlock);
  for (int block = 0; block < 32; ++block) {
    ProcessBlock(engine, inputs, outputs, kBlock, nullptr);
  }
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    delay->LDelay().AudioValue().RemoveNotifier(&applied, &TLfoAppliedValueRecorder::OnChanged);
  }

  // Every tick sends a new saw value; each lands on the grid of 16 frames at or before its
  // tick, with the value the Delay's own parameter gives the sent fraction.
  ASSERT_GE(ticks->mTickFrames.size(), 6u);
  // One applied value per tick: none is lost, and none is sent twice.
  ASSERT_EQ(applied.mFrames.size(), ticks->mTickFrames.size());
  bool someTickOffTheGrid = false;
  const TPtr<TDelayDevice> scale(new TDelayDevice());
  for (std::size_t tick = 0; tick < ticks->mTickFrames.size(); ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    const int64_t frame = ticks->mTickFrames[tick];
    someTickOffTheGrid |= frame % 16 != 0;
    // The grid starts anew with each block. A tick at frame 300 is 44 frames into the block at
    // 256; 44 rounds down to 32, so the value lands at 288.
    EXPECT_EQ(applied.mFrames[tick], frame / kBlock * kBlock + (frame % kBlock) / 16 * 16);
    // The saw moves 9 degrees per tick, so tick 3 sends 27 / 360 = 0.075 and tick 40 is back at 0.
    const float sent = static_cast<float>(std::fmod(9.0 * static_cast<double>(tick), 360.0) / 360.0);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // A second Delay turns the fraction into its parameter's own range, so the test need not
      // repeat that mapping.
      scale->LDelay().SetAudioValueNormalized(sent);
    }
    EXPECT_FLOAT_EQ(applied.mValues[tick], scale->LDelay().AudioValue().Value());
  }
  // If each tick fell on a multiple of 16, the rounding above would never be put to the test.
  EXPECT_TRUE(someTickOffTheGrid) << "the tempo puts no tick between grid frames";
}

TEST_F(LfoChainTest, AnInactiveLfoLeavesItsTargetAlone) {
  TLfoDspDevice& dsp = AddLfo(Chain(2));
  TLfoDevice& lfo = Lfo(0);
  SetValue(lfo.Frequency(), 90.0f);
  const float before = Amount(Spy(Chain(2), 1));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    lfo.SetActiveAudioValue(false);
  }
  PumpUntilIdle();
  TickIn(dsp);
  TickIn(dsp);
  EXPECT_EQ(Amount(Spy(Chain(2), 1)), before);
  EXPECT_EQ(dsp.Phase(), 0.0);
}

TEST_F(LfoChainTest, AnLfoInASwitchedOffContainerSendsNothingAndStandsStill) {
  TPlayerEngine::Instance()->SetTicksPerLine(6, false);
  TSubChainDspDevice& container = AddSubChain(1, 2);
  TLfoDspDevice& dsp = AddLfo(*container.Chain(0));
  TLfoDevice& lfo = Lfo(0);
  // Inside a container the link's track picks one of its chains: the LFO sits in chain 0 and aims
  // at the first device of chain 1.
  SetValue(lfo.Link(0).Track(), 1.0f);
  SetValue(lfo.Link(0).Effect(), 0.0f);
  SetValue(lfo.Type(), TLfoDevice::kSaw);
  SetValue(lfo.Amplitude(), 1.0f);
  SetValue(lfo.Frequency(), 36.0f);
  TickIn(dsp);
  TickIn(dsp);
  TDspDevice& target = Spy(*container.Chain(1), 0);
  EXPECT_FLOAT_EQ(Amount(target), 0.1f);

  SetValue(*container.Document()->IsActiveParameter(), 0.0f);
  TickIn(dsp);
  TickIn(dsp);
  EXPECT_FLOAT_EQ(Amount(target), 0.1f);
  EXPECT_EQ(lfo.DisplayedPhase(), 0.0f);
  // Two ticks of 36 degrees made 72 before the switch, and the two ticks while switched off added
  // nothing.
  EXPECT_DOUBLE_EQ(dsp.Phase(), 72.0);

  SetValue(*container.Document()->IsActiveParameter(), 1.0f);
  TickIn(dsp);
  // Switched on again, the saw goes on from 72 degrees: 72 / 360 = 0.2.
  EXPECT_FLOAT_EQ(Amount(target), 0.2f);
}

}  // namespace
