/*
 * Keeps the navigator's list in step with the song's selected instrument, the zone editor, the
 * player and the notes played live. Notifiers of the instrument rebuild or repaint the rows. A
 * selection made in the list goes out through OnSelectionChanged to the zone editor and the song,
 * and theirs come in through TakeSelectionFromKeyzones and SelectSongSelectedSample. A pair of
 * guard counters for each direction pair stops a change from echoing back to where it came from.
 * Notifiers are bound to the instrument remembered in mpInstrument, so that has to be exchanged
 * before rows are rebuilt or a selection is taken over.
 */
#include "views/instrument/SampleNavigatorListView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/InstrumentTypes.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/LiveNoteInputHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/common/SampleFileDialogs.h"
#include "views/files/FileHandler.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <utility>

namespace {

// False when the player's door is closed or it has no answer; OnUpdate then leaves the marks as
// they are.
bool NavigatorListDefaultPlayingSamples(const TDoor<TEnginePlayPositions>& playPositions, int instrument,
                                        std::vector<bool>& sounding) {
  const TEnginePlayPositions* engine = playPositions.Open();
  return engine && engine->PlayingSamplesOfInstrument(instrument, sounding);
}

// Null: the list's own door.
TSampleNavigatorListView::TPlayingSamplesQuery gNavigatorListPlayingQuery = nullptr;
// While these two are null, the actual views are asked for their focus.
TSampleNavigatorListView::TFocusQuery gNavigatorListWaveFocusQuery = nullptr;
TSampleNavigatorListView::TFocusQuery gNavigatorListPhraseFocusQuery = nullptr;

}  // namespace

void TSampleNavigatorListView::SetPlayingSamplesQuery(TPlayingSamplesQuery query) {
  gNavigatorListPlayingQuery = query;
}

void TSampleNavigatorListView::SetWaveViewFocusQuery(TFocusQuery query) {
  gNavigatorListWaveFocusQuery = query;
}

void TSampleNavigatorListView::SetPhraseEditorFocusQuery(TFocusQuery query) {
  gNavigatorListPhraseFocusQuery = query;
}

// ---- construction

TSampleNavigatorListView::TSampleNavigatorListView(TSampleGeneratorPages* pages,
                                                   std::function<void()> autoSelected, TKorvaneSong* song,
                                                   const TDoor<TEnginePlayPositions>& playPositions,
                                                   const TDoor<TLiveNoteInputHook>& liveInput)
    : mpSong(song),
      mpGeneratorView(pages),
      mAutoSelected(std::move(autoSelected)),
      mPlayPositions(playPositions),
      mLiveInput(liveInput) {
  using TSelf = TSampleNavigatorListView;
  SetRowHeight(kRowHeight);
  SetMultiSelect(true);
  mAutoScrollOnDrag = true;
  UpdateColumnWidths();

  // These two follow the song and stay for the list's whole life. What hangs on one instrument is
  // bound in WatchInstrument instead and changes hands with each selected instrument.
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .AddDidChangeNotifier<&TSelf::OnSongSelectedInstrumentChanged>(this, TObservable::kDeliverDirect);
    mpSong->SelectedSampleChangedObservable().AddDidChangeNotifier<&TSelf::SelectSongSelectedSample>(
        this, TObservable::kDeliverDirect);
  }
  WatchZoneEditor(true);
  // The layer, the phrase column and the page are each computed from several objects, so the list
  // watches the computed results through linked values instead of every object behind them.
  auto* layer = new TConstLinkedViewValue<int>(this, {this, &TSelf::ShownLayer});
  layer->AddDidChangeNotifier<&TSelf::RebuildRows>(this, TObservable::kDeliverDirect);
  auto* phrase = new TConstLinkedViewValue<bool>(this, {this, &TSelf::PhraseShowsInstrumentColumn});
  phrase->AddDidChangeNotifier<&TSelf::RebuildRowsAndLayerSwitch>(this, TObservable::kDeliverDirect);
  auto* page = new TConstLinkedViewValue<int>(this, {this, &TSelf::GeneratorPage});
  page->AddDidChangeNotifier<&TSelf::RebuildRows>(this, TObservable::kDeliverDirect);
  // The door may open to null, here as in the destructor; without live input the list simply does
  // no auto-selecting.
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    input->AddNoteTriggerNotifier(&TSelf::NoteTriggered, this);
  }

  // Attaching comes before the first rebuild, so that no change of the instrument can fall between
  // reading its samples and watching them.
  AttachToSelectedInstrument();
  RebuildRows();
  UpdateLayerSwitchVisibility();
}

TSampleNavigatorListView::~TSampleNavigatorListView() {
  // The rename fields point at the renamed sample's name: they go before the sample is let go.
  if (mpRenameField) {
    RemoveChild(mpRenameField.Get());
  }
  mpRenameField = nullptr;
  mpRetiredRenameField = nullptr;
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    input->RemoveNoteTriggerNotifier(&TSampleNavigatorListView::NoteTriggered, this);
  }
  // Unbinds from the remembered instrument, not from the song's selected one, which may already be
  // another that was never watched by this list.
  WatchInstrument(mpInstrument.Get(), false);
  WatchZoneEditor(false);
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .RemoveDidChangeNotifier<&TSampleNavigatorListView::OnSongSelectedInstrumentChanged>(this);
    mpSong->SelectedSampleChangedObservable()
        .RemoveDidChangeNotifier<&TSampleNavigatorListView::SelectSongSelectedSample>(this);
  }
}

// The live input takes a plain function with a context pointer. The context is the list itself, so
// the destructor has to remove the same pair before the list is gone.
void TSampleNavigatorListView::NoteTriggered(void* context, int instrument, int note, int velocity, bool on) {
  static_cast<TSampleNavigatorListView*>(context)->OnNotePlayed(instrument, note, velocity, on);
}

// ---- what the list looks at

TKorvaneInstrument* TSampleNavigatorListView::Instrument() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpSong ? mpSong->SelectedInstrument() : nullptr;
}

TInstrumentSampleGenerator* TSampleNavigatorListView::Generator() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  return instrument ? &instrument->SampleGenerator() : nullptr;
}

TSampleSplitMapView* TSampleNavigatorListView::KeyzonePage() const {
  const TSampleGeneratorPages* generatorView = mpGeneratorView.Get();
  return generatorView ? generatorView->KeyzonePage() : nullptr;
}

TSampleSplitMapContainerView* TSampleNavigatorListView::ZoneEditor() const {
  const TSampleSplitMapView* page = KeyzonePage();
  return page ? &page->ContentView().Container() : nullptr;
}

int TSampleNavigatorListView::GeneratorPage() const {
  const TSampleGeneratorPages* generatorView = mpGeneratorView.Get();
  return generatorView ? generatorView->CurrentPageIndex() : TSampleGeneratorPages::kNoPage;
}

bool TSampleNavigatorListView::IsNoteOffLayerInUse() const {
  const TInstrumentSampleGenerator* generator = Generator();
  if (!generator) {
    return false;
  }
  // Either sign is enough: a keyzone in the note-off list, or a sample whose mapping is set to
  // that layer while the list of note-off keyzones is empty. The samples are walked only when the
  // first test fails.
  if (!generator->SplitMap().NoteOffKeyzones().empty()) {
    return true;
  }
  for (int index = 0; index < generator->GetSampleCount(); ++index) {
    if (generator->GetSample(index)->Mapping().mLayer.Value() == TInstrumentTypes::kSampleSplitNoteOffLayer) {
      return true;
    }
  }
  return false;
}

// Gives the layer whose samples the list shows. The keyzone page's note-off choice counts only
// while that page is visible or the layer is in use; in every other case, and without a page, it
// is note-on. With the page hidden on note-off and no sample on that layer, the list therefore
// falls back to the note-on samples instead of standing empty.
int TSampleNavigatorListView::ShownLayer() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleSplitMapView* page = KeyzonePage();
  if (!page || page->ShownLayer() != TInstrumentTypes::kSampleSplitNoteOffLayer) {
    return TInstrumentTypes::kSampleSplitNoteOnLayer;
  }
  return page->IsVisibleInTree() || IsNoteOffLayerInUse() ? TInstrumentTypes::kSampleSplitNoteOffLayer
                                                          : TInstrumentTypes::kSampleSplitNoteOnLayer;
}

void TSampleNavigatorListView::SetShownLayer(int layer) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleSplitMapView* page = KeyzonePage()) {
    page->SetShownLayer(layer);
  }
}

bool TSampleNavigatorListView::CanEditSampleList() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = Generator();
  return generator && !generator->IsSliced();
}

// Looser than CanEditSampleList: in a sliced generator the list cannot be edited, yet the master
// sample may still be deleted. An alias, which is a slice of it, may not.
bool TSampleNavigatorListView::CanDeleteSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->GetSampleCount() == 0) {
    return false;
  }
  if (!generator->IsSliced()) {
    return true;
  }
  const TSample* current = CurrentSample();
  return current && !current->IsAlias();
}

bool TSampleNavigatorListView::IsPhraseEditorVisible() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = Instrument();
  return instrument && instrument->mPhraseEditorVisible.Value();
}

// The column counts as shown only while phrases play: with playback off the answer is false, even
// if the selected phrase has the column switched on.
bool TSampleNavigatorListView::PhraseShowsInstrumentColumn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = Instrument();
  if (!instrument) {
    return false;
  }
  const TInstrumentPhraseGenerator& phrases = instrument->PhraseGenerator();
  const TInstrumentPhrase* phrase = phrases.GetSelectedPhrase();
  return phrase && phrase->mInstrumentColumnIsVisible.Value() &&
         phrases.mPlaybackMode.Value() != TInstrumentTypes::kPhrasePlaybackOff;
}

// ---- playing marks

void TSampleNavigatorListView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TListView::OnUpdate();
  const TInstrumentSampleGenerator* generator = Generator();
  if (!generator || !mpSong) {
    return;
  }
  // One flag per sample, in sample order and all false, has to be ready before the query fills it
  // in.
  mSoundingScratch.assign(size_t(generator->GetSampleCount()), false);
  // One snapshot of the player for the whole pass: the rows only look it up.
  const int instrument = mpSong->mSelectedInstrumentIndex.Value();
  if (!(gNavigatorListPlayingQuery
            ? gNavigatorListPlayingQuery(instrument, mSoundingScratch)
            : NavigatorListDefaultPlayingSamples(mPlayPositions, instrument, mSoundingScratch))) {
    return;
  }
  // Marks are kept per row, and rows outside the visible range stay false; a row scrolled into
  // view gets its mark on the next update.
  mMarksScratch.assign(mRowSamples.size(), false);
  // One row more than the full ones is covered, for a row cut off at the bottom edge: from first
  // row 10 with 20 visible, rows 10 to 30 are looked up, or fewer if the list ends before.
  const int last = std::min(ItemCount(), FirstRow() + VisibleRowCount() + 1);
  for (int row = std::max(FirstRow(), 0); row < last; ++row) {
    // Two steps lead from a row to its flag: the row gives a source index, and that gives a sample
    // index. If row 3 has source 7 and source 7 is sample 12, flag 12 decides. An index out of
    // range at either step leaves the row unmarked, since the samples may have changed since the
    // rows were built.
    const int source = SourceIndexOfRow(row);
    const int index = source >= 0 && size_t(source) < mRowSampleIndices.size() ? mRowSampleIndices[size_t(source)] : -1;
    mMarksScratch[size_t(row)] = index >= 0 && size_t(index) < mSoundingScratch.size() && mSoundingScratch[size_t(index)];
  }
  if (mMarksScratch != mPlayingMarks) {
    mPlayingMarks.swap(mMarksScratch);
    Invalidate();
  }
}

// ---- selection exchange

void TSampleNavigatorListView::OnSelectionChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Each push checks its own guard. A selection taken from the zone editor is thus not sent back
  // there but still reaches the song, and one taken from the song still reaches the zone editor.
  PushSelectionToKeyzones();
  PushCurrentSampleToSong();
  if (const TSample* current = CurrentSample()) {
    if (TInstrumentSampleGenerator* generator = Generator()) {
      generator->SelectModulationSet(current->mModulationSetIndex.Value());
      generator->SelectDeviceChain(current->mDeviceChainIndex.Value());
    }
  }
}

void TSampleNavigatorListView::PushSelectionToKeyzones() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleSplitMapContainerView* editor = ZoneEditor();
  if (mKeyzoneIntakeGuard > 0 || !editor) {
    return;
  }
  // Selecting mappings makes the editor announce a change, which comes back through
  // TakeSelectionFromKeyzones; the guard turns that call away while the push runs.
  const TGuard push(mKeyzonePushGuard);
  std::vector<TSampleSplitMapping*> mappings;
  for (TSample* sample : SelectedSamples()) {
    mappings.push_back(&sample->Mapping());
  }
  editor->SelectMappings(mappings);
}

void TSampleNavigatorListView::TakeSelectionFromKeyzones() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleSplitMapContainerView* editor = ZoneEditor();
  // When the song's instrument is replaced (a state or an instrument loaded), the zone editor
  // may rebuild for the new instrument before this list follows it: its empty selection then is
  // no choice of the user's and must not clear the song's selected sample. The list takes the
  // song's selection once it follows the instrument itself.
  if (mKeyzonePushGuard > 0 || !editor || mpInstrument.Get() != Instrument()) {
    return;
  }
  // Held while the rows are set, so that PushSelectionToKeyzones does not write a half-taken
  // selection back into the editor being read.
  const TGuard intake(mKeyzoneIntakeGuard);
  std::vector<int> rows;
  const TSampleSplitMapping* active = editor->ActiveMapping();
  int activeRow = -1;
  for (TSampleSplitMapping* mapping : editor->SelectedMappings()) {
    // A selected zone may belong to a sample that has no row here, and is then left out.
    const int row = RowOfSample(mapping->GetSample());
    if (row < 0) {
      continue;
    }
    // The active row is kept aside to be added last, as the order decides which row is current.
    // Zones in rows 2, 5 and 7 with 5 active give 2, 7, 5, and the list scrolls to 5.
    if (mapping == active) {
      activeRow = row;
    } else {
      rows.push_back(row);
    }
  }
  // The active zone's row becomes the current one.
  if (activeRow >= 0) {
    rows.push_back(activeRow);
  }
  SetSelectedRows(rows);
  if (!rows.empty()) {
    ScrollToRow(rows.back());
  }
}

void TSampleNavigatorListView::PushCurrentSampleToSong() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSongIntakeGuard > 0 || !mpSong) {
    return;
  }
  const TGuard push(mSongPushGuard);
  const TSample* current = CurrentSample();
  // Two null samples are not yet agreement: if the song still holds a selected index of 0 or more
  // without a sample behind it, -1 is sent to clear it.
  if (current == mpSong->GetSelectedSample() && (current || mpSong->SelectedSampleIndex() < 0)) {
    return;
  }
  mpSong->SelectSample(current ? CurrentSampleIndex() : -1);
}

void TSampleNavigatorListView::SelectSongSelectedSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSongPushGuard > 0 || !mpSong) {
    return;
  }
  // Keeps PushCurrentSampleToSong from answering the song with the selection just read from it.
  const TGuard intake(mSongIntakeGuard);
  const TSample* selected = mpSong->GetSelectedSample();
  // With no sample selected in the song, the work is done only if no row is selected either; rows
  // can be selected without giving a current sample.
  if (selected == CurrentSample() && (selected || SelectedRows().empty())) {
    return;
  }
  const int row = RowOfSample(selected);
  SetSelectedIndex(row);
  if (row >= 0) {
    ScrollToRow(row);
  }
}

void TSampleNavigatorListView::SelectSingleRow(int row) {
  SetSelectedIndex(row);
  ScrollToSelection();
}

// ---- observers

void TSampleNavigatorListView::AttachToSelectedInstrument() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  // Returning here for the same instrument keeps its notifiers from being added twice. Otherwise
  // the old instrument is released first, while mpInstrument still names it.
  if (instrument == mpInstrument.Get()) {
    return;
  }
  WatchInstrument(mpInstrument.Get(), false);
  mpInstrument = instrument;
  WatchInstrument(instrument, true);
}

// Adds or removes the notifiers for one instrument. Both directions walk the same table, so
// whatever is added is also removed; a new source belongs in the table and nowhere else.
void TSampleNavigatorListView::WatchInstrument(TKorvaneInstrument* instrument, bool watch) {
  if (!instrument) {
    return;
  }
  using TSelf = TSampleNavigatorListView;
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  // For changes that can create or remove keyzones and so also decide whether the layer switch is
  // visible.
  const TObservable::TBoundNotifier rowsAndSwitch = TObservable::BindDidChange<&TSelf::RebuildRowsAndLayerSwitch>(this);
  // For changes that touch only the rows. A changed mute group needs still less, a repaint, and
  // the entries bound with Bind look at the code and the shown page or column first.
  const TObservable::TBoundNotifier rows = TObservable::BindDidChange<&TSelf::RebuildRows>(this);
  const std::pair<TObservable*, TObservable::TBoundNotifier> sources[] = {
      {&instrument->mPhraseEditorVisible, rowsAndSwitch},
      {&generator.SplitMap().MappingsChanged(), rowsAndSwitch},
      {&generator.SplitMap().NoteOnKeyzonesChanged(), rowsAndSwitch},
      {&generator.SplitMap().NoteOffKeyzonesChanged(), rowsAndSwitch},
      {&generator.SplitMap().BatchEnded(), rowsAndSwitch},
      {&generator.Samples().GetAddedRemovedOrSwappedObservable(), rowsAndSwitch},
      {&generator.SampleNameChangedObservable(), rows},
      {&generator.SampleBufferChangedObservable(), rows},
      {&generator.HasSampleDataObservable(), rows},
      {&generator.SampleMuteGroupChangedObservable(), TObservable::BindDidChange<&TSelf::Invalidate>(this)},
      {&generator.SelectedModulationSetChangedObservable(), rows},
      {&generator.SelectedDeviceChainChangedObservable(), rows},
      {&generator.SampleModulationSetChangedObservable(),
       TObservable::Bind(this, &TSelf::OnModulationSetOfSampleChanged)},
      {&generator.SampleDeviceChainChangedObservable(), TObservable::Bind(this, &TSelf::OnDeviceChainOfSampleChanged)},
      {&generator.ModulationSets().GetAddedRemovedOrSwappedObservable(),
       TObservable::Bind(this, &TSelf::OnModulationSetsChanged)},
      {&generator.DeviceChains().GetAddedRemovedOrSwappedObservable(),
       TObservable::Bind(this, &TSelf::OnDeviceChainsChanged)},
  };
  for (const auto& [source, notifier] : sources) {
    watch ? source->AddNotifier(notifier, TObservable::kDeliverDirect) : source->RemoveNotifier(notifier);
  }
}

void TSampleNavigatorListView::WatchZoneEditor(bool watch) {
  // Unwatching uses the editor remembered when watching began, because the pages may by now lead
  // to another one or to none.
  TSampleSplitMapContainerView* editor = watch ? ZoneEditor() : mpWatchedZoneEditor.Get();
  if (!editor) {
    return;
  }
  using TSelf = TSampleNavigatorListView;
  if (watch) {
    mpWatchedZoneEditor = editor;
    editor->SelectionChangedObservable().AddNotifier(this, &TSelf::OnZoneEditorSelectionChanging,
                                                     TObservable::kDeliverDirect);
    editor->ActiveChangedObservable().AddNotifier(this, &TSelf::OnZoneEditorChanged, TObservable::kDeliverDirect);
  } else {
    editor->SelectionChangedObservable().RemoveNotifier(this, &TSelf::OnZoneEditorSelectionChanging);
    editor->ActiveChangedObservable().RemoveNotifier(this, &TSelf::OnZoneEditorChanged);
    mpWatchedZoneEditor = nullptr;
  }
}

// The order matters: until the list is attached, TakeSelectionFromKeyzones turns the zone editor
// away, and until the rows are rebuilt, the new instrument's selected sample has no row to be
// found in.
void TSampleNavigatorListView::OnSongSelectedInstrumentChanged() {
  AttachToSelectedInstrument();
  RebuildRows();
  UpdateLayerSwitchVisibility();
  SelectSongSelectedSample();
}

void TSampleNavigatorListView::OnZoneEditorSelectionChanging(TObservable* sender, int code) {
  // The editor's selection changes nest (a selection of several zones also moves the active
  // one): only the outermost end is a settled selection.
  if (code == TObservable::kWillChange) {
    // Counts the open changes. For will, will, did, did the depth goes 1, 2, 1, 0, and the list
    // follows only at the last one. An end without a beginning finds depth 0 and is ignored.
    ++mZoneEditorChangeDepth;
  } else if (code == TObservable::kDidChange && mZoneEditorChangeDepth > 0 && --mZoneEditorChangeDepth == 0) {
    mZoneEditorChangePending = false;
    OnZoneEditorChanged(sender, code);
  }
}

void TSampleNavigatorListView::OnZoneEditorChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The active zone can change in the middle of a selection change. The list waits then, as the
  // end of the outermost change brings it here again with depth 0.
  if (mZoneEditorChangeDepth > 0) {
    mZoneEditorChangePending = true;
    return;
  }
  // Rows first: the selection is looked up by sample in the rows, and a stale list could miss a
  // zone's sample.
  RebuildRows();
  TakeSelectionFromKeyzones();
}

void TSampleNavigatorListView::RebuildRowsAndLayerSwitch() {
  RebuildRows();
  UpdateLayerSwitchVisibility();
}

void TSampleNavigatorListView::OnModulationSetOfSampleChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && mShowModulationSetColumn) {
    Invalidate();
  }
}

void TSampleNavigatorListView::OnDeviceChainOfSampleChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && mShowDeviceChainColumn) {
    Invalidate();
  }
}

void TSampleNavigatorListView::OnModulationSetsChanged(TObservable*, int code) {
  // Added or removed sets matter to the rows only on the modulation page; device chains are
  // treated the same way for the effects page below.
  if (code == TObservable::kDidChange && GeneratorPage() == TSampleGeneratorPages::kModulationPage) {
    RebuildRows();
  }
}

void TSampleNavigatorListView::OnDeviceChainsChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && GeneratorPage() == TSampleGeneratorPages::kEffectsPage) {
    RebuildRows();
  }
}

// ---- layer switch

TSwitchButtonField<int>* TSampleNavigatorListView::CreateLayerSwitch() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpLayerSwitch) {
    using TSelf = TSampleNavigatorListView;
    auto* layer = new TLinkedViewValue<int>(this, {this, &TSelf::ShownLayer}, {this, &TSelf::SetShownLayer});
    mpLayerSwitch = new TSwitchButtonField<int>(layer, 2, false);
    mpLayerSwitch->SetButtonTexts({ExpandProductPlaceholders(u"Note-On"), ExpandProductPlaceholders(u"Note-Off")});
    mpLayerSwitch->SetSize(kLayerSwitchMinimumWidth, kLayerSwitchHeight);
    UpdateLayerSwitchVisibility();
  }
  return mpLayerSwitch.Get();
}

void TSampleNavigatorListView::UpdateLayerSwitchVisibility() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpLayerSwitch) {
    return;
  }
  const TInstrumentSampleGenerator* generator = Generator();
  const bool noteOffKeyzones = generator && !generator->SplitMap().NoteOffKeyzones().empty();
  // Without note-off keyzones there is nothing to switch to. The switch also gives way while the
  // phrase editor is open with its instrument column in use.
  mpLayerSwitch->SetVisible(noteOffKeyzones && !(IsPhraseEditorVisible() && PhraseShowsInstrumentColumn()));
}

// ---- auto-select

bool TSampleNavigatorListView::IsWaveViewFocused() const {
  if (gNavigatorListWaveFocusQuery) {
    return gNavigatorListWaveFocusQuery();
  }
  const TSampleGeneratorPages* generatorView = mpGeneratorView.Get();
  return generatorView && generatorView->IsWaveViewFocused();
}

bool TSampleNavigatorListView::IsPhraseEditorFocused() const {
  if (gNavigatorListPhraseFocusQuery) {
    return gNavigatorListPhraseFocusQuery();
  }
  const TInstrumentPhraseEditorView* editor = TInstrumentPhraseEditorView::Instance();
  return editor && editor->HasFocus();
}

// Selects a sample that the played note would sound, preferring one close to the current
// selection. The early returns come first, from the settings and the instrument down to the phrase
// state, and the keyzones are searched only when none of them applies.
void TSampleNavigatorListView::OnNotePlayed(int instrumentIndex, int note, int velocity, bool noteOn) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentEditorPrefs* editorPrefs = TInstrumentEditorPrefs::Instance();
  const TPlayerPrefs* playerPrefs = TPlayerPrefs::Instance();
  TKorvaneInstrument* instrument = Instrument();
  // Missing preferences do not block: without editor preferences auto-select counts as on, and
  // without player preferences the wave view's focus is not considered.
  if (!IsVisibleInTree() || !mpSong || !instrument || (editorPrefs && !editorPrefs->mAutoSelectPlayedSample.Value()) ||
      (playerPrefs && playerPrefs->mSampleEditorPrehearSampleSelections.Value() && IsWaveViewFocused()) ||
      instrumentIndex != mpSong->mSelectedInstrumentIndex.Value()) {
    return;
  }
  const int layer = ShownLayer();
  // Only the event that belongs to the shown layer counts. On the note-on layer a released key
  // gives false against true and returns; on the note-off layer it gives false against false and
  // goes on.
  if (noteOn != (layer == TInstrumentTypes::kSampleSplitNoteOnLayer)) {
    return;
  }
  const TInstrumentPhraseGenerator& phrases = instrument->PhraseGenerator();
  // With phrases playing, a note starts a phrase rather than a sample of its own, so it says
  // nothing about which sample to select unless the phrase editor is open.
  if (phrases.Phrases().Count() > 0 && phrases.mPlaybackMode.Value() != TInstrumentTypes::kPhrasePlaybackOff &&
      !IsPhraseEditorVisible()) {
    return;
  }
  if (phrases.GetSelectedPhrase() && IsPhraseEditorFocused() && PhraseShowsInstrumentColumn()) {
    return;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  const auto& keyzones = layer == TInstrumentTypes::kSampleSplitNoteOffLayer ? generator.SplitMap().NoteOffKeyzones()
                                                                              : generator.SplitMap().NoteOnKeyzones();
  std::vector<TSample*> candidates;
  // Several keyzones may overlap, so every sample whose zone holds both the note and the velocity
  // is gathered, in keyzone order. That order decides between equals further down.
  for (const TPtr<TSampleSplitMapping>& mapping : keyzones) {
    TSample* sample = mapping->GetSample();
    if (sample && mapping->ContainsNote(note) && mapping->ContainsVelocity(velocity)) {
      candidates.push_back(sample);
    }
  }
  if (candidates.empty()) {
    return;
  }
  const TSample* selected = generator.GetSelectedSample();
  const TSample* chosen = nullptr;
  if (selected) {
    // A selected sample that sounds itself stays selected, so that playing overlapping layers does
    // not make the selection jump.
    if (std::find(candidates.begin(), candidates.end(), selected) != candidates.end()) {
      chosen = selected;
    }
    const int set = selected->mModulationSetIndex.Value();
    const int chain = selected->mDeviceChainIndex.Value();
    const auto first = [&](auto matches) -> const TSample* {
      const auto found = std::find_if(candidates.begin(), candidates.end(), matches);
      return found != candidates.end() ? *found : nullptr;
    };
    // Falls back step by step. Say the selected sample has set 2 and chain 1, and the candidates
    // are B with set 0 and chain 1, then A with set 2 and chain 0. Neither matches both; the
    // modulation page picks A by its set, the effects page picks B by its chain, and other pages
    // end at B as the first candidate.
    if (!chosen) {
      chosen = first([&](const TSample* c) {
        return c->mModulationSetIndex.Value() == set && c->mDeviceChainIndex.Value() == chain;
      });
    }
    if (!chosen && GeneratorPage() == TSampleGeneratorPages::kModulationPage) {
      chosen = first([&](const TSample* c) { return c->mModulationSetIndex.Value() == set; });
    }
    if (!chosen && GeneratorPage() == TSampleGeneratorPages::kEffectsPage) {
      chosen = first([&](const TSample* c) { return c->mDeviceChainIndex.Value() == chain; });
    }
  }
  if (!chosen) {
    chosen = candidates.front();
  }
  // Selecting is skipped when nothing changes, but the callback below runs for every note that
  // found a candidate.
  if (chosen != selected) {
    generator.SelectSample(generator.Samples().IndexOf(chosen));
  }
  if (mAutoSelected) {
    mAutoSelected();
  }
}
