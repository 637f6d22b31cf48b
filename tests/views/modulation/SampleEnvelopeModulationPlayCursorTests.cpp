// The envelope modulation view's play cursors, from a note played through the real engine:
// the voice's envelope position drawn as a cursor in the envelope editor, gone after the
// note's release, none while the device is bypassed or its set is not the selected one, and
// the engine's blocks allocating nothing while they show the positions.

#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "tests/support/AllocationTrap.h"
#include "tests/views/modulation/ModulationPreviewTestSupport.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"
#include "views/modulation/SampleEnvelopeModulationDeviceView.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <cmath>
#include <string>

namespace {

class TCursorTestPlace : public TEmbeddedEnvelopeEditorView {
public:
  void OnEditorShown() override {}
  void OnEditorClosed() override {}
};

class EnvelopePlayCursorTest : public SampleModulationPreviewViewTest {
protected:
  static constexpr int kLengthMs = 1000;
  // Blocks of kPreviewFrames played before the cursor is looked at: about 58 ms.
  static constexpr int kBlocksPlayed = 10;

  void SetUp() override {
    SampleModulationPreviewViewTest::SetUp();
    TInstrumentEditorPrefs::CreateInstance()->OnCreated();
    mPlace = new TCursorTestPlace();
    mPlace->SetSize(400, 120);
    TExternalEnvelopeView::CreateInstance()->SetEmbeddedView(mPlace.Get());
    // A sample that loops: only the note's release ends its voice.
    Generator().Samples().At(0)->mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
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
    TExternalEnvelopeView::DestroyInstance();
    mPlace = nullptr;
    TInstrumentEditorPrefs::DestroyInstance();
    SampleModulationPreviewViewTest::TearDown();
  }

  TEnvelopeGraphView& Graph() const { return *mView->EnvelopeEditor()->GraphAt(0); }
  // Frames pass in the frame's timer: the graph asks for the cursors.
  void LookAtCursors() {
    for (int frame = 0; frame < 3; ++frame) {
      TickGuiTimers(20);
    }
  }
  // The engine's blocks run as on the audio thread, allocating nothing.
  void PlayBlocks(int blocks) {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    Render(blocks);
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
  void NoteOn() {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mEngine->PlayerSong().TriggerNoteOn(0, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
  }
  // The column of the graph at the time, top to bottom: '#' in the play cursor's colour.
  std::string CursorColumn(double time) {
    const TPtr<TSurface> surface = Paint();
    const TColor play = mColours->mAutomation_Marker_Play.Value();
    std::string column;
    const int x = Graph().TimeToPixel(time);
    for (int y = Graph().ValueOrigin(); y < Graph().ValueOrigin() + Graph().ValueAxisLength(); ++y) {
      column += PixelAt(*surface, x, y) == play ? '#' : '.';
    }
    return column;
  }
  TPtr<TSurface> Paint() {
    TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*surface);
    return surface;
  }

  TPtr<TCursorTestPlace> mPlace;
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

  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mEngine->PlayerSong().TriggerNoteOff(0, 0, false, false);
  }
  const double released = Graph().mPlayMarkers[0].mTime;
  int blocks = 0;
  for (; blocks < 400 && !Graph().mPlayMarkers.empty(); ++blocks) {
    PlayBlocks(1);
    LookAtCursors();
  }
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
