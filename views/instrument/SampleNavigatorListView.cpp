#include "views/instrument/SampleNavigatorListView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteNames.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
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

constexpr int kNavigatorListKeyInsert = 101;
constexpr int kNavigatorListFullNoteHigh = 119;
constexpr int kNavigatorListFullVelocityHigh = 127;
constexpr int kNavigatorListSmallFont = 4;
constexpr int kNavigatorListNameFont = 0;

bool NavigatorListDefaultPlayingSamples(const TDoor<TEnginePlayPositions>& playPositions, int instrument,
                                        std::vector<bool>& sounding) {
  const TEnginePlayPositions* engine = playPositions.Open();
  return engine && engine->PlayingSamplesOfInstrument(instrument, sounding);
}

// Null: the list's own door.
TSampleNavigatorListView::TPlayingSamplesQuery gNavigatorListPlayingQuery = nullptr;
TSampleNavigatorListView::TFocusQuery gNavigatorListWaveFocusQuery = nullptr;
TSampleNavigatorListView::TFocusQuery gNavigatorListPhraseFocusQuery = nullptr;

TString NavigatorListFormat(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return TString(text, TString::kEncodingUtf8);
}

TString NavigatorListNoteName(int note) { return NoteNumberToText(note, TRange<int>(0, kNavigatorListFullNoteHigh), -1); }

// A sample load that runs would land in a sample that moves: it stops first.
void NavigatorListAbortSampleLoad() {
  if (TFileHandler* files = TFileHandler::Instance(); files && files->IsLoadingSample()) {
    files->AbortSampleLoading();
  }
}

std::pair<int, int> NavigatorListOrdered(int start, int end) { return {std::min(start, end), std::max(start, end)}; }

TColor NavigatorListBlend(const TColor& a, const TColor& b, float amount) {
  TColor blended = a;
  blended.Blend(b, amount);
  return blended;
}

}  // namespace

// Holds a guard counter up for its lifetime.
class TSampleNavigatorListView::TGuard {
public:
  explicit TGuard(int& counter) : mCounter(counter) { ++mCounter; }
  ~TGuard() { --mCounter; }
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

private:
  int& mCounter;
};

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

  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().AddNotifier(this, &TSelf::OnSongSelectedInstrumentChanged,
                                                              TObservable::kDeliverDirect);
    mpSong->SelectedSampleChangedObservable().AddNotifier(this, &TSelf::OnSongSelectedSampleChanged,
                                                          TObservable::kDeliverDirect);
  }
  WatchZoneEditor(true);
  auto* layer = new TConstLinkedViewValue<int>(this, {this, &TSelf::ShownLayer});
  layer->AddNotifier(this, &TSelf::OnRowsChanged, TObservable::kDeliverDirect);
  auto* phrase = new TConstLinkedViewValue<bool>(this, {this, &TSelf::PhraseShowsInstrumentColumn});
  phrase->AddNotifier(this, &TSelf::OnRowsAndSwitchChanged, TObservable::kDeliverDirect);
  auto* page = new TConstLinkedViewValue<int>(this, {this, &TSelf::GeneratorPage});
  page->AddNotifier(this, &TSelf::OnRowsChanged, TObservable::kDeliverDirect);
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    input->AddNoteTriggerNotifier(&TSelf::NoteTriggered, this);
  }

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
  WatchInstrument(mpInstrument.Get(), false);
  WatchZoneEditor(false);
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().RemoveNotifier(
        this, &TSampleNavigatorListView::OnSongSelectedInstrumentChanged);
    mpSong->SelectedSampleChangedObservable().RemoveNotifier(this,
                                                             &TSampleNavigatorListView::OnSongSelectedSampleChanged);
  }
}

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

// ---- rows

TSample* TSampleNavigatorListView::RowSample(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int source = SourceIndexOfRow(row);
  if (source < 0 || source >= int(mRowSamples.size())) {
    return nullptr;
  }
  return mRowSamples[size_t(source)].Get();
}

int TSampleNavigatorListView::RowSampleIndex(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SampleIndexOf(RowSample(row));
}

int TSampleNavigatorListView::SampleIndexOf(const TSample* sample) const {
  const TInstrumentSampleGenerator* generator = Generator();
  if (!sample || !generator) {
    return -1;
  }
  // The index as of the last rebuild, checked against the list: a change of the list that
  // has not rebuilt the rows yet asks the list itself.
  if (const auto found = mSourceOfSample.find(sample); found != mSourceOfSample.end()) {
    const int index = mRowSampleIndices[size_t(found->second)];
    if (index >= 0 && index < generator->GetSampleCount() && generator->GetSample(index) == sample) {
      return index;
    }
  }
  return generator->Samples().IndexOf(sample);
}

int TSampleNavigatorListView::RowOfSample(const TSample* sample) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = sample ? mSourceOfSample.find(sample) : mSourceOfSample.end();
  if (found == mSourceOfSample.end() || mRowSamples[size_t(found->second)].Get() != sample) {
    return -1;
  }
  const int source = found->second;
  // Without a filter that hides rows, the rows are the sources.
  if (ItemCount() == int(AllItems().size())) {
    return source;
  }
  for (int row = 0; row < ItemCount(); ++row) {
    if (SourceIndexOfRow(row) == source) {
      return row;
    }
  }
  return -1;
}

TSample* TSampleNavigatorListView::CurrentSample() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int cursor = CursorRow();
  const int row = cursor >= 0 && IsRowSelected(cursor) ? cursor : SelectedIndex();
  return row >= 0 ? RowSample(row) : nullptr;
}

int TSampleNavigatorListView::CurrentSampleIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SampleIndexOf(CurrentSample());
}

std::vector<TSample*> TSampleNavigatorListView::SelectedSamples() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base keeps its rows sorted; the current row was selected last.
  std::vector<TSample*> samples;
  TSample* current = CurrentSample();
  for (const int row : SelectedRows()) {
    TSample* sample = RowSample(row);
    if (sample && sample != current) {
      samples.push_back(sample);
    }
  }
  if (current) {
    samples.push_back(current);
  }
  return samples;
}

std::vector<int> TSampleNavigatorListView::SelectedSampleIndices() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<int> indices;
  for (const TSample* sample : SelectedSamples()) {
    indices.push_back(SampleIndexOf(sample));
  }
  return indices;
}

void TSampleNavigatorListView::RebuildRows() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = Generator();
  // A batch of changes rebuilds once, at its end.
  if (generator && generator->SplitMap().IsInBatch()) {
    return;
  }
  const int page = GeneratorPage();
  const bool phraseEditor = IsPhraseEditorVisible();
  const bool hasSamples = generator && generator->GetSampleCount() > 0;
  const int sets = generator ? generator->GetModulationSetCount() : 0;
  const int chains = generator ? generator->GetDeviceChainCount() : 0;
  mShowModulationSetColumn = hasSamples && !phraseEditor && page == TSampleGeneratorPages::kModulationPage && sets > 0;
  mHighlightModulationSet = mShowModulationSetColumn && sets > 1;
  mShowDeviceChainColumn = hasSamples && !phraseEditor && page == TSampleGeneratorPages::kEffectsPage && chains > 0;
  mHighlightDeviceChain = mShowDeviceChainColumn && chains > 1;
  const bool setOrChainShown = mShowModulationSetColumn || mShowDeviceChainColumn;

  std::vector<TWeakPtr<TSample>> samples;
  std::vector<TString> texts;
  const bool phraseMode = phraseEditor && PhraseShowsInstrumentColumn();
  if (generator && (phraseMode || generator->IsSliced())) {
    for (int index = 0; index < generator->GetSampleCount(); ++index) {
      TSample* sample = generator->GetSample(index);
      samples.emplace_back(sample);
      texts.push_back(sample->mName.Value());
    }
    mShowIndexColumn = phraseMode;
    mShowNoteColumn = !phraseMode && !setOrChainShown;
    mShowVelocityColumn = false;
  } else {
    bool narrowedNotes = false;
    bool narrowedVelocities = false;
    if (generator) {
      const TSampleSplitMap& map = generator->SplitMap();
      const auto& keyzones = ShownLayer() == TInstrumentTypes::kSampleSplitNoteOffLayer ? map.NoteOffKeyzones()
                                                                                        : map.NoteOnKeyzones();
      for (const TPtr<TSampleSplitMapping>& mapping : keyzones) {
        TSample* sample = mapping->GetSample();
        if (!sample) {
          continue;
        }
        samples.emplace_back(sample);
        texts.push_back(mapping->GetDisplayName());
        const auto [noteLow, noteHigh] = NavigatorListOrdered(mapping->mNoteStart.Value(), mapping->mNoteEnd.Value());
        const auto [velocityLow, velocityHigh] =
            NavigatorListOrdered(mapping->mVelocityStart.Value(), mapping->mVelocityEnd.Value());
        narrowedNotes = narrowedNotes || noteLow != 0 || noteHigh != kNavigatorListFullNoteHigh;
        narrowedVelocities =
            narrowedVelocities || velocityLow != 0 || velocityHigh != kNavigatorListFullVelocityHigh;
      }
    }
    mShowIndexColumn = false;
    mShowNoteColumn = !setOrChainShown && narrowedNotes;
    mShowVelocityColumn = !setOrChainShown && narrowedVelocities;
  }

  bool same = samples.size() == mRowSamples.size() && texts == AllItems();
  for (size_t index = 0; same && index < samples.size(); ++index) {
    same = samples[index].Get() == mRowSamples[index].Get();
  }
  // Kept per row for the update passes, which look rows up without asking the samples: one
  // pass over the list, not a search per row.
  std::unordered_map<const TSample*, int> listIndices;
  for (int index = 0; generator && index < generator->GetSampleCount(); ++index) {
    listIndices.emplace(generator->GetSample(index), index);
  }
  mRowSampleIndices.clear();
  mSourceOfSample.clear();
  for (const TWeakPtr<TSample>& sample : samples) {
    const auto found = listIndices.find(sample.Get());
    mSourceOfSample.emplace(sample.Get(), int(mRowSampleIndices.size()));
    mRowSampleIndices.push_back(found != listIndices.end() ? found->second : -1);
  }
  if (same) {
    Invalidate();
    return;
  }
  {
    // A new row set passes no transient selection on: the exchange below settles it.
    const TGuard songIntake(mSongIntakeGuard);
    const TGuard keyzoneIntake(mKeyzoneIntakeGuard);
    mRowSamples = std::move(samples);
    mPlayingMarks.assign(mRowSamples.size(), false);
    SetItems(texts);
    Invalidate();
  }
  // Under construction nobody holds the list yet, and a selection notice would free it: the
  // selection follows once a parent holds it.
  if (ReferenceCount() > 0) {
    SelectSongSelectedSample();
    PushCurrentSampleToSong();
    ScrollToSelection();
  }
}

void TSampleNavigatorListView::OnAddedToParent() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TListView::OnAddedToParent();
  SelectSongSelectedSample();
}

void TSampleNavigatorListView::UpdateColumnWidths() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mIndexColumnWidth = StaticTextWidth(TString(u"FF"), kNavigatorListSmallFont) + 5;
  mNoteColumnWidth = StaticTextWidth(TString(u"C#0-C#9"), kNavigatorListSmallFont) + 10;
  mVelocityColumnWidth = StaticTextWidth(TString(u"7F-7F"), kNavigatorListSmallFont) + 10;
  mModulationSetColumnWidth = StaticTextWidth(TString(u"Mod 99"), kNavigatorListSmallFont) + 10;
  mDeviceChainColumnWidth = StaticTextWidth(TString(u"FX 99"), kNavigatorListSmallFont) + 10;
}

void TSampleNavigatorListView::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TListView::OnFontsChanged();
  UpdateColumnWidths();
  Invalidate();
}

int TSampleNavigatorListView::ShownRightColumnsWidth() const {
  return (mShowNoteColumn ? mNoteColumnWidth : 0) + (mShowVelocityColumn ? mVelocityColumnWidth : 0) +
         (mShowModulationSetColumn ? mModulationSetColumnWidth : 0) +
         (mShowDeviceChainColumn ? mDeviceChainColumnWidth : 0);
}

TString TSampleNavigatorListView::RowDisplayName(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = RowSample(row);
  return sample ? sample->Mapping().GetDisplayName() : TString();
}

std::vector<TString> TSampleNavigatorListView::RowColumnTexts(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TString> texts;
  const TSample* sample = RowSample(row);
  const TInstrumentSampleGenerator* generator = Generator();
  if (!sample || !generator) {
    return texts;
  }
  const TSampleSplitMapping& mapping = sample->Mapping();
  if (mapping.mLayer.Value() == TInstrumentTypes::kSampleSplitDisabledLayer) {
    return texts;
  }
  if (mShowNoteColumn) {
    const int start = mapping.mNoteStart.Value();
    const int end = mapping.mNoteEnd.Value();
    texts.push_back(start == end ? NavigatorListNoteName(start)
                                 : NavigatorListNoteName(start) + TString(u"-") + NavigatorListNoteName(end));
  }
  if (mShowVelocityColumn) {
    const int start = mapping.mVelocityStart.Value();
    const int end = mapping.mVelocityEnd.Value();
    texts.push_back(start == end ? NavigatorListFormat("%.2X", start)
                                 : NavigatorListFormat("%.2X", start) + TString(u"-") +
                                       NavigatorListFormat("%.2X", end));
  }
  if (mShowModulationSetColumn) {
    const int set = sample->mModulationSetIndex.Value();
    texts.push_back(set >= 0 && set < generator->GetModulationSetCount() ? NavigatorListFormat("Mod %.2d", set + 1)
                                                                          : TString(u"None"));
  }
  if (mShowDeviceChainColumn) {
    const int chain = sample->mDeviceChainIndex.Value();
    texts.push_back(chain >= 0 && chain < generator->GetDeviceChainCount() ? NavigatorListFormat("FX %.2d", chain + 1)
                                                                            : TString(u"None"));
  }
  return texts;
}

// ---- painting

void TSampleNavigatorListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour,
                                           const TColor& backColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  const TSample* sample = RowSample(row);
  const TInstrumentSampleGenerator* generator = Generator();
  if (!colours || !sample || !generator) {
    return;
  }
  const TColor mainBack = colours->mMain_Back.Value();
  const TColor mainFont = colours->mMain_Font.Value();
  const bool selected = IsRowSelected(row);
  TColor nameColour = textColour;
  TColor columnColour = textColour;
  TColor highlight = textColour;
  const int left = AbsolutePosition().mX;
  if (selected) {
    if (SelectedRows().size() > 1 && row == CursorRow()) {
      nameColour *= 1.35f;
      port.DrawRect({left + 1, rowTop + 1, RowAreaWidth() - 2, RowHeight() - 2}, backColour * 1.35f, 1.0f);
    }
  } else {
    nameColour = mainFont;
    columnColour = NavigatorListBlend(mainFont, mainBack, 0.5f);
    if (sample->IsAlias() || !sample->HasSampleData()) {
      nameColour.Blend(mainBack, 0.5f);
      columnColour.Blend(mainBack, 0.5f);
    }
    highlight = colours->mSelection_Back.Value();
  }
  const int width = RowAreaWidth() - ShownRightColumnsWidth();
  if (width > kNameOffset) {
    const int indexWidth = mShowIndexColumn ? mIndexColumnWidth : 0;
    if (mShowIndexColumn) {
      DrawTextInRect(port, {left + 2, rowTop, mIndexColumnWidth, RowHeight()},
                     NavigatorListFormat("%.2X", SampleIndexOf(sample)), kTextAlignLeft,
                     columnColour, kNavigatorListSmallFont);
    }
    const bool sounding = size_t(row) < mPlayingMarks.size() && mPlayingMarks[size_t(row)];
    const TColor fill = sounding ? NavigatorListBlend(colours->mSelection_Back.Value(), mainBack, 0.7f)
                                 : NavigatorListBlend(mainFont, mainBack, 0.15f);
    const TRectT<int> mark{left + indexWidth + 2, rowTop + (RowHeight() - kMarkSize) / 2, kMarkSize, kMarkSize};
    port.FillRect(mark, fill, 1.0f);
    port.DrawRect(mark, fill * 0.75f, 1.0f);
    const int group = sample->mMuteGroupIndex.Value();
    if (group != -1) {
      DrawTextInRect(port, mark, NavigatorListFormat("%X", group + 1), kTextAlignCentre,
                     NavigatorListBlend(mainFont, mainBack, sounding ? 0.15f : 0.7f), kNavigatorListSmallFont);
    }
    const int nameWidth = width - indexWidth - 20;
    DrawTextInRect(port, {left + indexWidth + kNameOffset, rowTop, std::max(nameWidth, 0), RowHeight()},
                   AbbreviateTextToWidth(sample->Mapping().GetDisplayName(), nameWidth, kNavigatorListNameFont),
                   kTextAlignLeft, nameColour, kNavigatorListNameFont);
  }
  const std::vector<TString> texts = RowColumnTexts(row);
  int x = left + width;
  size_t text = 0;
  const auto column = [&](bool shown, int columnWidth, int alignment, bool highlighted) {
    if (!shown || text >= texts.size()) {
      return;
    }
    const int inset = alignment == kTextAlignLeft ? 2 : 0;
    DrawTextInRect(port, {x + inset, rowTop, columnWidth - inset, RowHeight()}, texts[text++], alignment,
                   highlighted ? highlight : columnColour, kNavigatorListSmallFont);
    x += columnWidth;
  };
  column(mShowNoteColumn, mNoteColumnWidth, kTextAlignCentre, false);
  column(mShowVelocityColumn, mVelocityColumnWidth, kTextAlignLeft, false);
  column(mShowModulationSetColumn, mModulationSetColumnWidth, kTextAlignLeft,
         mHighlightModulationSet &&
             sample->mModulationSetIndex.Value() == generator->GetSelectedModulationSetIndex());
  column(mShowDeviceChainColumn, mDeviceChainColumnWidth, kTextAlignLeft,
         mHighlightDeviceChain && sample->mDeviceChainIndex.Value() == generator->GetSelectedDeviceChainIndex());
}

void TSampleNavigatorListView::DrawOverRows(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TColor mainBack = colours->mMain_Back.Value();
  const TColor mainFont = colours->mMain_Font.Value();
  const TRectT<int> area = AbsoluteRect();
  if (ShownRightColumnsWidth() > 0) {
    const TColor line = NavigatorListBlend(mainFont, mainBack, 0.15f);
    const int top = area.mY + (IsSearchFieldVisible() ? 20 : 2);
    const int bottom = area.mY + area.mHeight - 2;
    int x = area.mX + RowAreaWidth();
    const std::pair<bool, int> columns[] = {{mShowDeviceChainColumn, mDeviceChainColumnWidth},
                                            {mShowModulationSetColumn, mModulationSetColumnWidth},
                                            {mShowVelocityColumn, mVelocityColumnWidth},
                                            {mShowNoteColumn, mNoteColumnWidth}};
    for (const auto& [shown, width] : columns) {
      if (shown) {
        x -= width;
        port.FillRect({x, top, 1, bottom - top}, line, 1.0f);
      }
    }
  }
  const TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->GetSampleCount() == 0) {
    DrawTextInRect(port, area, ExpandProductPlaceholders(u"No samples present"), kTextAlignCentre,
                   NavigatorListBlend(mainFont, mainBack, 0.5f), kNavigatorListNameFont);
  }
}

TString TSampleNavigatorListView::RowTooltipText(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = RowSample(row);
  if (!sample) {
    return TString();
  }
  const TString text = sample->Mapping().GetDisplayName();
  const int room = RowAreaWidth() - kNameOffset - (mShowIndexColumn ? mIndexColumnWidth : 0) - ShownRightColumnsWidth();
  return StaticTextWidth(text, kNavigatorListNameFont) > room ? text : TString();
}

// ---- playing marks

void TSampleNavigatorListView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TListView::OnUpdate();
  const TInstrumentSampleGenerator* generator = Generator();
  if (!generator || !mpSong) {
    return;
  }
  mSoundingScratch.assign(size_t(generator->GetSampleCount()), false);
  // One snapshot of the player for the whole pass: the rows only look it up.
  const int instrument = mpSong->mSelectedInstrumentIndex.Value();
  if (!(gNavigatorListPlayingQuery
            ? gNavigatorListPlayingQuery(instrument, mSoundingScratch)
            : NavigatorListDefaultPlayingSamples(mPlayPositions, instrument, mSoundingScratch))) {
    return;
  }
  mMarksScratch.assign(mRowSamples.size(), false);
  const int last = std::min(ItemCount(), FirstRow() + VisibleRowCount() + 1);
  for (int row = std::max(FirstRow(), 0); row < last; ++row) {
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
  const TGuard intake(mKeyzoneIntakeGuard);
  std::vector<int> rows;
  const TSampleSplitMapping* active = editor->ActiveMapping();
  int activeRow = -1;
  for (TSampleSplitMapping* mapping : editor->SelectedMappings()) {
    const int row = RowOfSample(mapping->GetSample());
    if (row < 0) {
      continue;
    }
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
  const TGuard intake(mSongIntakeGuard);
  const TSample* selected = mpSong->GetSelectedSample();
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
  if (instrument == mpInstrument.Get()) {
    return;
  }
  WatchInstrument(mpInstrument.Get(), false);
  mpInstrument = instrument;
  WatchInstrument(instrument, true);
}

void TSampleNavigatorListView::WatchInstrument(TKorvaneInstrument* instrument, bool watch) {
  if (!instrument) {
    return;
  }
  using TSelf = TSampleNavigatorListView;
  using THandler = void (TSelf::*)(TObservable*, int);
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  const std::pair<TObservable*, THandler> sources[] = {
      {&instrument->mPhraseEditorVisible, &TSelf::OnRowsAndSwitchChanged},
      {&generator.SplitMap().MappingsChanged(), &TSelf::OnRowsAndSwitchChanged},
      {&generator.SplitMap().NoteOnKeyzonesChanged(), &TSelf::OnRowsAndSwitchChanged},
      {&generator.SplitMap().NoteOffKeyzonesChanged(), &TSelf::OnRowsAndSwitchChanged},
      {&generator.SplitMap().BatchEnded(), &TSelf::OnRowsAndSwitchChanged},
      {&generator.Samples().GetAddedRemovedOrSwappedObservable(), &TSelf::OnRowsAndSwitchChanged},
      {&generator.SampleNameChangedObservable(), &TSelf::OnRowsChanged},
      {&generator.SampleBufferChangedObservable(), &TSelf::OnRowsChanged},
      {&generator.HasSampleDataObservable(), &TSelf::OnRowsChanged},
      {&generator.SampleMuteGroupChangedObservable(), &TSelf::OnRedrawNeeded},
      {&generator.SelectedModulationSetChangedObservable(), &TSelf::OnRowsChanged},
      {&generator.SelectedDeviceChainChangedObservable(), &TSelf::OnRowsChanged},
      {&generator.SampleModulationSetChangedObservable(), &TSelf::OnModulationSetOfSampleChanged},
      {&generator.SampleDeviceChainChangedObservable(), &TSelf::OnDeviceChainOfSampleChanged},
      {&generator.ModulationSets().GetAddedRemovedOrSwappedObservable(), &TSelf::OnModulationSetsChanged},
      {&generator.DeviceChains().GetAddedRemovedOrSwappedObservable(), &TSelf::OnDeviceChainsChanged},
  };
  for (const auto& [source, handler] : sources) {
    watch ? source->AddNotifier(this, handler, TObservable::kDeliverDirect) : source->RemoveNotifier(this, handler);
  }
}

void TSampleNavigatorListView::WatchZoneEditor(bool watch) {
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

void TSampleNavigatorListView::OnSongSelectedInstrumentChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  AttachToSelectedInstrument();
  RebuildRows();
  UpdateLayerSwitchVisibility();
  SelectSongSelectedSample();
}

void TSampleNavigatorListView::OnSongSelectedSampleChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    SelectSongSelectedSample();
  }
}

void TSampleNavigatorListView::OnZoneEditorSelectionChanging(TObservable* sender, int code) {
  // The editor's selection changes nest (a selection of several zones also moves the active
  // one): only the outermost end is a settled selection.
  if (code == TObservable::kWillChange) {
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
  if (mZoneEditorChangeDepth > 0) {
    mZoneEditorChangePending = true;
    return;
  }
  RebuildRows();
  TakeSelectionFromKeyzones();
}

void TSampleNavigatorListView::OnRowsChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    RebuildRows();
  }
}

void TSampleNavigatorListView::OnRowsAndSwitchChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    RebuildRows();
    UpdateLayerSwitchVisibility();
  }
}

void TSampleNavigatorListView::OnRedrawNeeded(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    Invalidate();
  }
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

void TSampleNavigatorListView::OnNotePlayed(int instrumentIndex, int note, int velocity, bool noteOn) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentEditorPrefs* editorPrefs = TInstrumentEditorPrefs::Instance();
  const TPlayerPrefs* playerPrefs = TPlayerPrefs::Instance();
  TKorvaneInstrument* instrument = Instrument();
  if (!IsVisibleInTree() || !mpSong || !instrument || (editorPrefs && !editorPrefs->mAutoSelectPlayedSample.Value()) ||
      (playerPrefs && playerPrefs->mSampleEditorPrehearSampleSelections.Value() && IsWaveViewFocused()) ||
      instrumentIndex != mpSong->mSelectedInstrumentIndex.Value()) {
    return;
  }
  const int layer = ShownLayer();
  if (noteOn != (layer == TInstrumentTypes::kSampleSplitNoteOnLayer)) {
    return;
  }
  const TInstrumentPhraseGenerator& phrases = instrument->PhraseGenerator();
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
    if (std::find(candidates.begin(), candidates.end(), selected) != candidates.end()) {
      chosen = selected;
    }
    const int set = selected->mModulationSetIndex.Value();
    const int chain = selected->mDeviceChainIndex.Value();
    const auto first = [&](auto matches) -> const TSample* {
      const auto found = std::find_if(candidates.begin(), candidates.end(), matches);
      return found != candidates.end() ? *found : nullptr;
    };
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
  if (chosen != selected) {
    generator.SelectSample(generator.Samples().IndexOf(chosen));
  }
  if (mAutoSelected) {
    mAutoSelected();
  }
}

// ---- keys and mouse

bool TSampleNavigatorListView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Clicks on a running rename belong to its field.
  if (mpRenameField && mpRenameField->ContainsPoint(x, y)) {
    return false;
  }
  return IsPointInRowArea(x, y);
}

bool TSampleNavigatorListView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if ((modifiers & 0x10) != 0 || !IsPointInRowArea(x, y)) {
    return TListView::OnRightButtonUp(x, y, modifiers);
  }
  ShowContextMenu({x, y});
  return true;
}

bool TSampleNavigatorListView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsDragAndDropRunning()) {
    return TListView::OnWheelUp(x, y, modifiers);
  }
  const int current = CursorRow() >= 0 && IsRowSelected(CursorRow()) ? CursorRow() : SelectedIndex();
  if (ItemCount() > 0 && current != 0) {
    SelectSingleRow(current < 0 ? ItemCount() - 1 : current - 1);
  }
  return true;
}

bool TSampleNavigatorListView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsDragAndDropRunning()) {
    return TListView::OnWheelDown(x, y, modifiers);
  }
  const int current = CursorRow() >= 0 && IsRowSelected(CursorRow()) ? CursorRow() : SelectedIndex();
  if (ItemCount() > 0 && current != ItemCount() - 1) {
    SelectSingleRow(current < 0 ? 0 : current + 1);
  }
  return true;
}

bool TSampleNavigatorListView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (released != 0) {
    return TListView::OnKeyDown(key, released, repeat);
  }
  const int modifiers = key.Modifiers() & (TKeyboardKey::kShiftModifier | TKeyboardKey::kControlModifier |
                                           TKeyboardKey::kAltModifier);
  if (modifiers == 0) {
    if (key.KeyCode() == kNavigatorListKeyInsert) {
      if (CanEditSampleList()) {
        InsertSampleAfterSelection();
      }
      return true;
    }
    if (key.KeyCode() == TKeyboardKey::DeleteKeyCode()) {
      if (CanDeleteSelection()) {
        DeleteSelectedSamples();
      }
      return true;
    }
    if (key.KeyCode() == TKeyboardKey::BackspaceKeyCode()) {
      if (CanDeleteSelection() && mpSong) {
        const int remembered = mpSong->SelectedSampleIndex();
        DeleteSelectedSamples();
        mpSong->SelectSample(remembered < 2 ? 0 : remembered - 1);
      }
      return true;
    }
  }
  if (modifiers == TKeyboardKey::kControlModifier && repeat == 0) {
    switch (std::towlower(wint_t(key.GetCharacter()))) {
      case L'd':
        if (CanEditSampleList()) {
          DuplicateSelectedSamples();
        }
        return true;
      case L'x':
        if (CanEditSampleList() && CopySelectedSample()) {
          DeleteSelectedSamples();
        }
        return true;
      case L'c':
        if (CanEditSampleList()) {
          CopySelectedSample();
        }
        return true;
      case L'v':
        if (CanPasteSample()) {
          PasteSample();
        }
        return true;
      case L'a':
        SelectAll();
        return true;
      case L'r':
        if (CanDeleteSelection()) {
          BeginRename();
        }
        return true;
      default:
        break;
    }
  }
  return TListView::OnKeyDown(key, released, repeat);
}

bool TSampleNavigatorListView::ContainsFocusPoint(int x, int y, int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!FocusLockAllows(modifiers)) {
    return false;
  }
  return ContainsPoint(x, y);
}

void TSampleNavigatorListView::OnRowActivated(int row, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TEditorPageSwitcher* pages = TEditorPageSwitcher::Instance()) {
    pages->ShowWaveformEditor();
  } else if (TSampleGeneratorPages* generatorView = mpGeneratorView.Get()) {
    generatorView->ShowSampleEditorPage();
  }
}

bool TSampleNavigatorListView::CanDragRows(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CanEditSampleList();
}

// ---- edit operations

void TSampleNavigatorListView::InsertSampleAfterSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->IsSliced()) {
    return;
  }
  NavigatorListAbortSampleLoad();
  const int row = CursorRow();
  const int index = generator->GetSelectedSampleIndex() + 1;
  const TManeuverScope step(mpSong.Get());
  generator->InsertSample(index, true, true, ShownLayer());
  generator->SelectSample(index);
  SelectSingleRow(std::min(ItemCount() - 1, row + 1));
}

void TSampleNavigatorListView::DeleteSelectedSamples() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator) {
    return;
  }
  NavigatorListAbortSampleLoad();
  const TManeuverScope step(mpSong.Get());
  if (generator->IsSliced()) {
    generator->ReplaceSample(new TSample(), 0);
  } else if (!SelectedRows().empty()) {
    const int first = SelectedRows().front();
    std::vector<int> indices = SelectedSampleIndices();
    std::sort(indices.begin(), indices.end());
    for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
      if (*index >= 0) {
        generator->DeleteSample(*index, true, true);
      }
    }
    SelectSingleRow(std::min(ItemCount() - 1, first));
  }
  if (TKorvaneInstrument* instrument = Instrument()) {
    instrument->mActiveGeneratorTab.SetValue(0);
  }
}

void TSampleNavigatorListView::DuplicateSelectedSamples() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->GetSampleCount() == 0 || generator->IsSliced() || SelectedRows().empty()) {
    return;
  }
  std::vector<int> indices = SelectedSampleIndices();
  std::sort(indices.begin(), indices.end());
  const int highest = indices.back();
  NavigatorListAbortSampleLoad();
  const TManeuverScope step(mpSong.Get());
  std::vector<TWeakPtr<TSample>> copies;
  for (size_t k = 0; k < indices.size(); ++k) {
    const int target = highest + int(k) + 1;
    generator->InsertSample(target, true, true, ShownLayer());
    generator->CopySample(indices[k], target);
    copies.emplace_back(generator->GetSample(target));
  }
  std::vector<int> rows;
  for (const TWeakPtr<TSample>& copy : copies) {
    if (const int row = RowOfSample(copy.Get()); row >= 0) {
      rows.push_back(row);
    }
  }
  SetSelectedRows(rows);
  ScrollToSelection();
}

void TSampleNavigatorListView::MoveSelectedSamplesToOtherLayer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!CanEditSampleList()) {
    return;
  }
  const int other = 1 - ShownLayer();
  const std::vector<TSample*> samples = SelectedSamples();
  std::vector<TWeakPtr<TSample>> moved(samples.begin(), samples.end());
  {
    const TManeuverScope step(mpSong.Get());
    for (TSample* sample : samples) {
      sample->Mapping().mLayer.SetValue(other);
    }
  }
  SetShownLayer(other);
  RebuildRows();
  std::vector<int> rows;
  for (const TWeakPtr<TSample>& sample : moved) {
    if (const int row = RowOfSample(sample.Get()); row >= 0) {
      rows.push_back(row);
    }
  }
  SetSelectedRows(rows);
  PushSelectionToKeyzones();
}

void TSampleNavigatorListView::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ItemCount() == 0) {
    return;
  }
  const int current = CursorRow();
  std::vector<int> rows;
  for (int row = 0; row < ItemCount(); ++row) {
    if (row != current) {
      rows.push_back(row);
    }
  }
  if (current >= 0 && current < ItemCount()) {
    rows.push_back(current);
  }
  SetSelectedRows(rows);
  ScrollToRow(rows.back());
}

void TSampleNavigatorListView::SortSamples(int key) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->IsSliced()) {
    return;
  }
  const TManeuverScope step(mpSong.Get());
  if (mpSong) {
    mpSong->SetManeuverName(ExpandProductPlaceholders(u"Sort Samples"), 0.0f);
  }
  switch (key) {
    case 0:
      generator->SortSamplesByNoteStart();
      break;
    case 1:
      generator->SortSamplesByVelocityStart();
      break;
    case 2:
      generator->SortSamplesByModulationSet();
      break;
    case 3:
      generator->SortSamplesByDeviceChain();
      break;
    default:
      break;
  }
}

std::vector<TPtr<TMenuEntry>> TSampleNavigatorListView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = Generator();
  const bool notSliced = CanEditSampleList();
  const int selectedRows = int(SelectedRows().size());
  const bool anySelected = selectedRows > 0;
  const TSample* current = CurrentSample();
  const bool currentNotAlias = current && !current->IsAlias();
  const bool oneWithData = selectedRows == 1 && current && current->HasSampleData();
  const int sampleCount = generator ? generator->GetSampleCount() : 0;
  int samplesWithData = 0;
  for (int index = 0; index < sampleCount; ++index) {
    samplesWithData += generator->GetSample(index)->HasSampleData() ? 1 : 0;
  }
  const TWeakPtr<TSampleNavigatorListView> self(this);
  const auto on = [self](auto operation) {
    return [self, operation] {
      if (TSampleNavigatorListView* list = self.Get()) {
        (void)(list->*operation)();
      }
    };
  };
  std::vector<TPtr<TMenuEntry>> entries;
  entries.push_back(TMenuEntry::Named(u"Insert", on(&TSampleNavigatorListView::InsertSampleAfterSelection), false,
                                      notSliced));
  entries.push_back(TMenuEntry::Named(u"Delete", on(&TSampleNavigatorListView::DeleteSelectedSamples), false,
                                      anySelected && (notSliced || currentNotAlias)));
  entries.push_back(TMenuEntry::Named(u"Duplicate", on(&TSampleNavigatorListView::DuplicateSelectedSamples), false,
                                      anySelected && notSliced));
  entries.push_back(TMenuEntry::Named(ShownLayer() == TInstrumentTypes::kSampleSplitNoteOnLayer
                                          ? u"Move to 'Note-Off Layer'"
                                          : u"Move to 'Note-On Layer'",
                                      on(&TSampleNavigatorListView::MoveSelectedSamplesToOtherLayer), true,
                                      anySelected && notSliced));
  TMenuEntry::TEntries sortEntries;
  const char16_t* sortNames[] = {u"Note", u"Velocity", u"Mod Set", u"FX Chain"};
  for (int key = 0; key < 4; ++key) {
    sortEntries.push_back(TMenuEntry::Named(sortNames[key], [self, key] {
      if (TSampleNavigatorListView* list = self.Get()) {
        list->SortSamples(key);
      }
    }));
  }
  TPtr<TMenuEntry> sort(new TMenuEntry(sortEntries));
  sort->mName = ExpandProductPlaceholders(u"Sort by");
  sort->mBeginsGroup = true;
  sort->mIsEnabled = notSliced && sampleCount > 0;
  entries.push_back(sort);
  entries.push_back(
      TMenuEntry::Named(u"Select All", on(&TSampleNavigatorListView::SelectAll), true, sampleCount > 1));
  entries.push_back(TMenuEntry::Named(u"Cut", [self] {
    if (TSampleNavigatorListView* list = self.Get(); list && list->CopySelectedSample()) {
      list->DeleteSelectedSamples();
    }
  }, false, oneWithData && notSliced));
  entries.push_back(
      TMenuEntry::Named(u"Copy", on(&TSampleNavigatorListView::CopySelectedSample), false, oneWithData));
  entries.push_back(TMenuEntry::Named(u"Paste", on(&TSampleNavigatorListView::PasteSample), false, CanPasteSample()));
  entries.push_back(TMenuEntry::Named(selectedRows > 1 ? u"Batch Rename" : u"Rename",
                                      on(&TSampleNavigatorListView::BeginRename), false,
                                      anySelected && (notSliced || currentNotAlias)));
  if (generator && generator->IsSliced()) {
    const TWeakPtr<TKorvaneInstrument> instrument(Instrument());
    entries.push_back(TMenuEntry::Named(u"Destructively Render Slices", [instrument] {
      if (TKorvaneInstrument* target = instrument.Get()) {
        target->SampleGenerator().RenderSlicesToSamples();
      }
    }, true));
  }
  entries.push_back(TMenuEntry::Named(u"Load Sample...", &LoadSampleWithDialog, true));
  entries.push_back(TMenuEntry::Named(u"Save Sample As...", &SaveSampleWithDialog, false, oneWithData));
  entries.push_back(TMenuEntry::Named(u"Save All Samples As...", on(&TSampleNavigatorListView::SaveAllSamplesIntoFolder),
                                      false, samplesWithData > 1));
  return entries;
}

void TSampleNavigatorListView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  new TContextMenu(this, ExpandProductPlaceholders(u"Sample Navigator"), ContextMenuEntries(), point, true);
}
