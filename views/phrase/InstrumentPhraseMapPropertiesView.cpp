/*
 * Builds one row of boxes, switches and a menu, each bound to a getter and setter pair of the bar.
 * The phrase and trigger getters look up the map view's current target on each call and fall back
 * to a default when there is none. Their setters go through EditTargets, which hands every target
 * to a small callback inside one undo step, while tempo and edit mode go to the song's global
 * data. A linked value watches the current phrase's playback mode and drives which groups are
 * visible. The preference for hexadecimal line numbers swaps the converters of the two loop boxes.
 */
#include "views/phrase/InstrumentPhraseMapPropertiesView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Range.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/BpmValueConverter.h"
#include "dsp/converters/NoteValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/GlobalSongData.h"
#include "model/InstrumentTypes.h"
#include "model/hooks/EditorEngine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/song/KorvaneSong.h"
#include "model/song/LumboSong.h"
#include "views/common/KeyBindingHints.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMapView.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

using TMapBar = TInstrumentPhraseMapPropertiesView;

constexpr int kMapBarSpacing = 8;
// The tempo limits serve the box, its converter and the clamp in SetTempo, so a change here moves
// all three together.
constexpr float kMapBarMinTempo = 20.0f;
constexpr float kMapBarMaxTempo = 999.0f;
constexpr int kMapBarMaxLoopLine = 512;

TPtr<TView> MapBarDivider() {
  TPtr<TView> divider(new TBackgroundView(15));
  FixViewSize(*divider, 3, TMapBar::kControlHeight);
  return divider;
}

// The label keeps the width the text view has after construction, and only its height is forced to
// the control height. A longer text therefore widens its group without a width to maintain here.
TPtr<TView> MapBarLabel(const char16_t* text) {
  TPtr<TView> label(new TTextView(ExpandProductPlaceholders(text), 1, 0, 0));
  FixViewSize(*label, label->Width(), TMapBar::kControlHeight);
  return label;
}

// A row of the views, sized to its content.
TPtr<TDynamicRowLayoutView> MapBarRow(std::initializer_list<TView*> views, int verticalAlignment = 1) {
  TPtr<TDynamicRowLayoutView> row(new TDynamicRowLayoutView());
  row->SetVerticalAlignment(verticalAlignment);
  // Callers pass raw pointers from temporaries such as MapBarLabel(...).Get(), which live only
  // until the end of the calling statement. The views must become children within this call, since
  // the parent's child list then holds them by TPtr.
  for (TView* view : views) {
    AppendChildView(*row, view);
  }
  // The size is measured after the children are in and then pinned with fixed policies, so a view
  // appended to the row later would not enlarge it.
  const TPointT<int> size = row->ContentSize();
  row->SetLengthPolicies(new TFixedLength(size.mX), new TFixedLength(size.mY));
  row->SetSize(size.mX, size.mY);
  return row;
}

TBitmap* MapBarBitmap(const char16_t* fileName) {
  return TBitmapCache::FindRecolorableBitmap<TMapBar, 0>(TString(fileName));
}

TPtr<TValueConverter<int>> MapBarLoopConverter(const TRange<int>& range, bool hex) {
  return TPtr<TValueConverter<int>>(new TValueConverter<int>(range, TString(), TString(),
                                                             TString(hex ? "%.2X" : "%.2d"),
                                                             TString(hex ? "%X" : "%d")));
}

}  // namespace

// The two unnamed int arguments are ignored. mpRow is created in the initializer list because
// OnResized uses it without a null check, so it must exist before the bar's size first changes.
// The order of the AppendChildView calls below is the order of the groups in the bar.
TInstrumentPhraseMapPropertiesView::TInstrumentPhraseMapPropertiesView(TKorvaneSong* song,
                                                                       TInstrumentPhraseMapView* mapView, int,
                                                                       int,
                                                                       const TDoor<TEngineTiming>& timing)
    : mpRow(new TDynamicRowLayoutView()), mpMapView(mapView), mpSong(song), mTiming(timing) {
  // Binds a box to a getter and setter of this bar. The range given here limits the box, but the
  // setters are public and can be called directly, so they clamp again; keep both ranges equal
  // when changing one.
  const auto intBox = [this](int (TMapBar::*getter)(), void (TMapBar::*setter)(int), const TRange<int>& range,
                             int width, const char16_t* tooltip) {
    TPtr<TValueBox<int>> box(
        new TValueBox<int>(new TLinkedViewValue<int>(this, {this, getter}, {this, setter}), range, 1));
    box->SetTooltip(ExpandProductPlaceholders(tooltip));
    FixViewSize(*box, width, kControlHeight);
    return box;
  };
  const auto switchButton = [this](bool (TMapBar::*getter)(), void (TMapBar::*setter)(bool), int style, int width,
                                   const char16_t* tooltip) {
    TPtr<TSwitchButton<bool>> button(
        new TSwitchButton<bool>(new TLinkedViewValue<bool>(this, {this, getter}, {this, setter}), style));
    // The edit switch passes null here because its tooltip comes from a provider that is set
    // separately.
    if (tooltip) {
      button->SetTooltip(ExpandProductPlaceholders(tooltip));
    }
    FixViewSize(*button, width, kControlHeight);
    return button;
  };
  // The condition looks the options up on each call instead of capturing a pointer, since the
  // current mapping or phrase can change during the life of the bar.
  const auto hasOptions = [this] { return CurrentTriggerOptions() != nullptr; };

  // The song's type picks one of two sets of controls: a TLumboSong gets the edit and tempo
  // groups, any other song gets the autoseek switch. A null song fails the cast and counts as
  // another song. The members of the set that is not built stay null, which is why their accessors
  // return pointers.
  const bool ownSong = dynamic_cast<TLumboSong*>(song) != nullptr;
  if (ownSong) {
    mpEditSwitch = switchButton(&TMapBar::EditMode, &TMapBar::SetEditMode, 4, 52, nullptr);
    mpEditSwitch->SetTexts(ExpandProductPlaceholders(u"Edit"), ExpandProductPlaceholders(u"Edit"));
    if (TBitmap* record = MapBarBitmap(u"Icons/Transport_Record.bmp")) {
      mpEditSwitch->SetButtonBitmaps(record, record, false);
    }
    // The provider is stored in the switch itself, so it captures a plain pointer. A TPtr there
    // would make the switch hold a reference to itself and never be released.
    const TSwitchButton<bool>* edit = mpEditSwitch.Get();
    mpEditSwitch->SetTooltipProvider([edit] {
      return TooltipWithBindingKey(
          *edit,
          ExpandProductPlaceholders(
              u"When enabled, notes and FX can be entered into the phrase via the computer keyboard. When "
              u"disabled, the computer keyboard is used for note playback only."),
          TString(u"Phrase Editor"), TString(u"Record"), TString(u"Toggle Edit Mode"));
    });
    // Rows from MapBarRow get no spacing of their own, as kMapBarSpacing is set on mpRow only.
    // This empty view keeps the switch and its divider 8 px apart.
    const TPtr<TView> gap(new TView());
    FixViewSize(*gap, 8, 1);
    // This divider sits inside the edit row and is hidden along with it. The dividers after lines
    // per beat, shuffle and loop are direct children of mpRow, so UpdateRowVisibility has to list
    // them one by one.
    mpEditDivider = MapBarDivider();
    mpEditRow = MapBarRow({mpEditSwitch.Get(), gap.Get(), mpEditDivider.Get()});
    AppendChildView(*mpRow, mpEditRow.Get());

    mpTempoBox = new TValueBox<float>(new TLinkedViewValue<float>(this, {this, &TMapBar::Tempo}, {this, &TMapBar::SetTempo}),
                                      TRange<float>(kMapBarMinTempo, kMapBarMaxTempo));
    // One format rounds to whole beats and the other keeps the decimals, so 127.8 gives "128" and
    // "127.800000".
    TPtr<TBpmValueConverter> bpm(new TBpmValueConverter(TRange<float>(kMapBarMinTempo, kMapBarMaxTempo), TString(),
                                                        TString(), TString("%.0f"), TString("%f")));
    bpm->SetSteps(1.0f, 10.0f);
    mpTempoBox->SetValueConverter(bpm.Get());
    mpTempoBox->SetTooltip(ExpandProductPlaceholders(u"Tempo in beats per minute (BPM)."));
    FixViewSize(*mpTempoBox, 66, kControlHeight);
    mpTempoRow = MapBarRow({MapBarLabel(u"BPM").Get(), mpTempoBox.Get()});
    AppendChildView(*mpRow, mpTempoRow.Get());
  }

  mpLinesPerBeatBox = intBox(&TMapBar::LinesPerBeat, &TMapBar::SetLinesPerBeat, TRange<int>(1, 256), 50,
                             u"Set the number of pattern lines that make up a 'beat' in this phrase.");
  mpLinesPerBeatBox->SetEnableCondition(hasOptions);
  mpLinesPerBeatRow = MapBarRow({MapBarLabel(u"LPB").Get(), mpLinesPerBeatBox.Get()});
  AppendChildView(*mpRow, mpLinesPerBeatRow.Get());
  mpLinesPerBeatDivider = MapBarDivider();
  AppendChildView(*mpRow, mpLinesPerBeatDivider.Get());

  mpShuffleBox = intBox(&TMapBar::Shuffle, &TMapBar::SetShuffle, TRange<int>(0, 100), 64,
                        u"Shuffle shifts playback timing of the lines in the phrase back and forth to create a "
                        u"swinging feel. Increase the value to make the effect more intense. Set to 0% to disable.");
  mpShuffleBox->SetValueConverter(
      TPtr<TValueConverter<int>>(new TValueConverter<int>(TRange<int>(0, 100), TString("%"), TString(),
                                                          TString("%d"), TString("%d")))
          .Get());
  mpShuffleBox->SetEnableCondition(hasOptions);
  mpShuffleRow = MapBarRow({MapBarLabel(u"Shuffle").Get(), mpShuffleBox.Get()});
  AppendChildView(*mpRow, mpShuffleRow.Get());
  mpShuffleDivider = MapBarDivider();
  AppendChildView(*mpRow, mpShuffleDivider.Get());

  if (!ownSong) {
    mpAutoseekSwitch = switchButton(&TMapBar::Autoseek, &TMapBar::SetAutoseek, 5, 62,
                                    u"When enabled, automatically synchronize the playback position of the phrase "
                                    u"within the song.");
    mpAutoseekSwitch->SetTexts(ExpandProductPlaceholders(u"Autoseek"), ExpandProductPlaceholders(u"Autoseek"));
    mpAutoseekSwitch->SetEnableCondition(hasOptions);
    AppendChildView(*mpRow, mpAutoseekSwitch.Get());
    // No member keeps this divider, and UpdateRowVisibility does not touch it. It stays visible
    // like the autoseek switch before it, whatever the phrase's playback mode.
    AppendChildView(*mpRow, MapBarDivider().Get());
  }

  mpLoopSwitch = switchButton(&TMapBar::Loop, &TMapBar::SetLoop, 5, 20,
                              u"Specify whether the phrase loops round to the beginning or if it stops when it "
                              u"reaches the end.");
  if (TBitmap* loop = MapBarBitmap(u"Icons/Transport_LoopBlock.bmp")) {
    mpLoopSwitch->SetButtonBitmaps(loop, loop, true);
  }
  mpLoopSwitch->SetEnableCondition(hasOptions);
  // The line boxes need more than a target: the loop itself must be on. With the loop off they
  // still show the stored lines, because LoopStart and LoopEnd do not look at mLoop.
  const auto loopLines = [this] {
    const TInstrumentPhraseTriggerOptions* options = CurrentTriggerOptions();
    return options && options->mLoop.Value();
  };
  mpLoopStartBox = intBox(&TMapBar::LoopStart, &TMapBar::SetLoopStart, TRange<int>(0, kMapBarMaxLoopLine), 50,
                          u"Loop start line, when phrase loop is enabled.");
  mpLoopStartBox->SetEnableCondition(loopLines);
  // The end line starts at 1 because it must lie above the start line, whose lowest value is 0.
  mpLoopEndBox = intBox(&TMapBar::LoopEnd, &TMapBar::SetLoopEnd, TRange<int>(1, kMapBarMaxLoopLine), 50,
                        u"Loop end line, when phrase loop is enabled.");
  mpLoopEndBox->SetEnableCondition(loopLines);
  mpLoopRow = MapBarRow({mpLoopSwitch.Get(), mpLoopStartBox.Get(), mpLoopEndBox.Get()});
  AppendChildView(*mpRow, mpLoopRow.Get());
  mpLoopDivider = MapBarDivider();
  AppendChildView(*mpRow, mpLoopDivider.Get());

  mpMidiIcon = new TRecolorableBitmapView(MapBarBitmap(u"Icons/Transport_Midi.bmp"));
  mpKeyTrackingPopUp = new TPopUpMenu(
      new TLinkedViewValue<int>(this, {this, &TMapBar::KeyTracking}, {this, &TMapBar::SetKeyTracking}));
  // The item order is part of the data: KeyTracking returns the enum value as the item index, and
  // SetKeyTracking casts the index back. Reordering the items would store the wrong mode.
  mpKeyTrackingPopUp->SetItems({ExpandProductPlaceholders(u"None"), ExpandProductPlaceholders(u"Transpose"),
                                ExpandProductPlaceholders(u"Offset")});
  mpKeyTrackingPopUp->SetTooltip(ExpandProductPlaceholders(
      u"Set the key tracking.\n'None': each key in zone triggers phrase the same way\n'Transpose': key position "
      u"controls transpose offset for notes in phrase\n'Offset': key position controls line offset the phrase gets "
      u"triggered from"));
  mpKeyTrackingPopUp->SetEnableCondition(hasOptions);
  FixViewSize(*mpKeyTrackingPopUp, 80, kControlHeight);
  mpBaseNoteBox = intBox(&TMapBar::BaseNote, &TMapBar::SetBaseNote, TRange<int>(0, 119), 60,
                         u"Set the base note, i.e. the note at which the phrase plays at its original pitch. When "
                         u"using the auto-scale feature, the base-note also defines the scale's key note.");
  mpBaseNoteBox->SetValueConverter(
      TPtr<TValueConverter<int>>(new TNoteValueConverter<int>(TRange<int>(0, 119), 120)).Get());
  // BaseNote tests the same condition and returns the default when it fails. Change both together,
  // or the box could be enabled while showing a value that is not the stored one.
  mpBaseNoteBox->SetEnableCondition([this] {
    const TInstrumentPhraseTriggerOptions* options = CurrentTriggerOptions();
    return options && options->mKeyTracking.Value() == TInstrumentTypes::kPhraseKeyTrackingTranspose;
  });
  mpKeyTrackingRow = MapBarRow({mpMidiIcon.Get(), mpKeyTrackingPopUp.Get(), mpBaseNoteBox.Get()}, 4);
  AppendChildView(*mpRow, mpKeyTrackingRow.Get());

  mpRow->SetBackgroundStyle(0);
  mpRow->SetVerticalAlignment(1);
  mpRow->SetSpacing(kMapBarSpacing);
  mpRow->SetMargins(0, 0, 0, 0);
  AppendChildView(*this, mpRow.Get());
  // The bar is measured before UpdateRowVisibility first runs, while every group is still visible.
  // The initial size therefore has room for the full set, whichever phrase is current at first.
  const TPointT<int> size = mpRow->ContentSize();
  SetSize(size.mX, size.mY);
  mpRow->SetSize(size.mX, size.mY);

  // The linked value polls no phrase directly but reads CurrentPlaybackMode, so it covers both a
  // mode change within a phrase and a switch to a phrase with another mode.
  mpPlaybackMode = new TConstLinkedViewValue<int>(this, {this, &TMapBar::CurrentPlaybackMode});
  mpPlaybackMode->AddDidChangeNotifier<&TMapBar::FollowPlaybackMode>(this);
  if (TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
    prefs->mPatternNrFormatIsHex.AddDidChangeNotifier<&TMapBar::UpdateLoopLineFormats>(this);
  }
  // The notifiers report later changes only, so the first state is applied by hand. These calls
  // use the loop boxes and the MIDI icon without null checks and must stay after all controls are
  // built.
  UpdateRowVisibility();
  UpdateEnabledStates();
  UpdateLoopLineFormats();
  OnSkinChanged();
}

TInstrumentPhraseMapPropertiesView::~TInstrumentPhraseMapPropertiesView() {
  // The preferences are shared and can live longer than the bar. A notifier left registered would
  // call into a destroyed view the next time the number format changes.
  if (TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
    prefs->mPatternNrFormatIsHex.RemoveDidChangeNotifier<&TMapBar::UpdateLoopLineFormats>(this);
  }
}

void TInstrumentPhraseMapPropertiesView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpRow->SetSize(Width(), Height());
}

void TInstrumentPhraseMapPropertiesView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a TSkinColors instance the icon keeps the colours it has.
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    mpMidiIcon->SetColors(colours->mBody_Font.Value(), colours->mBody_Back.Value());
  }
}

// Runs at construction and whenever the preference changes. Each new converter takes its range
// from the box it is for, so the limits are not repeated here. Without preferences the lines are
// shown in decimal.
void TInstrumentPhraseMapPropertiesView::UpdateLoopLineFormats() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  const bool hex = prefs && prefs->mPatternNrFormatIsHex.Value();
  mpLoopStartBox->SetValueConverter(MapBarLoopConverter(mpLoopStartBox->Range(), hex).Get());
  mpLoopEndBox->SetValueConverter(MapBarLoopConverter(mpLoopEndBox->Range(), hex).Get());
}

// Shows the groups that matter only to pattern phrases. Without a current phrase the flag is
// false, so these groups are hidden just as for a phrase in another playback mode. The tempo,
// autoseek and key tracking groups are left out of the list on purpose of staying visible.
void TInstrumentPhraseMapPropertiesView::UpdateRowVisibility() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = CurrentPhrase();
  const bool pattern = phrase && phrase->mPlaybackMode.Value() == TInstrumentPhrase::kPlaybackModePattern;
  for (TView* view : {mpEditRow.Get(), mpLinesPerBeatRow.Get(), mpLinesPerBeatDivider.Get(), mpShuffleRow.Get(),
                      mpShuffleDivider.Get(), mpLoopRow.Get(), mpLoopDivider.Get()}) {
    // mpEditRow is null when the song is not a TLumboSong, hence the null check. Views already in
    // the right state are skipped.
    if (view && view->IsVisible() != pattern) {
      view->SetVisible(pattern);
    }
  }
}

void TInstrumentPhraseMapPropertiesView::UpdateEnabledStates() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The controls read their enable conditions live; a pass redraws the ones that changed.
  Invalidate();
}

void TInstrumentPhraseMapPropertiesView::FollowPlaybackMode() {
  UpdateRowVisibility();
  UpdateEnabledStates();
}

// ---- targets

TInstrumentPhrase* TInstrumentPhraseMapPropertiesView::CurrentPhrase() const {
  // The map view is held weakly and may be destroyed before the bar. The getters then show their
  // defaults and EditTargets does nothing.
  const TInstrumentPhraseMapView* map = mpMapView.Get();
  return map ? map->CurrentPhrase() : nullptr;
}

TInstrumentPhraseTriggerOptions* TInstrumentPhraseMapPropertiesView::CurrentTriggerOptions() const {
  const TInstrumentPhraseMapView* map = mpMapView.Get();
  return map ? map->CurrentTriggerOptions() : nullptr;
}

int TInstrumentPhraseMapPropertiesView::CurrentPlaybackMode() {
  const TInstrumentPhrase* phrase = CurrentPhrase();
  // The value -1 stands for no phrase, so gaining or losing the current phrase also counts as a
  // change of mode and refreshes the rows.
  return phrase ? int(phrase->mPlaybackMode.Value()) : -1;
}

// Calls edit once per index and pairs the two lists by position, passing null where the shorter
// one has run out. With three phrases and one set of options the calls are (p0, o0), (p1, null)
// and (p2, null), so every callback must check the pointer it uses.
void TInstrumentPhraseMapPropertiesView::EditTargets(
    const std::function<void(TInstrumentPhrase*, TInstrumentPhraseTriggerOptions*)>& edit) {
  TInstrumentPhraseMapView* map = mpMapView.Get();
  if (!map || !mpSong) {
    return;
  }
  // Both lists are taken before the first write, so an edit that makes the strip change its
  // selection cannot disturb the loop.
  const std::vector<TInstrumentPhrase*> phrases = map->Strip().TargetPhrases();
  const std::vector<TInstrumentPhraseTriggerOptions*> options = map->Strip().TargetTriggerOptions();
  // Leaving before the scope opens keeps an edit without targets from starting an undo step.
  if (phrases.empty() && options.empty()) {
    return;
  }
  const TManeuverScope step(mpSong.Get());
  for (size_t i = 0; i < std::max(phrases.size(), options.size()); ++i) {
    edit(i < phrases.size() ? phrases[i] : nullptr, i < options.size() ? options[i] : nullptr);
  }
}

// ---- tempo and edit mode

float TInstrumentPhraseMapPropertiesView::Tempo() {
  // Reads the engine's tempo, not the song's mBeatsPerMin. It returns 0 when the timing door gives
  // no engine.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEngineTiming* engine = mTiming.Open();
  return engine ? engine->CurrentTempo() : 0.0f;
}

void TInstrumentPhraseMapPropertiesView::SetTempo(float tempo) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpSong) {
    return;
  }
  // The song and the engine must get the same number, so the clamp comes first: 10 becomes 20 and
  // 1200 becomes 999.
  const float clamped = std::clamp(tempo, kMapBarMinTempo, kMapBarMaxTempo);
  {
    // The inner block ends the undo step before the engine is asked, so the step covers only the
    // write to the song.
    const TManeuverScope step(mpSong.Get());
    mpSong->GlobalSongData().mBeatsPerMin = clamped;
  }
  if (TEngineTiming* engine = mTiming.Open()) {
    engine->RequestTempo(clamped, clamped);
  }
}

bool TInstrumentPhraseMapPropertiesView::EditMode() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpSong && mpSong->GlobalSongData().GetEditMode().Value();
}

// Unlike the other setters this one opens no undo step of its own.
void TInstrumentPhraseMapPropertiesView::SetEditMode(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpSong) {
    mpSong->GlobalSongData().GetEditMode().SetValue(on);
  }
}

// ---- phrase values

int TInstrumentPhraseMapPropertiesView::LinesPerBeat() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = CurrentPhrase();
  return phrase ? phrase->mLinesPerBeat.Value() : kDefaultLinesPerBeat;
}

void TInstrumentPhraseMapPropertiesView::SetLinesPerBeat(int lines) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int value = std::clamp(lines, 1, 256);
  EditTargets([value](TInstrumentPhrase* phrase, TInstrumentPhraseTriggerOptions*) {
    if (phrase) {
      phrase->mLinesPerBeat = value;
    }
  });
}

// A phrase holds a list of shuffle amounts, but the box shows one number: the first amount. A
// phrase with shuffle switched off shows 0 even if its stored amounts are higher.
int TInstrumentPhraseMapPropertiesView::Shuffle() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = CurrentPhrase();
  if (!phrase || !phrase->mShuffleIsActive.Value() || phrase->mShuffleAmounts.Count() == 0) {
    return 0;
  }
  return phrase->mShuffleAmounts.At(0)->Value();
}

void TInstrumentPhraseMapPropertiesView::SetShuffle(int amount) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int value = std::clamp(amount, 0, 100);
  EditTargets([value](TInstrumentPhrase* phrase, TInstrumentPhraseTriggerOptions*) {
    if (!phrase) {
      return;
    }
    // Writes the same value to every amount and derives the active flag from it. Amounts of 10 and
    // 40 show as 10, and entering 25 makes both 25. Entering 0 switches shuffle off and also
    // overwrites the amounts with 0, so the old ones come back only through undo.
    phrase->mShuffleIsActive = value > 0;
    for (int i = 0; i < phrase->mShuffleAmounts.Count(); ++i) {
      phrase->mShuffleAmounts.At(i)->SetValue(value);
    }
  });
}

bool TInstrumentPhraseMapPropertiesView::Autoseek() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = CurrentPhrase();
  return phrase && phrase->mAutoseek.Value();
}

void TInstrumentPhraseMapPropertiesView::SetAutoseek(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditTargets([on](TInstrumentPhrase* phrase, TInstrumentPhraseTriggerOptions*) {
    if (phrase) {
      phrase->mAutoseek = on;
    }
  });
}

// ---- trigger options

bool TInstrumentPhraseMapPropertiesView::Loop() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseTriggerOptions* options = CurrentTriggerOptions();
  return options && options->mLoop.Value();
}

void TInstrumentPhraseMapPropertiesView::SetLoop(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditTargets([on](TInstrumentPhrase*, TInstrumentPhraseTriggerOptions* options) {
    if (options) {
      options->mLoop = on;
    }
  });
}

int TInstrumentPhraseMapPropertiesView::LoopStart() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseTriggerOptions* options = CurrentTriggerOptions();
  return options ? options->mLoopStart.Value() : 0;
}

void TInstrumentPhraseMapPropertiesView::SetLoopStart(int line) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int value = std::clamp(line, 0, kMapBarMaxLoopLine);
  EditTargets([value](TInstrumentPhrase* phrase, TInstrumentPhraseTriggerOptions* options) {
    if (!options) {
      return;
    }
    options->mLoopStart = value;
    // Keeps the end above the start by pushing it along. With a loop from 0 to 16, a start of 20
    // moves the end to 21. This comes before ClampLoopToPhrase, which then gets an ordered pair;
    // without a paired phrase that clamp is skipped.
    if (value >= options->mLoopEnd.Value()) {
      options->mLoopEnd = value + 1;
    }
    if (phrase) {
      options->ClampLoopToPhrase(*phrase);
    }
  });
}

int TInstrumentPhraseMapPropertiesView::LoopEnd() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseTriggerOptions* options = CurrentTriggerOptions();
  return options ? options->mLoopEnd.Value() : kDefaultLoopEnd;
}

void TInstrumentPhraseMapPropertiesView::SetLoopEnd(int line) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int value = std::clamp(line, 1, kMapBarMaxLoopLine);
  EditTargets([value](TInstrumentPhrase* phrase, TInstrumentPhraseTriggerOptions* options) {
    if (!options) {
      return;
    }
    options->mLoopEnd = value;
    // The mirror of SetLoopStart: the start gives way to the end. With a loop from 16 to 32, an
    // end of 8 moves the start to 7. As the end is at least 1, the start cannot fall below 0.
    if (options->mLoopStart.Value() >= value) {
      options->mLoopStart = value - 1;
    }
    if (phrase) {
      options->ClampLoopToPhrase(*phrase);
    }
  });
}

int TInstrumentPhraseMapPropertiesView::KeyTracking() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseTriggerOptions* options = CurrentTriggerOptions();
  return options ? int(options->mKeyTracking.Value()) : 0;
}

void TInstrumentPhraseMapPropertiesView::SetKeyTracking(int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The clamp keeps the cast below within the three modes the menu offers.
  const int value = std::clamp(mode, 0, 2);
  EditTargets([value](TInstrumentPhrase*, TInstrumentPhraseTriggerOptions* options) {
    if (options) {
      options->mKeyTracking.SetEnumValue(static_cast<TInstrumentTypes::TPhraseKeyTrackingMode>(value));
    }
  });
}

// Outside Transpose mode the stored note is hidden behind the default of 48, but it is not changed
// and shows again when Transpose is chosen.
int TInstrumentPhraseMapPropertiesView::BaseNote() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseTriggerOptions* options = CurrentTriggerOptions();
  return options && options->mKeyTracking.Value() == TInstrumentTypes::kPhraseKeyTrackingTranspose
             ? options->mBaseNote.Value()
             : kDefaultBaseNote;
}

// The tracking mode is not checked here. Targets in None or Offset mode store the note as well,
// and it shows once they are switched to Transpose.
void TInstrumentPhraseMapPropertiesView::SetBaseNote(int note) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int value = std::clamp(note, 0, 119);
  EditTargets([value](TInstrumentPhrase*, TInstrumentPhraseTriggerOptions* options) {
    if (options) {
      options->mBaseNote = value;
    }
  });
}
