/*
 * Builds the strip of controls that shows and edits the phrase cell under the cursor. Linked
 * values bind the choosers, sliders and switches to pairs of getters and setters. The getters look
 * the shown phrase up afresh through the song, and the cell setters go through EditNoteColumn or
 * EditEffectColumn, which write a whole line back. Reattach ties the panel to the selected
 * instrument and has to run before the sample chooser holds any entries. Changes of the switches
 * or the cursor run UpdateVisibility and RecolourLabels, while OnUpdate refreshes the label texts.
 */
#include "views/phrase/InstrumentPhraseEditorPropertiesView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/desktop/Shell.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteNames.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/KorvaneSong.h"
#include "views/pattern/PatternEditorFxMenu.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/phrase/InstrumentPhraseEditorPartsHost.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifndef LUMBO_PHRASE_FX_REFERENCE_URL
#define LUMBO_PHRASE_FX_REFERENCE_URL ""
#endif

namespace {
namespace phrase_properties {

// Where "Show Full Phrase FX Reference..." leads: the maker's online reference of the pattern
// effect commands, a build setting; without one the entry is disabled.
constexpr const char* kPhraseFxReferenceAddress = LUMBO_PHRASE_FX_REFERENCE_URL;

constexpr int kRowHeight = 18;
constexpr int kSliderWidth = 72;
constexpr int kSliderHeight = 14;
constexpr int kSwitchWidth = 24;
constexpr int kLabelWidth = 60;
constexpr int kSwitchStyle = 5;
constexpr int kMaxEditStep = 64;
// Highest byte read as a plain amount. It equals the maximum of the volume and panning sliders
// (128), so the top slider position, stored as "80", still reads back as plain.
constexpr int kPlainValueLimit = 0x80;
constexpr int kChannelCount = 16;

// Indexed like mLabels, so the order has to match kNoteLabel, kSampleLabel and the other label
// constants used on that array.
const char16_t* const kLabelTexts[] = {u"Note", u"Sample", u"Volume", u"Panning", u"Delay", u"No FX"};
// Same order as the cases of ColumnFlag and SetColumnFlag; kSwitchActions below follows it too,
// since the constructor indexes all of them with one counter.
const char16_t* const kSwitchTooltips[] = {u"Show/hide the sample column in the phrase editor.",
                                           u"Show/hide the volume column in the phrase editor.",
                                           u"Show/hide the panning column in the phrase editor.",
                                           u"Show/hide the delay column in the phrase editor.",
                                           u"Show/hide the sample effects column in the phrase editor."};
const char16_t* const kSwitchActions[] = {u"View/Hide Instrument Column", u"View/Hide Volume Column",
                                          u"View/Hide Panning Column", u"View/Hide Delay Column",
                                          u"View/Hide Sample FX Column"};
// Same order as the index that OpenFxMenu takes: volume, panning, effects.
const char16_t* const kFxTooltips[] = {u"Insert/View Volume FX Commands.",
                                       u"Insert/View Panning FX Commands.",
                                       u"Insert/View Sample FX Commands."};

// A digit or letter as a command amount: '0'..'9' 0..9, 'A'..'Z' 10..35; -1 for anything else.
int AmountDigit(char character) {
  if (character >= '0' && character <= '9') {
    return character - '0';
  }
  if (character >= 'A' && character <= 'Z') {
    return character - 'A' + 10;
  }
  // Lower-case letters end here too; SliderValueOf shows such a cell as 0.
  return -1;
}

// Tells an amount from a command. The empty pair has to be tested first, as it counts as plain
// without being parsed; the limit itself, 0x80, is still plain.
bool IsPlainValue(TCharacterPair value) {
  return value == TPatternLineNoteColumn::kEmptyVolPan || ParseHexByteMnemonic(value) <= kPlainValueLimit;
}

// "%02X: " of the index.
TString IndexPrefix(int index) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02X: ", index);
  return TString(text, TString::kEncodingUtf8);
}

// Finds a command's display name by its letter; `other` is the text for a letter that the list
// does not hold.
TString CommandName(const std::vector<TPatternEditorFxMenu::TCommand>& commands, char letter,
                    const char16_t* other) {
  for (const TPatternEditorFxMenu::TCommand& command : commands) {
    if (command.mLetter == letter) {
      return TString(command.mName);
    }
  }
  return TString(other);
}

TBitmap* SkinBitmap(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TInstrumentPhraseEditorPropertiesView, 0>(TString(path));
}

}  // namespace phrase_properties
}  // namespace

using namespace phrase_properties;

// ---- value mapping

int TInstrumentPhraseEditorPropertiesView::SliderValueOf(TCharacterPair value, int rest) {
  if (value == TPatternLineNoteColumn::kEmptyVolPan) {
    return rest;
  }
  const int plain = ParseHexByteMnemonic(value);
  if (plain <= kPlainValueLimit) {
    return plain;
  }
  const int digit = AmountDigit(SecondCharacter(value));
  // Stretches the amount digit over the slider's range: F is 15 and gives 15 * 128 / 15 = 128,
  // while 8 gives 1024 / 15 = 68 in whole numbers.
  return digit < 0 ? 0 : digit * 128 / 15;
}

// The way back from the slider. What the cell already holds decides the encoding: a plain or empty
// cell gets a byte, while a cell with a command keeps its letter and only its amount digit
// changes.
TCharacterPair TInstrumentPhraseEditorPropertiesView::StoredValueOf(TCharacterPair stored, int sliderValue,
                                                                    int rest) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  if (IsPlainValue(stored)) {
    // The rest position is stored as the empty pair and not as its number, so moving a slider back
    // to rest clears the cell.
    if (sliderValue == rest) {
      return TPatternLineNoteColumn::kEmptyVolPan;
    }
    // The clamp keeps both nibbles inside kHexDigits. Slider value 100 is 0x64 and is stored as
    // the characters '6' and '4'.
    const int byte = std::clamp(sliderValue, 0, 255);
    return MakeCharacterPair(kHexDigits[byte >> 4], kHexDigits[byte & 15]);
  }
  // 128 * 15 / 128 is 15, stored as F, and 64 gives 960 / 128 = 7; the clamp keeps the index
  // inside the sixteen hex digits.
  const int digit = std::clamp(sliderValue * 15 / 128, 0, 15);
  return MakeCharacterPair(FirstCharacter(stored), kHexDigits[digit]);
}

namespace {

// Samples listed even before their data loaded: the phrase refers to them by index either way.
bool HasSamples(const TInstrumentSampleGenerator& samples) {
  return samples.HasSampleData() || samples.Samples().Count() > 0;
}

}  // namespace

// Samples take precedence: an instrument with a sample list never counts as playing channels, even
// when it also has a plug-in or a MIDI output device.
bool TInstrumentPhraseEditorPropertiesView::PlaysChannels(const TKorvaneInstrument* instrument) {
  return instrument && !HasSamples(instrument->SampleGenerator()) &&
         (instrument->PluginGenerator().GetEffectivePluginDevice() ||
          instrument->MidiGenerator().HasOutputDevice());
}

// The position in this list is the stored instrument number plus one, with "None" at 0 for an
// empty cell; SampleIndex and SetSampleIndex rely on that offset. Sample 10 is thus entry 11 and
// reads "0A: " and its name.
std::vector<TString> TInstrumentPhraseEditorPropertiesView::SampleChooserEntries(
    const TKorvaneInstrument* instrument) {
  std::vector<TString> entries{TString(u"None")};
  if (!instrument) {
    return entries;
  }
  const TInstrumentSampleGenerator& samples = instrument->SampleGenerator();
  if (HasSamples(samples)) {
    // The cap bounds the indices that the chooser can hand to SetSampleIndex, which narrows them
    // to one byte.
    const int count = std::min(samples.Samples().Count(), kMaxSampleEntries);
    for (int i = 0; i < count; ++i) {
      entries.push_back(IndexPrefix(i) + samples.Samples().At(i)->mName.Value());
    }
  } else if (PlaysChannels(instrument)) {
    // "Default" takes number 0, so channel 1 is stored as 1 and channel 16 as 16 (shown as "10:
    // MIDI Cha. 16"). With "None" the list has 18 entries.
    entries.push_back(TString(u"00: Default"));
    for (int channel = 1; channel <= kChannelCount; ++channel) {
      char text[64];
      std::snprintf(text, sizeof(text), "%02X: MIDI Cha. %02d", channel, channel);
      entries.push_back(TString(text, TString::kEncodingUtf8));
    }
  }
  return entries;
}

// ---- construction

TInstrumentPhraseEditorPropertiesView::TInstrumentPhraseEditorPropertiesView(
    TKorvaneSong* song, const TPtr<TPatternMasterFont>& master)
    : mSong(song), mMaster(master) {
  using TSelf = TInstrumentPhraseEditorPropertiesView;
  // The preferences may be missing, in which case the box is made with a null value.
  TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  TValue<int>* step = prefs ? &prefs->mPatternEditStep : nullptr;
  mEditStepBox = new TValueBox<int>(step, {0, kMaxEditStep});
  mEditStepBox->SetTooltip(TString(u"Step length used in the phrase editor."));
  InsertChild(mEditStepBox.Get(), ChildCount());

  for (size_t i = 0; i < mLabels.size(); ++i) {
    mLabels[i] = new TTextView(TString(kLabelTexts[i]), 4, 0, 0);
    mLabels[i]->SetSize(kLabelWidth, kRowHeight);
    InsertChild(mLabels[i].Get(), ChildCount());
  }

  // 122 items: "---" at 0, the notes 0 to 119 at 1 to 120, and "OFF" at 121. NoteIndex and
  // SetNoteIndex convert with the same offset of one, so items must not be inserted or reordered
  // here alone.
  mNoteChooser = new TPopUpMenu(
      new TLinkedViewValue<int>(this, {this, &TSelf::NoteIndex}, {this, &TSelf::SetNoteIndex}));
  std::vector<TString> notes{TString(u"---")};
  for (int note = 0; note < 120; ++note) {
    notes.push_back(NoteNumberToText(note, {0, 119}, -1));
  }
  notes.push_back(TString(u"OFF"));
  mNoteChooser->SetItems(notes);
  mNoteChooser->SetSize(48, kRowHeight);
  // Evaluated through Phrase() whenever the condition is asked, so it follows a change of the
  // selected phrase without being set again.
  mNoteChooser->SetEnableCondition([this] { return IsCursorInNoteColumn(); });
  InsertChild(mNoteChooser.Get(), ChildCount());

  // Made without items: its entries depend on the instrument and come from RebuildSampleChooser,
  // which the constructor does not call.
  mSampleChooser = new TPopUpMenu(
      new TLinkedViewValue<int>(this, {this, &TSelf::SampleIndex}, {this, &TSelf::SetSampleIndex}));
  mSampleChooser->mSeparatorAfterFirst = true;
  mSampleChooser->SetSize(100, kRowHeight);
  mSampleChooser->SetEnableCondition([this] { return IsCursorInNoteColumn(); });
  InsertChild(mSampleChooser.Get(), ChildCount());
  // Stands in for the chooser while the instrument column is hidden. Both are 100 wide and
  // OnResized puts them at one position, so UpdateVisibility has to show exactly one of them.
  mSampleHint = new TTextView(TString(u"Play Keyzones"), 4, 0, 0);
  mSampleHint->SetSize(100, kRowHeight);
  InsertChild(mSampleHint.Get(), ChildCount());

  // Makes one slider bound to a getter and setter pair of this panel and adds it as a child. The
  // rest value has to be the one that the getter and setter use, or resting the slider would not
  // clear the cell.
  const auto slider = [this](int (TSelf::*getter)() const, void (TSelf::*setter)(int), int maximum, int rest,
                             int mode) {
    TPtr<TMiniSlider<int>> made = new TMiniSlider<int>(
        new TLinkedViewValue<int>(this, {this, getter}, {this, setter}), {0, maximum}, rest, mode);
    made->SetSize(kSliderWidth, kSliderHeight);
    InsertChild(made.Get(), ChildCount());
    return made;
  };
  mVolumeSlider = slider(&TSelf::Volume, &TSelf::SetVolume, 128, kVolumeRest, 0);
  mPanningSlider = slider(&TSelf::Panning, &TSelf::SetPanning, 128, kPanningRest, 1);
  mDelaySlider = slider(&TSelf::Delay, &TSelf::SetDelay, 255, 0, 0);
  mEffectSlider = slider(&TSelf::EffectAmount, &TSelf::SetEffectAmount, 255, 0, 0);
  for (TMiniSlider<int>* noteSlider : {mVolumeSlider.Get(), mPanningSlider.Get(), mDelaySlider.Get()}) {
    noteSlider->SetEnableCondition([this] { return IsCursorInNoteColumn(); });
  }
  // Wider than the condition of the other sliders, because this slider serves two cells: the
  // amount in an effect column, or a note column's own effect amount while its sample effects
  // column is shown.
  mEffectSlider->SetEnableCondition([this] { return IsCursorInEffectColumn() || EditsNoteColumnEffect(); });

  using TGetter = bool (TSelf::*)() const;
  using TSetter = void (TSelf::*)(bool);
  const TGetter getters[] = {&TSelf::Flag<0>, &TSelf::Flag<1>, &TSelf::Flag<2>, &TSelf::Flag<3>,
                             &TSelf::Flag<4>};
  const TSetter setters[] = {&TSelf::SetFlag<0>, &TSelf::SetFlag<1>, &TSelf::SetFlag<2>, &TSelf::SetFlag<3>,
                             &TSelf::SetFlag<4>};
  for (int i = 0; i < int(mSwitches.size()); ++i) {
    auto* flag = new TLinkedViewValue<bool>(this, {this, getters[i]}, {this, setters[i]});
    // Toggling a column changes which controls are visible, so the panel listens to the switch's
    // value itself. The value is also kept in mWatchedValues for the destructor to unsubscribe.
    flag->AddNotifier(this, &TSelf::OnLayoutValueChanged, TObservable::kDeliverDirect);
    mWatchedValues.push_back(flag);
    mSwitches[size_t(i)] = new TSwitchButton<bool>(flag, kSwitchStyle);
    mSwitches[size_t(i)]->SetSize(kSwitchWidth, kRowHeight);
    mSwitches[size_t(i)]->SetTooltip(TString(kSwitchTooltips[i]));
    mSwitches[size_t(i)]->SetKeyBindingAction(PhraseEditorBindingFunction(u"Columns", kSwitchActions[i]));
    InsertChild(mSwitches[size_t(i)].Get(), ChildCount());
  }
  // Has no widget: it exists so that a cursor move reaches OnLayoutValueChanged, which brightens
  // the label of the part now under the cursor.
  auto* cursor = new TConstLinkedViewValue<int>(this, {this, &TSelf::CursorPosition});
  cursor->AddNotifier(this, &TSelf::OnLayoutValueChanged, TObservable::kDeliverDirect);
  mWatchedValues.push_back(cursor);

  TBitmap* arrow = SkinBitmap(u"Icons/ArrowDown.bmp");
  for (int i = 0; i < int(mFxButtons.size()); ++i) {
    // The position is a placeholder until OnResized. The lambda copies `i`, so each button keeps
    // its own menu index after the loop ends.
    mFxButtons[size_t(i)] = AddBitmapButton(
        {0, 0}, {kRowHeight, kRowHeight}, arrow, arrow, [this, i] { OpenFxMenu(i); }, nullptr);
    mFxButtons[size_t(i)]->SetTooltip(TString(kFxTooltips[i]));
  }

  if (song) {
    // Registered only with a song; the destructor removes it again if the song is still there.
    song->SelectedInstrumentChangedObservable().AddNotifier(this, &TSelf::OnSelectedInstrumentChanged,
                                                            TObservable::kDeliverDirect);
  }
  SetSize(0, kHeight);
}

TInstrumentPhraseEditorPropertiesView::~TInstrumentPhraseEditorPropertiesView() {
  // The linked values die with the view base, after this part of the panel.
  for (TObservable* value : mWatchedValues) {
    value->RemoveNotifier(this, &TInstrumentPhraseEditorPropertiesView::OnLayoutValueChanged);
  }
  // ObserveInstrument accepts null, so this also covers a panel that was never attached or whose
  // pointer holds no instrument any more.
  ObserveInstrument(mInstrument.Get(), false);
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedInstrumentChangedObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorPropertiesView::OnSelectedInstrumentChanged);
  }
}

// ---- attaching

void TInstrumentPhraseEditorPropertiesView::ObserveInstrument(TKorvaneInstrument* instrument, bool observe) {
  if (!instrument) {
    return;
  }
  using TSelf = TInstrumentPhraseEditorPropertiesView;
  TObservable* sources[] = {&instrument->SampleGenerator().Samples().GetAddedRemovedOrSwappedObservable(),
                            &instrument->SampleGenerator().SplitMap().BatchEnded(),
                            &instrument->SampleGenerator().HasSampleDataObservable(),
                            &instrument->PluginGenerator().EffectivePluginChangedObservable(),
                            &instrument->MidiGenerator().mDeviceName};
  for (TObservable* source : sources) {
    observe ? source->AddNotifier(this, &TSelf::OnInstrumentContentChanged, TObservable::kDeliverDirect)
            : source->RemoveNotifier(this, &TSelf::OnInstrumentContentChanged);
  }
}

// Subscriptions move only when the instrument really changed, so repeated calls do not register
// twice. The chooser, visibility and colours are refreshed in any case, since the selected phrase
// may differ while the instrument stays the same.
void TInstrumentPhraseEditorPropertiesView::Reattach() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneSong* song = mSong.Get();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  if (instrument != mInstrument.Get()) {
    // The old instrument has to be released before mInstrument is overwritten, as that pointer is
    // the panel's only way back to it.
    ObserveInstrument(mInstrument.Get(), false);
    mInstrument = instrument;
    ObserveInstrument(instrument, true);
  }
  RebuildSampleChooser();
  UpdateVisibility();
  RecolourLabels();
}

// Entries, label and hint come from the same instrument state, so the label says "Channel" exactly
// when PlaysChannels holds and the list shows MIDI channels.
void TInstrumentPhraseEditorPropertiesView::RebuildSampleChooser() {
  const TKorvaneInstrument* instrument = mInstrument.Get();
  mSampleEntries = SampleChooserEntries(instrument);
  mSampleChooser->SetItems(mSampleEntries);
  const bool channels = PlaysChannels(instrument);
  mLabels[kSampleLabel]->SetText(TString(channels ? u"Channel" : u"Sample"));
  mSampleHint->SetText(TString(channels ? u"Default" : u"Play Keyzones"));
}

void TInstrumentPhraseEditorPropertiesView::OnSelectedInstrumentChanged(TObservable*, int) { Reattach(); }

void TInstrumentPhraseEditorPropertiesView::OnInstrumentContentChanged(TObservable* sender, int code) {
  // Other notification codes are dropped, so the list is read only after a change has taken place.
  if (code != TObservable::kDidChange) {
    return;
  }
  // The samples of a batch (an import of thousands) are listed once, when it ends.
  const TKorvaneInstrument* instrument = mInstrument.Get();
  // The cast picks out the sample list's own notifications. Other senders still rebuild during a
  // batch, and the BatchEnded subscription made in ObserveInstrument delivers the single rebuild
  // at its end.
  if (instrument && instrument->SampleGenerator().SplitMap().IsInBatch() &&
      dynamic_cast<const TDocumentListAddedRemovedOrSwappedObservable*>(sender)) {
    return;
  }
  RebuildSampleChooser();
}

void TInstrumentPhraseEditorPropertiesView::OnLayoutValueChanged(TObservable*, int) {
  UpdateVisibility();
  RecolourLabels();
}

// ---- the cell under the cursor

TInstrumentPhrase* TInstrumentPhraseEditorPropertiesView::Phrase() const {
  return TInstrumentPhraseEditorPartsHost::ShownPhraseOf(mSong.Get());
}

bool TInstrumentPhraseEditorPropertiesView::IsCursorInNoteColumn() const {
  const TInstrumentPhrase* phrase = Phrase();
  return phrase && phrase->IsCursorInNoteColumn();
}

bool TInstrumentPhraseEditorPropertiesView::IsCursorInEffectColumn() const {
  const TInstrumentPhrase* phrase = Phrase();
  return phrase && phrase->IsCursorInEffectColumn();
}

// True when the effect slider and label refer to the effect inside the note column, which needs
// the sample effects column to be visible.
bool TInstrumentPhraseEditorPropertiesView::EditsNoteColumnEffect() const {
  const TInstrumentPhrase* phrase = Phrase();
  return phrase && phrase->IsCursorInNoteColumn() && phrase->SampleEffectsColumnIsVisible();
}

// Returns an empty cell when there is no phrase or the cursor is elsewhere, so the getters need no
// check of their own; Volume then gives kVolumeRest for an empty pair.
TPatternLineNoteColumn TInstrumentPhraseEditorPropertiesView::NoteColumnUnderCursor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = Phrase();
  if (!phrase || !phrase->IsCursorInNoteColumn()) {
    return TPatternLineNoteColumn::Empty();
  }
  return phrase->GetLine(phrase->mCurrentLine.Value()).NoteColumn(phrase->CursorNoteColumn());
}

// Read, change, write back: `edit` works on a copy of the cell, which reaches the phrase only
// through SetNoteColumn and then SetLine. Leaving out either step would lose the edit. Does
// nothing when the cursor is not in a note column.
template <class TEdit>
void TInstrumentPhraseEditorPropertiesView::EditNoteColumn(const TEdit& edit) {
  TInstrumentPhrase* phrase = Phrase();
  if (!phrase || !phrase->IsCursorInNoteColumn()) {
    return;
  }
  const int row = phrase->mCurrentLine.Value();
  const int column = phrase->CursorNoteColumn();
  TPatternLine line = phrase->GetLine(row);
  TPatternLineNoteColumn cell = line.NoteColumn(column);
  edit(cell);
  line.SetNoteColumn(column, cell, true);
  phrase->SetLine(row, line, true);
}

// Counterpart of EditNoteColumn for effect columns, with the same copy and write-back order. The
// two check different cursor conditions, so a setter that calls the wrong one leaves the phrase
// unchanged.
template <class TEdit>
void TInstrumentPhraseEditorPropertiesView::EditEffectColumn(const TEdit& edit) {
  TInstrumentPhrase* phrase = Phrase();
  if (!phrase || !phrase->IsCursorInEffectColumn()) {
    return;
  }
  const int row = phrase->mCurrentLine.Value();
  const int column = phrase->CursorEffectColumn();
  TPatternLine line = phrase->GetLine(row);
  TPatternLineEffectColumn cell = line.EffectColumn(column);
  edit(cell);
  line.SetEffectColumn(column, cell, true);
  phrase->SetLine(row, line, true);
}

int TInstrumentPhraseEditorPropertiesView::NoteIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int note = NoteColumnUnderCursor().mNote;
  // Shifts by one to make room for "---": note 48 is item 49, and note 120 is item 121, "OFF".
  return note == TPatternLineNoteColumn::kEmptyNote ? 0 : note + 1;
}

void TInstrumentPhraseEditorPropertiesView::SetNoteIndex(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditNoteColumn([index](TPatternLineNoteColumn& cell) {
    cell.mNote =
        static_cast<uint8_t>(index <= 0 ? TPatternLineNoteColumn::kEmptyNote : std::min(index - 1, 120));
  });
}

int TInstrumentPhraseEditorPropertiesView::SampleIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int instrument = NoteColumnUnderCursor().mInstrument;
  // Instrument 0 is a real choice, the first sample or the "Default" channel, so empty needs its
  // own item 0 and the numbers start at item 1.
  return instrument == TPatternLineNoteColumn::kEmptyInstrument ? 0 : instrument + 1;
}

void TInstrumentPhraseEditorPropertiesView::SetSampleIndex(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditNoteColumn([index](TPatternLineNoteColumn& cell) {
    cell.mInstrument =
        static_cast<uint8_t>(index <= 0 ? TPatternLineNoteColumn::kEmptyInstrument : index - 1);
  });
}

int TInstrumentPhraseEditorPropertiesView::Volume() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SliderValueOf(NoteColumnUnderCursor().mVolume, kVolumeRest);
}

void TInstrumentPhraseEditorPropertiesView::SetVolume(int value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditNoteColumn([value](TPatternLineNoteColumn& cell) {
    // The cell's present content goes in with the slider value, because it decides between a plain
    // byte and a command's amount digit.
    cell.mVolume = StoredValueOf(cell.mVolume, value, kVolumeRest);
  });
}

int TInstrumentPhraseEditorPropertiesView::Panning() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SliderValueOf(NoteColumnUnderCursor().mPanning, kPanningRest);
}

void TInstrumentPhraseEditorPropertiesView::SetPanning(int value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditNoteColumn([value](TPatternLineNoteColumn& cell) {
    // Works like SetVolume with the rest position of panning, so a centred or otherwise resting
    // slider is stored as empty only if it equals kPanningRest.
    cell.mPanning = StoredValueOf(cell.mPanning, value, kPanningRest);
  });
}

int TInstrumentPhraseEditorPropertiesView::Delay() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Delay is a plain byte with no empty marker or command form, so it skips the mapping that
  // volume and panning go through.
  return NoteColumnUnderCursor().mDelay;
}

void TInstrumentPhraseEditorPropertiesView::SetDelay(int value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EditNoteColumn([value](TPatternLineNoteColumn& cell) {
    // Clamped before the cast, which would otherwise wrap: 256 would become 0.
    cell.mDelay = static_cast<uint8_t>(std::clamp(value, 0, 255));
  });
}

// Reads from the cell that SetEffectAmount writes to, testing the note column's effect first.
// Gives 0 when neither kind of effect is under the cursor.
int TInstrumentPhraseEditorPropertiesView::EffectAmount() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = Phrase();
  if (EditsNoteColumnEffect()) {
    return NoteColumnUnderCursor().mEffectValue;
  }
  if (phrase && phrase->IsCursorInEffectColumn()) {
    return phrase->GetLine(phrase->mCurrentLine.Value()).EffectColumn(phrase->CursorEffectColumn()).mValue;
  }
  return 0;
}

void TInstrumentPhraseEditorPropertiesView::SetEffectAmount(int value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto amount = static_cast<uint8_t>(std::clamp(value, 0, 255));
  if (EditsNoteColumnEffect()) {
    EditNoteColumn([amount](TPatternLineNoteColumn& cell) { cell.mEffectValue = amount; });
  } else {
    // Reached for every other cursor place too. With the cursor in a note column whose effects are
    // hidden, EditEffectColumn finds no effect column and drops the value.
    EditEffectColumn([amount](TPatternLineEffectColumn& cell) { cell.mValue = amount; });
  }
}

// -1 stands for no phrase.
int TInstrumentPhraseEditorPropertiesView::CursorPosition() const {
  const TInstrumentPhrase* phrase = Phrase();
  return phrase ? phrase->mCursorPosition.Value() : -1;
}

bool TInstrumentPhraseEditorPropertiesView::ColumnFlag(int index) const {
  const TInstrumentPhrase* phrase = Phrase();
  if (!phrase) {
    return false;
  }
  switch (index) {
    case 0:
      return phrase->InstrumentColumnIsVisible();
    case 1:
      return phrase->VolumeColumnIsVisible();
    case 2:
      return phrase->PanningColumnIsVisible();
    case 3:
      return phrase->DelayColumnIsVisible();
    // Index 4, the last switch, lands here; so would any other index, hence the switch count has
    // to stay in step with these cases.
    default:
      return phrase->SampleEffectsColumnIsVisible();
  }
}

void TInstrumentPhraseEditorPropertiesView::SetColumnFlag(int index, bool visible) {
  TInstrumentPhrase* phrase = Phrase();
  if (!phrase) {
    return;
  }
  switch (index) {
    case 0:
      // The instrument column has a setter of its own kind with a conversion, unlike the other
      // columns, whose setters take just the visibility. Keep the switch on this one.
      phrase->SetInstrumentColumnWithConversion(visible);
      break;
    case 1:
      phrase->SetVolumeColumnIsVisible(visible);
      break;
    case 2:
      phrase->SetPanningColumnIsVisible(visible);
      break;
    case 3:
      phrase->SetDelayColumnIsVisible(visible);
      break;
    default:
      phrase->SetSampleEffectsColumnIsVisible(visible);
      break;
  }
}

// ---- labels

TString TInstrumentPhraseEditorPropertiesView::VolumeLabelText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TCharacterPair volume = NoteColumnUnderCursor().mVolume;
  if (IsPlainValue(volume)) {
    return TString(u"Volume");
  }
  return CommandName(TPatternEditorFxMenu::VolumeCommandList(), FirstCharacter(volume), u"Volume");
}

TString TInstrumentPhraseEditorPropertiesView::PanningLabelText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TCharacterPair panning = NoteColumnUnderCursor().mPanning;
  if (IsPlainValue(panning)) {
    return TString(u"Panning");
  }
  return CommandName(TPatternEditorFxMenu::PanningCommandList(), FirstCharacter(panning), u"Panning");
}

// Covers both places an effect can sit, an effect column or a note column with visible sample
// effects. "No FX" appears for an empty number, an unknown letter and a cursor on neither.
TString TInstrumentPhraseEditorPropertiesView::EffectLabelText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = Phrase();
  TCharacterPair number = TPatternLineNoteColumn::kEmptyEffectNumber;
  if (phrase && phrase->IsCursorInEffectColumn()) {
    number = phrase->GetLine(phrase->mCurrentLine.Value()).EffectColumn(phrase->CursorEffectColumn()).mNumber;
  } else if (EditsNoteColumnEffect()) {
    number = NoteColumnUnderCursor().mEffectNumber;
  }
  if (number == TPatternLineNoteColumn::kEmptyEffectNumber) {
    return TString(u"No FX");
  }
  // For effect numbers the letter is the second character, not the first as in volume and panning
  // cells.
  return CommandName(TPatternEditorFxMenu::SampleCommandList(), SecondCharacter(number), u"No FX");
}

TColor TInstrumentPhraseEditorPropertiesView::BrightLabelColour() {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->mMain_Font.Value() : TColor();
}

// Blends the bright colour with the background at 0.3; the sample hint uses 0.5 in OnSkinChanged.
// Without skin colours both sides are default colours.
TColor TInstrumentPhraseEditorPropertiesView::DimLabelColour() {
  TColor colour = BrightLabelColour();
  const TSkinColors* colours = TSkinColors::Instance();
  colour.Blend(colours ? colours->mMain_Back.Value() : TColor(), 0.3f);
  return colour;
}

// Dims all labels first and then brightens exactly one, so no earlier highlight has to be
// remembered.
void TInstrumentPhraseEditorPropertiesView::RecolourLabels() {
  for (const TPtr<TTextView>& label : mLabels) {
    label->SetColor(DimLabelColour());
  }
  const TInstrumentPhrase* phrase = Phrase();
  // The starting value also holds for a cursor in an effect column and for a missing phrase; only
  // a note column replaces it.
  int bright = kEffectLabel;
  if (phrase && phrase->IsCursorInNoteColumn()) {
    switch (phrase->GetNoteColumnPartAt(phrase->mCursorPosition.Value())) {
      case 1:
        bright = kSampleLabel;
        break;
      case 2:
        bright = kVolumeLabel;
        break;
      case 3:
        bright = kPanningLabel;
        break;
      case 4:
        bright = kDelayLabel;
        break;
      // Two cursor parts belong to the effect, so both light the same label.
      case 5:
      case 6:
        bright = kEffectLabel;
        break;
      default:
        bright = kNoteLabel;
        break;
    }
  }
  mLabels[size_t(bright)]->SetColor(BrightLabelColour());
}

// The panel subscribes to no changes of the cell's content, so the texts that depend on it are
// fetched again here on each update.
void TInstrumentPhraseEditorPropertiesView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLabels[kVolumeLabel]->SetText(VolumeLabelText());
  mLabels[kPanningLabel]->SetText(PanningLabelText());
  mLabels[kEffectLabel]->SetText(EffectLabelText());
}

// The labels are handed finished colours, so a new skin shows only after they are computed and set
// again.
void TInstrumentPhraseEditorPropertiesView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TColor hint = BrightLabelColour();
  const TSkinColors* colours = TSkinColors::Instance();
  hint.Blend(colours ? colours->mMain_Back.Value() : TColor(), 0.5f);
  mSampleHint->SetColor(hint);
  RecolourLabels();
}

// ---- layout

void TInstrumentPhraseEditorPropertiesView::UpdateVisibility() {
  const TInstrumentPhrase* phrase = Phrase();
  const bool instrument = phrase && phrase->InstrumentColumnIsVisible();
  mSampleChooser->SetVisible(instrument);
  mSampleHint->SetVisible(!instrument);
  mVolumeSlider->SetVisible(phrase && phrase->VolumeColumnIsVisible());
  mPanningSlider->SetVisible(phrase && phrase->PanningColumnIsVisible());
  mDelaySlider->SetVisible(phrase && phrase->DelayColumnIsVisible());
}

void TInstrumentPhraseEditorPropertiesView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Sections from left to right, each a switch (or label) row above its control.
  constexpr int kMargin = 2;
  constexpr int kGap = 8;
  // Room for three characters of the master font plus 2: an advance of 7.0 gives 21 + 2 = 23, and
  // the first section then starts at x = 2 + 23 + 8 = 33.
  const int stepWidth = static_cast<int>(std::lround(3.0 * mMaster->CharAdvance())) + 2;
  mEditStepBox->SetPosition(kMargin, kMargin);
  mEditStepBox->SetSize(stepWidth, std::max(0, Height() - 2 * kMargin));
  int x = kMargin + stepWidth + kGap;
  const int top = kMargin;
  // The second row starts at 2 + 18 + 2 = 22.
  const int second = kMargin + kRowHeight + 2;

  mLabels[kNoteLabel]->SetPosition(x, top);
  mNoteChooser->SetPosition(x, second);
  x += mNoteChooser->Width() + kGap;

  mSwitches[0]->SetPosition(x, top);
  mLabels[kSampleLabel]->SetPosition(x + kSwitchWidth, top);
  mSampleChooser->SetPosition(x, second);
  mSampleHint->SetPosition(x, second);
  x += mSampleChooser->Width() + kGap;

  // Delay has no command menu, hence its null button. Switch 0 is placed above with the sample
  // chooser, so the sections begin with switch 1.
  const struct {
    TSwitchButton<bool>* mSwitch;
    TTextView* mLabel;
    TButton* mFx;
    TMiniSlider<int>* mSlider;
  } sections[] = {
      {mSwitches[1].Get(), mLabels[kVolumeLabel].Get(), mFxButtons[0].Get(), mVolumeSlider.Get()},
      {mSwitches[2].Get(), mLabels[kPanningLabel].Get(), mFxButtons[1].Get(), mPanningSlider.Get()},
      {mSwitches[3].Get(), mLabels[kDelayLabel].Get(), nullptr, mDelaySlider.Get()},
      {mSwitches[4].Get(), mLabels[kEffectLabel].Get(), mFxButtons[2].Get(), mEffectSlider.Get()}};
  for (const auto& section : sections) {
    section.mSwitch->SetPosition(x, top);
    section.mLabel->SetPosition(x + kSwitchWidth, top);
    if (section.mFx) {
      section.mFx->SetPosition(x + kSwitchWidth + kLabelWidth, top);
    }
    // The extra 2 centres a slider 14 high in a row of 18.
    section.mSlider->SetPosition(x, second + 2);
    // The upper row is the wider one, 24 + 60 + 18 = 102 against 72, so sections lie 110 apart.
    // Hidden sliders keep their place, and delay reserves a button's width although it has none.
    x += std::max(kSliderWidth, kSwitchWidth + kLabelWidth + kRowHeight) + kGap;
  }
}

// ---- effect command menus

void TInstrumentPhraseEditorPropertiesView::OpenFxMenu(int index) {
  TInstrumentPhrase* phrase = Phrase();
  if (!phrase) {
    return;
  }
  const TPtr<TPatternEditorFxMenu> fx = new TPatternEditorFxMenu(phrase);
  TContextMenuEntries entries;
  if (index == 0) {
    entries.push_back(fx->VolumeCommandsMenu());
  } else if (index == 1) {
    entries.push_back(fx->PanningCommandsMenu());
  } else {
    // An effect column, or a note column whose sample effects are hidden, gets the effect column
    // commands; only a note column with visible effects gets the sample commands.
    const bool noteColumn = !phrase->IsCursorInEffectColumn() && phrase->SampleEffectsColumnIsVisible();
    const TPtr<TMenuEntry> commands = noteColumn ? fx->SampleCommandsMenu() : fx->EffectColumnCommandsMenu();
    // The commands are laid out directly in the menu here, while volume and panning add one entry
    // that holds them.
    entries = commands->mSubEntries;
  }
  const bool hasReference = kPhraseFxReferenceAddress[0] != '\0';
  TPtr<TMenuEntry> reference = TMenuEntry::Named(
      u"Show Full Phrase FX Reference...", [] { OpenUrlInBrowser(TString(kPhraseFxReferenceAddress)); }, true,
      hasReference);
  entries.push_back(reference);
  // Anchors the menu at the lower left corner of the button that was pressed, in absolute
  // coordinates.
  const TRectT<int> button = mFxButtons[size_t(index)]->AbsoluteRect();
  new TContextMenu(this, TString(), entries, {button.mX, button.mY + button.mHeight}, false);
}
