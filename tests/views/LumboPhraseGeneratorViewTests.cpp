// The phrase page driven by synthetic mouse events and model changes: the visibility rules of
// its layout for phrases, the editor's visibility and compact mode and the phrase's kind; the
// velocity box; the playback-mode switch with its undo; the computer keyboard's key labels in
// edit mode and what a click on a labelled key enters; and the scale highlights.

#include "views/frame/LumboPhraseGeneratorView.h"

#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/phrase/InstrumentPhrasePreviewStartCounter.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/common/PianoView.h"
#include "views/instrument/macros/InstrumentMacroKnobView.h"
#include "views/pattern/PatternEditorFxMenu.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/InstrumentPhraseGridView.h"
#include "views/phrase/InstrumentPhraseMapAndPianoContentView.h"
#include "views/phrase/InstrumentPhraseMapView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records the codes of the page's compact-height notifications.
class TPhrasePageCodeRecorder : public TObserver {
public:
  // The page's compact-height notifier is attached under the GUI thread role, the one the tests
  // run their views in.
  TPhrasePageCodeRecorder() : TObserver(kThreadRoleGui) {}
  // Codes are kept in order and never dropped here, so a test clears mCodes before the step it
  // measures and then compares the whole list.
  void OnNotified(TObservable*, int code) { mCodes.push_back(code); }
  std::vector<int> mCodes;
};

// A test first puts the song and preferences in their starting state, then calls Build, and after
// each later model change calls Update before it looks at the page. WithoutASongThePageIsEmpty
// makes its own page and leaves mPage null.
class LumboPhraseGeneratorViewTest : public PhraseEditorViewTest {
protected:
  // The base goes first because it makes the frame and song used below. The edit step is set to 1
  // here, so a test that cares about cursor movement sets its own value after this.
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    BuildScanCodeTables();
    mFrame->SetSize(1100, 700);
    Instrument().mPhraseEditorVisible = true;
    TPatternEditorPrefs::Instance()->mPatternEditStep = 1;
  }
  // The check on mPage covers a test that never called Build. The recorder has to come off while
  // the page is still held, since mCompactHeight is a member of the fixture and is not owned by
  // the page.
  void TearDown() override {
    if (mPage) {
      mPage->CompactHeightChanged().RemoveNotifier(&mCompactHeight, &TPhrasePageCodeRecorder::OnNotified);
    }
    mPage = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  TKorvaneInstrument& Instrument() const { return *mSong->SelectedInstrument(); }
  // The page gets the address of mEditorIsVisible, so a test flips the flag and needs no call on
  // the page itself. The recorder is attached after placement, and the undo history is cleared
  // last, so the setup done before Build leaves no steps for a test to count or undo.
  void Build() {
    mPage = PlaceView(
        new TLumboPhraseGeneratorView(mSong.Get(), {}, &mEditorIsVisible, {}, RegisteredEditorDoors()),
        {0, 0, 1100, 700});
    mPage->CompactHeightChanged().AddNotifier(&mCompactHeight, &TPhrasePageCodeRecorder::OnNotified);
    mSong->ClearUndoHistory();
  }
  void Update() { mFrame->RefreshLinkedValues(); }
  // As the window's event handlers do: each event is one maneuver on the song.
  void ClickAt(const TView& view, int dx, int dy) {
    // The scope spans the press and the release, so a click that edits the song makes one undo
    // step; KeymapClickSetsThePlaybackModeInOneUndoStep counts on that.
    const TManeuverScope step(mSong.Get());
    // The offsets dx and dy count from the view's top left corner, while the mouse driver is given
    // absolute coordinates.
    const TRectT<int> r = view.AbsoluteRect();
    mMouse->Press(r.mX + dx, r.mY + dy);
    mMouse->Release(r.mX + dx, r.mY + dy);
  }
  // Finds the on-screen key through the key code of the character and clicks its centre. A failed
  // ASSERT returns from this helper alone: the calling test goes on and its own expectations may
  // then fail too.
  void ClickKey(char16_t character) {
    const TComputerKeyboardView::TKeyView* key = mPage->ComputerKeyboard().KeyOfCode(KeyCodeForCharacter(character));
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->IsVisibleInTree());
    const TManeuverScope step(mSong.Get());
    const TRectT<int> r = key->AbsoluteRect();
    mMouse->Press(r.mX + r.mWidth / 2, r.mY + r.mHeight / 2);
    mMouse->Release(r.mX + r.mWidth / 2, r.mY + r.mHeight / 2);
  }
  // Counts the keys taken over from note playing, with or without a label. The number can
  // therefore be larger than the size of KeyLabels, as it is in the volume part.
  int OverriddenKeys() const {
    int count = 0;
    for (const TPtr<TComputerKeyboardView::TKeyView>& key : mPage->ComputerKeyboard().Keys()) {
      count += key->HasOverride() ? 1 : 0;
    }
    return count;
  }
  // Goes through the box's own converter and range, so the text is the one for the box's present
  // state: 127 gives "7F" while enabled and "--" while not.
  TString VelocityText() const {
    TValueBox<int>& box = mPage->VelocityBox();
    return box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range());
  }
  // A pattern phrase in edit mode with the page focusing its editor.
  TInstrumentPhrase& EditablePhrase() {
    TInstrumentPhrase& phrase = AddPhrase(16);
    // Empty lines let a test foretell a whole value after one key: a first amount digit of A on an
    // empty effect column gives 0xA0, with the low digit still 0.
    phrase.ClearLines();
    phrase.SetVisibleNoteColumns(1);
    phrase.SetVisibleEffectColumns(1);
    Build();
    // Edit mode goes on after Build, and the Update that follows carries it to the page's key
    // labels.
    EditMode() = true;
    Update();
    return phrase;
  }

  // Declared before mPage and so destroyed after it, since the page was given this flag's address.
  TObservableBaseType<bool> mEditorIsVisible{true};
  TPtr<TLumboPhraseGeneratorView> mPage;
  TPhrasePageCodeRecorder mCompactHeight;
};

// One page is taken through its states in turn, and each block starts from the state the last one
// left. The order of the blocks therefore matters: the script phrase of the compact part, for one,
// is the phrase added further up.
TEST_F(LumboPhraseGeneratorViewTest, LayoutFollowsPhrasesEditorVisibilityAndPhraseKind) {
  // No phrases and the editor off: nothing of the editor, the grid or the map, even in Keymap.
  Instrument().mPhraseEditorVisible = false;
  // In the default Selective mode the map is hidden anyway. With Keymap set, a hidden map can only
  // come from the missing phrases and the editor being off.
  Generator().mPlaybackMode.SetValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  Build();
  EXPECT_FALSE(mPage->PhraseEditorColumn().IsVisible());
  EXPECT_FALSE(mPage->EditorGap().IsVisible());
  EXPECT_FALSE(mPage->GridColumnRow().IsVisible());
  EXPECT_FALSE(mPage->GridSeparator().IsVisible());
  EXPECT_FALSE(mPage->MapContent().MapView().IsVisible());
  EXPECT_EQ(mPage->FocusTargetView(), nullptr);

  // The editor on: editor area, grid and map come back.
  Instrument().mPhraseEditorVisible = true;
  Update();
  EXPECT_TRUE(mPage->PhraseEditorColumn().IsVisible());
  EXPECT_TRUE(mPage->GridColumnRow().IsVisible());
  EXPECT_TRUE(mPage->GridSeparator().IsVisible());
  EXPECT_TRUE(mPage->MapContent().MapView().IsVisible());
  EXPECT_EQ(mPage->FocusTargetView(), &mPage->PhraseEditor());

  // A pattern phrase: the computer keyboard with octave and velocity instead of the piano.
  TInstrumentPhrase& pattern = AddPhrase(16);
  Update();
  EXPECT_TRUE(mPage->KeyboardRow().IsVisible());
  EXPECT_TRUE(mPage->InputColumn().IsVisible());
  EXPECT_FALSE(mPage->MapContent().PianoFrame().IsVisible());
  std::vector<TFocusRootView*> views;
  mPage->FocusableViews(views);
  // The comparison is of whole vectors, so the order of the views counts as well as which ones are
  // offered.
  EXPECT_EQ(views, (std::vector<TFocusRootView*>{&mPage->PhraseEditor(), &mPage->MapContent().MapView(),
                                                 &mPage->ComputerKeyboard(), &mPage->Grid()}));

  // A script phrase: the reverse.
  pattern.SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
  Update();
  EXPECT_FALSE(mPage->KeyboardRow().IsVisible());
  EXPECT_FALSE(mPage->InputColumn().IsVisible());
  EXPECT_TRUE(mPage->MapContent().PianoFrame().IsVisible());
  pattern.SetPlaybackMode(TInstrumentPhrase::kPlaybackModePattern);
  Update();
  EXPECT_TRUE(mPage->KeyboardRow().IsVisible());

  // Compact mode: no editor area, compact map, grid and piano, macros told the editor is hidden.
  // The script phrase's piano under the full-height map makes the strip lower in compact mode.
  pattern.SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
  Update();
  // Measured with the script phrase showing, after the Update, so that the later comparison
  // differs by the compact switch alone.
  const int height = mPage->CompactHeight();
  // The steps above may have notified too; from here on the list holds what the compact switch
  // sends.
  mCompactHeight.mCodes.clear();
  mEditorIsVisible = false;
  Update();
  EXPECT_FALSE(mPage->PhraseEditorColumn().IsVisible());
  EXPECT_FALSE(mPage->KeyboardRow().IsVisible());
  EXPECT_TRUE(mPage->MapContent().PianoFrame().IsVisible());
  EXPECT_TRUE(mPage->MapContent().MapView().IsVisible());
  EXPECT_TRUE(mPage->MapContent().MapView().IsCompactLook());
  EXPECT_TRUE(mPage->Grid().IsCompact());
  EXPECT_TRUE(mPage->MapContent().Piano().mPlainMode);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(mPage->Macro(i).IsCompact()) << i;
  }
  ASSERT_NE(mPage->CompactHeight(), height);
  // The column, keyboard, map, grid and macros all change in this one Update, yet the observers
  // hear of the new height once.
  EXPECT_EQ(mCompactHeight.mCodes, std::vector<int>{3});
  // The vector still holds the four views from above; without the clear they would make the check
  // for an empty list fail.
  views.clear();
  mPage->FocusableViews(views);
  EXPECT_TRUE(views.empty()) << "a compact page offers no focus";
  EXPECT_EQ(mPage->FocusTargetView(), nullptr);

  mEditorIsVisible = true;
  Update();
  EXPECT_FALSE(mPage->Grid().IsCompact());
  EXPECT_FALSE(mPage->Macro(0).IsCompact());
  // Going back restores the very height measured before, so the compact state leaves nothing
  // behind in the layout.
  EXPECT_EQ(mPage->CompactHeight(), height);
}

// The page is built directly, without the frame, and has to answer each query with its empty
// result when the song is null. The size and layout calls near the end check that laying out also
// copes with no song.
TEST_F(LumboPhraseGeneratorViewTest, WithoutASongThePageIsEmpty) {
  const TPtr<TLumboPhraseGeneratorView> page(new TLumboPhraseGeneratorView(nullptr, {}));
  EXPECT_EQ(page->CompactHeight(), 0);
  EXPECT_EQ(page->FocusTargetView(), nullptr);
  std::vector<TFocusRootView*> views;
  page->FocusableViews(views);
  EXPECT_TRUE(views.empty());
  page->SetSize(300, 200);
  page->UpdateLayout();
  EXPECT_TRUE(page->KeyLabels().empty());
}

// The preferences are set before Build, so the first text already comes from the disabled state:
// the stored 127 is there, but the box reads "--". Turning the switch on shows the same stored
// value as 7F.
TEST_F(LumboPhraseGeneratorViewTest, VelocityBoxShowsDashesWhileDisabledAndHexWhenOn) {
  TPlayerPrefs& prefs = *TPlayerPrefs::Instance();
  prefs.mComputerKeyboardVelocityEnabled = false;
  prefs.mComputerKeyboardVelocity = 127;
  AddPhrase(16);
  Build();
  EXPECT_EQ(VelocityText(), TString(u"--"));
  EXPECT_FALSE(mPage->VelocityBox().IsEnabled());

  // The switch is a player preference: it turns the box on without an undo step.
  const int mark = mSong->UndoChain().CurrentIndex();
  // The click changes the preference at once; the box's enabled state and text are read after the
  // Update.
  ClickAt(mPage->VelocitySwitch(), 8, 8);
  Update();
  EXPECT_TRUE(prefs.mComputerKeyboardVelocityEnabled.Value());
  EXPECT_TRUE(mPage->VelocityBox().IsEnabled());
  EXPECT_EQ(VelocityText(), TString(u"7F"));
  EXPECT_EQ(mSong->UndoChain().CurrentIndex(), mark);

  // 0x26 is 38 in decimal, so the text "26" tells hexadecimal from decimal, and a value changed
  // from outside reaches the box with a refresh.
  prefs.mComputerKeyboardVelocity = 0x26;
  Update();
  EXPECT_EQ(VelocityText(), TString(u"26"));
  prefs.mComputerKeyboardVelocityEnabled = false;
  Update();
  EXPECT_FALSE(mPage->VelocityBox().IsEnabled());
}

TEST_F(LumboPhraseGeneratorViewTest, KeymapClickSetsThePlaybackModeInOneUndoStep) {
  AddPhrase(16);
  Build();
  // An ASSERT, because the click below proves nothing unless it starts from another mode than
  // Keymap.
  ASSERT_EQ(Generator().mPlaybackMode.Value(), TInstrumentTypes::kPhrasePlaybackSelective);
  EXPECT_FALSE(mPage->MapContent().MapView().IsVisible()) << "the map belongs to Keymap mode";
  const int mark = mSong->UndoChain().CurrentIndex();
  TSwitchButtonField<int>& modes = mPage->PlaybackModeSwitch();
  // Halfway across and 4 pixels above the bottom edge has to land on the Keymap choice. A new
  // order or layout of the modes would move it off that point.
  ClickAt(modes, modes.Width() / 2, modes.Height() - 4);
  Update();
  EXPECT_EQ(Generator().mPlaybackMode.Value(), TInstrumentTypes::kPhrasePlaybackKeymap);
  EXPECT_TRUE(mPage->MapContent().MapView().IsVisible());
  EXPECT_EQ(mSong->UndoChain().CurrentIndex(), mark + 1);
  mSong->Undo();
  // Undo changes the model; the map's visibility follows with this refresh.
  Update();
  EXPECT_EQ(Generator().mPlaybackMode.Value(), TInstrumentTypes::kPhrasePlaybackSelective);
  EXPECT_FALSE(mPage->MapContent().MapView().IsVisible());
}

TEST_F(LumboPhraseGeneratorViewTest, PlayStartsThePreviewOfTheSelectedPhraseAndShowsItPending) {
  // The fake engine records the preview requests in mPhrasePreviews, so the test sees what a click
  // asks for without any playback.
  const TFakePlayerEngine engine;
  Build();
  EXPECT_FALSE(mPage->PlayButton().IsEnabled()) << "no phrase to preview";
  AddPhrase(16);
  Update();
  ASSERT_TRUE(mPage->PlayButton().IsEnabled());
  EXPECT_FALSE(mPage->PlayButton().IsOn());
  const TPtr<TInstrumentPhrasePreviewStartCounter> starts = mPage->PhraseEditor().PreviewStartCounter();
  ClickAt(mPage->PlayButton(), 11, 11);
  // The engine is only a fake and nothing in the test confirms the start, so it stays pending: the
  // count goes to 1 here and to 2 after the second click.
  EXPECT_EQ(starts->Pending(), 1) << "one start asked of the engine";
  ASSERT_EQ(engine.mPhrasePreviews.size(), 1u);
  EXPECT_EQ(engine.mPhrasePreviews[0].mKind, 1) << "a start, from the phrase's own start";
  EXPECT_EQ(engine.mPhrasePreviews[0].mStartLine, 0);
  Update();
  EXPECT_TRUE(mPage->PlayButton().IsOn()) << "a pending start reads as playing";
  ClickAt(mPage->PlayButton(), 11, 11);
  EXPECT_EQ(starts->Pending(), 2) << "a click on a playing preview starts it again";
}

TEST_F(LumboPhraseGeneratorViewTest, StopRunsTheStopPhraseBindingAndBothTooltipsNameTheirKeys) {
  // The lookup of "Stop Phrase" below finds its binding in the table filled here.
  RegisterPhraseEditorKeyBindings(*mWindow->KeyBindings());
  Build();
  AddPhrase(16);
  Update();
  TKeyBinding* stop = mWindow->KeyBindings()->FindCategory(TString(u"Phrase Editor"))
                          ->FindBinding(TString(u"Playback"), TString(u"Stop Phrase"));
  ASSERT_NE(stop, nullptr);
  int stops = 0;
  // The binding's action is replaced by a counter, which shows that the button goes through the
  // binding. Just calls of kind 0 are counted, so a call of another kind in the same click would
  // not raise the number.
  stop->mAction = TKeyBindingAction(this, [&stops](uint32_t kind, bool) { stops += kind == 0 ? 1 : 0; });
  ClickAt(mPage->StopButton(), 11, 11);
  EXPECT_EQ(stops, 1) << "the button is the binding's action, run as a press";

  EXPECT_EQ(mPage->StopButton().ResolveTooltipText(), TString(u"Stop phrase preview playback."))
      << "the action has no key by default";
  stop->mKey = TKeyboardKey(72, 0);  // F1
  // The tooltip was already resolved once without a key, so this also shows that its text is made
  // anew at each query and not kept. The key's name comes from ToString, which keeps the
  // expectation free of its spelling.
  EXPECT_EQ(mPage->StopButton().ResolveTooltipText(),
            TString(u"Stop phrase preview playback. (") + stop->mKey.ToString() + TString(u")"))
      << "a key given later shows at once";
  EXPECT_EQ(mPage->PlayButton().ResolveTooltipText(), TString(u"Start playing the selected phrase to preview it."))
      << "no global table in this window";
}

TEST_F(LumboPhraseGeneratorViewTest, KeyLabelsFollowTheCursorPartAndEditMode) {
  TInstrumentPhrase& phrase = EditablePhrase();
  phrase.SetCursorInNoteColumn(0, 0);
  Update();
  EXPECT_EQ(OverriddenKeys(), 0) << "the note part plays notes";

  // The volume part: digits and the volume commands; every other key is taken too, unlabelled.
  phrase.SetCursorInNoteColumn(0, phrase.NoteColumnPartStart(TPatternLineContainer::kPartVolume));
  Update();
  // KeyLabels lists the keys that enter something here, while OverriddenKeys also counts those
  // that are merely kept from playing notes.
  const std::vector<TComputerKeyboardView::TKeyLabel> labels = mPage->KeyLabels();
  EXPECT_EQ(labels.size(), 10u + 10u) << "ten digits and ten volume commands";
  // Keys with the code -1 stand for no key code and are left out, so the expected number is the
  // keyboard's keys less those.
  EXPECT_EQ(OverriddenKeys(), int(mPage->ComputerKeyboard().Keys().size()) -
                                  int(std::count_if(mPage->ComputerKeyboard().Keys().begin(),
                                                    mPage->ComputerKeyboard().Keys().end(),
                                                    [](const auto& key) { return key->KeyCode() == -1; })));
  // Taken from the menu's own command list, so the label has to agree with that list instead of
  // with a letter written here.
  const TPatternEditorFxMenu::TCommand first = TPatternEditorFxMenu::VolumeCommandList().front();
  const TComputerKeyboardView::TKeyView* key =
      mPage->ComputerKeyboard().KeyOfCode(KeyCodeForCharacter(char16_t(first.mLetter)));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Override().mText, TString(first.mText));

  // The effect amount digits of an effect column: the sixteen hex digits.
  phrase.SetCursorInEffectColumn(0, 2);
  Update();
  EXPECT_EQ(mPage->KeyLabels().size(), 16u);
  phrase.SetCursorInEffectColumn(0, 0);
  Update();
  EXPECT_EQ(mPage->KeyLabels().size(), 18u) << "the eighteen effect commands";
  // The panning column is shown before its start position is asked for, because the position is
  // worked out from the columns of the phrase.
  phrase.SetPanningColumnIsVisible(true);
  phrase.SetCursorInNoteColumn(0, phrase.NoteColumnPartStart(TPatternLineContainer::kPartPanning));
  Update();
  EXPECT_EQ(mPage->KeyLabels().size(), 10u + 12u) << "ten digits and twelve panning commands";

  // The cursor stays in the panning part, so the labels vanish because of edit mode alone.
  EditMode() = false;
  Update();
  EXPECT_EQ(OverriddenKeys(), 0) << "outside edit mode keys play notes";
}

TEST_F(LumboPhraseGeneratorViewTest, ClickOnAnAmountDigitHandsTheKeyToTheEditor) {
  TInstrumentPhrase& phrase = EditablePhrase();
  TPatternEditorPrefs::Instance()->mPatternEditStep = 2;
  phrase.SetCursorInEffectColumn(0, 2);
  Update();
  const int mark = mSong->UndoChain().CurrentIndex();
  ClickKey(u'a');
  // The cursor is on the first amount digit, so A goes to the high half of the byte: 0xA times 16
  // is 0xA0.
  EXPECT_EQ(phrase.GetLine(0).EffectColumn(0).mValue, 0xA0);
  EXPECT_EQ(mPage->PhraseEditor().CurrentLine(), 2) << "the editor's own step, not the page's on top";
  EXPECT_EQ(mSong->UndoChain().CurrentIndex(), mark + 1);
}

TEST_F(LumboPhraseGeneratorViewTest, AnAppliedEffectMovesByTheEditStepInOneUndoStep) {
  TInstrumentPhrase& phrase = EditablePhrase();
  const TPatternEditorFxMenu::TCommand command = TPatternEditorFxMenu::SampleCommandList().front();
  for (const int step : {0, 2}) {
    SCOPED_TRACE(step);
    TPatternEditorPrefs::Instance()->mPatternEditStep = step;
    // Set again in each pass, since the step of 2 moves off the line. It also comes before the
    // mark is taken, so the move itself is not counted.
    mPage->PhraseEditor().SetCurrentLine(15, 0);
    phrase.SetCursorInEffectColumn(0, 0);
    Update();
    const int mark = mSong->UndoChain().CurrentIndex();
    // Setting bit 0x20 turns an ASCII capital into its small letter, 'A' (0x41) into 'a' (0x61),
    // and leaves digits as they are, so the key is looked up by its unshifted character.
    ClickKey(char16_t(command.mLetter | 0x20));
    EXPECT_EQ(phrase.GetLine(15).EffectColumn(0).mNumber, MakeCharacterPair('0', command.mLetter));
    EXPECT_EQ(mPage->PhraseEditor().CurrentLine(), (15 + step) % 16) << "wraps round to the start";
    EXPECT_EQ(mSong->UndoChain().CurrentIndex(), mark + 1);
    mSong->Undo();
    EXPECT_EQ(phrase.GetLine(15).EffectColumn(0).mNumber, phrase.GetLine(14).EffectColumn(0).mNumber);
  }
}

TEST_F(LumboPhraseGeneratorViewTest, ScaleHighlightsFollowTheInstrumentScale) {
  EditablePhrase();
  TInstrumentGlobalProperties& properties = Instrument().GlobalProperties();
  properties.mScale.SetEnumValue(TNoteScale::TScaleType::kNaturalMajor);
  Update();
  int inScale = 0;
  for (const TPtr<TComputerKeyboardView::TKeyView>& key : mPage->ComputerKeyboard().Keys()) {
    const int offset = key->NoteOffset();
    // A negative offset marks a key without a note; it is sorted out first, so the remainder is
    // taken of offsets from 0 up. Offset 14, for example, is tested as note 2 of the octave.
    EXPECT_EQ(key->IsInScale(), offset >= 0 && IsNoteInScale({TNoteScale::TScaleType::kNaturalMajor}, offset % 12));
    inScale += key->IsInScale() ? 1 : 0;
  }
  // The loop above would also pass if no key had a note at all, so at least one has to be
  // highlighted.
  EXPECT_GT(inScale, 0);
  // Without a scale no key is marked, not even those that play notes.
  properties.mScale.SetEnumValue(TNoteScale::TScaleType::kNone);
  Update();
  for (const TPtr<TComputerKeyboardView::TKeyView>& key : mPage->ComputerKeyboard().Keys()) {
    EXPECT_FALSE(key->IsInScale());
  }
}

}  // namespace
