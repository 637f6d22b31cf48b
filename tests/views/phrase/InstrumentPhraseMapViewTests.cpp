// The phrase key map: its mapping boxes, the strip (selection, creation, cloning, hints, played
// keys) and the focusable frame with the "Phrase Map" key bindings, on a real view tree over an
// in-memory instrument, driven by synthetic mouse events and the bindings' dispatch. Every edit
// is checked against the model and its undo.

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "base/desktop/StatusMessages.h"
#include "document/UndoChain.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiEventTarget.h"
#include "model/InstrumentTypes.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMapView.h"
#include "views/phrase/InstrumentPhraseMappingView.h"
#include "views/phrase/PhraseMapKeyBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// Each test seeds mappings through the model, acts through the mouse helpers, Key() or direct
// calls on the strip, then compares key ranges, box states and saved XML with the expected values.
// The view is built on first use, so a test can still change the song before the view sees it. The
// play position query and the status handler are hooks installed outside the view, which is why
// SetUp puts them in and TearDown takes them out. Where a test counts undo steps, the history is
// cleared beforehand, so the count belongs to the action under test.
constexpr int kMapControl = TKeyboardKey::kControlModifier;
constexpr int kMapUp = 93;
constexpr int kMapDown = 94;
constexpr int kMapHome = 99;
constexpr int kMapEnd = 100;
constexpr int kMapInsert = 101;
constexpr int kMapDelete = 102;
// Letter codes run in alphabetical order: D lies three above A, 11 + 3 = 14.
constexpr int kMapLetterA = 11;
constexpr int kMapLetterD = 14;
// The frame's column puts the strip 2 px in; the frame is 604 wide, so the strip is 600 wide
// (5 px a key).
constexpr int kStripLeft = 2;
// Both offsets hold for a map placed at 0, 0, as Frame() does it. A map placed lower needs its own
// y added, as in 100 + MidY().
constexpr int kStripTop = 2;

// The query function gets no context argument, so its call count and its answer live outside the
// fixture.
int gMapPositionQueries = 0;
std::vector<std::pair<int, int32_t>> gMapPositions;

// Assigns over the caller's vector, so positions from an earlier frame cannot linger in it. The
// first argument is ignored; the same list is given whatever it is.
void CountedMapPositions(int, std::vector<std::pair<int, int32_t>>& positions) {
  ++gMapPositionQueries;
  positions = gMapPositions;
}

// Strip() goes through Frame(), so the first use of either one creates the view from the song as
// it stands at that moment.
class InstrumentPhraseMapViewTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    // Leaves room for a second map below the first: one at y 100 and 40 high ends at 140.
    mFrame->SetSize(700, 300);
    SetStatusHandler(&RecordStatus, this);
    mBindings = mWindow->KeyBindings();
    RegisterPhraseMapKeyBindings(*mBindings);
    // The prefs are a shared instance, so a test that turns the lock on would otherwise pass it on
    // to the next test of this fixture.
    TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame = false;
    // Keymap is the mode whose hint offers the double-click, so the editing tests start there; the
    // hint test switches modes itself.
    Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
    // These outlive a test, so what the previous one left is dropped before the query goes in.
    gMapPositionQueries = 0;
    gMapPositions.clear();
    TInstrumentPhraseMapContainerView::SetPlayPositionsQuery(&CountedMapPositions);
  }
  // The hooks go first, then the map view, and the base fixture's window and song last, so nothing
  // that is still installed can reach something already gone.
  void TearDown() override {
    TInstrumentPhraseMapContainerView::SetPlayPositionsQuery(nullptr);
    // The handler was given this as its context; a message arriving after the fixture is destroyed
    // would write through a dangling pointer.
    SetStatusHandler(nullptr, nullptr);
    mMap = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  // Static because the handler is a plain function with a context pointer; the cast gets back the
  // fixture passed in SetUp. Severity is kept with the text so that a test can compare both at
  // once.
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<InstrumentPhraseMapViewTest*>(context)->mStatus.push_back(
        {text.ToStdString(TString::kEncodingUtf8), severity});
  }
  // Creates the map on the first call and returns the same one later. Whatever a test does before
  // that call is there when the view is built; later model changes have to reach the view by
  // themselves.
  TInstrumentPhraseMapView& Frame() {
    if (!mMap) {
      mMap = PlaceView(new TInstrumentPhraseMapView(mSong.Get()), {0, 0, 604, 40});
    }
    return *mMap;
  }
  TInstrumentPhraseMapContainerView& Strip() { return Frame().Strip(); }
  TInstrumentPhraseMap& Map() const { return Generator().PhraseMap(); }
  // Mappings of new phrases over the ranges, outside any undo step.
  void AddMappings(std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [start, end] : ranges) {
      // Inserting at the current count appends, so the mappings stand in the order of the list.
      // The tests pass ascending ranges that do not overlap. Each mapping gets its own phrase,
      // which makes phrase 2 the one of the third range.
      TInstrumentPhraseMapping* mapping = Map().InsertNewPhrase(Map().Mappings().Count(), nullptr);
      mapping->SetNoteRange(start, end);
      // The base note starts on the lowest key, as it does for a mapping made by a double-click.
      // The duplicate test relies on it to see the note move along with its clone.
      mapping->TriggerOptions().mBaseNote = start;
    }
    // The seeding must not count as a step, or UndoCount() would not start at 0 for the test's own
    // edit.
    mSong->ClearUndoHistory();
  }
  // Both ends are inclusive: {0, 9} is ten keys and {21, 21} a single one.
  std::vector<std::pair<int, int>> Ranges() const {
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < Map().Mappings().Count(); ++i) {
      const TInstrumentPhraseMapping& m = *Map().Mappings().At(i);
      ranges.emplace_back(m.mNoteRangeStart.Value(), m.mNoteRangeEnd.Value());
    }
    return ranges;
  }
  // One number per box, in box order: 0 is the current box, 1 a box selected along with it, 2 a
  // box that is not selected.
  std::vector<int> States() {
    std::vector<int> states;
    for (const auto& box : Strip().Boxes()) {
      states.push_back(box->State());
    }
    return states;
  }
  // The window x of the middle of a key, the y of the strip's middle.
  static int KeyX(int key) { return kStripLeft + key * 5 + 2; }
  static int MidY() { return kStripTop + 10; }
  // Dispatches under the map view's type as a press (kind 0) that is not a repeat. The result says
  // that a binding took the key, not that something changed: Control + Home on an empty map still
  // returns true.
  bool Key(int code, int modifiers = 0) {
    return mBindings->InvokeBindings(std::type_index(typeid(TInstrumentPhraseMapView)), TKeyboardKey(code, modifiers),
                                     0, false);
  }
  // The generator's saved form without the selection indices, which are view state that undo
  // does not restore.
  std::string MapXml() const {
    // The bytes are gathered into lines and each line is kept or dropped whole, which relies on
    // the two index elements standing on lines of their own.
    std::vector<uint8_t> bytes;
    Generator().SaveToXmlMemory(bytes, 0);
    std::string text;
    std::string line;
    for (const uint8_t byte : bytes) {
      line += char(byte);
      if (byte == '\n') {
        if (line.find("SelectedPhraseIndex") == std::string::npos &&
            line.find("SelectedMappingIndex") == std::string::npos) {
          text += line;
        }
        line.clear();
      }
    }
    // Text after the last newline has not passed through the loop's check, so it is added here
    // instead of being lost.
    return text + line;
  }
  int UndoCount() const { return mSong->UndoChain().Count(); }

  TKeyboardBindings* mBindings = nullptr;
  // Null until Frame() is first called.
  TPtr<TInstrumentPhraseMapView> mMap;
  // Grows over the whole test, so a test that expects one message from one action clears it just
  // before.
  std::vector<std::pair<std::string, int>> mStatus;
};

TEST_F(InstrumentPhraseMapViewTest, BoxCoversItsKeysShowsItsPhraseAndItsVoices) {
  AddMappings({{0, 119}});
  TInstrumentPhraseMapContainerView& strip = Strip();
  ASSERT_EQ(strip.Width(), 600);
  ASSERT_EQ(strip.Boxes().size(), 1u);
  TInstrumentPhraseMappingView& box = *strip.Boxes()[0];
  EXPECT_EQ(box.Position().mX, 0);
  EXPECT_EQ(box.Width(), 600);
  // 120 keys over 600 px are 0.2 keys a pixel.
  EXPECT_FLOAT_EQ(float(strip.KeysPerPixel()), 0.2f) << "computed in single precision";

  Generator().Phrases().At(0)->mName = TString(u"Lead");
  EXPECT_EQ(box.Label().ToStdString(TString::kEncodingUtf8), "01 - Lead");
  // From here the box has to follow phrase 1. Its label number is the index plus one, so index 1
  // reads "02".
  Generator().InsertPhrase(1);
  Map().Mappings().At(0)->mPhraseIndex = 1;
  EXPECT_TRUE(box.Label() == Generator().Phrases().At(1)->GetDisplayName());
  Generator().Phrases().At(1)->mName = TString(u"Pad");
  EXPECT_EQ(box.Label().ToStdString(TString::kEncodingUtf8), "02 - Pad") << "the new phrase is watched";

  // With 64 lines the expected fractions are exact in a float: 16 / 64 = 0.25 and 32 / 64 = 0.5.
  // The entry for phrase 0 belongs to a phrase the box no longer shows and must be left out.
  Generator().Phrases().At(1)->SetNumberOfLines(64);
  gMapPositions = {{1, 16}, {0, 8}, {1, 32}};
  // Setting the list alone changes nothing in the view; the tick makes the strip ask for positions
  // and hand them to its boxes.
  strip.OnTimerTick();
  EXPECT_EQ(gMapPositionQueries, 1) << "one snapshot per frame for all boxes";
  EXPECT_EQ(box.PlayPositions(), (std::vector<float>{0.25f, 0.5f}));
}

// Three boxes would make three queries if each asked for itself. One position in phrase 2 must
// reach the third box and leave the first without a line.
TEST_F(InstrumentPhraseMapViewTest, PlayLinesOfAllBoxesComeFromOneSnapshot) {
  AddMappings({{0, 11}, {12, 23}, {24, 35}});
  gMapPositions = {{2, 8}};
  Strip().OnTimerTick();
  EXPECT_EQ(gMapPositionQueries, 1);
  EXPECT_TRUE(Strip().Boxes()[0]->PlayPositions().empty());
  EXPECT_EQ(Strip().Boxes()[2]->PlayPositions().size(), 1u);
}

TEST_F(InstrumentPhraseMapViewTest, OneKeyMappingBetweenNeighboursShowsOnlyTheMoveCursor) {
  // {21, 21} touches a neighbour on both sides and cannot get shorter than one key, so neither
  // edge has anywhere to go. {40, 40} is just as short, but keys 39 and 41 are free and both edges
  // can still move outward.
  AddMappings({{10, 20}, {21, 21}, {22, 30}, {40, 40}});
  TInstrumentPhraseMappingView& squeezed = *Strip().Boxes()[1];
  EXPECT_EQ(squeezed.CursorForZone(TDragBoxView::kLeftEdgeZone), -1);
  EXPECT_EQ(squeezed.CursorForZone(TDragBoxView::kRightEdgeZone), -1);
  EXPECT_EQ(squeezed.CursorForZone(TDragBoxView::kBodyZone), 15);
  TInstrumentPhraseMappingView& free = *Strip().Boxes()[3];
  EXPECT_EQ(free.CursorForZone(TDragBoxView::kLeftEdgeZone), 21);
  EXPECT_EQ(free.CursorForZone(TDragBoxView::kRightEdgeZone), 21);
  // The box was fetched before the switch, so this also shows that read-only reaches boxes that
  // already exist.
  Strip().SetReadOnly(true);
  EXPECT_EQ(free.CursorForZone(TDragBoxView::kBodyZone), -1) << "a read-only strip shows no cursor";
  EXPECT_FALSE(free.WantsMouseCapture(KeyX(40), MidY(), 0)) << "nor can a box be dragged";
}

TEST_F(InstrumentPhraseMapViewTest, DoubleClickCreatesAMappingOverTheClickedOctaveOrGap) {
  // The new range is the clicked key's octave, cut to the free keys around it. Key 50: 50 / 12 =
  // 4, so 48..59. Key 119: 119 / 12 = 9, so 108..119. Key 30 lies in 24..35, but the neighbours
  // end at 29 and begin at 31, which leaves 30..30.
  const struct {
    const char* mName;
    std::vector<std::pair<int, int>> mBefore;
    int mKey;
    std::pair<int, int> mCreated;
  } cases[] = {
      {"first mapping", {}, 50, {48, 59}},
      {"top octave", {{0, 10}}, 119, {108, 119}},
      {"one-key gap", {{0, 29}, {31, 119}}, 30, {30, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mName);
    // Runs from the last index down, since removing a mapping shifts the ones behind it and an
    // upward loop would skip some.
    for (int i = Map().Mappings().Count() - 1; i >= 0; --i) {
      Map().RemoveMapping(i);
    }
    for (const auto& [start, end] : c.mBefore) {
      AddMappings({{start, end}});
    }
    // The first pass builds the view; the later ones reuse it, so its boxes must have followed the
    // removals and additions above.
    Frame();
    const std::string before = MapXml();
    // Counted anew in each pass, because phrases from earlier passes may still be there.
    const int phrases = Generator().Phrases().Count();
    mSong->ClearUndoHistory();

    DoubleClick(KeyX(c.mKey), MidY());
    ReleaseHere();
    // A created mapping becomes the selected one, so the test finds it without knowing its index.
    TInstrumentPhraseMapping* created = Map().GetSelectedMapping();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(std::make_pair(created->mNoteRangeStart.Value(), created->mNoteRangeEnd.Value()), c.mCreated);
    EXPECT_EQ(created->TriggerOptions().mBaseNote.Value(), c.mCreated.first);
    EXPECT_EQ(Generator().Phrases().Count(), phrases + 1);
    EXPECT_EQ(Strip().CurrentBox()->Mapping(), created);
    // The action adds a phrase and a mapping, and a single undo has to take back both.
    EXPECT_EQ(UndoCount(), 1) << "one step";
    mSong->Undo();
    EXPECT_EQ(MapXml(), before) << "the undo restores the map and the phrases";
  }
}

TEST_F(InstrumentPhraseMapViewTest, DoubleClickWithoutAFreeKeyChangesNothing) {
  // Sixty keys each, so the second box begins at 60 * 5 = 300 px of the strip and no key is free.
  AddMappings({{0, 59}, {60, 119}});
  Frame();
  const std::string before = MapXml();
  // On the border between the boxes: the click lands on a box, so nothing is inserted.
  Strip().InsertMappingAt(kStripLeft + 300, MidY());
  EXPECT_EQ(MapXml(), before);
  EXPECT_EQ(UndoCount(), 0);
  // A refused insert reports nothing, unlike a Duplicate that finds no space.
  EXPECT_TRUE(mStatus.empty()) << "silently";
}

TEST_F(InstrumentPhraseMapViewTest, DuplicateClonesTheSelectionAfterItOrReportsNoSpace) {
  AddMappings({{12, 23}, {30, 35}, {60, 70}});
  Generator().Phrases().At(0)->mName = TString(u"Lead");
  // This name already begins with the "#" that a clone's name gets. Its clone must keep a single
  // one, while "Lead" turns into "#Lead".
  Generator().Phrases().At(1)->mName = TString(u"#Bass");
  Generator().Phrases().At(0)->SetNumberOfLines(48);
  Frame();
  Press(KeyX(12), MidY());
  ReleaseHere();
  Press(KeyX(30), MidY(), kMouseShift);
  ReleaseHere();
  EXPECT_EQ(States(), (std::vector<int>{0, 1, 2})) << "Shift selects the range, the current box stays";
  const std::string before = MapXml();
  mSong->ClearUndoHistory();

  EXPECT_TRUE(Key(kMapLetterD, kMapControl));
  // The selection moves as one block and keeps its inner gap. It covers 12..35, so its copy starts
  // at 36, a shift of 24 keys: 12..23 becomes 36..47 and 30..35 becomes 54..59. The next mapping
  // begins at 60, so the block just fits.
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{12, 23}, {30, 35}, {36, 47}, {54, 59}, {60, 70}}));
  const TInstrumentPhrase* leadClone = Map().Mappings().At(2)->GetPhrase();
  const TInstrumentPhrase* bassClone = Map().Mappings().At(3)->GetPhrase();
  ASSERT_TRUE(leadClone && bassClone);
  EXPECT_EQ(leadClone->mName.Value().ToStdString(TString::kEncodingUtf8), "#Lead");
  EXPECT_EQ(leadClone->NumberOfLines(), 48) << "the phrase is copied";
  EXPECT_EQ(bassClone->mName.Value().ToStdString(TString::kEncodingUtf8), "#Bass");
  // The base note moves by the same 24 keys: 12 + 24 = 36.
  EXPECT_EQ(Map().Mappings().At(2)->TriggerOptions().mBaseNote.Value(), 36);
  EXPECT_EQ(States(), (std::vector<int>{2, 2, 0, 1, 2})) << "the clones selected, the current's clone current";
  EXPECT_EQ(UndoCount(), 1);
  mSong->Undo();
  EXPECT_EQ(MapXml(), before);

  // Now only 36..49 is free, 14 keys, while the block needs 24.
  Map().Mappings().At(2)->SetNoteRange(50, 70);
  mSong->ClearUndoHistory();
  const std::string tight = MapXml();
  mStatus.clear();
  // Undo does not bring the selection back, so the first two boxes are selected again by hand.
  Strip().SelectMapping(Map().Mappings().At(0), true);
  Strip().SelectRange(Strip().Boxes()[1].Get(), Strip().Boxes()[0].Get());
  Key(kMapLetterD, kMapControl);
  ASSERT_EQ(mStatus.size(), 1u);
  EXPECT_EQ(mStatus[0], std::make_pair(std::string("Couldn't clone, not enough space."), 0));
  // The saved form holds the phrases too, so one cloned before the space ran out would show up
  // here.
  EXPECT_EQ(MapXml(), tight);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(InstrumentPhraseMapViewTest, MoveSelectionToFirstSelectsTheFirstOrTheRangeFromTheAnchor) {
  AddMappings({{0, 9}, {10, 19}, {20, 29}, {30, 39}});
  Frame();
  // Index -1 means no current mapping. Home must cope with that and pick the first one.
  Map().SelectMapping(-1);
  EXPECT_EQ(Strip().CurrentBox(), nullptr);
  EXPECT_TRUE(Key(kMapHome));
  EXPECT_EQ(States(), (std::vector<int>{0, 2, 2, 2}));
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 0);

  Press(KeyX(25), MidY());
  ReleaseHere();
  // Reports a held Shift directly to the strip, which takes the current box, index 2, as the
  // anchor. The Home key below carries no modifier; the range comes from this anchor.
  Strip().OnStateChanged(1);
  EXPECT_EQ(Strip().ShiftAnchor(), 2);
  Key(kMapHome);
  // The target of the jump becomes current, and the boxes from there to the anchor are selected
  // with it.
  EXPECT_EQ(States(), (std::vector<int>{0, 1, 1, 2}));
  Strip().OnStateChanged(0);
  // With Shift released the old range is dropped and the last box alone remains selected.
  Key(kMapEnd);
  EXPECT_EQ(States(), (std::vector<int>{2, 2, 2, 0}));
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 3);

  Key(kMapLetterA, kMapControl);
  EXPECT_EQ(States(), (std::vector<int>{1, 1, 1, 0})) << "Select All keeps the current mapping";
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 3);
}

TEST_F(InstrumentPhraseMapViewTest, HintTextsFollowTheGeneratorState) {
  Frame();
  EXPECT_EQ(Strip().HintText().ToStdString(TString::kEncodingUtf8),
            "No phrases present - double-click to create and map.");
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackSelective);
  EXPECT_EQ(Strip().HintText().ToStdString(TString::kEncodingUtf8), "No phrases present.");
  AddPhrase(16);
  AddPhrase(16);
  AddPhrase(16);
  // Index 2 is shown as "03", numbered from one like the box labels.
  Generator().SelectPhrase(2);
  EXPECT_EQ(Strip().HintText().ToStdString(TString::kEncodingUtf8), "Phrase 03 - Single playback mode.");
  // The disabled text takes precedence although phrases are present and one is selected.
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackOff);
  EXPECT_EQ(Strip().HintText().ToStdString(TString::kEncodingUtf8), "Phrase playback disabled.");
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  // Three phrases exist but no mapping does. A read-only strip takes no double-click, so its hint
  // sends the user to the editor instead.
  Strip().SetReadOnly(true);
  EXPECT_EQ(Strip().HintText().ToStdString(TString::kEncodingUtf8),
            "No phrases mapped - Open editor to create mappings.");
}

// The strip has keys 0..119, so note 130 is held to 119. The release, velocity 0, must be limited
// the same way, or the key would stay lit.
TEST_F(InstrumentPhraseMapViewTest, ANoteAboveTheKeyboardLightsTheTopKey) {
  Frame();
  Strip().SetKeyboardShown(true);
  Strip().OnNotePlayed(130, 100);
  EXPECT_NE(Strip().PressedKey(119), 0);
  Strip().OnNotePlayed(130, 0);
  EXPECT_EQ(Strip().PressedKey(119), 0);
}

TEST_F(InstrumentPhraseMapViewTest, MoveCurrentMappingStopsAtTheEnds) {
  Frame();
  EXPECT_TRUE(Key(kMapHome, kMapControl));
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), -1) << "no mappings: nothing";
  AddMappings({{0, 9}, {10, 19}, {20, 29}});
  Map().SelectMapping(2);
  // Up moves to the next mapping, towards higher keys, and Down to the previous one. Neither wraps
  // round.
  Key(kMapUp, kMapControl);
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 2) << "next on the last changes nothing";
  Key(kMapDown, kMapControl);
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 1);
  EXPECT_EQ(States(), (std::vector<int>{2, 0, 2}));
  Key(kMapHome, kMapControl);
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 0);
}

TEST_F(InstrumentPhraseMapViewTest, DeletingSeveralMappingsIsOneUndoStep) {
  AddMappings({{0, 9}, {10, 19}, {20, 29}, {30, 39}, {40, 49}});
  Frame();
  Press(KeyX(15), MidY());
  ReleaseHere();
  // Selects a second box without a click. The selection now has a gap: 1 and 3 are to go, and 2
  // between them has to stay.
  Strip().Boxes()[3]->SetState(1);
  const std::string before = MapXml();
  const int phrases = Generator().Phrases().Count();
  mSong->ClearUndoHistory();

  EXPECT_TRUE(Key(kMapDelete));
  // Removing mapping 1 shifts the rest down, so a delete that then used the old index 3 would take
  // 40..49 instead of 30..39.
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 9}, {20, 29}, {40, 49}}));
  EXPECT_EQ(Generator().Phrases().Count(), phrases) << "the phrases stay";
  // The boxes follow the model on the delete, and again on the undo below.
  EXPECT_EQ(Strip().Boxes().size(), 3u);
  EXPECT_EQ(UndoCount(), 1);
  mSong->Undo();
  EXPECT_EQ(MapXml(), before) << "all five back exactly";
  EXPECT_EQ(Strip().Boxes().size(), 5u);
}

TEST_F(InstrumentPhraseMapViewTest, InsertAddsAMappingAfterTheCurrentOneOnlyWithAFreeKey) {
  AddMappings({{0, 9}, {10, 19}, {30, 39}});
  Frame();
  Map().SelectMapping(0);
  // The key right after mapping 0 is taken, and the free keys 20..29 further up do not count.
  Key(kMapInsert);
  EXPECT_EQ(Map().Mappings().Count(), 3) << "mapping 0 ends right below the next";
  EXPECT_EQ(UndoCount(), 0);
  Map().SelectMapping(1);
  Key(kMapInsert);
  // The new mapping starts at 20, right after the current one, and stops at 29 because 30 is
  // taken.
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 9}, {10, 19}, {20, 29}, {30, 39}}));
  EXPECT_EQ(Map().mSelectedMappingIndex.Value(), 2);
  EXPECT_EQ(States(), (std::vector<int>{2, 2, 0, 2}));
  mSong->Undo();
  EXPECT_EQ(Map().Mappings().Count(), 3);
}

TEST_F(InstrumentPhraseMapViewTest, WithTheFocusLockOnlyAnAltClickFocusesTheFrame) {
  AddMappings({{0, 9}});
  Frame();
  // Turned on after the view was built, so the view has to read the lock at the click and not at
  // its creation.
  TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame = true;
  EXPECT_FALSE(Frame().ContainsFocusPoint(KeyX(60), MidY(), kMouseLeftHeld));
  EXPECT_TRUE(Frame().ContainsFocusPoint(KeyX(60), MidY(), kMouseLeftHeld | kMouseAlt));
  EXPECT_TRUE(Frame().ContainsFocusPoint(KeyX(60), MidY(), kMouseMiddleHeld));
  // The same rule through real presses: key 60 is off the only box, so the press meets the bare
  // strip.
  Press(KeyX(60), MidY());
  ReleaseHere();
  EXPECT_FALSE(Frame().HasFocus());
  Press(KeyX(60), MidY(), kMouseAlt);
  ReleaseHere();
  EXPECT_TRUE(Frame().HasFocus());
  Strip().SetReadOnly(true);
  EXPECT_FALSE(Frame().ContainsFocusPoint(KeyX(60), MidY(), kMouseAlt)) << "read-only takes no focus";
}

TEST_F(InstrumentPhraseMapViewTest, AReadOnlyStripRefusesDoubleClicksAndTheMenu) {
  AddMappings({{0, 9}});
  int calls = 0;
  // The handler runs in addition to the strip's own insert, not instead of it: one call and a
  // second mapping.
  Frame().SetDoubleClickHandler([&calls](int, int, TInstrumentPhraseMapView*) { ++calls; });
  DoubleClick(KeyX(60), MidY());
  ReleaseHere();
  EXPECT_EQ(calls, 1) << "the owner's handler sees an editable strip's double-click";
  EXPECT_EQ(Map().Mappings().Count(), 2);
  mSong->ClearUndoHistory();
  const std::string before = MapXml();
  Strip().SetReadOnly(true);
  // Key 90 is free, since the first double-click took 60..71, so nothing but the read-only state
  // can stop an insert here.
  DoubleClick(KeyX(90), MidY());
  ReleaseHere();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Strip().OnRightButtonUp(KeyX(90), MidY(), 0)) << "no menu";
  EXPECT_EQ(MapXml(), before);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(InstrumentPhraseMapViewTest, ContextMenuOffersInsertOnlyOffTheBoxes) {
  AddMappings({{0, 9}});
  Frame();
  // Opening the menu stores the clicked point, and Insert uses it later: key 60 gives 60..71.
  const auto entries = Strip().ContextMenuEntries(KeyX(60), MidY());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(entries[0]->IsEnabled());
  EXPECT_FALSE(entries[2]->IsEnabled()) << "Delete needs a current mapping";
  entries[0]->Invoke();
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 9}, {60, 71}}));
  // On a box there is nowhere to insert, so the entry is disabled and the stored point goes back
  // to -1, -1.
  const auto onBox = Strip().ContextMenuEntries(KeyX(5), MidY());
  EXPECT_FALSE(onBox[0]->IsEnabled());
  EXPECT_EQ(Strip().StoredMenuPoint(), (TPointT<int>{-1, -1}));
  EXPECT_TRUE(onBox[2]->IsEnabled());
  // Acts on the current mapping, the 60..71 that Insert has just made, and not on the box under
  // the menu.
  onBox[2]->Invoke();
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 9}})) << "Delete removes the current mapping";
}

TEST_F(InstrumentPhraseMapViewTest, WithoutAnInstrumentTheStripRefusesEverything) {
  // The instrument has to go before Frame() builds the view, and the selected index must not point
  // into the now empty list.
  mSong->Instruments().RemoveAt(0);
  mSong->mSelectedInstrumentIndex = -1;
  Frame();
  EXPECT_TRUE(Strip().IsReadOnly());
  DoubleClick(KeyX(50), MidY());
  ReleaseHere();
  Key(kMapLetterD, kMapControl);
  Key(kMapDelete);
  Key(kMapHome);
  EXPECT_TRUE(Strip().Boxes().empty());
  EXPECT_TRUE(Strip().HintText().IsEmpty());
  // Requesting and clearing a redraw must also work while there is no instrument to show.
  Strip().Invalidate();
  ClearDirty();
}

// Keys act on the focused map; a menu's action acts on the map the user pressed on, even while
// another map has the focus.
TEST_F(InstrumentPhraseMapViewTest, AMenuActionActsOnThePressedMapNotTheFocusedOne) {
  AddMappings({{0, 9}, {10, 19}, {40, 49}, {60, 69}});
  TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame = true;
  Frame();
  // Both maps show the same song, so the model alone cannot tell which one acted; the checks below
  // compare view pointers.
  const TPtr<TInstrumentPhraseMapView> other = PlaceView(new TInstrumentPhraseMapView(mSong.Get()), {0, 100, 604, 40});
  Frame().TakeFocus();
  Press(KeyX(15), 100 + MidY());
  ReleaseHere();
  ASSERT_TRUE(Frame().HasFocus()) << "a plain press under the focus lock leaves the focus";
  EXPECT_EQ(FindPhraseMapView(), &Frame()) << "keys: the focused map";
  TInstrumentPhraseMapView* seen = nullptr;
  // Inside a menu's action the lookup answers differently than for a key, so it has to be called
  // from an entry.
  const TPtr<TMenuEntry> entry = TMenuEntry::Named(u"Probe", [&seen] { seen = FindPhraseMapView(); });
  entry->Invoke();
  EXPECT_EQ(seen, other.Get()) << "a menu's action: the map under the last press";
  const TPtr<TMenuEntry> duplicate(new TMenuEntry(&PhraseMapDuplicateKeyAction));
  duplicate->Invoke();
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 9}, {10, 19}, {20, 29}, {40, 49}, {60, 69}}))
      << "the menu's \"Duplicate\" clones the selection right after it";
  // This lookup goes by position alone and finds the lower map without regard to the focus.
  EXPECT_EQ(FindPhraseMapViewAt(mFrame.Get(), KeyX(5), 100 + MidY()), other.Get());
}

TEST_F(InstrumentPhraseMapViewTest, TheStripMatchesItsGoldenImage) {
  AddMappings({{0, 23}, {24, 47}, {60, 83}});
  Generator().Phrases().At(0)->mName = TString(u"Intro");
  Generator().Phrases().At(2)->SetNumberOfLines(32);
  Frame();
  Strip().SetKeyboardShown(true);
  Press(KeyX(30), MidY());
  ReleaseHere();
  Strip().Boxes()[0]->SetState(1);
  gMapPositions = {{2, 8}};
  Strip().OnTimerTick();
  Strip().OnNotePlayed(64, 100);
  const TRectT<int> rect = Frame().AbsoluteRect();
  const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
  // The tree is drawn from the window frame down, so the picture includes what lies behind the
  // map; the map's rectangle is then cut out for the comparison.
  mFrame->DrawTree(*full);
  const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
  surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
  ExpectSurfaceMatchesGoldenImage(
      *surface, "views/PhraseKeyMapStrip",
      "three mappings over the keyboard: 0..23 selected (\"01 - Intro\"), 24..47 current with its "
      "base note dot at C-2, 60..83 playing a quarter down; key 64 held");
}

}  // namespace
