/*
 * Builds and runs the page that shows the selected instrument's phrases: the phrase editor with
 * its properties bar on top, and below it a strip with macro knobs, note input, keymap or
 * keyboard, and the phrase grid. The constructor assembles the parts once, then InstallWatchers
 * ties getters that look up the selected instrument to the update methods. A change in the model
 * thus arrives as UpdateLayout, UpdateKeyLabels or UpdateScaleHighlights, which recompute their
 * result from the current state. Controls write back through small setters into the song, the
 * generator or the player preferences. Clicks on the computer keyboard go through EnterKey, which
 * picks its action with the same KeyLabelKind that chose the key labels. A page created without a
 * song has no parts at all, and its methods are asserted to run on the GUI thread in many places.
 */
#include "views/frame/LumboPhraseGeneratorView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteScale.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "gui/core/FocusRootView.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/GlobalSongData.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhrasePreviewStartCounter.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "views/common/KeyBindingHints.h"
#include "views/common/PianoView.h"
#include "views/instrument/macros/InstrumentMacroKnobView.h"
#include "views/pattern/PatternEditorFxMenu.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/InstrumentPhraseGridView.h"
#include "views/phrase/InstrumentPhraseIdenticonView.h"
#include "views/phrase/InstrumentPhraseMapAndPianoContentView.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMapPropertiesView.h"
#include "views/phrase/InstrumentPhraseMapView.h"
#include "views/phrase/PhraseScriptEditorView.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <initializer_list>

namespace {

using TPhrasePageKeyLabel = TComputerKeyboardView::TKeyLabel;

// Used for the page column's margins and, doubled, in CompactHeight. Both have to use the same
// constant, or the reported compact height no longer fits the strip.
constexpr int kPhrasePageMargin = 6;
constexpr int kPhrasePageBoxWidth = 52;
constexpr int kPhrasePageBoxHeight = 18;
constexpr int kPhrasePageTransportSize = 22;
constexpr int kPhrasePageModeSwitchHeight = 54;

// The kinds of label lists, by the part under the phrase editor's cursor.
enum TPhrasePageLabelKind : int {
  // Lies outside the real kinds, so a change between no labels and hex digits (0) is still a
  // change of the watched integer.
  kPhrasePageNoLabels = -1,
  kPhrasePageHexDigits = 0,
  kPhrasePageVolumeCommands = 1,
  kPhrasePagePanningCommands = 2,
  kPhrasePageNoteEffectCommands = 3,
  // Yields the same labels and the same key handling as kPhrasePageHexDigits; only the cursor's
  // place differs.
  kPhrasePageEffectColumnHexDigits = 4,
  kPhrasePageEffectColumnCommands = 5,
};

// Builds a policy that may grow from the given minimum; -1 takes the place of the upper length. A
// new policy object is made per call and handed to the view's SetLengthPolicies.
TLengthPolicy* PhrasePageFlexible(int minimum = 0) { return new TDynamicLength(minimum, -1); }

// Pins a view to the size it has at this moment, so SetSize has to come first. A view that changes
// size later needs another call, as FitGridPage makes for the grid.
void PhrasePageFixSize(TView& view) {
  view.SetLengthPolicies(new TFixedLength(view.Width()), new TFixedLength(view.Height()));
}

// Measures the layout's children and pins the layout to the result. Call it once the children are
// appended and sized; what is added afterwards is not counted until the next call.
void PhrasePageFixToContent(TDynamicLayoutView& layout) {
  const TPointT<int> content = layout.ContentSize();
  layout.SetSize(content.mX, content.mY);
  layout.SetLengthPolicies(new TFixedLength(content.mX), new TFixedLength(content.mY));
}

// An empty view that holds a fixed gap open inside a row or column, for places where the layout's
// even spacing is not enough.
TPtr<TView> PhrasePageSpacer(int width, int height) {
  TPtr<TView> spacer(new TView());
  spacer->SetSize(width, height);
  PhrasePageFixSize(*spacer);
  return spacer;
}

// A vertical rule, 2 wide, whose height follows the row. The height set here is only a starting
// value, since the policy leaves it flexible.
TPtr<TBackgroundView> PhrasePageSeparator() {
  TPtr<TBackgroundView> separator(new TBackgroundView(23));
  separator->SetSize(2, 2);
  separator->SetLengthPolicies(new TFixedLength(2), PhrasePageFlexible());
  return separator;
}

// A skin without the picture shows none.
TBitmap* PhrasePageIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TLumboPhraseGeneratorView, 0>(TString(path));
}

// The key code is what UpdateKeyLabels matches against the keyboard's keys, so a label finds its
// key by character and not by its position in the list. The colour is copied in as plain numbers
// and does not follow the skin afterwards.
TPhrasePageKeyLabel PhrasePageLabel(char character, const TColor& colour, const TString& text) {
  TPhrasePageKeyLabel label;
  label.mKeyCode = KeyCodeForCharacter(char16_t(character));
  label.mRed = colour.mRed;
  label.mGreen = colour.mGreen;
  label.mBlue = colour.mBlue;
  label.mText = text;
  return label;
}

// Without skin colours the result is a default colour. The default branch gives the volume colour
// to classes that have no case of their own.
TColor PhrasePageCategoryColour(ECommandClass category) {
  TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return TColor();
  }
  switch (category) {
    case ECommandClass::kPanning: return colours->mPattern_Default_Font_Panning.Value();
    case ECommandClass::kPitch: return colours->mPattern_Default_Font_Pitch.Value();
    case ECommandClass::kSampleAndTrigger: return colours->mPattern_Default_Font_Delay.Value();
    case ECommandClass::kGlobal: return colours->mPattern_Default_Font_Global.Value();
    case ECommandClass::kRoutingStopAndPhrase: return colours->mPattern_Default_Font_Other.Value();
    case ECommandClass::kDeviceParameter: return colours->mPattern_Default_Font_DspFx.Value();
    case ECommandClass::kUnknown: return colours->mPattern_Default_Font_Unused.Value();
    default: return colours->mPattern_Default_Font_Volume.Value();
  }
}

// Digit labels carry a colour but an empty text. With hex letters the list grows by 16 entries (0
// to 9, a to f), without them by 10.
void PhrasePageAddDigits(std::vector<TPhrasePageKeyLabel>& labels, bool withHexLetters) {
  TSkinColors* colours = TSkinColors::Instance();
  const TColor colour = colours ? colours->mSelection_Back.Value() : TColor();
  for (char c = '0'; c <= '9'; ++c) {
    labels.push_back(PhrasePageLabel(c, colour, TString()));
  }
  if (withHexLetters) {
    for (char c = 'a'; c <= 'f'; ++c) {
      labels.push_back(PhrasePageLabel(c, colour, TString()));
    }
  }
}

// One label per command of the list, coloured by the command's category.
template <class TClassify>
void PhrasePageAddCommands(std::vector<TPhrasePageKeyLabel>& labels, const std::vector<TPatternEditorFxMenu::TCommand>& commands,
                           const TClassify& classify) {
  for (const TPatternEditorFxMenu::TCommand& command : commands) {
    // The classifier gets the command letter alone and completes it to a character pair itself,
    // since the letter's place in the pair differs between columns.
    labels.push_back(
        PhrasePageLabel(command.mLetter, PhrasePageCategoryColour(classify(command.mLetter)), TString(command.mText)));
  }
}

// Volume and panning commands have their letter first in the pair, effect commands have it second:
// for 'C' the pairs are ('C', '0') and ('0', 'C'). EnterKey builds its pairs in the same way, so
// the colour shown and the command entered agree.
ECommandClass PhrasePageVolumeClass(char c) { return VolumeColumnCommandClass(MakeCharacterPair(c, '0')); }
ECommandClass PhrasePagePanningClass(char c) { return PanningColumnCommandClass(MakeCharacterPair(c, '0')); }
ECommandClass PhrasePageEffectClass(char c) { return EffectCommandClass(MakeCharacterPair('0', c)); }

}  // namespace

// ---- construction

TLumboPhraseGeneratorView::TLumboPhraseGeneratorView(TKorvaneSong* song, TRevealParameter revealParameter,
                                                     TObservableBaseType<bool>* editorIsVisible,
                                                     TShowPhraseEditor showPhraseEditor,
                                                     const TEditorDoors& doors)
    : mpSong(song),
      mDoors(doors),
      mRevealParameter(revealParameter),
      mShowPhraseEditor(showPhraseEditor),
      mpEditorIsVisible(editorIsVisible) {
  // A frame without a document (a bare editor window) has no phrases to show: an empty page.
  if (!song) {
    // The parts stay null from here on. The destructor, CompactHeight, UpdateLayout, KeyLabels,
    // the focus methods and others test for that and return early.
    return;
  }
  mpPageColumn = new TDynamicColumnLayoutView();
  mpPageColumn->SetBackgroundStyle(0);
  mpPageColumn->SetMargins(kPhrasePageMargin, kPhrasePageMargin, kPhrasePageMargin, kPhrasePageMargin);

  // Has to run before BuildMapColumn: it also creates mpMapContent, whose scroller and piano
  // height that method needs.
  BuildEditorColumn();
  AppendChildView(*mpPageColumn, mpPhraseEditorColumn.Get());
  mpEditorGap = PhrasePageSpacer(6, 6);
  AppendChildView(*mpPageColumn, mpEditorGap.Get());

  mpBottomStrip = new TDynamicRowLayoutView();
  mpBottomStrip->SetVerticalAlignment(1);
  mpBottomStrip->SetSpacing(6);
  // The build methods append to the strip themselves, so the order of these calls is the order of
  // the parts in the row.
  BuildMacroArea();
  AppendChildView(*mpBottomStrip, PhrasePageSeparator().Get());
  BuildInputColumn();
  BuildMapColumn();
  mpGridSeparator = PhrasePageSeparator();
  AppendChildView(*mpBottomStrip, mpGridSeparator.Get());
  BuildGridColumn();
  // The strip's height can be measured only now that its columns are in place. UpdateLayout
  // measures it again whenever the visible parts change.
  mpBottomStrip->SetLengthPolicies(PhrasePageFlexible(), new TFixedLength(mpBottomStrip->ContentSize().mY));
  AppendChildView(*mpPageColumn, mpBottomStrip.Get());

  // The page starts at the size its content asks for. Afterwards OnResized keeps the column as
  // large as the page.
  const TPointT<int> size = mpPageColumn->ContentSize();
  SetSize(size.mX, size.mY);
  InsertChild(mpPageColumn.Get(), 0);
  mpPageColumn->SetSize(Width(), Height());

  // The watchers report changes, so the state at opening is applied by hand with the three update
  // calls below.
  InstallWatchers();
  UpdateLayout();
  UpdateScaleHighlights();
  UpdateKeyLabels();
}

// The notifier on the grid's resize observable is taken off by hand because that observable
// belongs to the grid. The other notifiers sit on linked values that were created with this page
// as their first argument. A page without a song has no grid and nothing to remove.
TLumboPhraseGeneratorView::~TLumboPhraseGeneratorView() {
  if (!mpGrid) {
    return;
  }
  mpGrid->ResizeObservable().RemoveDidChangeNotifier<&TLumboPhraseGeneratorView::FitGridPage>(this);
}

// Stacks the phrase editor over the properties bar. The editor takes the spare height while the
// bar keeps its own; UpdateLayout hides the whole column when the phrase editor is not shown.
void TLumboPhraseGeneratorView::BuildEditorColumn() {
  mpPhraseEditorColumn = new TDynamicColumnLayoutView();
  mpPhraseEditorColumn->SetBackgroundStyle(6);
  mpPhraseEditorColumn->SetMargins(6, 6, 6, 6);
  mpPhraseEditorColumn->SetLengthPolicies(PhrasePageFlexible(), PhrasePageFlexible());
  mpPhraseEditor = new TInstrumentPhraseEditorView(mpSong.Get(), mDoors);
  mpPhraseEditor->SetLengthPolicies(PhrasePageFlexible(), PhrasePageFlexible());
  AppendChildView(*mpPhraseEditorColumn, mpPhraseEditor.Get());
  AppendChildView(*mpPhraseEditorColumn, PhrasePageSpacer(2, 2).Get());
  // The bar follows the map of the strip below, so the map exists first.
  mpMapContent = new TInstrumentPhraseMapAndPianoContentView(mpSong.Get(), mDoors);
  mpPropertiesBar =
      new TInstrumentPhraseMapPropertiesView(mpSong.Get(), &mpMapContent->MapView(), 0, 0, mDoors.mTiming);
  // Takes the height the bar gave itself in its constructor; only the width follows the page.
  mpPropertiesBar->SetLengthPolicies(PhrasePageFlexible(), new TFixedLength(mpPropertiesBar->Height()));
  AppendChildView(*mpPhraseEditorColumn, mpPropertiesBar.Get());
}

// The index in mpMacros is not the order on screen: the inner column has the modulation wheel (1)
// above channel pressure (2), and pitch bend (0) stands beside that column. UpdateLayout walks the
// array to switch all three to their compact look.
void TLumboPhraseGeneratorView::BuildMacroArea() {
  TPtr<TDynamicRowLayoutView> area(new TDynamicRowLayoutView());
  area->SetSpacing(2);
  TPtr<TDynamicColumnLayoutView> column(new TDynamicColumnLayoutView());
  column->SetSpacing(2);
  column->SetHorizontalAlignment(4);
  TKorvaneSong* song = mpSong.Get();
  mpMacros[0] = new TInstrumentMacroKnobView(song, -1, 2, 1, mRevealParameter);  // pitch bend
  mpMacros[1] = new TInstrumentMacroKnobView(song, -2, 2, 0, mRevealParameter);  // modulation wheel
  mpMacros[2] = new TInstrumentMacroKnobView(song, -3, 3, 0, mRevealParameter);  // channel pressure
  // The modulation knob takes the spare height of the inner column, while channel pressure keeps
  // the policies it came with.
  mpMacros[1]->SetLengthPolicies(new TFixedLength(mpMacros[1]->Width()), PhrasePageFlexible());
  AppendChildView(*column, mpMacros[1].Get());
  AppendChildView(*column, mpMacros[2].Get());
  const TPointT<int> content = column->ContentSize();
  column->SetSize(content.mX, content.mY);
  // The content height is the minimum, so a low strip cannot squeeze the two knobs below what they
  // need, yet the column may stretch with the strip.
  column->SetLengthPolicies(new TFixedLength(content.mX), PhrasePageFlexible(content.mY));
  AppendChildView(*area, column.Get());
  mpMacros[0]->SetLengthPolicies(new TFixedLength(mpMacros[0]->Width()), PhrasePageFlexible());
  AppendChildView(*area, mpMacros[0].Get());
  const TPointT<int> areaContent = area->ContentSize();
  area->SetSize(areaContent.mX, areaContent.mY);
  AppendChildView(*mpBottomStrip, area.Get());
}

// Octave and velocity concern notes typed on the computer keyboard, so UpdateLayout shows this
// column only together with that keyboard.
void TLumboPhraseGeneratorView::BuildInputColumn() {
  mpInputColumn = new TDynamicColumnLayoutView();
  mpInputColumn->SetSpacing(2);
  mpInputColumn->SetVerticalAlignment(1);

  TPtr<TDynamicColumnLayoutView> octave(new TDynamicColumnLayoutView());
  octave->SetSpacing(-1);
  TPtr<TTextView> octaveText(new TTextView(TString(u"Octave"), 1, 0, 0));
  octaveText->SetSize(kPhrasePageBoxWidth, 14);
  PhrasePageFixSize(*octaveText);
  AppendChildView(*octave, octaveText.Get());
  // Bound directly to the song's octave, the same object BuildMapColumn hands to the computer
  // keyboard. Box and keyboard therefore share one value and need no watcher between them.
  mpOctaveBox = new TValueBox<int>(&mpSong->GlobalSongData().GetOctave(), TRange<int>(0, 8), 1);
  mpOctaveBox->SetTooltip(TString(u"Current note input octave."));
  mpOctaveBox->SetSize(kPhrasePageBoxWidth, kPhrasePageBoxHeight);
  PhrasePageFixSize(*mpOctaveBox);
  AppendChildView(*octave, mpOctaveBox.Get());
  PhrasePageFixToContent(*octave);
  AppendChildView(*mpInputColumn, octave.Get());

  TPtr<TDynamicColumnLayoutView> velocity(new TDynamicColumnLayoutView());
  velocity->SetSpacing(-1);
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // Goes through the page's getter and setter instead of the preference itself, since those cope
  // with absent player preferences. The pointer is kept because InstallWatchers puts a notifier on
  // this same value.
  auto* enabled = new TLinkedViewValue<bool>(
      this, {this, &TLumboPhraseGeneratorView::VelocityEnabled}, {this, &TLumboPhraseGeneratorView::SetVelocityEnabled});
  mpVelocityEnabledValue = enabled;
  mpVelocitySwitch = new TSwitchButton<bool>(enabled, 5);
  mpVelocitySwitch->SetSize(16, 16);
  mpVelocitySwitch->SetTooltip(
      TString(u"When enabled, the computer keyboard will use the given velocity to play back and record notes. When "
              u"disabled, existing velocity values in phrases will be preserved and notes are played at full volume."));
  TPtr<TSwitchButtonViewPair<bool>> pair(new TSwitchButtonViewPair<bool>(mpVelocitySwitch.Get(), TString(u"Vel."), -1));
  PhrasePageFixSize(*pair);
  AppendChildView(*velocity, pair.Get());
  auto* value = new TLinkedViewValue<int>(this, {this, &TLumboPhraseGeneratorView::Velocity},
                                          {this, &TLumboPhraseGeneratorView::SetVelocity});
  mpVelocityBox = new TValueBox<int>(value, TRange<int>(0, 127), 1);
  // Values are shown in hexadecimal, so 127 reads 7F. The -1 that Velocity returns while the
  // switch is off lies outside the range 0 to 127 and appears as "--".
  auto* converter = new TSpecialValueValueConverter<int>(TRange<int>(0, 127), TString(), TString(), -1,
                                                         TString(u"--"), TString(u"%X"), TString(u"%X"));
  converter->mSmallStep = 1;
  // 16 moves the first of the two hex digits by one: 20 becomes 30.
  converter->mLargeStep = 16;
  mpVelocityBox->SetValueConverter(converter);
  mpVelocityBox->SetTooltip(TString(
      u"Velocity used by the computer keyboard to play back and record notes.\nWhen disabled, '--' will preserve "
      u"existing velocity values in patterns and play at full volume. Other values will overwrite existing velocity "
      u"values."));
  mpVelocityBox->SetSize(kPhrasePageBoxWidth, kPhrasePageBoxHeight);
  PhrasePageFixSize(*mpVelocityBox);
  // Sets the state at opening only; FollowVelocityEnabled carries later changes of the switch over
  // to the box.
  mpVelocityBox->SetEnabled(prefs && prefs->mComputerKeyboardVelocityEnabled.Value());
  AppendChildView(*velocity, mpVelocityBox.Get());
  PhrasePageFixToContent(*velocity);
  AppendChildView(*mpInputColumn, velocity.Get());

  const TPointT<int> content = mpInputColumn->ContentSize();
  mpInputColumn->SetSize(content.mX, content.mY);
  mpInputColumn->SetLengthPolicies(new TFixedLength(content.mX), PhrasePageFlexible());
  AppendChildView(*mpBottomStrip, mpInputColumn.Get());
}

// Puts the scrolled keymap and piano above the computer keyboard. Both are always present in the
// column; UpdateLayout shows either the piano or the keyboard and shares out the height.
void TLumboPhraseGeneratorView::BuildMapColumn() {
  mpMapColumn = new TDynamicColumnLayoutView();
  TDynamicColumnLayoutView* column = mpMapColumn.Get();
  mpMapScroller = new TInstrumentPhraseMapAndPianoScrollerView(mpMapContent.Get());
  AppendChildView(*column, mpMapScroller.Get());

  mpKeyboardRow = new TDynamicRowLayoutView();
  mpKeyboardRow->SetMargins(0, 0, 2, 0);
  mpKeyboardRow->SetHorizontalAlignment(4);
  mpKeyboardRow->SetVerticalAlignment(4);
  mpComputerKeyboard = new TComputerKeyboardView(mpSong.Get(), &mpSong->GlobalSongData().GetOctave());
  const int h = mpMapContent->PianoFrame().Height();
  // The divisions are whole-number ones, so the order matters. For h = 62 it gives 60 / 3 = 20, 20
  // * 25 = 500, 500 / 2 = 250; for h = 61 the first step already rounds down to 19 and the width
  // is 237.
  const int minimumWidth = ((h - 2) / 3 * 25) / 2;
  mpComputerKeyboard->SetSize(minimumWidth, h - 2);
  // The height may vary by 12, from h - 2 to h + 10, which keeps the keyboard close to the height
  // of the piano it replaces. The width has the computed minimum and can grow with the column.
  mpComputerKeyboard->SetLengthPolicies(new TDynamicLength(minimumWidth, -1), new TDynamicLength(h - 2, h + 10));
  // Needs no condition here: EnterKey checks for itself whether the editor is shown, edit mode is
  // on and the cursor stands where a key means something.
  mpComputerKeyboard->mOverrideClickAction = [this](int keyCode) { EnterKey(keyCode); };
  AppendChildView(*mpKeyboardRow, mpComputerKeyboard.Get());
  const TPointT<int> keys = mpKeyboardRow->ContentSize();
  mpKeyboardRow->SetSize(keys.mX, keys.mY);
  AppendChildView(*column, mpKeyboardRow.Get());

  column->SetLengthPolicies(PhrasePageFlexible(), PhrasePageFlexible());
  AppendChildView(*mpBottomStrip, column);
}

// Places the phrase grid beside a column with caption, transport buttons and playback mode. The
// grid is sized first, because the row is pinned to its content at the end.
void TLumboPhraseGeneratorView::BuildGridColumn() {
  mpGridColumnRow = new TDynamicRowLayoutView();
  mpGridColumnRow->SetSpacing(4);
  mpGridColumnRow->SetVerticalAlignment(1);
  mpGrid = new TInstrumentPhraseGridView(mpSong.Get(), 0, mDoors.mPlayPositions);
  // Opening the editor from the grid or its identicon brings this page to the front first.
  mpGrid->Identicon().SetOpenEditorHandler([page = TWeakPtr<TLumboPhraseGeneratorView>(this),
                                             song = TWeakPtr<TKorvaneSong>(mpSong.Get())] {
    // The handler is held by the identicon, so it keeps only weak pointers and asks for both
    // objects at the click. If the page is gone, the instrument's flag below is still set.
    if (page && page->mShowPhraseEditor) {
      page->mShowPhraseEditor();
    }
    TKorvaneSong* held = song.Get();
    if (TKorvaneInstrument* instrument = held ? held->SelectedInstrument() : nullptr) {
      // Only the flag is written. The watcher on IsPhraseEditorShown then brings up the editor
      // column through FollowPhraseEditorShown.
      instrument->mPhraseEditorVisible = true;
    }
  });
  PhrasePageFixSize(*mpGrid);
  AppendChildView(*mpGridColumnRow, mpGrid.Get());

  TPtr<TDynamicColumnLayoutView> controls(new TDynamicColumnLayoutView());
  controls->SetVerticalAlignment(3);
  TPtr<TTextView> caption(new TTextView(TString(u"Phrases"), 1, 0, 0));
  // A caption that reports no width of its own gets 64, the same as the mode switch's minimum.
  caption->SetSize(caption->Width() > 0 ? caption->Width() : 64, 14);
  PhrasePageFixSize(*caption);
  AppendChildView(*controls, caption.Get());

  TPtr<TDynamicRowLayoutView> transport(new TDynamicRowLayoutView());
  // The negative spacing lets neighbours overlap by 2, so buttons of 22 repeat every 20.
  transport->SetSpacing(-2);
  // The button's lit state comes from IsPreviewPlaying, and its setter does nothing. The click
  // acts through mClickNotification below, which is how a click on a lit button can restart the
  // preview.
  auto* playing = new TLinkedViewValue<bool>(this, {this, &TLumboPhraseGeneratorView::IsPreviewPlaying},
                                             {this, &TLumboPhraseGeneratorView::StartPreview});
  mpPlayButton = new TSwitchButton<bool>(playing, 3);
  if (TBitmap* icon = PhrasePageIcon(u"Icons/Transport_Play.bmp")) {
    mpPlayButton->SetButtonBitmaps(icon, icon, true);
  }
  mpPlayButton->SetTooltipProvider([button = mpPlayButton.Get()] {
    return TooltipWithBindingKey(*button, TString(u"Start playing the selected phrase to preview it."),
                                 TString(u"Global"), TString(u"Playback"), TString(u"Play/Stop"));
  });
  mpPlayButton->mClickNotification = {this, &TLumboPhraseGeneratorView::OnPlayClicked};
  mpStopButton = new TButton();
  if (TBitmap* icon = PhrasePageIcon(u"Icons/Transport_Stop.bmp")) {
    mpStopButton->SetBitmaps(icon, icon, true);
  }
  mpStopButton->SetTooltipProvider([button = mpStopButton.Get()] {
    return TooltipWithBindingKey(*button, TString(u"Stop phrase preview playback."), TString(u"Phrase Editor"),
                                 TString(u"Playback"), TString(u"Stop Phrase"));
  });
  // The button is the "Stop Phrase" action: a window without the table still stops the preview.
  mpStopButton->mLeftClickAction = [this]() {
    if (!RunKeyBindingAction(*this, TString(u"Phrase Editor"), TString(u"Playback"), TString(u"Stop Phrase"))) {
      mpPhraseEditor->StopPhrase();
    }
  };
  auto* sync = new TLinkedViewValue<bool>(this, {this, &TLumboPhraseGeneratorView::PlaybackSync},
                                          {this, &TLumboPhraseGeneratorView::SetPlaybackSync});
  mpSyncSwitch = new TSwitchButton<bool>(sync, 5);
  if (TBitmap* icon = PhrasePageIcon(u"Icons/Transport_PlaybackSync.bmp")) {
    mpSyncSwitch->SetButtonBitmaps(icon, icon, true);
  }
  mpSyncSwitch->SetTooltip(
      TString(u"When enabled, the currently selected phrase will automatically start, stop and reposition with the "
              u"host. This can be useful to test out and to work on a set of phrases before sequencing them with notes "
              u"from the host."));
  // The null entry marks the gap between the stop button and the sync switch. It is turned into a
  // spacer before anything is called on the pointer.
  for (TView* view : std::initializer_list<TView*>{mpPlayButton.Get(), mpStopButton.Get(), nullptr, mpSyncSwitch.Get()}) {
    if (!view) {
      AppendChildView(*transport, PhrasePageSpacer(5, 5).Get());
      continue;
    }
    view->SetSize(kPhrasePageTransportSize, kPhrasePageTransportSize);
    PhrasePageFixSize(*view);
    AppendChildView(*transport, view);
  }
  PhrasePageFixToContent(*transport);
  AppendChildView(*controls, transport.Get());
  AppendChildView(*controls, PhrasePageSpacer(2, 2).Get());

  auto* mode = new TLinkedViewValue<int>(this, {this, &TLumboPhraseGeneratorView::PlaybackMode},
                                         {this, &TLumboPhraseGeneratorView::SetPlaybackMode});
  mpPlaybackModeSwitch = new TSwitchButtonField<int>(mode, 3, true);
  mpPlaybackModeSwitch->SetButtonTexts({TString(u"Off"), TString(u"Program"), TString(u"Keymap")});
  mpPlaybackModeSwitch->SetTooltip(TString(
      u"Set desired playback mode for phrases or turn them off:\n'Off' temporarily disables phrase playback without "
      u"removing any phrases.\n'Program' play one phrase at a time - select the one to play in the grid.\n'Keymap' "
      u"plays one or multiple phrases across the keyboard range."));
  mpPlaybackModeSwitch->SetSize(64, kPhrasePageModeSwitchHeight);
  // Width may grow from 64 up, while the height is fixed so that the three stacked choices keep
  // their room.
  mpPlaybackModeSwitch->SetLengthPolicies(PhrasePageFlexible(64), new TFixedLength(kPhrasePageModeSwitchHeight));
  AppendChildView(*controls, mpPlaybackModeSwitch.Get());
  PhrasePageFixToContent(*controls);
  AppendChildView(*mpGridColumnRow, controls.Get());
  // Comes after both the grid and the controls are in the row. FitGridPage repeats this step
  // whenever the grid reports a new size.
  PhrasePageFixToContent(*mpGridColumnRow);
  AppendChildView(*mpBottomStrip, mpGridColumnRow.Get());
}

// The linked values watch getters that look up the selected instrument anew, so selecting another
// instrument counts as a change whenever the result differs. UpdateLayout depends on the phrase
// editor, playback mode, phrases, keyboard and editor visibility, and has a watcher for each of
// them. A new condition in an update method needs a watcher here too, or the page shows it only
// after some other change.
void TLumboPhraseGeneratorView::InstallWatchers() {
  mpGrid->ResizeObservable().AddDidChangeNotifier<&TLumboPhraseGeneratorView::FitGridPage>(this);
  (new TConstLinkedViewValue<bool>(this, {this, &TLumboPhraseGeneratorView::IsPhraseEditorShown}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::FollowPhraseEditorShown>(this);
  (new TConstLinkedViewValue<int>(this, {this, &TLumboPhraseGeneratorView::PlaybackMode}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::UpdateLayout>(this);
  (new TConstLinkedViewValue<bool>(this, {this, &TLumboPhraseGeneratorView::HasPhrases}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::UpdateLayout>(this);
  (new TConstLinkedViewValue<bool>(this, {this, &TLumboPhraseGeneratorView::IsComputerKeyboardShown}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::UpdateLayout>(this);
  (new TConstLinkedViewValue<bool>(this, {this, &TLumboPhraseGeneratorView::EditorIsVisible}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::UpdateLayout>(this);
  (new TConstLinkedViewValue<int>(this, {this, &TLumboPhraseGeneratorView::ScaleState}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::UpdateScaleHighlights>(this);
  (new TConstLinkedViewValue<int>(this, {this, &TLumboPhraseGeneratorView::KeyLabelKind}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::UpdateKeyLabels>(this);
  (new TConstLinkedViewValue<bool>(this, {this, &TLumboPhraseGeneratorView::IsEditModeOn}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::UpdateKeyLabels>(this);
  // Reuses the value behind the velocity switch, so the box follows both a click and a change of
  // the preference made elsewhere.
  mpVelocityEnabledValue->AddDidChangeNotifier<&TLumboPhraseGeneratorView::FollowVelocityEnabled>(this);
  (new TConstLinkedViewValue<bool>(this, {this, &TLumboPhraseGeneratorView::HasSelectedPhrase}))
      ->AddDidChangeNotifier<&TLumboPhraseGeneratorView::FollowSelectedPhrase>(this);
  // The button's state at opening; FollowSelectedPhrase handles it from then on.
  mpPlayButton->SetEnabled(HasSelectedPhrase());
}

// ---- the model

TKorvaneInstrument* TLumboPhraseGeneratorView::Instrument() const {
  // Looked up at each call and not kept, because the selection can change at any time. Null
  // without a song or a selected instrument, which callers have to expect.
  return mpSong ? mpSong->SelectedInstrument() : nullptr;
}

TInstrumentPhraseGenerator* TLumboPhraseGeneratorView::Generator() const {
  TKorvaneInstrument* instrument = Instrument();
  return instrument ? &instrument->PhraseGenerator() : nullptr;
}

// The phrase the editor has open, asked from the editor itself. HasSelectedPhrase and
// IsComputerKeyboardShown ask the generator for its selected phrase instead. Requires a page built
// with a song.
TInstrumentPhrase* TLumboPhraseGeneratorView::OpenPhrase() const { return mpPhraseEditor->GetPhrase(); }

// Without an observable to ask, the editor counts as visible, so the page takes its full form.
bool TLumboPhraseGeneratorView::EditorIsVisible() const {
  const TObservableBaseType<bool>* visible = mpEditorIsVisible.Get();
  return !visible || visible->Value();
}

bool TLumboPhraseGeneratorView::IsEditModeOn() const {
  return mpSong && mpSong->GlobalSongData().GetEditMode().Value();
}

// Needs both the instrument's own flag and the frame's editor to be visible. In compact mode the
// result is false although the instrument's flag stays set, and the editor returns when the frame
// is opened again.
bool TLumboPhraseGeneratorView::IsPhraseEditorShown() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = Instrument();
  return instrument && instrument->mPhraseEditorVisible.Value() && EditorIsVisible();
}

bool TLumboPhraseGeneratorView::HasPhrases() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = Generator();
  return generator && generator->Phrases().Count() > 0;
}

bool TLumboPhraseGeneratorView::HasSelectedPhrase() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = Generator();
  return generator && generator->GetSelectedPhrase();
}

// True when the phrase editor is open and the selected phrase plays in pattern mode. For other
// phrases, and without one, the piano takes the keyboard's place.
bool TLumboPhraseGeneratorView::IsComputerKeyboardShown() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = Generator();
  const TInstrumentPhrase* phrase = generator ? generator->GetSelectedPhrase() : nullptr;
  const TKorvaneInstrument* instrument = Instrument();
  return EditorIsVisible() && instrument && instrument->mPhraseEditorVisible.Value() && phrase &&
         phrase->mPlaybackMode.Value() == TInstrumentPhrase::kPlaybackModePattern;
}

int TLumboPhraseGeneratorView::PlaybackMode() const {
  const TInstrumentPhraseGenerator* generator = Generator();
  // Without a generator the mode reads as selective, so the keymap, which needs keymap mode, stays
  // hidden.
  return generator ? generator->mPlaybackMode.Value() : TInstrumentTypes::kPhrasePlaybackSelective;
}

void TLumboPhraseGeneratorView::SetPlaybackMode(int mode) {
  if (TInstrumentPhraseGenerator* generator = Generator()) {
    generator->mPlaybackMode.SetValue(mode);
  }
}

bool TLumboPhraseGeneratorView::PlaybackSync() const {
  const TInstrumentPhraseGenerator* generator = Generator();
  return generator && generator->mPlaybackSync.Value();
}

void TLumboPhraseGeneratorView::SetPlaybackSync(bool sync) {
  if (TInstrumentPhraseGenerator* generator = Generator()) {
    generator->mPlaybackSync = sync;
  }
}

// On while a start waits for the audio thread or the player's preview column plays a phrase on
// the track that previews take.
bool TLumboPhraseGeneratorView::IsPreviewPlaying() const {
  // A waiting start is tested first. Between the click and the moment the audio thread takes the
  // start, the engine does not yet report a playing phrase, and the button would stay dark.
  const TPtr<TInstrumentPhrasePreviewStartCounter>& starts = mpPhraseEditor->PreviewStartCounter();
  if (starts && starts->Pending() > 0) {
    return true;
  }
  // The door may open to nothing when no engine is attached; the preview then counts as stopped.
  const TEnginePhrasePreview* engine = mDoors.mPhrasePreview.Open();
  return engine && engine->IsPhrasePreviewPlaying();
}

// The click notification starts the preview; the value itself follows the player.
void TLumboPhraseGeneratorView::StartPreview(bool) {}

// A click on a playing preview restarts it: the value clicked does not matter.
void TLumboPhraseGeneratorView::OnPlayClicked(int) { mpPhraseEditor->PlayPhrase(); }

void TLumboPhraseGeneratorView::SetVelocityEnabled(bool enabled) {
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mComputerKeyboardVelocityEnabled = enabled;
  }
}

bool TLumboPhraseGeneratorView::VelocityEnabled() const {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return prefs && prefs->mComputerKeyboardVelocityEnabled.Value();
}

// Returns -1 while the switch is off or the preferences are absent, which the box shows as "--".
// The stored velocity is untouched and comes back when the switch is turned on.
int TLumboPhraseGeneratorView::Velocity() const {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return prefs && prefs->mComputerKeyboardVelocityEnabled.Value() ? prefs->mComputerKeyboardVelocity.Value() : -1;
}

// Negative values are dropped so that the -1 of a switched-off velocity cannot overwrite the
// stored one. Values above the range are cut: 200 is stored as 127.
void TLumboPhraseGeneratorView::SetVelocity(int velocity) {
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance(); prefs && velocity >= 0) {
    prefs->mComputerKeyboardVelocity = std::min(velocity, 127);
  }
}

// Packs scale and key into one integer so that a single watcher notices a change of either. Scale
// 3 with key 5 gives 41, and no other pair does while keys stay within 0 to 11. Without an
// instrument it is 0.
int TLumboPhraseGeneratorView::ScaleState() const {
  const TKorvaneInstrument* instrument = Instrument();
  if (!instrument) {
    return 0;
  }
  const TInstrumentGlobalProperties& properties = instrument->GlobalProperties();
  return properties.mScale.Value() * 12 + properties.mScaleKey.Value();
}

// Decides from the cursor's place what a key press would enter. UpdateKeyLabels draws by this
// answer and EnterKey acts by it, so a new kind has to be handled in both KeyLabels and EnterKey.
int TLumboPhraseGeneratorView::KeyLabelKind() const {
  const TInstrumentPhrase* phrase = OpenPhrase();
  if (!IsPhraseEditorShown() || !IsEditModeOn() || !phrase) {
    return kPhrasePageNoLabels;
  }
  if (phrase->IsCursorInEffectColumn()) {
    // Sub-columns 2 and 3 of an effect column take the digits of the value, the others the
    // command.
    const int part = phrase->CursorEffectSubColumn();
    return part == 2 || part == 3 ? kPhrasePageEffectColumnHexDigits : kPhrasePageEffectColumnCommands;
  }
  if (!phrase->IsCursorInNoteColumn()) {
    return kPhrasePageEffectColumnCommands;
  }
  switch (phrase->GetNoteColumnPartAt(phrase->CursorNoteSubColumn())) {
    case TPatternLineContainer::kPartInstrument:
    case TPatternLineContainer::kPartDelay:
    case TPatternLineContainer::kPartEffectValue: return kPhrasePageHexDigits;
    case TPatternLineContainer::kPartVolume: return kPhrasePageVolumeCommands;
    case TPatternLineContainer::kPartPanning: return kPhrasePagePanningCommands;
    case TPatternLineContainer::kPartEffectNumber: return kPhrasePageNoteEffectCommands;
    // Parts not listed, such as the note itself, get no labels, so the keyboard goes back to note
    // names.
    default: return kPhrasePageNoLabels;
  }
}

// ---- layout

int TLumboPhraseGeneratorView::CompactHeight() const {
  // The strip's content height plus the margin above and below: a strip of 120 gives 132. It
  // depends on which parts are visible and on their policies, so the answer can differ before and
  // after UpdateLayout. An empty page answers 0.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpBottomStrip) {
    return 0;
  }
  return mpBottomStrip->ContentSize().mY + 2 * kPhrasePageMargin;
}

bool TLumboPhraseGeneratorView::IsPianoStripPlain() const { return mpMapContent->Piano().mPlainMode; }

// Besides being visible, the map must belong to an open editor in keymap mode; in compact mode it
// is shown read-only and takes no focus.
bool TLumboPhraseGeneratorView::IsMapFocusable() const {
  return mpMapContent->MapView().IsVisible() && EditorIsVisible() &&
         PlaybackMode() == TInstrumentTypes::kPhrasePlaybackKeymap;
}

// Brings visibility, compact looks and heights in line with the current state. It first sets what
// is visible, then measures, since the content sizes depend on the visible parts. It can be called
// at any time and gives the same result for the same state.
void TLumboPhraseGeneratorView::UpdateLayout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpPageColumn) {
    return;
  }
  // Taken before anything changes, for the comparison at the end.
  const int compactHeight = CompactHeight();
  const bool editorVisible = EditorIsVisible();
  const bool editorShown = IsPhraseEditorShown();
  const bool hasPhrases = HasPhrases();
  const bool keyboardShown = IsComputerKeyboardShown();
  const TKorvaneInstrument* instrument = Instrument();
  // Read apart from editorShown, but it counts below only while the editor is visible.
  const bool phraseEditorVisible = instrument && instrument->mPhraseEditorVisible.Value();

  mpEditorGap->SetVisible(editorShown);
  mpPhraseEditorColumn->SetVisible(editorShown);

  TInstrumentPhraseMapView& map = mpMapContent->MapView();
  const bool keymap = PlaybackMode() == TInstrumentTypes::kPhrasePlaybackKeymap;
  // In keymap mode the map is shown if there are phrases, whether or not the editor is visible.
  // Without phrases it needs an open phrase editor in a visible editor.
  map.SetVisible(keymap && ((editorVisible && (phraseEditorVisible || hasPhrases)) || (!editorVisible && hasPhrases)));
  map.SetCompactLook(!editorVisible);
  map.Strip().SetKeyboardShown(true);
  map.Strip().SetReadOnly(!editorVisible);
  // Reads the height after the compact look and the strip's settings were applied, as the height
  // can depend on them.
  map.SetLengthPolicies(PhrasePageFlexible(), new TFixedLength(map.ContentHeight()));

  mpGridColumnRow->SetVisible(editorShown || hasPhrases);
  mpGridSeparator->SetVisible(mpGridColumnRow->IsVisible());

  // Keyboard and piano exclude each other: the keyboard with its octave and velocity column, or
  // the piano frame.
  mpKeyboardRow->SetVisible(keyboardShown);
  mpInputColumn->SetVisible(keyboardShown);
  mpMapContent->PianoFrame().SetVisible(!keyboardShown);
  if (!keyboardShown && mpMapContent->PianoFrame().IsVisibleInTree()) {
    mpMapContent->UpdatePlayableKeys();
  }

  // The width is compared before and after the change of look. Only a real difference is
  // announced, and the announcement reaches FitGridPage, which pins grid and row to the new size
  // before the heights below are read.
  const int gridWidth = mpGrid->ContentWidth();
  mpGrid->SetCompact(!editorVisible);
  if (mpGrid->ContentWidth() != gridWidth) {
    mpGrid->ResizeObservable().Notify(3);
  }
  TPianoView& piano = mpMapContent->Piano();
  // Redraws the piano only when the mode really changes, since this method also runs for changes
  // that do not concern it.
  if (piano.mPlainMode != !editorVisible) {
    piano.mPlainMode = !editorVisible;
    piano.Invalidate();
  }
  for (const TPtr<TInstrumentMacroKnobView>& macro : mpMacros) {
    macro->SetCompact(!editorVisible);
  }

  // m is the height the keymap and piano need, g the height of the grid beside them.
  const int m = mpMapContent->MapColumn().ContentSize().mY;
  const int g = mpGrid->Height();
  if (keyboardShown) {
    mpMapContent->SetSize(mpMapContent->Width(), m);
    mpMapScroller->SetLengthPolicies(PhrasePageFlexible(), new TFixedLength(m));
    const TPointT<int> keys = mpKeyboardRow->ContentSize();
    // The keyboard row fills what the map leaves of the grid's height, but never gets less than it
    // needs. With g = 140, m = 40 and keys of 60 the minimum is 100; with m = 100 only 40 would be
    // left, so 60 is used.
    mpKeyboardRow->SetLengthPolicies(PhrasePageFlexible(keys.mX), PhrasePageFlexible(std::max(g - m, keys.mY)));
  } else {
    // Without the keyboard the map area alone matches the grid: g = 140 and m = 90 give 140, while
    // a map of 160 keeps its 160.
    const int a = std::max(g, m);
    mpMapContent->SetSize(mpMapContent->Width(), a);
    mpMapScroller->SetLengthPolicies(PhrasePageFlexible(), new TFixedLength(a));
  }
  // The strip is as high as the map area needs.
  const TPointT<int> mapArea = mpMapColumn->ContentSize();
  mpMapColumn->SetLengthPolicies(PhrasePageFlexible(mapArea.mX), PhrasePageFlexible(mapArea.mY));
  // Has to follow the column's new policy, because the strip's content height is built from it.
  mpBottomStrip->SetLengthPolicies(PhrasePageFlexible(), new TFixedLength(mpBottomStrip->ContentSize().mY));
  // Announced last, when every part has its final size, so that a listener who calls CompactHeight
  // gets the new value.
  if (CompactHeight() != compactHeight) {
    mCompactHeightChanged.Notify(3);
  }
}

// Marks the computer keyboard's keys whose notes belong to the instrument's scale. Without an
// instrument the default-constructed scale is used.
void TLumboPhraseGeneratorView::UpdateScaleHighlights() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpComputerKeyboard) {
    return;
  }
  const TKorvaneInstrument* instrument = Instrument();
  TNoteScale scale;
  if (instrument) {
    scale.mScale = instrument->GlobalProperties().mScale.EnumValue();
    scale.mKey = instrument->GlobalProperties().mScaleKey.EnumValue();
  }
  for (const TPtr<TComputerKeyboardView::TKeyView>& key : mpComputerKeyboard->Keys()) {
    const int offset = key->NoteOffset();
    // With no scale chosen no key is marked. A negative offset is a key without a note and is left
    // out before the remainder is taken; an offset of 14 is tested as note 2 of the octave.
    key->SetInScale(scale.mScale != TNoteScale::TScaleType::kNone && offset >= 0 && IsNoteInScale(scale, offset % 12));
  }
}

// Builds the list for the cursor's place; an empty list means that the keyboard shows its note
// names. The colours are read while building, so the list has to be made again after a skin
// change.
std::vector<TComputerKeyboardView::TKeyLabel> TLumboPhraseGeneratorView::KeyLabels() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TPhrasePageKeyLabel> labels;
  if (!mpPhraseEditor) {
    return labels;
  }
  switch (KeyLabelKind()) {
    case kPhrasePageHexDigits:
    case kPhrasePageEffectColumnHexDigits: PhrasePageAddDigits(labels, true); break;
    case kPhrasePageVolumeCommands:
      // Letters are left to the commands here, hence digits without a to f. The digits go in first
      // because UpdateKeyLabels takes the first label that matches a key.
      PhrasePageAddDigits(labels, false);
      PhrasePageAddCommands(labels, TPatternEditorFxMenu::VolumeCommandList(), PhrasePageVolumeClass);
      break;
    case kPhrasePagePanningCommands:
      PhrasePageAddDigits(labels, false);
      PhrasePageAddCommands(labels, TPatternEditorFxMenu::PanningCommandList(), PhrasePagePanningClass);
      break;
    case kPhrasePageNoteEffectCommands:
    case kPhrasePageEffectColumnCommands:
      PhrasePageAddCommands(labels, TPatternEditorFxMenu::SampleCommandList(), PhrasePageEffectClass);
      break;
    default: break;
  }
  return labels;
}

void TLumboPhraseGeneratorView::UpdateKeyLabels() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpComputerKeyboard) {
    return;
  }
  const std::vector<TPhrasePageKeyLabel> labels = KeyLabels();
  // Nothing to label: only keys that carry an override are reset, then the note names are brought
  // back.
  if (labels.empty()) {
    for (const TPtr<TComputerKeyboardView::TKeyView>& key : mpComputerKeyboard->Keys()) {
      if (key->HasOverride()) {
        key->ClearOverride();
      }
    }
    mpComputerKeyboard->RefreshNoteNames();
    return;
  }
  for (const TPtr<TComputerKeyboardView::TKeyView>& key : mpComputerKeyboard->Keys()) {
    if (key->KeyCode() == -1) {
      continue;  // an empty place of the honeycomb
    }
    const auto match = std::find_if(labels.begin(), labels.end(),
                                    [&](const TPhrasePageKeyLabel& label) { return label.mKeyCode == key->KeyCode(); });
    // A key without a match gets a blank label under its own code instead of being skipped.
    // Otherwise a label from the previous cursor place could remain on it.
    TPhrasePageKeyLabel own;
    own.mKeyCode = key->KeyCode();
    mpComputerKeyboard->ApplyKeyLabel(key.Get(), match != labels.end() ? *match : own);
  }
}

// Does for a clicked key what typing it in the phrase editor would do at the cursor. Clicks are
// ignored while the editor is hidden, edit mode is off or no phrase is open.
void TLumboPhraseGeneratorView::EnterKey(int keyCode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsPhraseEditorShown() || !IsEditModeOn() || keyCode < 1 || keyCode > 36) {
    return;
  }
  char16_t character = CharacterForKeyCode(keyCode);
  // Commands are written with capital letters, so 'c' becomes 'C'. The labels use lower-case hex
  // letters, but those are matched by key code and not by character.
  if (character >= u'a' && character <= u'z') {
    character = char16_t(character - u'a' + u'A');
  }
  if (!((character >= u'0' && character <= u'9') || (character >= u'A' && character <= u'Z'))) {
    return;
  }
  TInstrumentPhrase* phrase = OpenPhrase();
  if (!phrase) {
    return;
  }
  // The test above let through only 0 to 9 and A to Z, so nothing is lost in the narrower type.
  const char c = char(character);
  // Created for its command setters, which write to the phrase at the cursor; it is not opened as
  // a menu here.
  const TPtr<TPatternEditorFxMenu> menu(new TPatternEditorFxMenu(phrase));
  const int kind = KeyLabelKind();
  switch (kind) {
    case kPhrasePageHexDigits:
    case kPhrasePageEffectColumnHexDigits: {
      // The editor's own value entry types the digit and steps the cursor as for a typed key.
      const TKeyboardKey key(keyCode, 0);
      // Focus goes to the editor before the key is handed over, so that typing can go on there
      // after the click.
      mpPhraseEditor->TakeFocus();
      mpPhraseEditor->HandleValueKey(key, false);
      mpPhraseEditor->HandleValueKey(key, true);
      // The editor has already moved its cursor. Going on to the step below would move it a second
      // time.
      return;
    }
    case kPhrasePageVolumeCommands: menu->SetVolumeCommand(MakeCharacterPair(c, '0')); break;
    case kPhrasePagePanningCommands: menu->SetPanningCommand(MakeCharacterPair(c, '0')); break;
    case kPhrasePageNoteEffectCommands: menu->SetSampleEffect(MakeCharacterPair('0', c)); break;
    case kPhrasePageEffectColumnCommands: menu->SetEffectColumnCommand(MakeCharacterPair('0', c)); break;
    default: return;
  }
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  // Without preferences the cursor advances by one line.
  const int step = prefs ? prefs->mPatternEditStep.Value() : 1;
  const int lines = phrase->NumberOfLines();
  if (step != 0 && lines > 0) {
    mpPhraseEditor->SetCurrentLine(((mpPhraseEditor->CurrentLine() + step) % lines + lines) % lines, 0);
  }
}

// ---- focus

TFocusRootView* TLumboPhraseGeneratorView::FocusTargetView() const {
  // Picks one view to receive the focus, in the order phrase editor, map, grid. A shown script
  // ends the search with null instead of passing the focus on to the map or grid. Null also means
  // that no part can take it.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpPhraseEditor) {
    return nullptr;
  }
  if (IsPhraseEditorShown()) {
    return mpPhraseEditor->ScriptEditor().IsVisible() ? nullptr : mpPhraseEditor.Get();
  }
  if (IsMapFocusable()) {
    return &mpMapContent->MapView();
  }
  if (mpGrid->IsVisibleInTree() && mpGrid->TakesKeyboardFocus()) {
    return mpGrid.Get();
  }
  return nullptr;
}

// Appends to the caller's list without clearing it. Several views can be added, and here a shown
// script leaves out only the phrase editor, while the remaining parts still follow.
void TLumboPhraseGeneratorView::FocusableViews(std::vector<TFocusRootView*>& views) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpPhraseEditor) {
    return;
  }
  // The script editor has no text field of its own yet, so a shown script contributes nothing.
  if (IsPhraseEditorShown() && !mpPhraseEditor->ScriptEditor().IsVisible()) {
    views.push_back(mpPhraseEditor.Get());
  }
  if (IsMapFocusable()) {
    views.push_back(&mpMapContent->MapView());
  }
  // Follows the same choice as UpdateLayout, keyboard or piano. The plain piano of compact mode is
  // left out.
  if (IsComputerKeyboardShown()) {
    views.push_back(mpComputerKeyboard.Get());
  } else if (!IsPianoStripPlain()) {
    views.push_back(&mpMapContent->Piano());
  }
  // Asks the grid and its row for their own visibility, where FocusTargetView asks for the whole
  // tree.
  if (mpGrid->IsVisible() && mpGridColumnRow->IsVisible() && mpGrid->TakesKeyboardFocus()) {
    views.push_back(mpGrid.Get());
  }
}

// ---- view operations

void TLumboPhraseGeneratorView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A page without a song has no column to resize.
  if (mpPageColumn) {
    mpPageColumn->SetSize(Width(), Height());
  }
}

void TLumboPhraseGeneratorView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The key labels hold copies of the old skin's colours and have to be built again.
  UpdateKeyLabels();
}

// ---- watchers

void TLumboPhraseGeneratorView::FitGridPage() {
  // The grid is pinned to its new size first, because the row's content size is measured from it.
  // In the other order the row would keep the old width.
  PhrasePageFixSize(*mpGrid);
  PhrasePageFixToContent(*mpGridColumnRow);
}

// Both the layout and the key labels depend on whether the phrase editor is shown, and this
// watcher serves the two.
void TLumboPhraseGeneratorView::FollowPhraseEditorShown() {
  UpdateLayout();
  UpdateKeyLabels();
}

// Only the play button is handled here. If the new selection also changes which keyboard is shown,
// the watcher on IsComputerKeyboardShown runs UpdateLayout.
void TLumboPhraseGeneratorView::FollowSelectedPhrase() {
  mpPlayButton->SetEnabled(HasSelectedPhrase());
}

// The box shows "--" while disabled, because Velocity then returns -1.
void TLumboPhraseGeneratorView::FollowVelocityEnabled() {
  mpVelocityBox->SetEnabled(VelocityEnabled());
}
