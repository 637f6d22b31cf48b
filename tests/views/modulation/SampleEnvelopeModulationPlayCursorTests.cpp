// The envelope modulation view's play cursors, from a note played through the real engine:
// the voice's envelope position drawn as a cursor in the envelope editor, gone after the
// note's release, none while the device is bypassed or its set is not the selected one, and
// the engine's blocks allocating nothing while they show the positions.

#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "tests/views/modulation/ModulationPlayCursorTestSupport.h"
#include "views/modulation/SampleEnvelopeModulationDeviceView.h"

#include <cmath>
#include <string>

namespace {

class EnvelopePlayCursorTest : public ModulationPlayCursorTest {
protected:
  static constexpr int kLengthMs = 1000;
  // Blocks of kPreviewFrames played before the cursor is looked at: about 58 ms.
  static constexpr int kBlocksPlayed = 10;

  void SetUp() override {
    ModulationPlayCursorTest::SetUp();
    mDevice = &NewModulation<TSampleEnvelopeModulationDevice>();
    mDevice->SetTempoSynced(false);
    TEnvelope& envelope = mDevice->Envelope();
    envelope.mLength = kLengthMs;
    envelope.DeleteAllPoints();
    envelope.AddPoint(0, 1.0f);
    envelope.AddPoint(kLengthMs - 1, 1.0f);
    mDevice->mSustainIsActive = false;
    mDevice->Decay().mValue = float(TSampleEnvelopeModulationDeviceView::kMaxDecay);
    mSong->ClearUndoHistory();
    PumpUntilIdle();
    mView = &ShowView<TSampleEnvelopeModulationDeviceView>(*mDevice);
  }
  void TearDown() override {
    mView = nullptr;
    ModulationPlayCursorTest::TearDown();
  }

  TEnvelopeGraphView& Graph() const { return *mView->EnvelopeEditor()->GraphAt(0); }
  void NoteOn() { ModulationPlayCursorTest::NoteOn(0, 60); }
  std::string CursorColumn(double time) { return ModulationPlayCursorTest::CursorColumn(Graph(), time); }

  TSampleEnvelopeModulationDevice* mDevice = nullptr;
  TSampleEnvelopeModulationDeviceView* mView = nullptr;
};

TEST_F(EnvelopePlayCursorTest, APlayingNoteDrawsItsCursorWhereTheVoiceIsUntilItsRelease) {
  LookAtCursors();
  EXPECT_TRUE(Graph().mPlayMarkers.empty());
  NoteOn();
  PlayBlocks(kBlocksPlayed);
  LookAtCursors();
  ASSERT_EQ(Graph().mPlayMarkers.size(), 1u);
  const TEnvelopePlayMarker cursor = Graph().mPlayMarkers[0];
  EXPECT_EQ(cursor.mKind, 0);
  // Milliseconds played, to a few modulation ticks.
  const double played = kBlocksPlayed * kPreviewFrames * 1000.0 / 44100.0;
  EXPECT_NEAR(cursor.mTime, played, 5.0);
  EXPECT_EQ(CursorColumn(cursor.mTime), std::string(size_t(Graph().ValueAxisLength()), '#'));

  // The cursor moves on with the voice.
  PlayBlocks(kBlocksPlayed);
  LookAtCursors();
  ASSERT_EQ(Graph().mPlayMarkers.size(), 1u);
  EXPECT_NEAR(Graph().mPlayMarkers[0].mTime, 2.0 * played, 5.0);
  EXPECT_EQ(CursorColumn(cursor.mTime).find('#'), std::string::npos) << "the old place is drawn anew";

  NoteOff(0);
  const double released = Graph().mPlayMarkers[0].mTime;
  const int blocks = PlayUntilNoCursor(Graph(), 400);
  EXPECT_TRUE(Graph().mPlayMarkers.empty()) << "the released voice faded out and stopped";
  EXPECT_LT(blocks, 100) << "the release, not the looped sample, ended the voice";
  EXPECT_EQ(CursorColumn(released).find('#'), std::string::npos);
}

TEST_F(EnvelopePlayCursorTest, ABypassedDeviceOrAnotherSelectedSetShowsNoCursor) {
  NoteOn();
  PlayBlocks(kBlocksPlayed);
  LookAtCursors();
  ASSERT_EQ(Graph().mPlayMarkers.size(), 1u);

  mDevice->IsActiveParameter()->mValue.SetValue(0.0f);
  LookAtCursors();
  EXPECT_TRUE(Graph().mPlayMarkers.empty());
  mDevice->IsActiveParameter()->mValue.SetValue(1.0f);
  LookAtCursors();
  EXPECT_EQ(Graph().mPlayMarkers.size(), 1u);

  // A second set takes the selection: its editor is not in front, whatever plays.
  const TPtr<TSampleModulationSet> other(new TSampleModulationSet());
  Generator().ModulationSets().AppendNode(other.Get());
  Generator().SelectModulationSet(1);
  LookAtCursors();
  EXPECT_TRUE(Graph().mPlayMarkers.empty());
  Generator().SelectModulationSet(0);
  LookAtCursors();
  EXPECT_EQ(Graph().mPlayMarkers.size(), 1u);
}

}  // namespace
