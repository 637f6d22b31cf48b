// The stepper view's play cursors, from notes played through the real engine: each voice's
// cursor on the step it plays (two notes, two steps), drawn in the steps' editor, gone after the
// notes' release and while the device is bypassed, and the engine's blocks allocating nothing
// while they show the steps.

#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "tests/views/modulation/ModulationPlayCursorTestSupport.h"
#include "views/modulation/SampleStepperModulationDeviceView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class StepperPlayCursorTest : public ModulationPlayCursorTest {
protected:
  static constexpr int kSteps = 8;
  static constexpr int kStepAmount = 3;

  void SetUp() override {
    ModulationPlayCursorTest::SetUp();
    mDevice = &NewModulation<TSampleStepperModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
    TEnvelope& steps = mDevice->Envelope();
    steps.mLength = kSteps;
    steps.DeleteAllPoints();
    for (int step = 0; step < kSteps; ++step) {
      steps.AddPoint(step, 0.5f);
    }
    mDevice->mStepAmount = kStepAmount;
    mSong->ClearUndoHistory();
    PumpUntilIdle();
    mView = &ShowView<TSampleStepperModulationDeviceView>(*mDevice);
  }
  void TearDown() override {
    mView = nullptr;
    ModulationPlayCursorTest::TearDown();
  }

  TEnvelopeGraphView& Graph() const { return *mView->EnvelopeEditor()->GraphAt(0); }
  std::vector<float> CursorSteps() const {
    std::vector<float> steps;
    for (const TEnvelopePlayMarker& marker : Graph().mPlayMarkers) {
      EXPECT_EQ(marker.mKind, 0);
      steps.push_back(marker.mTime);
    }
    std::sort(steps.begin(), steps.end());
    return steps;
  }

  TSampleStepperModulationDevice* mDevice = nullptr;
  TSampleStepperModulationDeviceView* mView = nullptr;
};

TEST_F(StepperPlayCursorTest, EachVoiceDrawsItsCursorOnItsStepUntilItsRelease) {
  LookAtCursors();
  EXPECT_TRUE(Graph().mPlayMarkers.empty());

  // The first note plays the first step; the next one steps on by the amount.
  NoteOn(0, 60);
  PlayBlocks(4);
  LookAtCursors();
  EXPECT_EQ(CursorSteps(), (std::vector<float>{0.0f}));
  EXPECT_EQ(CursorColumn(Graph(), 0.0), FullColumn(Graph()));
  EXPECT_EQ(CursorColumn(Graph(), kStepAmount).find('#'), std::string::npos);

  NoteOn(1, 64);
  PlayBlocks(4);
  LookAtCursors();
  EXPECT_EQ(CursorSteps(), (std::vector<float>{0.0f, float(kStepAmount)})) << "the held voice keeps its step";
  EXPECT_EQ(CursorColumn(Graph(), 0.0), FullColumn(Graph()));
  EXPECT_EQ(CursorColumn(Graph(), kStepAmount), FullColumn(Graph()));

  NoteOff(0);
  NoteOff(1);
  const int blocks = PlayUntilNoCursor(Graph(), 400);
  EXPECT_TRUE(Graph().mPlayMarkers.empty()) << "the released voices stopped";
  EXPECT_LT(blocks, 100) << "the release, not the looped sample, ended the voices";
  EXPECT_EQ(CursorColumn(Graph(), 0.0).find('#'), std::string::npos);
  EXPECT_EQ(CursorColumn(Graph(), kStepAmount).find('#'), std::string::npos);

  // The next note is two amounts on.
  NoteOn(0, 60);
  PlayBlocks(4);
  LookAtCursors();
  EXPECT_EQ(CursorSteps(), (std::vector<float>{float(2 * kStepAmount)}));
  EXPECT_EQ(CursorColumn(Graph(), 2 * kStepAmount), FullColumn(Graph()));
}

TEST_F(StepperPlayCursorTest, ABypassedStepperShowsNoCursor) {
  NoteOn(0, 60);
  PlayBlocks(4);
  LookAtCursors();
  ASSERT_EQ(Graph().mPlayMarkers.size(), 1u);
  mDevice->IsActiveParameter()->mValue.SetValue(0.0f);
  LookAtCursors();
  EXPECT_TRUE(Graph().mPlayMarkers.empty());
  EXPECT_EQ(CursorColumn(Graph(), 0.0).find('#'), std::string::npos);
  mDevice->IsActiveParameter()->mValue.SetValue(1.0f);
  LookAtCursors();
  EXPECT_EQ(Graph().mPlayMarkers.size(), 1u);
}

}  // namespace
