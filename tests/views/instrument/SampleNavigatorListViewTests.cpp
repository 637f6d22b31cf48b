// The sample navigator's list beside a sample generator view: its rows and columns per page and
// keyzone layout, the selection exchange with the keyzone editor and the song (each change
// passed on once, nothing echoed back), the playing marks from one snapshot per update pass,
// auto-select from played notes, the list's keys and its menu on an empty and on a sliced
// instrument.

#include "tests/views/instrument/SampleNavigatorTestSupport.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Each range is changed straight on the mapping and the list is read right after it, with no
// RebuildRows in between. The column getters therefore have to follow the mappings themselves.
TEST_F(SampleNavigatorListViewTest, ColumnsAppearOnlyWhenAZoneIsNarrowedAndThenForEveryRow) {
  FillSamples(11);
  Generator().GetSample(1)->mName = TString(u"Kick");
  EXPECT_FALSE(List().ShowsNoteColumn());
  EXPECT_FALSE(List().ShowsVelocityColumn());
  EXPECT_FALSE(List().ShowsIndexColumn());
  ASSERT_EQ(List().ItemCount(), 11);
  // A sample without a name is shown as "Sample " and its index in two hexadecimal digits, so
  // index 10 gives "Sample 0A". A name of its own, as on sample 1, replaces that text.
  EXPECT_EQ(Names()[0], "Sample 00");
  EXPECT_EQ(Names()[1], "Kick");
  EXPECT_EQ(Names()[10], "Sample 0A");
  EXPECT_TRUE(ColumnTexts(0).empty());

  Mapping(3).SetNoteRange(TRange<int>(48, 60));
  EXPECT_TRUE(List().ShowsNoteColumn());
  EXPECT_FALSE(List().ShowsVelocityColumn());
  // The row is looked up through the sample, because a row number need not equal the sample index
  // once zones differ.
  const int row3 = List().RowOfSample(Generator().GetSample(3));
  // Twelve notes make an octave, counted from 0: 48 / 12 = 4 gives C-4 and 60 / 12 = 5 gives C-5.
  // The full range ends at 119 = 9 * 12 + 11, which is B-9 in the next check.
  EXPECT_EQ(ColumnTexts(row3), (std::vector<std::string>{"C-4-C-5"}));
  EXPECT_EQ(ColumnTexts(0), (std::vector<std::string>{"C-0-B-9"})) << "full rows show their range too";

  // A range of one note is written once, "C-5", not as "C-5-C-5".
  Mapping(4).SetNoteRange(TRange<int>(60, 60));
  Mapping(4).SetVelocityRange(TRange<int>(0x10, 0x20));
  EXPECT_TRUE(List().ShowsVelocityColumn());
  const int row4 = List().RowOfSample(Generator().GetSample(4));
  EXPECT_EQ(ColumnTexts(row4), (std::vector<std::string>{"C-5", "10-20"}));
  // Velocities are written in hexadecimal, so the untouched range 0 to 127 reads 00-7F. The texts
  // come in a fixed order, notes before velocities.
  EXPECT_EQ(ColumnTexts(0), (std::vector<std::string>{"C-0-B-9", "00-7F"}));

  // Back to full ranges: the columns go again.
  Mapping(3).SetNoteRange(TRange<int>(0, 119));
  // Widening zone 3 alone would not do: zone 4 still covers only note 60, and one narrowed zone is
  // enough to keep the column for all rows.
  Mapping(4).SetNoteRange(TRange<int>(0, 119));
  Mapping(4).SetVelocityRange(TRange<int>(0, 127));
  EXPECT_FALSE(List().ShowsNoteColumn());
  EXPECT_FALSE(List().ShowsVelocityColumn());
}

// The open page decides which column the rows carry: the ranges on the keyzone page, the
// modulation set or the device chain on the others. Each page change is followed by
// RefreshLinkedValues before the list is read.
TEST_F(SampleNavigatorListViewTest, TheModulationAndEffectsPagesShowTheSampleSetAndChain) {
  FillSamples(2);
  Generator().InsertModulationSet(0);
  Generator().InsertDeviceChain(0);
  for (int index = 0; index < 2; ++index) {
    Generator().GetSample(index)->mModulationSetIndex = 0;
    Generator().GetSample(index)->mDeviceChainIndex = 0;
  }
  // This narrowed zone would bring up the note column on the keyzone page. Without it the check
  // that the set column displaces the ranges would pass for the wrong reason, and the last check
  // of the test would fail.
  Mapping(0).SetNoteRange(TRange<int>(0, 12));
  mGeneratorView->ShowModulationPage();
  mFrame->RefreshLinkedValues();
  EXPECT_TRUE(List().ShowsModulationSetColumn());
  EXPECT_FALSE(List().HighlightsModulationSet()) << "one set: nothing to tell apart";
  EXPECT_FALSE(List().ShowsNoteColumn()) << "the set column takes the place of the ranges";
  // Sets are stored by an index from 0 but shown from 1, so index 0 reads "Mod 01"; chains do the
  // same with "FX 01".
  EXPECT_EQ(ColumnTexts(0), (std::vector<std::string>{"Mod 01"}));

  // The second set is what turns the highlight on; the column itself was there with one set
  // already.
  Generator().InsertModulationSet(1);
  Generator().GetSample(1)->mModulationSetIndex = 1;
  EXPECT_TRUE(List().HighlightsModulationSet());
  EXPECT_EQ(ColumnTexts(List().RowOfSample(Generator().GetSample(1))), (std::vector<std::string>{"Mod 02"}));

  mGeneratorView->ShowEffectsPage();
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(List().ShowsModulationSetColumn());
  EXPECT_TRUE(List().ShowsDeviceChainColumn());
  EXPECT_EQ(ColumnTexts(0), (std::vector<std::string>{"FX 01"}));
  // Index 5 names no chain here, as only one was inserted. The row must show "None" rather than
  // fail on an index out of range.
  Generator().GetSample(0)->mDeviceChainIndex = 5;
  EXPECT_EQ(ColumnTexts(0), (std::vector<std::string>{"None"}));

  mGeneratorView->ShowKeyzonesPage();
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(List().ShowsDeviceChainColumn());
  EXPECT_TRUE(List().ShowsNoteColumn());
}

// Commands that need a sample stay in the menu but are disabled, while the slice command is left
// out altogether. The second half checks that an insert, whose layer comes from the keyzone
// editor, is undone as a whole.
TEST_F(SampleNavigatorListViewTest, AnEmptyInstrumentOffersOnlyInsertWhichAddsSampleZeroInTheShownLayer) {
  FillSamples(0);
  EXPECT_EQ(List().ItemCount(), 0);
  std::vector<TPtr<TMenuEntry>> entries = List().ContextMenuEntries();
  for (const char* name :
       {"Delete", "Duplicate", "Move to 'Note-Off Layer'", "Cut", "Copy", "Save Sample As...", "Sort by"}) {
    // The assertion stops the test when an entry is missing; the next line would otherwise
    // dereference a null pointer.
    ASSERT_NE(MenuEntry(entries, name), nullptr) << name;
    EXPECT_FALSE(MenuEntry(entries, name)->IsEnabled()) << name;
  }
  EXPECT_TRUE(MenuEntry(entries, "Insert")->IsEnabled());
  EXPECT_EQ(MenuEntry(entries, "Destructively Render Slices"), nullptr);

  // Keys whose action is not allowed are consumed all the same.
  EXPECT_TRUE(Key(TKeyboardKey::DeleteKeyCode()));
  EXPECT_TRUE(ControlKey(u'd'));
  EXPECT_EQ(Generator().GetSampleCount(), 0);

  // The Note-Off layer shown on the keyzone page: the new sample plays there.
  mGeneratorView->ShowKeyzonesPage();
  // The layer is set on the keyzone editor, not on the list. The refresh that follows carries it
  // over, and the assertion on ShownLayer makes sure of that before the insert relies on it.
  mGeneratorView->KeyzoneMapView().SetShownLayer(TInstrumentTypes::kSampleSplitNoteOffLayer);
  mFrame->RefreshLinkedValues();
  ASSERT_EQ(List().ShownLayer(), TInstrumentTypes::kSampleSplitNoteOffLayer);
  EXPECT_TRUE(Key(kNavigatorInsertKey));
  ASSERT_EQ(Generator().GetSampleCount(), 1);
  EXPECT_EQ(Mapping(0).mLayer.Value(), TInstrumentTypes::kSampleSplitNoteOffLayer);
  EXPECT_EQ(List().ItemCount(), 1);
  EXPECT_EQ(mSong->SelectedSampleIndex(), 0);
  // Adding the sample, putting it in the layer and selecting it make up one step, so the single
  // Undo below leads back to the empty instrument.
  EXPECT_EQ(UndoSteps(), 1);
  mSong->Undo();
  EXPECT_EQ(Generator().GetSampleCount(), 0);
  EXPECT_EQ(List().ItemCount(), 0);
}

// List, keyzone editor and song each hold a selection and pass changes on to the others. The test
// starts a change from each of the three in turn and counts the notifications, since an echo could
// leave the right selection and still show up as a second call.
TEST_F(SampleNavigatorListViewTest, ClickingARowSelectsItsZoneAndTheSongsSampleOnceWithoutEcho) {
  MakeZones({{0, 23}, {24, 47}, {48, 71}, {72, 95}});
  // The TPtr handles hold the counters for the length of the test; the references below are only
  // shorter names for the same objects.
  const TPtr<TNavigatorNotificationCounter> listCounter(new TNavigatorNotificationCounter());
  const TPtr<TNavigatorNotificationCounter> songCounter(new TNavigatorNotificationCounter());
  const TPtr<TNavigatorNotificationCounter> zoneCounter(new TNavigatorNotificationCounter());
  TNavigatorNotificationCounter& listSelection = *listCounter;
  TNavigatorNotificationCounter& songSample = *songCounter;
  TNavigatorNotificationCounter& zoneSelection = *zoneCounter;
  List().SelectionNotifier().AddNotifier(&listSelection, &TNavigatorNotificationCounter::OnNotified,
                                         TObservable::kDeliverDirect);
  mSong->SelectedSampleChangedObservable().AddNotifier(&songSample, &TNavigatorNotificationCounter::OnNotified,
                                                       TObservable::kDeliverDirect);
  ZoneEditor().SelectionChangedObservable().AddNotifier(&zoneSelection, &TNavigatorNotificationCounter::OnNotified,
                                                        TObservable::kDeliverDirect);
  // Run before an action, this makes the counts that follow belong to that action alone, so a
  // count of 1 means one notification for one change.
  const auto reset = [&] {
    listSelection.Reset();
    songSample.Reset();
    zoneSelection.Reset();
  };
  reset();

  ClickRow(2);
  const int sample = List().RowSampleIndex(2);
  // The index is used for Mapping(sample) below, so a row without a sample has to end the test
  // here.
  ASSERT_GE(sample, 0);
  EXPECT_EQ(mSong->SelectedSampleIndex(), sample);
  EXPECT_EQ(ZoneEditor().SelectedMappings(), (std::vector<TSampleSplitMapping*>{&Mapping(sample)}));
  EXPECT_EQ(ZoneEditor().ActiveMapping(), &Mapping(sample));
  EXPECT_EQ(listSelection.mCount, 1);
  EXPECT_EQ(songSample.mCount, 1);
  EXPECT_EQ(listSelection.mMaxDepth, 1) << "the pushes do not come back into the list";

  // A zone selected in the editor selects its row, and the song's sample, once.
  reset();
  ZoneEditor().SelectMapping(&Mapping(3), true);
  EXPECT_EQ(List().SelectedRows(), (std::vector<int>{List().RowOfSample(Generator().GetSample(3))}));
  EXPECT_EQ(mSong->SelectedSampleIndex(), 3);
  EXPECT_EQ(listSelection.mCount, 1);
  EXPECT_EQ(songSample.mCount, 1);
  EXPECT_EQ(zoneSelection.mMaxDepth, 1) << "the list pushes nothing back into the editor";

  // Several zones: the rows follow, the active zone's row is the current one.
  reset();
  // Two zones are selected in one call, and the list must announce them once, not once per row.
  // Only one row can be current, and it is taken from the active zone.
  ZoneEditor().SelectMappings({&Mapping(0), &Mapping(1)});
  EXPECT_EQ(List().SelectedRows().size(), 2u);
  EXPECT_EQ(List().CurrentSample(), ZoneEditor().ActiveMapping()->GetSample());
  EXPECT_EQ(listSelection.mCount, 1);

  // The song's selection selects the one row.
  reset();
  // Sample 2 is not among the two zones selected just before, so this is a real change and not a
  // repeated selection.
  mSong->SelectSample(2);
  EXPECT_EQ(List().SelectedRows(), (std::vector<int>{List().RowOfSample(Generator().GetSample(2))}));
  EXPECT_EQ(listSelection.mCount, 1);
  EXPECT_EQ(songSample.mCount, 1);
  EXPECT_EQ(ZoneEditor().ActiveMapping(), &Mapping(2));

  // Control-click adds a row: both zones selected.
  ClickRow(List().RowOfSample(Generator().GetSample(0)), kMouseControl);
  // The zones are compared as a set: both lists are sorted by address, because the order in which
  // the editor returns them is not what is tested. Zone 2 is still selected from the step before,
  // zone 0 comes from the click.
  std::vector<TSampleSplitMapping*> selected = ZoneEditor().SelectedMappings();
  std::sort(selected.begin(), selected.end());
  std::vector<TSampleSplitMapping*> expected{&Mapping(0), &Mapping(2)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(selected, expected);
}

TEST_F(SampleNavigatorListViewTest, PlayingMarksComeFromOneSnapshotPerUpdatePass) {
  FillSamples(5);
  gNavigatorPlaying = {1, 3};
  // The count starts from zero here, so queries made while the view was set up do not add to the
  // one expected from this update.
  gNavigatorQueries = 0;
  List().OnUpdate();
  EXPECT_EQ(gNavigatorQueries, 1) << "one query for all visible rows";
  // Marks are kept by row, while the playing samples are given by index, so each index is
  // translated through RowOfSample. With samples 1 and 3 playing, two of the five entries become
  // true.
  std::vector<bool> expected(5, false);
  expected[size_t(List().RowOfSample(Generator().GetSample(1)))] = true;
  expected[size_t(List().RowOfSample(Generator().GetSample(3)))] = true;
  EXPECT_EQ(List().PlayingMarks(), expected);

  gNavigatorPlaying = {};
  List().OnUpdate();
  EXPECT_EQ(List().PlayingMarks(), std::vector<bool>(5, false));

  // Without a player the marks stay as they are.
  gNavigatorPlaying = {0};
  // Sample 0 is reported as playing at the same time, so an update that ignored the missing player
  // would set a mark and fail the check.
  gNavigatorPlayerExists = false;
  List().OnUpdate();
  EXPECT_EQ(List().PlayingMarks(), std::vector<bool>(5, false));
}

// Each case sends one played note and checks which sample is selected afterwards and whether the
// navigator flashed. The candidates are the samples whose zone contains the note; the page and the
// selected sample's set and chain decide among them.
TEST_F(SampleNavigatorListViewTest, PlayedNotesSelectTheSoundingSampleByTheChoiceRules) {
  // Sample: notes, set, chain.
  const std::vector<std::tuple<int, int, int, int>> zones{{0, 59, 0, 0}, {48, 71, 1, 0}, {48, 71, 0, 1}};
  // With the zones above, note 50 lies in all three, 65 in samples 1 and 2, 30 in sample 0 only
  // and 100 in none. Sample 0 has set 0 and chain 0, so for note 65 the modulation page picks
  // sample 2, which shares its set, and the effects page picks sample 1, which shares its chain.
  // On the keyzone page neither shares both, and the first candidate, 1, wins.
  const struct {
    const char* mName;
    // Index of the sample selected before the note; -1 stands for none.
    int mSelected;
    int mPage;
    int mNote;
    bool mNoteOn;
    // The list shows instrument 0, so a note for instrument 1 must leave the selection alone.
    int mInstrument;
    bool mPreference;
    int mExpected;
    // The flash marks a note that was matched, not a changed selection: in the first case sample 0
    // stays selected and the flash is still expected.
    bool mFlashes;
  } cases[] = {
      {"the selected sample is a candidate: it stays", 0, TSampleGeneratorView::kKeyzonePage, 50, true, 0, true, 0,
       true},
      {"no same set and chain: the first on other pages", 0, TSampleGeneratorView::kKeyzonePage, 65, true, 0, true, 1,
       true},
      {"the modulation page: the same set", 0, TSampleGeneratorView::kModulationPage, 65, true, 0, true, 2, true},
      {"the effects page: the same chain", 0, TSampleGeneratorView::kEffectsPage, 65, true, 0, true, 1, true},
      {"same set and chain first", 1, TSampleGeneratorView::kKeyzonePage, 30, true, 0, true, 0, true},
      {"no selected sample: the first candidate", -1, TSampleGeneratorView::kKeyzonePage, 65, true, 0, true, 1,
       true},
      {"a note-off on the Note-On layer changes nothing", 2, TSampleGeneratorView::kKeyzonePage, 30, false, 0, true,
       2, false},
      {"auto-select off", 2, TSampleGeneratorView::kKeyzonePage, 30, true, 0, false, 2, false},
      {"another instrument", 2, TSampleGeneratorView::kKeyzonePage, 30, true, 1, true, 2, false},
      {"no candidate", 2, TSampleGeneratorView::kKeyzonePage, 100, true, 0, true, 2, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    FillSamples(3);
    // The cases share one instrument, so sets and chains are only topped up to two. The zones
    // refer to indices 0 and 1, which must exist before they are assigned.
    while (Generator().GetModulationSetCount() < 2) {
      Generator().InsertModulationSet(Generator().GetModulationSetCount());
    }
    while (Generator().GetDeviceChainCount() < 2) {
      Generator().InsertDeviceChain(Generator().GetDeviceChainCount());
    }
    for (size_t index = 0; index < zones.size(); ++index) {
      const auto [low, high, set, chain] = zones[index];
      Mapping(int(index)).SetNoteRange(TRange<int>(low, high));
      Generator().GetSample(int(index))->mModulationSetIndex = set;
      Generator().GetSample(int(index))->mDeviceChainIndex = chain;
    }
    switch (testCase.mPage) {
      case TSampleGeneratorView::kModulationPage:
        mGeneratorView->ShowModulationPage();
        break;
      case TSampleGeneratorView::kEffectsPage:
        mGeneratorView->ShowEffectsPage();
        break;
      default:
        mGeneratorView->ShowKeyzonesPage();
        break;
    }
    mFrame->RefreshLinkedValues();
    Generator().SelectSample(testCase.mSelected);
    // The preference is a shared instance, so it is set in each case; otherwise the case that
    // turns it off would silence the ones after it.
    TInstrumentEditorPrefs::Instance()->mAutoSelectPlayedSample.SetValue(testCase.mPreference);
    // The flash count keeps growing over the cases, so it is read before the note and compared by
    // difference.
    const int flashes = mNavigator->AutoSelectFlashCount();
    // The note goes in through the input handler, the way the navigator hears of it, and not by a
    // call on the navigator. This also covers its connection to the handler.
    TNoteOnOffInputHandler::Instance()->NotifyNoteTrigger(testCase.mInstrument, testCase.mNote, 100,
                                                           testCase.mNoteOn);
    EXPECT_EQ(Generator().GetSelectedSampleIndex(), testCase.mExpected);
    EXPECT_EQ(mNavigator->AutoSelectFlashCount(), flashes + (testCase.mFlashes ? 1 : 0));
  }
}

TEST_F(SampleNavigatorListViewTest, KeysAndWheelMoveAndEditTheSelection) {
  FillSamples(3);
  // The wheel from no selection: down takes the first row, up the row above.
  ASSERT_TRUE(List().SelectedRows().empty() || mSong->SelectedSampleIndex() >= 0);
  // The song may have a sample selected at this point. Clearing the selection gives the wheel the
  // start it needs, as with row 0 selected a step down would lead to row 1.
  List().ClearSelection();
  const TPointT<int> centre = CentreOf(List());
  EXPECT_TRUE(Wheel(centre.mX, centre.mY, kMouseWheelDown));
  EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0}));
  EXPECT_TRUE(Wheel(centre.mX, centre.mY, kMouseWheelUp)) << "nothing above the first row, handled anyway";
  EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0}));

  // Back on the first sample deletes it and selects index 0.
  mSong->SelectSample(0);
  EXPECT_TRUE(Key(TKeyboardKey::BackspaceKeyCode()));
  EXPECT_EQ(Generator().GetSampleCount(), 2);
  // The sample that was at index 1 has moved up to 0, so the selection stays at the same index and
  // is on the next sample.
  EXPECT_EQ(mSong->SelectedSampleIndex(), 0);
  // Back on the last selects the one before.
  mSong->SelectSample(1);
  EXPECT_TRUE(Key(TKeyboardKey::BackspaceKeyCode()));
  EXPECT_EQ(Generator().GetSampleCount(), 1);
  // Index 1 no longer exists after the deletion, so the selection falls back by one, from 1 to 0.
  EXPECT_EQ(mSong->SelectedSampleIndex(), 0);

  // Control+D duplicates, Control+A selects all.
  EXPECT_TRUE(ControlKey(u'd'));
  EXPECT_EQ(Generator().GetSampleCount(), 2);
  EXPECT_TRUE(ControlKey(u'a'));
  EXPECT_EQ(List().SelectedRows().size(), 2u);
  EXPECT_EQ(ZoneEditor().SelectedMappings().size(), 2u) << "the keyzone editor follows";
  // Delete takes every selected sample.
  EXPECT_TRUE(Key(TKeyboardKey::DeleteKeyCode()));
  EXPECT_EQ(Generator().GetSampleCount(), 0);
  EXPECT_EQ(List().ItemCount(), 0);
  // One Undo has to bring back both samples, which shows that deleting several rows is a single
  // step. The row count follows without a call to RebuildRows.
  mSong->Undo();
  EXPECT_EQ(Generator().GetSampleCount(), 2);
  EXPECT_EQ(List().ItemCount(), 2);
}

// Slices are tied to their order, so row and sample index are the same here, unlike in a list of
// free zones. The menu disables what would add a sample, and the keys for it are consumed without
// effect.
TEST_F(SampleNavigatorListViewTest, ASlicedInstrumentListsItsSlicesInOrderAndRefusesInsertPasteAndDrags) {
  Slice();
  ASSERT_TRUE(Generator().IsSliced());
  ASSERT_EQ(List().ItemCount(), Generator().GetSampleCount());
  for (int row = 0; row < List().ItemCount(); ++row) {
    EXPECT_EQ(List().RowSampleIndex(row), row);
  }
  EXPECT_TRUE(List().ShowsNoteColumn());
  EXPECT_FALSE(List().CanDragRows({0}));
  std::vector<TPtr<TMenuEntry>> entries = List().ContextMenuEntries();
  EXPECT_FALSE(MenuEntry(entries, "Insert")->IsEnabled());
  EXPECT_FALSE(MenuEntry(entries, "Paste")->IsEnabled());
  // This entry is absent for an instrument that is not sliced, so finding it at all is part of the
  // check.
  ASSERT_NE(MenuEntry(entries, "Destructively Render Slices"), nullptr);
  EXPECT_TRUE(MenuEntry(entries, "Destructively Render Slices")->IsEnabled());

  const int count = Generator().GetSampleCount();
  EXPECT_TRUE(Key(kNavigatorInsertKey)) << "consumed";
  EXPECT_TRUE(ControlKey(u'd'));
  EXPECT_TRUE(ControlKey(u'v'));
  EXPECT_EQ(Generator().GetSampleCount(), count);
  // A refused key must not leave an empty undo step behind, which the unchanged sample count alone
  // would not show.
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(SampleNavigatorListViewTest, RowsWithRangesAPlayingMarkAMuteGroupAndTheSelection) {
  FillSamples(5);
  // The names cover the three ways a row is labelled: its own name, the substitute for an empty
  // one, and one that does not fit the row.
  const char16_t* names[] = {u"Kick", u"", u"Snare with a name far too long for the row", u"Hat", u""};
  for (int index = 0; index < 5; ++index) {
    Generator().GetSample(index)->mName = TString(names[index]);
  }
  // Samples 0, 2 and 3 receive data while 1 and 4 stay without, so the picture holds rows of both
  // kinds.
  Generator().GetSample(0)->CreateSampleBuffer(64, 1, 16, 44100);
  Generator().GetSample(2)->CreateSampleBuffer(64, 1, 16, 44100);
  Generator().GetSample(3)->CreateSampleBuffer(64, 1, 16, 44100);
  Generator().GetSample(3)->mMuteGroupIndex = 1;
  Mapping(1).SetNoteRange(TRange<int>(36, 47));
  Mapping(2).SetNoteRange(TRange<int>(60, 60));
  Mapping(2).SetVelocityRange(TRange<int>(0x20, 0x60));
  mSong->SelectSample(2);
  gNavigatorPlaying = {0, 3};
  // The marks are taken over only in an update pass; without it the drawing would lack those for
  // samples 0 and 3.
  List().OnUpdate();
  ExpectSurfaceMatchesGoldenImage(*DrawNavigator(), "views/SampleNavigatorListRows");
}

TEST_F(SampleNavigatorListViewTest, AnEmptyListSaysSo) {
  FillSamples(0);
  ExpectSurfaceMatchesGoldenImage(*DrawNavigator(), "views/SampleNavigatorListEmpty");
}

TEST_F(SampleNavigatorListViewTest, WhileTheFocusIsLockedOnlyAMiddleOrAnAltClickFocusesTheList) {
  const TPointT<int> inside = CentreOf(List());
  // Read together, the cases give the rule for the locked state: the middle button counts with or
  // without modifier keys, but not with the left button held as well. The left button needs Alt
  // and nothing else, so adding Control refuses it. Unlocked, a plain left click is enough.
  const struct {
    bool mLocked;
    int mModifiers;
    bool mFocuses;
  } cases[] = {
      {true, kMouseLeftHeld, false},
      {true, kMouseMiddleHeld, true},
      {true, kMouseMiddleHeld | kMouseControl | kMouseShift, true},
      {true, kMouseMiddleHeld | kMouseLeftHeld, false},
      {true, kMouseLeftHeld | kMouseAlt, true},
      {true, kMouseLeftHeld | kMouseAlt | kMouseControl, false},
      {false, kMouseLeftHeld, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mModifiers);
    TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(testCase.mLocked);
    EXPECT_EQ(List().ContainsFocusPoint(inside.mX, inside.mY, testCase.mModifiers), testCase.mFocuses);
  }
  // The last case left the focus unlocked, so a left click would be accepted inside the list. The
  // refusal here can only come from the position.
  EXPECT_FALSE(List().ContainsFocusPoint(inside.mX - 2000, inside.mY, kMouseLeftHeld)) << "outside the list";
}

// While the phrase editor shows its instrument column, the list changes from the zones of one
// layer to all samples in index order, with the index in place of the ranges. Hiding the editor
// must bring the former list back.
TEST_F(SampleNavigatorListViewTest, ThePhraseEditorsInstrumentColumnListsAllSamplesByIndex) {
  MakeZones({{0, 23}, {24, 47}, {48, 71}});
  // Zone 1 leaves the shown layer, so the two modes differ in their row count: 2 by layer, 3 by
  // index.
  Mapping(1).mLayer.SetValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
  EXPECT_EQ(List().ItemCount(), 2) << "the Note-On layer's zones";
  TKorvaneInstrument& instrument = *mSong->SelectedInstrument();
  TInstrumentPhraseGenerator& phrases = instrument.PhraseGenerator();
  phrases.InsertPhrase(0);
  // The phrase has to be selected first, as the next line reaches it through GetSelectedPhrase.
  phrases.SelectPhrase(0);
  phrases.GetSelectedPhrase()->mInstrumentColumnIsVisible.SetValue(true);
  phrases.mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackSelective);
  instrument.mPhraseEditorVisible.SetValue(true);
  mFrame->RefreshLinkedValues();
  ASSERT_TRUE(List().PhraseShowsInstrumentColumn());
  EXPECT_TRUE(List().ShowsIndexColumn());
  // The three zones are all narrowed and would normally bring up the note column; this mode
  // suppresses it.
  EXPECT_FALSE(List().ShowsNoteColumn());
  ASSERT_EQ(List().ItemCount(), 3) << "every sample, whatever its layer";
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(List().RowSampleIndex(row), row);
  }
  instrument.mPhraseEditorVisible.SetValue(false);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(List().ItemCount(), 2);
  EXPECT_FALSE(List().ShowsIndexColumn());
}

TEST_F(SampleNavigatorListViewTest, TheLayerSwitchAppearsWithNoteOffZonesAndTheMenuMovesSamplesThere) {
  MakeZones({{0, 23}, {24, 47}});
  // The list creates the switch but does not place it, so the test keeps a reference and later
  // positions it itself before clicking on it.
  TSwitchButtonField<int>& layers = *List().CreateLayerSwitch();
  EXPECT_FALSE(layers.IsVisible()) << "no Note-Off zones";
  mGeneratorView->ShowKeyzonesPage();
  mFrame->RefreshLinkedValues();
  // The menu acts on the selection, so the click decides that sample 1 is the one moved.
  ClickRow(List().RowOfSample(Generator().GetSample(1)));
  std::vector<TPtr<TMenuEntry>> entries = List().ContextMenuEntries();
  TMenuEntry* move = MenuEntry(entries, "Move to 'Note-Off Layer'");
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(move->IsEnabled());
  move->Invoke();
  EXPECT_EQ(Mapping(1).mLayer.Value(), TInstrumentTypes::kSampleSplitNoteOffLayer);
  EXPECT_EQ(List().ShownLayer(), TInstrumentTypes::kSampleSplitNoteOffLayer) << "the list follows the sample";
  EXPECT_EQ(List().ItemCount(), 1);
  // Each layer now holds one sample, so the row count is 1 whichever layer is shown. Only the
  // sample index tells that the list has changed to the other layer.
  EXPECT_EQ(List().RowSampleIndex(0), 1);
  EXPECT_TRUE(layers.IsVisible());
  EXPECT_EQ(UndoSteps(), 1);

  // The switch, where the navigator puts it, shows the Note-On layer again.
  PlaceView(&layers, {640, 310, 160, TSampleNavigatorListView::kLayerSwitchHeight});
  mFrame->RefreshLinkedValues();
  const TRectT<int> field = layers.AbsoluteRect();
  // A quarter of the width lies in the left half of the switch, on the first of its two buttons,
  // which is the Note-On layer.
  Press(field.mX + field.mWidth / 4, field.mY + field.mHeight / 2);
  Release(field.mX + field.mWidth / 4, field.mY + field.mHeight / 2);
  mFrame->RefreshLinkedValues();
  // The switch is checked on the keyzone editor as well, because the shown layer is shared: editor
  // and list must not show different ones.
  EXPECT_EQ(mGeneratorView->KeyzoneMapView().ShownLayer(), TInstrumentTypes::kSampleSplitNoteOnLayer);
  EXPECT_EQ(List().ItemCount(), 1);
  EXPECT_EQ(List().RowSampleIndex(0), 0);
  // One Undo reverts the move although the switch was clicked in between, so changing the shown
  // layer leaves no undo step of its own.
  mSong->Undo();
  EXPECT_EQ(Mapping(1).mLayer.Value(), TInstrumentTypes::kSampleSplitNoteOnLayer);
}

TEST_F(SampleNavigatorListViewTest, ARowTooNarrowForItsNameGetsItAsTooltip) {
  FillSamples(2);
  Generator().GetSample(0)->mName = TString(u"Kick");
  Generator().GetSample(1)->mName = TString(u"A name far too long to fit into the list's narrow rows at all");
  // An empty text means no tooltip is needed: "Kick" fits its row and can be read there in full.
  EXPECT_EQ(Utf8(List().RowTooltipText(0)), "");
  EXPECT_EQ(Utf8(List().RowTooltipText(1)), "A name far too long to fit into the list's narrow rows at all");
}

}  // namespace
