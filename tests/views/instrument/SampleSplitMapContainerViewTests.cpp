// The keyzone page's zone editor, driven with synthetic mouse and key events at pixels computed
// from the map's geometry: zone boxes, moving and resizing (one undo step per drag, every step
// from the drag's snapshot), the selection rules, dropped and loaded files placed by the
// pointer, the "Sample Mappings" menu, a sliced instrument's refusals and the playing notes.

#include "views/instrument/keyzones/SampleSplitMapContainerView.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/folders/KnownFolders.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "gui/widgets/text/TextField.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/OwnFileDialogTestSupport.h"
#include "tests/views/instrument/KeyzoneTestSupport.h"
#include "views/browser/FileListView.h"
#include "views/browser/OpenFileDialog.h"
#include "views/files/SampleLoadJob.h"
#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using TMappingView = TSampleSplitMapContainerView::TMappingView;

// The zone editor is 600 x 256 inside a page of this size.
constexpr TRectT<int> kEditorPageRect{0, 0, 664, 368};
constexpr int kEditorWidth = 600;
constexpr int kEditorHeight = 256;
constexpr int kControlKey = TKeyboardKey::kControlModifier;
constexpr int kShiftKey = TKeyboardKey::kShiftModifier;

int gHeldKeyModifiers = 0;
int32_t HeldKeyModifiers() { return gHeldKeyModifiers; }

int gEscapeAfter = -1;
bool EscapeHeld() { return gEscapeAfter >= 0 && gEscapeAfter-- == 0; }

// Reads every file but those named "broken…", which it refuses with a reason.
bool FakeSampleRead(TSampleLoadJob& job) {
  if (job.mFileName.ToStdString(TString::kEncodingUtf8).rfind("broken", 0) == 0) {
    ShowStatusMessage(TString(u"The file is truncated."), 2);
    return false;
  }
  return job.mSample->CreateSampleBuffer(64, 1, 16, 44100);
}

std::vector<std::pair<int, int>> gPlayingNotes;
void FakePlayingNotes(int, std::vector<std::pair<int, int>>& notes) { notes = gPlayingNotes; }

class SampleSplitMapContainerViewTest : public KeyzoneViewTest {
protected:
  void SetUp() override {
    KeyzoneViewTest::SetUp();
    SetCurrentModifierStateSource(&HeldKeyModifiers);
    gHeldKeyModifiers = 0;
    gEscapeAfter = -1;
    TSampleSplitMapContainerView::SetEscapeHeldQuery(&EscapeHeld);
    TFileHandler::SetSampleRead(&FakeSampleRead);
    mPage = PlaceView(new TSampleSplitMapView(mSong.Get()), kEditorPageRect);
    char pattern[] = "/tmp/lumbo-keyzones-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
  }
  void TearDown() override {
    for (TWindow* window : TWindow::AllWindows()) {
      if (dynamic_cast<TContextMenu*>(window)) {
        const TPtr<TWindow> keep = window;
        window->DestroyNativeWindow();
      }
    }
    mPage = nullptr;
    TSampleSplitMapContainerView::SetEscapeHeldQuery(nullptr);
    TSampleSplitMapContainerView::SetPlayingNotesQuery(nullptr);
    TFileHandler::SetSampleRead(nullptr);
    SetCurrentModifierStateSource(nullptr);
    std::filesystem::remove_all(mFolder);
    KeyzoneViewTest::TearDown();
  }
  // A file of the name in the test folder (the fake read does not look inside), its path.
  TString FileOf(const std::string& name) const {
    std::ofstream(mFolder + name) << "RIFF";
    return TString((mFolder + name).c_str());
  }
  TSampleSplitMapContainerView& Editor() const { return mPage->ContentView().Container(); }
  // Window x of a note's left edge, and a point inside a note's column at a velocity.
  int NoteX(int note) const { return Editor().AbsolutePosition().mX + note * kEditorWidth / 120; }
  TPointT<int> At(int note, int velocity) const {
    const TRectT<int> editor = Editor().AbsoluteRect();
    return {NoteX(note) + 2, editor.mY + (127 - velocity) * kEditorHeight / 128 + 1};
  }
  TPointT<int> Middle(int sample) const { return CentreOf(*Editor().ViewOf(&Mapping(sample))); }
  void ClickAt(const TPointT<int>& point, int modifiers = 0) {
    Press(point.mX, point.mY, modifiers);
    mMouse->Send(point.mX, point.mY, kMouseLeftUp, modifiers);
  }
  // Press, a first step past the gesture threshold, the moves, release.
  void DragFrom(const TPointT<int>& from, const std::vector<TPointT<int>>& moves) {
    Press(from.mX, from.mY);
    Drag(from.mX + (moves.front().mX >= from.mX ? 5 : -5), from.mY);
    for (const TPointT<int>& to : moves) {
      Drag(to.mX, to.mY);
    }
    Release(moves.back().mX, moves.back().mY);
  }
  std::pair<int, int> Notes(int sample) const {
    return {Mapping(sample).mNoteStart.Value(), Mapping(sample).mNoteEnd.Value()};
  }
  std::pair<int, int> Velocities(int sample) const {
    return {Mapping(sample).mVelocityStart.Value(), Mapping(sample).mVelocityEnd.Value()};
  }
  std::vector<int> SelectedSamples() const { return SelectedSamplesOf(Editor()); }
  int ActiveSample() const { return ActiveSampleOf(Editor()); }
  TPtr<TFileDragContent> FileDrag(const std::vector<std::string>& names) const {
    std::vector<TString> paths;
    for (const std::string& name : names) {
      paths.push_back(FileOf(name));
    }
    return TPtr<TFileDragContent>(new TFileDragContent(nullptr, {}, paths));
  }
  // A drop of the files with the pointer at the note and this far below the editor's top.
  bool DropAt(const std::vector<std::string>& names, int note, int below) {
    const TPtr<TFileDragContent> drag = FileDrag(names);
    const int x = NoteX(note) + 2;
    const int y = Editor().AbsolutePosition().mY + below;
    if (!Editor().AcceptsDrop(x, y, drag.Get(), 0)) {
      return false;
    }
    Editor().OnDragEnter(x, y, drag.Get());
    Editor().OnDrop(x, y, drag.Get(), 0);
    return true;
  }

  TPtr<TSampleSplitMapView> mPage;
  std::string mFolder;
};

TEST_F(SampleSplitMapContainerViewTest, ZoneBoxesRoundModelValuesToThePixelGrid) {
  ASSERT_EQ(Editor().Width(), kEditorWidth);
  ASSERT_EQ(Editor().Height(), kEditorHeight);
  MakeZones({{48, 59, 0, 127}, {60, 60, 0, 126}, {119, 119, 64, 64}});
  const auto relative = [this](int sample) {
    const TMappingView& view = *Editor().ViewOf(&Mapping(sample));
    return TRectT<int>{view.Position().mX, view.Position().mY, view.Width(), view.Height()};
  };
  EXPECT_EQ(relative(0), (TRectT<int>{240, 0, 60, 256}));
  EXPECT_EQ(relative(1), (TRectT<int>{300, 2, 5, 254}));
  EXPECT_EQ(relative(2), (TRectT<int>{595, 126, 5, 3})) << "at least 3 pixels high";
  EXPECT_EQ(Editor().NoteAt(NoteX(60) + 4), 60);
  EXPECT_EQ(Editor().VelocityAt(Editor().AbsolutePosition().mY), 127);
  EXPECT_EQ(Utf8(Editor().ViewOf(&Mapping(0))->TooltipText()),
            "Sample: Sample 00\nBase Note: C-4\nNote Range: (C-4 to B-4)\nVelocity Range: (00 to 7F)");
}

// A new empty sample, as the sample list's "+" makes it, is named by its index, whichever
// place it takes; the samples after it follow their new indices.
TEST_F(SampleSplitMapContainerViewTest, ANewSampleWithoutANameIsLabelledByItsIndex) {
  const auto labels = [this] {
    std::vector<std::string> texts;
    for (int sample = 0; sample < Generator().GetSampleCount(); ++sample) {
      texts.push_back(Utf8(Editor().ViewOf(&Mapping(sample))->Label()));
    }
    return texts;
  };
  Generator().InsertSample(0, true, true, 0);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Sample 00"}));
  Generator().InsertSample(1, true, true, 0);
  Generator().GetSample(1)->mName = TString(u"Kick");
  Generator().InsertSample(1, true, true, 0);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Sample 00", "Sample 01", "Kick"}));
  Generator().InsertSample(0, true, true, 0);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Sample 00", "Sample 01", "Sample 02", "Kick"}));
  Generator().DeleteSample(1, true, true);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Sample 00", "Sample 01", "Kick"}));
}

TEST_F(SampleSplitMapContainerViewTest, DragsStartFromTheirSnapshotAndAreOneUndoStepEach) {
  MakeZones({{0, 11, 0, 127}, {40, 51, 0, 126}, {100, 115, 20, 40}});
  const std::vector<TZoneSnapshot> original = Zones();
  ClickAt(Middle(0));
  mPage->SelectAllMappings();
  EXPECT_EQ(SelectedSamples(), (std::vector<int>{0, 1, 2}));

  // Ten notes right: the edge zone shrinks against note 119; back to +2 in the same drag
  // restores its width (each step from the snapshot).
  const TPointT<int> from = Middle(0);
  DragFrom(from, {{from.mX + 50, from.mY}, {from.mX + 10, from.mY}});
  EXPECT_EQ(Notes(0), (std::pair{2, 13}));
  EXPECT_EQ(Notes(2), (std::pair{102, 117}));
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(UndoName(), "Update Sample Mapping");

  const TPointT<int> again = Middle(0);
  DragFrom(again, {{again.mX + 50, again.mY}});
  EXPECT_EQ(Notes(0), (std::pair{12, 23}));
  EXPECT_EQ(Notes(1), (std::pair{52, 63}));
  EXPECT_EQ(Notes(2), (std::pair{112, 119})) << "pushed against the top note";
  EXPECT_EQ(UndoSteps(), 2);
  // A new drag starts from the shrunk zone.
  const TPointT<int> back = Middle(0);
  DragFrom(back, {{back.mX - 50, back.mY}});
  EXPECT_EQ(Notes(2), (std::pair{102, 109}));
  EXPECT_EQ(UndoSteps(), 3);

  // Down by 20 pixels (10 velocity steps): the full-velocity zone stays, 0..126 moves.
  const TPointT<int> down = Middle(0);
  DragFrom(down, {{down.mX, down.mY + 20}});
  EXPECT_EQ(Velocities(0), (std::pair{0, 127}));
  EXPECT_EQ(Velocities(1), (std::pair{0, 116}));
  EXPECT_EQ(Velocities(2), (std::pair{10, 30}));
  EXPECT_EQ(UndoSteps(), 4);
  for (int step = 0; step < 4; ++step) {
    mSong->Undo();
  }
  EXPECT_EQ(Zones(), original) << "undo restores every zone";
}

TEST_F(SampleSplitMapContainerViewTest, EdgesFollowTheNoteBoundaryLeftOfThePointer) {
  MakeZones({{48, 55, 0, 127}, {10, 20, 0, 127}});
  ClickAt(Middle(0));
  ClickAt(Middle(1), kMouseControl);
  ClickAt(Middle(0), kMouseControl);
  ClickAt(Middle(0), kMouseControl);
  ASSERT_EQ(ActiveSample(), 0);
  ASSERT_EQ(SelectedSamples(), (std::vector<int>{0, 1}));
  const std::vector<TZoneSnapshot> original = Zones();

  // The right edge into note 60's column ends the zone at 59; the selected zone moves its
  // right edge by the same four notes.
  const TRectT<int> box = Editor().ViewOf(&Mapping(0))->AbsoluteRect();
  const TPointT<int> edge{box.mX + box.mWidth - 2, box.mY + box.mHeight / 2};
  DragFrom(edge, {{NoteX(60) + 3, edge.mY}});
  EXPECT_EQ(Notes(0), (std::pair{48, 59}));
  EXPECT_EQ(Notes(1), (std::pair{10, 24}));
  EXPECT_EQ(UndoSteps(), 1);

  // The left edge past the right one stops there.
  const TRectT<int> moved = Editor().ViewOf(&Mapping(0))->AbsoluteRect();
  DragFrom({moved.mX + 1, moved.mY + moved.mHeight / 2}, {{NoteX(90), moved.mY + moved.mHeight / 2}});
  EXPECT_EQ(Notes(0), (std::pair{59, 59}));
  EXPECT_EQ(Notes(1), (std::pair{21, 24}));
  mSong->Undo();
  mSong->Undo();
  EXPECT_EQ(Zones(), original);
}

TEST_F(SampleSplitMapContainerViewTest, SelectionFollowsClicksModifiersBandsAndArrowKeys) {
  RegisterSampleKeyzonesKeyBindings(*mWindow->KeyBindings());
  MakeZones({{0, 9, 0, 127}, {20, 29, 0, 63}, {20, 29, 64, 127}, {60, 69, 0, 127}, {100, 109, 0, 127}});
  mPage->TakeFocus();
  const auto key = [this](int code, int modifiers = 0) {
    mFrame->OnKeyDown(TKeyboardKey(code, modifiers), 0, 0);
  };

  // Empty space clears everything; a click selects one zone.
  ClickAt(Middle(1));
  EXPECT_EQ(ActiveSample(), 1);
  ClickAt(At(50, 60));
  EXPECT_EQ(ActiveSample(), -1);
  EXPECT_TRUE(SelectedSamples().empty());

  // Shift ranges from the active zone over the bounding box of both.
  ClickAt(Middle(0));
  ClickAt(Middle(3), kMouseShift);
  EXPECT_EQ(ActiveSample(), 0) << "the zone the range started from stays active";
  EXPECT_EQ(SelectedSamples(), (std::vector<int>{0, 1, 2, 3}));
  // Control toggles one zone out and back in.
  ClickAt(Middle(2), kMouseControl);
  EXPECT_EQ(SelectedSamples(), (std::vector<int>{0, 1, 3}));
  ClickAt(Middle(2), kMouseControl);
  EXPECT_EQ(ActiveSample(), 2);
  EXPECT_EQ(SelectedSamples(), (std::vector<int>{0, 1, 2, 3}));

  // Arrows: Right picks the next zone by note (ties keep list order), Up the zone above.
  ClickAt(Middle(0));
  key(96);
  EXPECT_EQ(ActiveSample(), 1);
  key(93);
  EXPECT_EQ(ActiveSample(), 2);
  key(94);
  EXPECT_EQ(ActiveSample(), 1);
  // Shift with the arrows ranges from the anchor the last plain selection set.
  gHeldKeyModifiers = kShiftKey;
  key(96, kShiftKey);
  key(96, kShiftKey);
  gHeldKeyModifiers = 0;
  EXPECT_EQ(ActiveSample(), 4);
  EXPECT_EQ(SelectedSamples(), (std::vector<int>{1, 2, 3, 4}));

  // A press on a selected zone that is not active, then a drag, draws a band.
  ClickAt(Middle(0));
  ClickAt(Middle(1), kMouseControl);
  ASSERT_EQ(ActiveSample(), 1);
  const std::vector<TZoneSnapshot> before = Zones();
  const TPointT<int> start = Middle(0);
  Press(start.mX, start.mY);
  Drag(start.mX + 10, start.mY);
  EXPECT_TRUE(Editor().IsRubberBandActive());
  const TPointT<int> end = At(65, 10);
  Drag(end.mX, end.mY);
  Release(end.mX, end.mY);
  EXPECT_FALSE(Editor().IsRubberBandActive());
  EXPECT_EQ(Zones(), before) << "a band moves nothing";
  EXPECT_EQ(SelectedSamples(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(ActiveSample(), 3) << "the zone under the band's end";

  // Delete takes the selected samples in one undo step; Control+A selects all.
  key(102);
  EXPECT_EQ(Generator().GetSampleCount(), 2);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(ActiveSample(), 0) << "the zone at the first deleted one's place";
  key(11, kControlKey);
  EXPECT_EQ(SelectedSamples(), (std::vector<int>{0, 1}));
  mSong->Undo();
  EXPECT_EQ(Generator().GetSampleCount(), 5);
  EXPECT_EQ(Zones(), before);
}

TEST_F(SampleSplitMapContainerViewTest, DroppedFilesGetZonesByThePointersHeight) {
  MakeZones({{0, 119, 0, 127}});
  Generator().GetSample(0)->CreateSampleBuffer(64, 1, 16, 44100);
  Generator().SelectSample(0);
  mSong->ClearUndoHistory();
  const std::vector<TZoneSnapshot> first = Zones();
  EXPECT_FALSE(DropAt({"notes.txt"}, 10, 10)) << "no audio file";

  // A third of the height: six notes a file, one after the other.
  ASSERT_TRUE(DropAt({"a.wav", "b.wav", "c.wav"}, 10, kEditorHeight / 3));
  EXPECT_EQ(Generator().GetSampleCount(), 4);
  EXPECT_EQ(Notes(1), (std::pair{10, 15}));
  EXPECT_EQ(Notes(2), (std::pair{16, 21}));
  EXPECT_EQ(Notes(3), (std::pair{22, 27}));
  EXPECT_EQ(std::get<1>(Zone(2)), 16) << "the base note is the zone's first";
  EXPECT_EQ(ActiveSample(), 3);
  EXPECT_EQ(Zone(0), first[0]) << "what was mapped stays";
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(Editor().DropHoverNote(), -1);

  const struct {
    int mBelow;
    int mWidth;
  } heights[] = {{0, 1}, {kEditorHeight * 4 / 6 + 1, 12}, {kEditorHeight - 2, 24}};
  for (const auto& entry : heights) {
    SCOPED_TRACE(entry.mBelow);
    ASSERT_TRUE(DropAt({"d.wav"}, 40, entry.mBelow));
    const int added = Generator().GetSelectedSampleIndex();
    EXPECT_EQ(Notes(added), (std::pair{40, 40 + entry.mWidth - 1}));
  }

  // Broken files are skipped with the reader's reason; the loaded ones keep their zones.
  mStatus.clear();
  const int count = Generator().GetSampleCount();
  ASSERT_TRUE(DropAt({"broken.wav", "e.wav"}, 80, 0));
  EXPECT_EQ(Generator().GetSampleCount(), count + 1);
  EXPECT_EQ(Notes(Generator().GetSelectedSampleIndex()), (std::pair{80, 80}));
  EXPECT_NE(std::find(StatusTexts(2).begin(), StatusTexts(2).end(), "The file is truncated."),
            StatusTexts(2).end());

  // Escape held before the third file stops the import there.
  gEscapeAfter = 2;
  ASSERT_TRUE(DropAt({"f.wav", "g.wav", "h.wav"}, 90, 0));
  EXPECT_EQ(Generator().GetSampleCount(), count + 3);
  EXPECT_EQ(StatusTexts(0).back(), "Import was canceled.");
}

TEST_F(SampleSplitMapContainerViewTest, TheMenusLoadReturnsWhileTheOwnDialogIsOpenAndLoadsWhatTheUserChose) {
  const TOwnFileDialogWindows windows;
  FileOf("a.wav");
  FileOf("b.wav");
  const int samples = Generator().GetSampleCount();
  const int steps = UndoSteps();
  // The asking call a host made returns with the dialog open and the instrument unchanged.
  Editor().ContextMenuEntries()[1]->mSubEntries.at(0)->Invoke();
  TPtr<TOpenFileDialog> dialog = OpenOwnFileDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Generator().GetSampleCount(), samples);
  EXPECT_EQ(UndoSteps(), steps);
  AnswerOwnFileDialog(*dialog, mFolder + "b.wav");
  ASSERT_EQ(Generator().GetSampleCount(), samples + 1);
  EXPECT_EQ(Utf8(Generator().GetSample(samples)->mName.Value()), "b");
  EXPECT_EQ(UndoSteps(), steps + 1);
  mSong->Undo();
  EXPECT_EQ(Generator().GetSampleCount(), samples);

  // Cancelled: nothing changes.
  Editor().ContextMenuEntries()[1]->mSubEntries.at(0)->Invoke();
  dialog = OpenOwnFileDialog();
  ASSERT_TRUE(dialog);
  CancelOwnFileDialog(*dialog);
  EXPECT_EQ(Generator().GetSampleCount(), samples);
}

TEST_F(SampleSplitMapContainerViewTest, LoadedSamplesLandOnTheNoteOfTheMenusClick) {
  // The last press on the editor (the click that opened the menu) decides; the pointer is back
  // over the map when the dialog closes.
  const TPointT<int> click = At(50, 60);
  ClickAt(click);
  mMouse->Move(click.mX, click.mY);
  Editor().LoadSampleFiles({FileOf("a.wav"), FileOf("b.wav"), FileOf("c.wav")});
  EXPECT_EQ(Generator().GetSampleCount(), 3);
  EXPECT_EQ(Notes(0), (std::pair{48, 48}));
  EXPECT_EQ(Notes(1), (std::pair{51, 51}));
  EXPECT_EQ(Notes(2), (std::pair{52, 52}));
  EXPECT_EQ(ActiveSample(), 2);

  FillSamples(0);
  Editor().LoadSampleFiles({FileOf("a.wav")});
  ASSERT_EQ(Generator().GetSampleCount(), 1);
  EXPECT_EQ(Notes(0), (std::pair{48, 48}));
}

TEST_F(SampleSplitMapContainerViewTest, TheMenuMovesZonesToTheOtherLayerAndASlicedInstrumentRefuses) {
  MakeZones({{0, 9, 0, 127}, {20, 29, 0, 127}, {40, 49, 0, 127}});
  ClickAt(Middle(0));
  ClickAt(Middle(2), kMouseControl);
  std::vector<TPtr<TMenuEntry>> entries = Editor().ContextMenuEntries();
  std::vector<std::string> names;
  for (const TPtr<TMenuEntry>& entry : entries) {
    names.push_back(Utf8(entry->mName));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Select All", "Insert New", "Remove", "Move to 'Note-Off Layer'",
                                      "Generate Drum Kit", "Distribute Equally", "Layer all Samples"}));
  EXPECT_EQ(Utf8(entries[1]->mSubEntries.at(0)->mName), "Load Sample(s)...");
  entries[3]->Invoke();
  EXPECT_EQ(mPage->ShownLayer(), TInstrumentTypes::kSampleSplitNoteOffLayer);
  EXPECT_EQ(std::get<0>(Zone(0)), 1);
  EXPECT_EQ(std::get<0>(Zone(1)), 0);
  EXPECT_EQ(SelectedSamples(), (std::vector<int>{0, 2}));
  EXPECT_EQ(Editor().MappingViews().size(), 2u);
  EXPECT_EQ(Utf8(Editor().ContextMenuEntries()[3]->mName), "Move to 'Note-On Layer'");
  EXPECT_FALSE(Editor().ContextMenuEntries()[4]->IsEnabled()) << "no drum kit on the Note-Off layer";

  // Sliced: zones select but do not move, no menu opens and drops are refused.
  mPage->SetShownLayer(TInstrumentTypes::kSampleSplitNoteOnLayer);
  Slice();
  ASSERT_FALSE(mPage->IsNotSliced());
  ASSERT_GE(Editor().MappingViews().size(), 2u);
  const TSampleSplitMapping* slice = Editor().MappingViews()[1]->Mapping();
  const TPointT<int> on = CentreOf(*Editor().MappingViews()[1]);
  ClickAt(on);
  EXPECT_EQ(Editor().ActiveMapping(), slice);
  const std::vector<TZoneSnapshot> before = Zones();
  DragFrom(on, {{on.mX + 40, on.mY}});
  EXPECT_EQ(Zones(), before);
  const size_t windows = TWindow::AllWindows().size();
  RightPress(on.mX, on.mY);
  mMouse->Send(on.mX, on.mY, kMouseRightUp, 0);
  EXPECT_EQ(TWindow::AllWindows().size(), windows);
  EXPECT_FALSE(DropAt({"a.wav"}, 10, 10));
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(SampleSplitMapContainerViewTest, PlayingNotesAreAskedOncePerPassAndMarkOnlyTheirNotes) {
  TSampleSplitMapContainerView::SetPlayingNotesQuery(&FakePlayingNotes);
  gPlayingNotes = {{60, 100}, {60, 20}, {130, 50}};
  Editor().OnUpdate();
  EXPECT_EQ(Editor().PlayingVelocities()[60], 100) << "the first pair of a note";
  EXPECT_EQ(std::count(Editor().PlayingVelocities().begin(), Editor().PlayingVelocities().end(), -1), 119);
  gPlayingNotes.clear();
  Editor().OnUpdate();
  EXPECT_EQ(Editor().PlayingVelocities()[60], -1);
}

TEST_F(SampleSplitMapContainerViewTest, BandsAndDragsScrollTheMapNearTheViewportsEnds) {
  // A first frame brings the timers' clock to the fake one.
  TickGuiTimers(0);
  MakeZones({{0, 3, 0, 127}, {40, 45, 0, 127}});
  TScrollerView& scroller = mPage->Scroller();
  const TRectT<int> viewport = scroller.GetViewportRect();
  for (int step = 0; step < 8; ++step) {
    Wheel(viewport.mX + 1, viewport.mY + 10, kMouseWheelUp);
  }
  scroller.SetHorizontalPosition(0, false);
  ASSERT_GT(Editor().Width(), viewport.mWidth * 2);

  // A band dragged to within 8 pixels of the right end scrolls by 50 pixels every 100 ms.
  const TPointT<int> empty{viewport.mX + 100, viewport.mY + 100};
  Press(empty.mX, empty.mY);
  Drag(viewport.mX + viewport.mWidth - 4, empty.mY);
  ASSERT_TRUE(Editor().IsRubberBandActive());
  TickGuiTimers(100);
  EXPECT_EQ(scroller.HorizontalPosition(), 50);
  TickGuiTimers(99);
  EXPECT_EQ(scroller.HorizontalPosition(), 50);
  TickGuiTimers(1);
  EXPECT_EQ(scroller.HorizontalPosition(), 100);
  // The band keeps its start on the content while it scrolls.
  EXPECT_EQ(Editor().RubberBandRect().mX, empty.mX - 100);
  Release(viewport.mX + viewport.mWidth - 4, empty.mY);
  TickGuiTimers(100);
  EXPECT_EQ(scroller.HorizontalPosition(), 100) << "the timer stops with the band";

  // A zone dragged to the left end follows the scrolling back.
  scroller.SetHorizontalPosition(Editor().Width() / 3 - 200, false);
  const int scrolled = scroller.HorizontalPosition();
  ClickAt(Middle(1));
  ASSERT_EQ(ActiveSample(), 1);
  const TPointT<int> zone = Middle(1);
  const std::pair<int, int> before = Notes(1);
  Press(zone.mX, zone.mY);
  Drag(zone.mX - 5, zone.mY);
  Drag(viewport.mX + 2, zone.mY);
  const std::pair<int, int> dragged = Notes(1);
  EXPECT_LT(dragged.first, before.first);
  TickGuiTimers(100);
  EXPECT_EQ(scroller.HorizontalPosition(), scrolled - 50);
  EXPECT_LT(Notes(1).first, dragged.first) << "the drag ran again with the scrolled content";
  Release(viewport.mX + 2, zone.mY);
  EXPECT_EQ(UndoSteps(), 1);
  mSong->Undo();
  EXPECT_EQ(Notes(1), before);
}

TEST_F(SampleSplitMapContainerViewTest, ANoteRulerClickSetsTheBaseNoteOfEverySelectedZone) {
  MakeZones({{0, 9, 0, 127}, {20, 29, 0, 127}, {40, 49, 0, 127}});
  ClickAt(Middle(0));
  ClickAt(Middle(2), kMouseControl);
  TSampleSplitmapNoteRulerView& ruler = mPage->ContentView().TopRuler();
  const TRectT<int> top = ruler.AbsoluteRect();
  ClickAt({NoteX(60) + 2, top.mY + top.mHeight / 2});
  EXPECT_EQ(Mapping(0).mBaseNote.Value(), 60) << "also outside the zone's range";
  EXPECT_EQ(Mapping(1).mBaseNote.Value(), 20);
  EXPECT_EQ(Mapping(2).mBaseNote.Value(), 60);
  // The marker covers the active zone's base note column below the ruler's middle.
  mFrame->RefreshLinkedValues();
  const TRectT<int> marker = ruler.BaseNoteMarkerRect();
  EXPECT_EQ(marker.mX, NoteX(60) + 1);
  EXPECT_EQ(marker.mWidth, kEditorWidth / 120 - 1);
  EXPECT_EQ(marker.mY, top.mY + top.mHeight / 2 + 2);
  const TRectT<int> bottom = mPage->ContentView().BottomRuler().BaseNoteMarkerRect();
  EXPECT_EQ(bottom.mY, mPage->ContentView().BottomRuler().AbsolutePosition().mY);

  // Sliced instruments keep their base notes.
  Slice();
  ClickAt(CentreOf(*Editor().MappingViews()[0]));
  const int base = Editor().ActiveMapping()->mBaseNote.Value();
  ClickAt({NoteX(base == 90 ? 91 : 90) + 2, top.mY + top.mHeight / 2});
  EXPECT_EQ(Editor().ActiveMapping()->mBaseNote.Value(), base);
}

class SampleSplitMapContainerViewDrawingTest : public SampleSplitMapContainerViewTest {};

TEST_F(SampleSplitMapContainerViewDrawingTest, FourZonesOneActiveTwoSelectedAndAPlayingNote) {
  MakeZones({{0, 23, 0, 127}, {24, 47, 0, 63}, {24, 47, 64, 127}, {72, 95, 32, 96}});
  for (int index = 0; index < 4; ++index) {
    Generator().GetSample(index)->mName =
        TString((u"Zone " + std::u16string(1, char16_t(u'A' + index))).c_str());
  }
  ClickAt(Middle(1));
  ClickAt(Middle(3), kMouseControl);
  ClickAt(Middle(2), kMouseControl);
  ASSERT_EQ(SelectedSamples(), (std::vector<int>{1, 2, 3}));
  TSampleSplitMapContainerView::SetPlayingNotesQuery(&FakePlayingNotes);
  gPlayingNotes = {{80, 64}};
  Editor().OnUpdate();
  mFrame->RefreshLinkedValues();
  const TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/KeyzoneMapZones");
}

}  // namespace
