#pragma once

// What the play cursor tests of the envelope-based modulation views share: the modulation
// page's song on the real engine with a looping sample (only a note's release ends its voice),
// the external envelope editor's place, notes played and released as the Audio role does,
// engine blocks run as on the audio thread (allocating nothing), frames of the GUI timer that
// let the editors ask for their cursors, and the column the editor draws at a time.

#include "base/threads/ThreadManager.h"
#include "tests/support/AllocationTrap.h"
#include "tests/views/modulation/ModulationPreviewTestSupport.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <string>

class TPlayCursorTestPlace : public TEmbeddedEnvelopeEditorView {
public:
  void OnEditorShown() override {}
  void OnEditorClosed() override {}
};

class ModulationPlayCursorTest : public SampleModulationPreviewViewTest {
protected:
  void SetUp() override {
    SampleModulationPreviewViewTest::SetUp();
    TInstrumentEditorPrefs::CreateInstance()->OnCreated();
    mPlace = new TPlayCursorTestPlace();
    mPlace->SetSize(400, 120);
    TExternalEnvelopeView::CreateInstance()->SetEmbeddedView(mPlace.Get());
    Generator().Samples().At(0)->mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    TExternalEnvelopeView::DestroyInstance();
    mPlace = nullptr;
    TInstrumentEditorPrefs::DestroyInstance();
    SampleModulationPreviewViewTest::TearDown();
  }

  // Frames pass in the frame's timer: the editors ask for the cursors.
  void LookAtCursors() {
    for (int frame = 0; frame < 3; ++frame) {
      TickGuiTimers(20);
    }
  }
  void PlayBlocks(int blocks) {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    Render(blocks);
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
  void NoteOn(int column, int note) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mEngine->PlayerSong().TriggerNoteOn(0, column, note, 0, -1, 1.0f, 0.5f, -1, false, false);
  }
  void NoteOff(int column) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mEngine->PlayerSong().TriggerNoteOff(0, column, false, false);
  }
  // Blocks until the graph shows no cursor (at most the given number); the blocks played.
  int PlayUntilNoCursor(const TEnvelopeGraphView& graph, int maxBlocks) {
    int blocks = 0;
    for (; blocks < maxBlocks && !graph.mPlayMarkers.empty(); ++blocks) {
      PlayBlocks(1);
      LookAtCursors();
    }
    return blocks;
  }
  // The graph's column at the time, top to bottom: '#' in the play cursor's colour.
  std::string CursorColumn(const TEnvelopeGraphView& graph, double time) {
    const TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*surface);
    const TColor play = mColours->mAutomation_Marker_Play.Value();
    std::string column;
    const int x = graph.TimeToPixel(time);
    for (int y = graph.ValueOrigin(); y < graph.ValueOrigin() + graph.ValueAxisLength(); ++y) {
      column += PixelAt(*surface, x, y) == play ? '#' : '.';
    }
    return column;
  }
  std::string FullColumn(const TEnvelopeGraphView& graph) const {
    return std::string(size_t(graph.ValueAxisLength()), '#');
  }

  TPtr<TPlayCursorTestPlace> mPlace;
};
