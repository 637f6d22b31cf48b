/*
 * Checks how the Envelope and Stepper modulation devices fill, clamp, rescale and reset their
 * envelopes. An Envelope device gets its curve when it enters the set at a target: an empty
 * envelope takes that target's template, while one that already has points keeps them. Later
 * changes of length pull the sustain and loop positions along, and a reset goes back to the
 * target's curve. The templates are shared and live from the first Envelope device to the last, so
 * the test that counts builds needs no other such device alive.
 */
#include "model/devices/Envelope.h"
#include "model/modulation/ModulationEnvelopeTemplates.h"
#include "model/modulation/SampleModulationDeviceNonContinousParameter.h"
#include "tests/model/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TEnvelopeDeviceTest = ModulationTest;

// Leaves out the third value given to AddPoint, so comparisons made through this cover time and
// value alone.
std::vector<std::pair<int, float>> EnvelopePoints(const TEnvelope& envelope) {
  std::vector<std::pair<int, float>> points;
  for (int i = 0; i < envelope.PointCount(); ++i) {
    points.emplace_back(envelope.PointAt(i).mTime, envelope.PointAt(i).mValue);
  }
  return points;
}

std::vector<int> EnvelopeTimes(const TEnvelope& envelope) {
  std::vector<int> times;
  for (const auto& point : EnvelopePoints(envelope)) {
    times.push_back(point.first);
  }
  return times;
}

// An editor view's two callbacks.
struct TEnvelopeEditorProbe {
  bool mVisible = false;
  std::vector<bool> mCommands;
  static bool Query(void* context) { return static_cast<TEnvelopeEditorProbe*>(context)->mVisible; }
  static void Command(void* context, bool visible) {
    auto* probe = static_cast<TEnvelopeEditorProbe*>(context);
    probe->mCommands.push_back(visible);
    // Stores the requested state so that the next Query answers with it.
    probe->mVisible = visible;
  }
};

}  // namespace

TEST_F(TEnvelopeDeviceTest, EachTargetGivesAnEmptyEnvelopeItsCurve) {
  struct TTemplateCase {
    int mTarget;
    int mLength;
    TEnvelope::TPlayMode mPlayMode;
    std::vector<int> mTimes;
    bool mBipolar;
  };
  // The length is one more than the end of the curve's span: 768 + 1 for volume and 512 + 1 for
  // the others, even where the last point sits at 128 or 0. The checks below derive polarity and
  // operator from the last column: bipolar adds, unipolar multiplies.
  const std::vector<TTemplateCase> cases{
      {kVolume, 769, TEnvelope::kLines, {0, 128, 256, 512, 768}, false},
      {kPanning, 513, TEnvelope::kCurves, {0, 128, 170, 512}, true},
      {kPitch, 513, TEnvelope::kCurves, {0, 21, 128}, true},
      {kCutoff, 513, TEnvelope::kCurves, {0}, false},
      {kResonance, 513, TEnvelope::kCurves, {0}, false},
      {kDrive, 513, TEnvelope::kCurves, {0}, false},
  };
  for (const TTemplateCase& testCase : cases) {
    SCOPED_TRACE(testCase.mTarget);
    auto* device =
        static_cast<TSampleEnvelopeModulationDevice*>(AddAt(*mpSet, u"Envelope", testCase.mTarget, "e"));
    const TEnvelope& envelope = device->Envelope();
    EXPECT_EQ(envelope.mLength.Value(), testCase.mLength);
    EXPECT_EQ(envelope.mPlayMode.Value(), testCase.mPlayMode);
    EXPECT_EQ(EnvelopeTimes(envelope), testCase.mTimes);
    EXPECT_EQ(device->mBipolar.Value(), testCase.mBipolar);
    EXPECT_EQ(envelope.mPolarity.Value(), testCase.mBipolar ? TEnvelope::kBipolar : TEnvelope::kUnipolar);
    EXPECT_EQ(device->mOperator.Value(), testCase.mBipolar ? TInstrumentTypes::kModulationOperatorAdd
                                                           : TInstrumentTypes::kModulationOperatorMultiply);
    EXPECT_EQ(device->mSustainIsActive.Value(), testCase.mTarget == kVolume);
    EXPECT_EQ(device->mSustainPos.Value(), testCase.mTarget == kVolume ? 512 : 0);
  }
  const auto* volume = static_cast<TSampleEnvelopeModulationDevice*>(mpSet->NthDeviceOfTarget(0, kVolume));
  // Full level up to 128, a fall to 0.4 at 256, held to the sustain position 512, then down to
  // zero at 768.
  EXPECT_EQ(EnvelopePoints(volume->Envelope()),
            (std::vector<std::pair<int, float>>{{0, 1.0f}, {128, 1.0f}, {256, 0.4f}, {512, 0.4f}, {768, 0.0f}}));
}

TEST_F(TEnvelopeDeviceTest, AnEnvelopeWithPointsKeepsThemButTakesThePitchSettings) {
  for (const int target : {kCutoff, kPitch}) {
    SCOPED_TRACE(target);
    const TPtr<TSampleEnvelopeModulationDevice> device(new TSampleEnvelopeModulationDevice());
    // The point has to be there before the insertion, because that is when an empty envelope would
    // take the template.
    device->Envelope().AddPoint(3, 0.25f, 0.0f);
    mpSet->InsertDeviceAtTarget(device.Get(), target);
    EXPECT_EQ(EnvelopeTimes(device->Envelope()), std::vector<int>{3});
    EXPECT_EQ(device->Envelope().mLength.Value(), 513);
    EXPECT_EQ(device->mBipolar.Value(), target == kPitch);
  }
}

TEST_F(TEnvelopeDeviceTest, SustainAndLoopStayInsideTheEnvelope) {
  auto* device = static_cast<TSampleEnvelopeModulationDevice*>(AddAt(*mpSet, u"Envelope", kVolume, "e"));
  EXPECT_EQ(device->mLoopStart.Value(), 0);
  EXPECT_EQ(device->mLoopEnd.Value(), 71);
  // The last position is length - 1. The sustain at 512 drops to 99, while the loop end 71 still
  // fits and stays; at length 50 both land on 49.
  device->Envelope().mLength = 100;
  EXPECT_EQ(device->mSustainPos.Value(), 99);
  EXPECT_EQ(device->mLoopStart.Value(), 0);
  EXPECT_EQ(device->mLoopEnd.Value(), 71);
  device->Envelope().mLength = 50;
  EXPECT_EQ(device->mSustainPos.Value(), 49);
  EXPECT_EQ(device->mLoopEnd.Value(), 49);
  // 60 lies past the coming last position 39. The end goes to 39 and the start to 38, which keeps
  // the start below the end.
  device->mLoopStart = 60;
  device->Envelope().mLength = 40;
  EXPECT_EQ(device->mLoopStart.Value(), 38);
  EXPECT_EQ(device->mLoopEnd.Value(), 39);
  // A loop end below its start is lifted behind it.
  device->mLoopEnd = 2;
  device->mLoopStart = 10;
  device->Envelope().mLength = 30;
  EXPECT_EQ(device->mLoopEnd.Value(), 11);
}

TEST_F(TEnvelopeDeviceTest, TempoSyncStretchesTheCurveAndItsPositions) {
  const TPtr<TSampleEnvelopeModulationDevice> device(new TSampleEnvelopeModulationDevice());
  device->Envelope().AddPoint(0, 1.0f, 0.0f);
  device->Envelope().AddPoint(512, 0.5f, 0.0f);
  device->mLoopEnd = 100;
  device->mSustainPos = 300;
  mpSet->InsertDeviceAtTarget(device.Get(), kCutoff);
  device->SetTempoSynced(true);
  // The positions shrink by a common factor of about 0.512: 512 gives 262.1, 300 gives 153.6 and
  // 100 gives 51.2, each rounded to the nearest position.
  EXPECT_EQ(EnvelopeTimes(device->Envelope()), (std::vector<int>{0, 262}));
  EXPECT_EQ(device->Envelope().mLength.Value(), 263);
  EXPECT_EQ(device->mSustainPos.Value(), 154);
  EXPECT_EQ(device->mLoopEnd.Value(), 51);
  device->SetTempoSynced(false);
  // The points return exactly, but the length does not: 263 / 0.512 is about 513.7, so it comes
  // back as 514 instead of the earlier 513.
  EXPECT_EQ(device->Envelope().mLength.Value(), 514);
  EXPECT_EQ(EnvelopeTimes(device->Envelope()), (std::vector<int>{0, 512}));
}

TEST_F(TEnvelopeDeviceTest, ResettingRestoresTheTargetsCurve) {
  auto* device = static_cast<TSampleEnvelopeModulationDevice*>(AddAt(*mpSet, u"Envelope", kPitch, "e"));
  device->Envelope().AddPoint(300, 0.9f, 0.0f);
  device->mLoopMode.SetEnumValue(TAudioTypes::kLoopModePingPong);
  device->mLoopEnd = 20;
  device->ResetPropertiesToDefaults();
  EXPECT_EQ(EnvelopeTimes(device->Envelope()), (std::vector<int>{0, 21, 128}));
  EXPECT_EQ(device->mLoopMode.Value(), TAudioTypes::kLoopModeOff);
  EXPECT_EQ(device->mLoopEnd.Value(), 71);
  EXPECT_TRUE(device->mBipolar.Value());
}

TEST_F(TEnvelopeDeviceTest, ReadingADocumentReplacesTheDefaultPoints) {
  const TPtr<TSampleEnvelopeModulationDevice> source(new TSampleEnvelopeModulationDevice());
  source->Envelope().AddPoint(7, 0.5f, 0.0f);
  auto* target = static_cast<TSampleEnvelopeModulationDevice*>(AddAt(*mpSet, u"Envelope", kVolume, "e"));
  ASSERT_EQ(target->Envelope().PointCount(), 5);
  // The source was never in a set, so it has one point and length 513. The target's five points
  // and length 769 must be replaced, not merged.
  LoadText(*target, SavedText(*source, 0));
  EXPECT_EQ(EnvelopeTimes(target->Envelope()), std::vector<int>{7});
  EXPECT_EQ(target->Envelope().mLength.Value(), 513);
}

TEST_F(TEnvelopeDeviceTest, TheExternalEditorGoesThroughTheViewsCallbacks) {
  auto* device = static_cast<TSampleEnvelopeModulationDevice*>(AddAt(*mpSet, u"Envelope", kVolume, "e"));
  EXPECT_FALSE(device->HasExternalEditor());
  EXPECT_FALSE(device->IsExternalEditorOpen());
  device->SetExternalEditorOpen(true);
  TEnvelopeEditorProbe probe;
  device->EditorHooks().Install(&TEnvelopeEditorProbe::Query, &probe, &TEnvelopeEditorProbe::Command, &probe);
  EXPECT_TRUE(device->HasExternalEditor());
  device->SetExternalEditorOpen(true);
  EXPECT_TRUE(device->IsExternalEditorOpen());
  // The answer turns false although the probe's own mVisible is still true. The hooks are cleared
  // before the probe goes out of scope, since the device stays in the set.
  device->EditorHooks().Clear();
  EXPECT_FALSE(device->IsExternalEditorOpen());
  // One entry: the request made before Install was neither delivered nor replayed, and Clear sent
  // no closing command.
  EXPECT_EQ(probe.mCommands, std::vector<bool>{true});
}

TEST_F(TEnvelopeDeviceTest, AStepperStartsWithTheEightStepRamp) {
  auto* stepper = static_cast<TSampleStepperModulationDevice*>(AddAt(*mpSet, u"Stepper", kDrive, "s"));
  std::vector<std::pair<int, float>> ramp;
  for (int i = 0; i < 8; ++i) {
    ramp.emplace_back(i, static_cast<float>(i) / 7.0f);
  }
  EXPECT_EQ(EnvelopePoints(stepper->Envelope()), ramp);
  EXPECT_EQ(stepper->Envelope().mPlayMode.Value(), TEnvelope::kPoints);
  EXPECT_EQ(stepper->Envelope().mLength.Value(), 8);
  EXPECT_EQ(stepper->Reset().Flags(), 12);
  EXPECT_FALSE(stepper->HasTempoSync());

  stepper->Envelope().DeleteAllPoints();
  stepper->Envelope().AddPoint(2, 0.3f, 0.0f);
  stepper->mStepAmount = 3;
  stepper->mBipolar = true;
  EXPECT_EQ(stepper->Envelope().mPolarity.Value(), TEnvelope::kBipolar);
  // The reset has to undo the replaced points, the step amount and the polarity, which reached the
  // envelope through mBipolar.
  stepper->ResetPropertiesToDefaults();
  EXPECT_EQ(EnvelopePoints(stepper->Envelope()), ramp);
  EXPECT_EQ(stepper->mStepAmount.Value(), 1);
  EXPECT_EQ(stepper->Envelope().mPolarity.Value(), TEnvelope::kUnipolar);
}

TEST_F(TEnvelopeDeviceTest, TemplatesAreBuiltForTheFirstDeviceAndReleasedWithTheLast) {
  // The counter may already stand above zero from earlier tests, so the check is on the
  // difference: two devices, one build.
  const int builtBefore = TSampleEnvelopeModulationDevice::Templates().BuildCount();
  {
    const TPtr<TSampleEnvelopeModulationDevice> first(new TSampleEnvelopeModulationDevice());
    const TPtr<TSampleEnvelopeModulationDevice> second(new TSampleEnvelopeModulationDevice());
    EXPECT_NE(TSampleEnvelopeModulationDevice::Templates().Template(0), nullptr);
  }
  // The fixture's set holds no Envelope device: the last one released the templates.
  EXPECT_EQ(TSampleEnvelopeModulationDevice::Templates().Template(0), nullptr);
  EXPECT_EQ(TSampleEnvelopeModulationDevice::Templates().BuildCount(), builtBefore + 1);
}
