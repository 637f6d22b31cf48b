// The phrase key map strip's drags, driven through the window's mouse routing: edge resizes
// limited by the neighbours, a plain click on a multiple selection, moving and copying the
// selected mappings, phrases dropped from the grid, the insert marker with its labels, a
// read-only strip and the auto-scrolling near the keyboard's visible edges. Every change is
// checked against the model and one undo step.

#include "app/keyboard/KeyboardKey.h"
#include "document/UndoChain.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/InstrumentTypes.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseDragContents.h"
#include "views/phrase/InstrumentPhraseMapAndPianoContentView.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMapInsertMarker.h"
#include "views/phrase/InstrumentPhraseMapView.h"
#include "views/phrase/InstrumentPhraseMappingView.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The frame's column puts the strip 2 px in; the frame is 604 wide, so the strip is 600 wide
// (5 px a key).
constexpr int kDragStripLeft = 2;
// With the 10 px MidY adds, the pointer stays at y = 12 in every drag on the 40 px high frame.
constexpr int kDragStripTop = 2;

// Global because the modifier source is a plain function pointer that carries no fixture. Tests
// set it to hold Control, and SetUp clears it so that nothing carries over from an earlier test.
int gDragHeldModifiers = 0;
int32_t DragHeldModifiers() { return gDragHeldModifiers; }

// Edge drags go through the frame's Press, Drag and Release alone. Once a drag and drop is
// running, MoveDrag and DropAt take over the part of the window's drag loop. Most tests note the
// ranges, drag, compare the model and then undo one step to get the noted ranges back.
class InstrumentPhraseMapDraggingTest : public PhraseEditorViewTest {
protected:
  // Replaces two sources of outside state: the modifiers come from the test instead of the
  // keyboard, and the strip is told that nothing plays. Both are set before a view is placed.
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    mFrame->SetSize(700, 300);
    SetCurrentModifierStateSource(&DragHeldModifiers);
    gDragHeldModifiers = 0;
    Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
    TInstrumentPhraseMapContainerView::SetPlayPositionsQuery(&NoPlayPositions);
  }
  // A drag that a failed assertion left running is cancelled first, while its strip and song still
  // exist. Both hooks outlive the fixture, so they are put back before the next test can meet
  // them.
  void TearDown() override {
    CancelDragAndDrop();
    TInstrumentPhraseMapContainerView::SetPlayPositionsQuery(nullptr);
    SetCurrentModifierStateSource(nullptr);
    mMap = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  // Clears the list instead of leaving it alone, so entries from an earlier query don't count as
  // playing.
  static void NoPlayPositions(int, std::vector<std::pair<int, int32_t>>& positions) { positions.clear(); }
  // Places the view on the first call and returns the same one afterwards. Strip() goes through
  // here, so touching the strip is enough to place it, and a looping test keeps a single view.
  TInstrumentPhraseMapView& Frame() {
    if (!mMap) {
      mMap = PlaceView(new TInstrumentPhraseMapView(mSong.Get()), {0, 0, 604, 40});
    }
    return *mMap;
  }
  TInstrumentPhraseMapContainerView& Strip() { return Frame().Strip(); }
  TInstrumentPhraseMap& Map() const { return Generator().PhraseMap(); }
  // Appends each mapping behind the last one, so callers list the ranges from low to high to have
  // the indices follow the keys. The history is cleared at the end, which lets UndoCount start
  // from 0.
  void AddMappings(std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [start, end] : ranges) {
      TInstrumentPhraseMapping* mapping = Map().InsertNewPhrase(Map().Mappings().Count(), nullptr);
      mapping->SetNoteRange(start, end);
    }
    mSong->ClearUndoHistory();
  }
  // The ranges in the map's order, both ends included. Comparing the whole list also catches a
  // mapping that changed its index or was added.
  std::vector<std::pair<int, int>> Ranges() const {
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < Map().Mappings().Count(); ++i) {
      const TInstrumentPhraseMapping& m = *Map().Mappings().At(i);
      ranges.emplace_back(m.mNoteRangeStart.Value(), m.mNoteRangeEnd.Value());
    }
    return ranges;
  }
  // The states read 0 for the current box, 1 for one selected beside it and 2 for an unselected
  // one. With four mappings, Select({3, 1}) gives {2, 1, 2, 0}.
  std::vector<int> States() {
    std::vector<int> states;
    for (const auto& box : Strip().Boxes()) {
      states.push_back(box->State());
    }
    return states;
  }
  // Looks the mapping up anew on each call. A drop can change the order, so the same index may
  // name another mapping before and after it.
  TInstrumentPhraseMapping& MappingAt(int index) const { return *Map().Mappings().At(index); }
  TInstrumentPhraseMappingView& BoxAt(int index) { return *Strip().Boxes()[size_t(index)]; }
  // Window coordinates: the middle of a key, a box's left and right edge, the strip's middle.
  static int KeyX(int key) { return kDragStripLeft + key * 5 + 2; }
  // The first pixel of the start key: key 24 begins at 2 + 24 * 5 = 122.
  static int LeftEdgeX(int start) { return kDragStripLeft + start * 5; }
  // Two pixels inside the box's end. For end key 23 the box reaches up to 122, and the result is
  // 120.
  static int RightEdgeX(int end) { return kDragStripLeft + (end + 1) * 5 - 2; }
  static int MidY() { return kDragStripTop + 10; }
  int UndoCount() const { return mSong->UndoChain().Count(); }
  // Selects the mappings, the first current.
  void Select(std::initializer_list<int> indices) {
    bool first = true;
    // Only the first index goes through the strip's selection; the others are marked on their
    // boxes afterwards, so the first remains the current one.
    for (const int index : indices) {
      if (first) {
        Strip().SelectMapping(&MappingAt(index), true);
        first = false;
      } else {
        BoxAt(index).SetState(1);
      }
    }
  }
  // What the window's drag loop does on a move and on the release: the target under the
  // pointer (the source itself for a drag that stays in it) gets the move, then the drop.
  TView* DragTarget(int x, int y, TDragContent& content) const {
    // The operation is worked out from the held modifiers on each call, so a test can switch
    // between move and copy in the middle of a drag.
    const int operation = gDragHeldModifiers & TKeyboardKey::kControlModifier ? kDragCopy : kDragMove;
    TView* start = content.IsLocalDrag() ? dynamic_cast<TView*>(content.Source()) : mFrame.Get();
    return FindDropTarget(start, x, y, &content, operation);
  }
  // Needs a running drag, which it asserts. The pointer is placed before the target is searched
  // and told, and content and target are held in pointers for the length of the callback. A point
  // without a target still sets the current target, to null, so the previous one does not linger.
  void MoveDrag(int x, int y) {
    PlacePointer(x, y);
    const TPtr<TDragContent> content = CurrentDragContent();
    ASSERT_TRUE(content);
    const TPtr<TView> target = DragTarget(x, y, *content);
    if (target) {
      target->SetLastMousePosition({x, y});
      target->OnDragMove(x, y, content.Get());
    }
    content->SetCurrentTarget(target.Get());
  }
  // Sends one more move to the drop point first, so the strip's insert key belongs to this point
  // and to the modifiers held now. The target is then asked again before it gets the drop; without
  // a target, or when it refuses, the drag is cancelled. The mouse button is released last in both
  // cases.
  void DropAt(int x, int y) {
    MoveDrag(x, y);
    const TPtr<TDragContent> content = CurrentDragContent();
    const int operation = gDragHeldModifiers & TKeyboardKey::kControlModifier ? kDragCopy : kDragMove;
    const TPtr<TView> target = DragTarget(x, y, *content);
    if (target && target->AcceptsDrop(x, y, content.Get(), operation)) {
      target->OnDrop(x, y, content.Get(), operation);
      // A drop that was taken only clears the content; cancelling is kept for the refused one.
      SetCurrentDragContent(nullptr);
    } else {
      CancelDragAndDrop();
    }
    Release(x, y);
  }
  // A press on a window point and a drag gesture that starts the box's drag, then the moves.
  void DragFrom(int x, int y, std::initializer_list<int> xs) {
    Press(x, y);
    // The 10 px turn the press into a drag, which creates the content. Only then can MoveDrag be
    // used, as it asserts that there is one.
    Drag(x + 10, y);
    for (const int to : xs) {
      MoveDrag(to, y);
    }
  }
  // A tile's phrase dragged onto the key's middle (no picture).
  void DragPhraseOnto(TInstrumentPhrase* phrase, int key) {
    // The content names the frame as its source, so no grid and no mouse press are needed. The
    // member keeps it alive beyond the strip's handling of the drop, until the test or the fixture
    // lets go.
    mPhraseDrag = new TInstrumentPhraseDragContent(mFrame.Get(), phrase, {});
    SetCurrentDragContent(mPhraseDrag.Get());
    MoveDrag(KeyX(key), MidY());
  }

  TPtr<TInstrumentPhraseMapView> mMap;
  TPtr<TDragContent> mPhraseDrag;
};

TEST_F(InstrumentPhraseMapDraggingTest, AnEdgeDragStopsBeforeTheNeighbourAndIsOneUndoStep) {
  AddMappings({{12, 23}, {30, 41}});
  Frame();
  const std::vector<std::pair<int, int>> before = Ranges();
  // Presses at x = 120, within the right edge zone of 12..23, so the gesture resizes the mapping
  // instead of moving it.
  Press(RightEdgeX(23), MidY());
  // The points lie over keys 25, 35 and 40. The last two are inside the neighbour 30..41, so the
  // end has to stop at 29 however far the pointer goes.
  for (const int x : {RightEdgeX(23) + 10, KeyX(35), KeyX(40)}) {
    Drag(x, MidY());
  }
  EXPECT_EQ(MappingAt(0).mNoteRangeEnd.Value(), 29) << "the next mapping starts at 30";
  // While the edge is held its end note is labelled beside the box.
  const std::vector<TInstrumentPhraseMapContainerView::TNoteLabel> labels = Strip().NoteLabels();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(Utf8(labels[0].mText), "F-2");
  // The label stands 4 px to the right of the box as it is now, after the resize to key 29.
  EXPECT_EQ(labels[0].mRect.mX, BoxAt(0).AbsoluteRect().mX + BoxAt(0).Width() + 4);
  Drag(KeyX(18), MidY());
  EXPECT_EQ(MappingAt(0).mNoteRangeEnd.Value(), 18) << "shrinking follows the pointer";
  // Key 2 is left of the start, 12. The mapping shrinks to the single key 12 and does not turn
  // around.
  Drag(KeyX(2), MidY());
  EXPECT_EQ(MappingAt(0).mNoteRangeEnd.Value(), 12) << "an end never passes its own start";
  Release(KeyX(2), MidY());
  EXPECT_TRUE(Strip().NoteLabels().empty());
  // The end changed several times between press and release, yet the whole gesture counts as one
  // step.
  EXPECT_EQ(UndoCount(), 1);
  mSong->Undo();
  EXPECT_EQ(Ranges(), before);
}

TEST_F(InstrumentPhraseMapDraggingTest, ALeftEdgeDragMovesEverySelectedStartWithinItsOwnGap) {
  AddMappings({{0, 5}, {8, 11}, {14, 17}, {24, 35}});
  Frame();
  // Makes mapping 3 current and selects mapping 1 beside it; 0 and 2 stay out and must not move.
  Select({3, 1});
  ASSERT_EQ(States(), (std::vector<int>{2, 1, 2, 0}));
  const std::vector<std::pair<int, int>> before = Ranges();
  Press(LeftEdgeX(24), MidY());
  Drag(LeftEdgeX(24) - 10, MidY());
  // 15 px at 5 px a key are 3 keys, counted from the press and not from the previous move. Mapping
  // 3 goes from 24 to 21, while mapping 1 would reach 5 and is held at 6.
  Drag(LeftEdgeX(24) - 15, MidY());
  Release(LeftEdgeX(24) - 15, MidY());
  // Both starts move 3 keys; the first only 2, as mapping 0 ends at 5.
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 5}, {6, 11}, {14, 17}, {21, 35}}));
  EXPECT_EQ(States(), (std::vector<int>{2, 1, 2, 0})) << "a drag keeps the selection";
  EXPECT_EQ(UndoCount(), 1);
  mSong->Undo();
  EXPECT_EQ(Ranges(), before);
}

TEST_F(InstrumentPhraseMapDraggingTest, APlainClickOnASelectedBoxSelectsItAloneOnRelease) {
  AddMappings({{0, 11}, {24, 35}, {48, 59}});
  Frame();
  Select({0, 1, 2});
  // Key 30 lies in the middle of 24..35, away from its edges. The pressed box becomes current at
  // once, while the other two keep their selection until it is clear whether a drag follows.
  Press(KeyX(30), MidY());
  EXPECT_EQ(States(), (std::vector<int>{1, 0, 1})) << "the press keeps the selection for a drag";
  Release(KeyX(30), MidY());
  EXPECT_EQ(States(), (std::vector<int>{2, 0, 2}));
  EXPECT_EQ(Map().GetSelectedMapping(), &MappingAt(1));
  // Selecting is not an edit and leaves no undo step.
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(InstrumentPhraseMapDraggingTest, APhraseDropLandsInTheFreeKeysBeforeTheMappingOrIsRefused) {
  struct TCase {
    int neighbourEnd;
    int insertKey;
  };
  // Key 25 is in the left half of 24..35, so the phrase goes before that mapping. With a neighbour
  // ending at 20 the keys 21..23 are free and 23 is taken; with one ending at 23 there is no room,
  // which the strip reports as -1.
  for (const TCase& c : {TCase{20, 23}, TCase{23, -1}}) {
    SCOPED_TRACE(c.neighbourEnd);
    // Empties the map for the second case, as the song and the placed strip are shared by both.
    while (Map().Mappings().Count() > 0) {
      Map().RemoveMapping(0);
    }
    AddMappings({{0, c.neighbourEnd}, {24, 35}});
    TInstrumentPhrase* phrase = Generator().InsertPhrase(Generator().Phrases().Count());
    // Inserting the phrase comes after AddMappings cleared the history, so it is cleared again to
    // keep the count at the drop's own step.
    mSong->ClearUndoHistory();
    Frame();
    const std::vector<std::pair<int, int>> before = Ranges();
    DragPhraseOnto(phrase, 25);
    EXPECT_EQ(Strip().InsertKey(), c.insertKey) << "the left half of 24..35";
    EXPECT_EQ(Strip().InsertMarker().IsVisible(), c.insertKey != -1);
    // The dimmed picture at 0.4 is how a refused place shows, along with the missing marker.
    EXPECT_FLOAT_EQ(Strip().PictureOpacity(), c.insertKey == -1 ? 0.4f : 1.0f);
    if (c.insertKey != -1) {
      // The marker starts one pixel left of its key: 23 * 5 - 1 = 114.
      EXPECT_EQ(Strip().InsertMarker().Position().mX, c.insertKey * 5 - 1);
      const std::vector<TInstrumentPhraseMapContainerView::TNoteLabel> labels = Strip().NoteLabels();
      ASSERT_EQ(labels.size(), 1u);
      EXPECT_EQ(Utf8(labels[0].mText), "B-1");
    }
    DropAt(KeyX(25), MidY());
    mPhraseDrag = nullptr;
    EXPECT_FALSE(Strip().InsertMarker().IsVisible());
    if (c.insertKey == -1) {
      EXPECT_EQ(Ranges(), before);
      EXPECT_EQ(UndoCount(), 0);
      continue;
    }
    // The new mapping takes just key 23, although 21 and 22 were free as well. Its base note is
    // that same key.
    EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 20}, {23, 23}, {24, 35}}));
    EXPECT_EQ(MappingAt(1).GetPhrase(), phrase);
    EXPECT_EQ(MappingAt(1).TriggerOptions().mBaseNote.Value(), 23);
    EXPECT_EQ(Map().GetSelectedMapping(), &MappingAt(1));
    // The new mapping, its range and its base note come back together with a single undo.
    EXPECT_EQ(UndoCount(), 1);
    mSong->Undo();
    EXPECT_EQ(Ranges(), before);
  }
}

TEST_F(InstrumentPhraseMapDraggingTest, AMappedPhraseDroppedOnFreeKeysMovesItsMapping) {
  AddMappings({{0, 11}, {24, 35}});
  Frame();
  // Held by its own reference, so the phrase can still be compared after its mapping has moved and
  // after the undo.
  const TPtr<TInstrumentPhrase> first(MappingAt(0).GetPhrase());
  const std::vector<std::pair<int, int>> before = Ranges();
  DragPhraseOnto(first.Get(), 60);
  EXPECT_EQ(Strip().InsertKey(), 60);
  DropAt(KeyX(60), MidY());
  // The mapping keeps its length of 12 keys, so 0..11 becomes 60..71. It now lies behind 24..35
  // and has changed from index 0 to 1.
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{24, 35}, {60, 71}}));
  EXPECT_EQ(MappingAt(1).GetPhrase(), first.Get()) << "one mapping per phrase";
  EXPECT_EQ(UndoCount(), 1);
  mSong->Undo();
  EXPECT_EQ(Ranges(), before);
  EXPECT_EQ(MappingAt(0).GetPhrase(), first.Get());
}

TEST_F(InstrumentPhraseMapDraggingTest, AReadOnlyStripRefusesEveryDrop) {
  AddMappings({{0, 11}});
  TInstrumentPhrase* phrase = Generator().InsertPhrase(Generator().Phrases().Count());
  mSong->ClearUndoHistory();
  Strip().SetReadOnly(true);
  // One content of each kind the strip takes. They are offered directly first, as a move and as a
  // copy, and then the phrase goes through a full drag and drop.
  const TPtr<TDragContent> phrases(new TInstrumentPhraseDragContent(mFrame.Get(), phrase, {}));
  const TPtr<TDragContent> mappings(new TInstrumentPhraseMapDragContent(&Strip(), {&MappingAt(0)}, {}));
  EXPECT_FALSE(Strip().AcceptsDrop(KeyX(60), MidY(), phrases.Get(), kDragMove));
  EXPECT_FALSE(Strip().AcceptsDrop(KeyX(60), MidY(), mappings.Get(), kDragCopy));
  DragPhraseOnto(phrase, 60);
  DropAt(KeyX(60), MidY());
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 11}}));
  EXPECT_EQ(UndoCount(), 0);
  Strip().SetReadOnly(false);
  // The same key and content are accepted once the flag is off, which shows that the refusals came
  // from the flag and not from the place.
  EXPECT_TRUE(Strip().AcceptsDrop(KeyX(60), MidY(), phrases.Get(), kDragMove));
}

TEST_F(InstrumentPhraseMapDraggingTest, MovingTheSelectionHidesItsBoxesAndMovesItInOneStep) {
  AddMappings({{0, 5}, {12, 23}, {40, 51}});
  Frame();
  Select({1});
  const std::vector<std::pair<int, int>> before = Ranges();
  // The box is grabbed at key 14, two keys after its start. The block keeps that distance to the
  // pointer, so a pointer at key 24 puts its start at 22.
  DragFrom(KeyX(14), MidY(), {KeyX(24)});
  ASSERT_TRUE(IsDragAndDropRunning());
  EXPECT_EQ(CurrentDragContent()->ContentType(), TString(u"InstrumentPhraseMapping"));
  EXPECT_FALSE(BoxAt(1).IsVisible()) << "a moved box is hidden while its picture follows";
  EXPECT_EQ(Strip().InsertKey(), 22);
  // Far to the right the block stops before the next mapping.
  MoveDrag(KeyX(54), MidY());
  EXPECT_EQ(Strip().InsertKey(), 52) << "past the right half of 40..51";
  // The pointer at 38 asks for a start at 36, and 36..47 would run into 40..51. The 12 keys are
  // pushed back to 28..39.
  MoveDrag(KeyX(38), MidY());
  EXPECT_EQ(Strip().InsertKey(), 28) << "the block ends before 40";
  DropAt(KeyX(38), MidY());
  EXPECT_FALSE(IsDragAndDropRunning());
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 5}, {28, 39}, {40, 51}}));
  // The box hidden for the drag has to be shown again, whether the strip kept it or made a new
  // one.
  for (const auto& box : Strip().Boxes()) {
    EXPECT_TRUE(box->IsVisible());
  }
  EXPECT_EQ(States(), (std::vector<int>{2, 0, 2})) << "the moved mapping stays current";
  EXPECT_EQ(Map().GetSelectedMapping(), &MappingAt(1));
  EXPECT_EQ(UndoCount(), 1);
  mSong->Undo();
  EXPECT_EQ(Ranges(), before);
}

TEST_F(InstrumentPhraseMapDraggingTest, ACopyFitsBeforeTheNextMappingOrIsRefused) {
  AddMappings({{0, 11}, {40, 45}, {50, 60}});
  Frame();
  Select({0});
  const std::vector<std::pair<int, int>> before = Ranges();
  // Control is held before the press, so the drag is a copy from its first move.
  gDragHeldModifiers = TKeyboardKey::kControlModifier;
  // Grabbed four keys into 0..11, so a pointer at key 34 asks for a start at 30.
  DragFrom(KeyX(4), MidY(), {KeyX(34)});
  EXPECT_TRUE(BoxAt(0).IsVisible()) << "a copy leaves its source shown";
  EXPECT_EQ(Strip().InsertKey(), 28) << "30 + 12 keys would pass 40: the copy ends at 39";
  // The pointer at 50 asks for a start at 46, in the gap 46..49. Four keys can't take the 12 of
  // the source, and no shorter copy is offered.
  MoveDrag(KeyX(50), MidY());
  EXPECT_EQ(Strip().InsertKey(), -1) << "46..49 is too small";
  EXPECT_FALSE(Strip().InsertMarker().IsVisible());
  // Going back to key 34 finds the place at 28 again; the refusal before it does not stick to the
  // drag.
  DropAt(KeyX(34), MidY());
  // Reset for the rest of the test, which decides by itself when Control is held.
  gDragHeldModifiers = 0;
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 11}, {28, 39}, {40, 45}, {50, 60}}));
  EXPECT_EQ(UndoCount(), 1);
  mSong->Undo();
  EXPECT_EQ(Ranges(), before);

  // Control released just before the drop: the last move found no place, and the move it
  // turns into refuses to shift the block to -1.
  mSong->ClearUndoHistory();
  // Selects the source again, so the second drag starts from mapping 0 alone whatever the copy and
  // its undo left selected.
  Select({0});
  gDragHeldModifiers = TKeyboardKey::kControlModifier;
  DragFrom(KeyX(4), MidY(), {KeyX(50)});
  ASSERT_EQ(Strip().InsertKey(), -1);
  gDragHeldModifiers = 0;
  const TPtr<TDragContent> content = CurrentDragContent();
  // Calls the strip directly because DropAt would first send another move, and that would look for
  // a new place without Control. The insert key has to be the -1 of the last copy move when the
  // drop arrives as a move.
  Strip().OnDrop(KeyX(50), MidY(), content.Get(), kDragMove);
  SetCurrentDragContent(nullptr);
  Release(KeyX(50), MidY());
  EXPECT_EQ(Ranges(), before);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(InstrumentPhraseMapDraggingTest, AnEdgeHeldNearTheVisibleEndScrollsTheKeyboardAndFollows) {
  TickGuiTimers(0);
  // The second mapping is far to the right, so it neither limits the edge nor comes into view
  // during the single scroll step.
  AddMappings({{0, 11}, {100, 110}});
  const TPtr<TInstrumentPhraseMapAndPianoContentView> content(new TInstrumentPhraseMapAndPianoContentView(mSong.Get()));
  // 436 px are the viewport's 400 plus 36 for the arrows. An octave is about 100 px here, so the
  // fixture's 5 px a key don't apply and positions are taken from the box and the viewport.
  const TPtr<TInstrumentPhraseMapAndPianoScrollerView> scroller =
      PlaceView(new TInstrumentPhraseMapAndPianoScrollerView(content.Get()), {0, 0, 436, content->Height()});
  TInstrumentPhraseMapContainerView& strip = content->MapView().Strip();
  const TRectT<int> viewport = content->GetViewportRect();
  ASSERT_EQ(viewport.mWidth, 400);
  ASSERT_EQ(content->Width(), 1001) << "four octaves in 400 px";
  ASSERT_EQ(content->GetScrollPosition().mX, 0);
  const TRectT<int> box = strip.Boxes()[0]->AbsoluteRect();
  const int y = box.mY + box.mHeight / 2;
  Press(box.mX + box.mWidth - 2, y);
  Drag(box.mX + box.mWidth + 10, y);
  // Stops 4 px before the viewport's right end, near enough to start the auto-scrolling. The
  // pointer stays there until the release.
  Drag(viewport.mX + viewport.mWidth - 4, y);
  const int endBefore = MappingAt(0).mNoteRangeEnd.Value();
  EXPECT_TRUE(strip.IsAutoScrolling());
  // One tick short of the 250 interval nothing has moved; the next one brings a step of 50 px,
  // half an octave.
  TickGuiTimers(249);
  EXPECT_EQ(content->GetScrollPosition().mX, 0);
  TickGuiTimers(1);
  EXPECT_EQ(content->GetScrollPosition().mX, 50);
  EXPECT_GT(MappingAt(0).mNoteRangeEnd.Value(), endBefore) << "the edge follows into the new keys";
  // The pointer has not moved, but another key lies under it after the scroll. The edge must match
  // that key, so the timer also updates the resize.
  EXPECT_EQ(MappingAt(0).mNoteRangeEnd.Value(), strip.KeyAtWindowX(viewport.mX + viewport.mWidth - 4));
  Release(viewport.mX + viewport.mWidth - 4, y);
  EXPECT_FALSE(strip.IsAutoScrolling());
  TickGuiTimers(250);
  EXPECT_EQ(content->GetScrollPosition().mX, 50) << "the timer stops with the drag";
  // The resizes from the mouse and the one from the timer belong to the same gesture and are
  // undone together.
  EXPECT_EQ(UndoCount(), 1);
  mSong->Undo();
  EXPECT_EQ(MappingAt(0).mNoteRangeEnd.Value(), 11);
}

}  // namespace
