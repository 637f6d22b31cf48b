// The legacy modulation view's play cursors, from a note played through the real engine: the
// voice's envelope position (in modulation ticks) drawn in the envelope editor, moving on,
// gone after the note's release fade, none while the envelope is switched off or at a target
// that shows no envelope, and the engine's blocks allocating nothing while they show it.

#include "model/devices/Envelope.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "tests/views/modulation/ModulationPlayCursorTestSupport.h"
#include "views/modulation/SampleCompatibilityModulationDeviceView.h"

#include <string>

namespace {

class LegacyPlayCursorTest : public ModulationPlayCursorTest {
protected:
  static constexpr int kLength = 1000;
  static constexpr int kBlocksPlayed = 40;

  void SetUp() override {
    ModulationPlayCursorTest::SetUp();
    mFrame->SetSize(800, 300);
  }
  void TearDown() override {
    mView = nullptr;
    ModulationPlayCursorTest::TearDown();
  }
  void ShowLegacy(int target) {
    mDevice = &NewModulation<TSampleCompatibilityModulationDevice>(target);
    mDevice->mEnvelopeIsActive = true;
    TEnvelope& envelope = mDevice->Envelope();
    envelope.mLength = kLength;
    envelope.DeleteAllPoints();
    envelope.AddPoint(0, 1.0f);
    envelope.AddPoint(kLength - 1, 1.0f);
    mDevice->mEnvelopeSustainIsActive = false;
    mDevice->EnvelopeDecay().mValue = 4095.0f;
    mSong->ClearUndoHistory();
    PumpUntilIdle();
    mView = &ShowView<TSampleCompatibilityModulationDeviceView>(*mDevice);
  }
  TEnvelopeGraphView& Graph() const { return *mView->EnvelopeEditor()->GraphAt(0); }
  // The legacy envelope's modulation ticks in the blocks, by the playing song's timing.
  double TicksIn(int blocks) const {
    const TPlayerSong& song = mEngine->PlayerSong();
    const double ticksPerLine = TPlayerSampleModulationState::ModulationTicksPerLineFor(
        song.PlaybackEngineVersion(), song.CurrentLinesPerBeat(), song.CurrentTicksPerLine(), true);
    return double(blocks) * kPreviewFrames * ticksPerLine / song.SamplesPerLine();
  }

  TSampleCompatibilityModulationDevice* mDevice = nullptr;
  TSampleCompatibilityModulationDeviceView* mView = nullptr;
};

TEST_F(LegacyPlayCursorTest, APlayingNoteDrawsItsCursorWhereTheVoiceIsUntilItsRelease) {
  ShowLegacy(TInstrumentTypes::kModulationTargetVolume);
  LookAtCursors();
  EXPECT_TRUE(Graph().mPlayMarkers.empty());
  NoteOn(0, 60);
  PlayBlocks(kBlocksPlayed);
  LookAtCursors();
  ASSERT_EQ(Graph().mPlayMarkers.size(), 1u);
  const TEnvelopePlayMarker cursor = Graph().mPlayMarkers[0];
  EXPECT_EQ(cursor.mKind, 0);
  const double played = TicksIn(kBlocksPlayed);
  ASSERT_GT(played, 4.0) << "the test plays long enough to see the cursor move";
  // To the tick the position is quantised on.
  EXPECT_NEAR(cursor.mTime, played, 1.5);
  EXPECT_EQ(CursorColumn(Graph(), cursor.mTime), FullColumn(Graph()));
  PlayBlocks(kBlocksPlayed);
  LookAtCursors();
  ASSERT_EQ(Graph().mPlayMarkers.size(), 1u);
  EXPECT_NEAR(Graph().mPlayMarkers[0].mTime, 2.0 * played, 1.5);
  EXPECT_EQ(CursorColumn(Graph(), cursor.mTime).find('#'), std::string::npos) << "the old place is drawn anew";

  NoteOff(0);
  const double released = Graph().mPlayMarkers[0].mTime;
  const int blocks = PlayUntilNoCursor(Graph(), 400);
  EXPECT_TRUE(Graph().mPlayMarkers.empty()) << "the released voice faded out and stopped";
  EXPECT_LT(blocks, 100) << "the release, not the looped sample, ended the voice";
  EXPECT_EQ(CursorColumn(Graph(), released).find('#'), std::string::npos);
}

TEST_F(LegacyPlayCursorTest, AnEnvelopeSwitchedOffShowsNoCursorUntilItIsOnAgain) {
  ShowLegacy(TInstrumentTypes::kModulationTargetPitch);
  NoteOn(0, 60);
  PlayBlocks(kBlocksPlayed);
  LookAtCursors();
  ASSERT_EQ(Graph().mPlayMarkers.size(), 1u);

  mDevice->mEnvelopeIsActive = false;
  PumpUntilIdle();
  PlayBlocks(2);
  LookAtCursors();
  EXPECT_TRUE(Graph().mPlayMarkers.empty()) << "the voice no longer runs the envelope";

  mDevice->mEnvelopeIsActive = true;
  PumpUntilIdle();
  PlayBlocks(2);
  LookAtCursors();
  EXPECT_EQ(Graph().mPlayMarkers.size(), 1u);
}

TEST_F(LegacyPlayCursorTest, ATargetWithoutAnEnvelopeShowsNoCursor) {
  ShowLegacy(TInstrumentTypes::kModulationTargetDrive);
  NoteOn(0, 60);
  PlayBlocks(kBlocksPlayed);
  LookAtCursors();
  EXPECT_TRUE(Graph().mPlayMarkers.empty());
}

}  // namespace
