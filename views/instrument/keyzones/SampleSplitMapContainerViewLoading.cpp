// What brings samples into the zone editor and what its menu offers: the "Sample Mappings"
// menu and its actions, "Load Sample(s)..." and dropped audio files, each file a new sample whose
// zone follows the pointer's note. GUI thread only.

#include "views/instrument/keyzones/SampleSplitMapContainerView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteNames.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/browser/DroppedAudioFiles.h"
#include "views/files/FileHandler.h"
#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"

#include <algorithm>
#include <cmath>

namespace {

// DropFilesAsSamples asks this before each file whether to stop. It is one file-wide pointer
// shared by all zone editors and is never null, because SetEscapeHeldQuery puts the window's own
// query back in place of a null one.
TSampleSplitMapContainerView::TEscapeHeldQuery gEscapeHeldQuery = &TWindow::IsEscapeKeyDown;

// Does nothing without a file handler or when no sample is loading. Both import paths call it
// before they insert or delete samples.
void AbortRunningLoad() {
  if (TFileHandler* files = TFileHandler::Instance(); files && files->IsLoadingSample()) {
    files->AbortSampleLoading();
  }
}

// Gives the zone the whole velocity range, so only the note range separates imported zones.
// Callers pass the zone's lowest key as base note, which makes that key the one that plays at the
// sample's original pitch.
void SetZone(TSampleSplitMapping& mapping, int low, int high, int baseNote) {
  mapping.SetNoteRange(TRange<int>(low, high));
  mapping.SetVelocityRange(TRange<int>(0, TSampleSplitMapContainerView::kTopVelocity));
  mapping.mBaseNote = baseNote;
}

}  // namespace

void TSampleSplitMapContainerView::SetEscapeHeldQuery(TEscapeHeldQuery query) {
  gEscapeHeldQuery = query ? query : &TWindow::IsEscapeKeyDown;
}

// ---- menu

std::vector<TPtr<TMenuEntry>> TSampleSplitMapContainerView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The flags are read once, while the entries are built. An entry's enabled state and the layer
  // label don't follow later changes, so the operations behind them test their own preconditions
  // again where they need to.
  const bool notSliced = !IsSliced();
  const bool hasActive = mpActiveView.Get() != nullptr;
  const bool noteOn = ShownLayer() == TInstrumentTypes::kSampleSplitNoteOnLayer;
  TSampleSplitMapPage* page = Page();
  const TWeakPtr<TSampleSplitMapContainerView> self(this);
  // The action holds the view weakly and looks it up when it runs, so an entry chosen after the
  // view died does nothing.
  const auto onSelf = [self](void (TSampleSplitMapContainerView::*operation)()) {
    return [self, operation] {
      if (TSampleSplitMapContainerView* container = self.Get()) {
        (container->*operation)();
      }
    };
  };
  const TSampleSplitMapPageRef weakPage(page);
  const auto onPage = [weakPage](void (TSampleSplitMapPage::*operation)()) {
    return [weakPage, operation] {
      if (TSampleSplitMapPage* target = weakPage.Get()) {
        (target->*operation)();
      }
    };
  };
  std::vector<TPtr<TMenuEntry>> entries;
  TPtr<TMenuEntry> selectAll =
      TMenuEntry::Named(u"Select All", onSelf(&TSampleSplitMapContainerView::SelectAllMappings));
  // This has to be the same function that RegisterSampleKeyzonesKeyBindings puts in its table,
  // since the entry finds the key it shows through the action. The same goes for the other
  // SetKeyBindingAction calls below.
  selectAll->SetKeyBindingAction(&SelectAllMappingsKeyAction);
  entries.push_back(selectAll);
  TPtr<TMenuEntry> load = TMenuEntry::Named(
      u"Load Sample(s)...", onSelf(&TSampleSplitMapContainerView::LoadSamples), false, notSliced);
  TPtr<TMenuEntry> insert(new TMenuEntry(TMenuEntry::TEntries{load}));
  insert->mName = ExpandProductPlaceholders(TString(u"Insert New"));
  insert->mBeginsGroup = true;
  insert->mIsEnabled = notSliced;
  entries.push_back(insert);
  TPtr<TMenuEntry> remove =
      TMenuEntry::Named(u"Remove", onSelf(&TSampleSplitMapContainerView::DeleteSelectedMappings), false,
                        hasActive && notSliced);
  remove->SetKeyBindingAction(&DeleteSelectedMappingsKeyAction);
  entries.push_back(remove);
  // The label names the layer the zones would go to, so it is the opposite of the layer shown.
  entries.push_back(TMenuEntry::Named(noteOn ? u"Move to 'Note-Off Layer'" : u"Move to 'Note-On Layer'",
                                      onSelf(&TSampleSplitMapContainerView::MoveSelectedMappingsToOtherLayer),
                                      true, hasActive && notSliced));
  TPtr<TMenuEntry> drumKit =
      TMenuEntry::Named(u"Generate Drum Kit", onPage(&TSampleSplitMapPage::GenerateDrumKitMap), true, noteOn);
  drumKit->SetKeyBindingAction(&DrumKitMapKeyAction);
  entries.push_back(drumKit);
  TPtr<TMenuEntry> distribute =
      TMenuEntry::Named(u"Distribute Equally", onPage(&TSampleSplitMapPage::GenerateDistributedRangeMap),
                        false, notSliced && noteOn);
  distribute->SetKeyBindingAction(&DistributedRangeMapKeyAction);
  entries.push_back(distribute);
  TPtr<TMenuEntry> layer = TMenuEntry::Named(
      u"Layer all Samples", onPage(&TSampleSplitMapPage::GenerateLayeredMap), false, notSliced && noteOn);
  layer->SetKeyBindingAction(&LayeredMapKeyAction);
  entries.push_back(layer);
  return entries;
}

// Builds the entries anew on each opening, so they reflect the selection, layer and slicing of
// that moment.
void TSampleSplitMapContainerView::OpenContextMenu(int x, int y) {
  new TContextMenu(this, ExpandProductPlaceholders(TString(u"Sample Mappings")), ContextMenuEntries(),
                   TPointT<int>{x, y}, true);
}

// Moves the selected zones to the layer not shown, then shows that layer and selects the same
// zones there, so the user keeps hold of what was moved.
void TSampleSplitMapContainerView::MoveSelectedMappingsToOtherLayer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleSplitMapPage* page = Page();
  if (IsSliced() || !page) {
    return;
  }
  // Relies on the two layers having the values 0 and 1: 1 - 0 gives 1 and 1 - 1 gives 0.
  const int other = 1 - ShownLayer();
  // Counted references, taken before the first edit: changing layers may alter the selection, and
  // the list must not change or lose a zone while it is walked.
  std::vector<TPtr<TSampleSplitMapping>> moved;
  for (TSampleSplitMapping* mapping : SelectedMappings()) {
    moved.emplace_back(mapping);
  }
  {
    const TManeuverScope step(mpSong.Get());
    for (const TPtr<TSampleSplitMapping>& mapping : moved) {
      mapping->mLayer.SetEnumValue(static_cast<TInstrumentTypes::TSampleSplitNoteLayer>(other));
    }
  }
  // The layer is switched before the zones are selected, because they now belong to the other
  // layer and would not be among the zones shown on the old one.
  page->SetShownLayer(other);
  std::vector<TSampleSplitMapping*> mappings;
  for (const TPtr<TSampleSplitMapping>& mapping : moved) {
    mappings.push_back(mapping.Get());
  }
  SelectMappings(mappings);
}

// ---- loading samples

void TSampleSplitMapContainerView::LoadSamples() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsSliced()) {
    return;
  }
  const TFileHandler* files = TFileHandler::Instance();
  // Without a file handler the dialog gets an empty pattern list.
  const TStringDeque patterns =
      files ? files->FileExtensions(TFileHandlerHook::kFileKindSample) : TStringDeque();
  // The dialog answers later, when this view may be gone, so the callback holds it weakly.
  // LoadSampleFiles checks slicing and the instrument again, as both can change while the dialog
  // is open.
  const TWeakPtr<TSampleSplitMapContainerView> self(this);
  ShowOpenFilesDialogAsync(patterns, TDirectory(), TString(),
                           ExpandProductPlaceholders(TString(u"Select one or more sample files")),
                           [self](const TStringDeque& chosen) {
                             if (TSampleSplitMapContainerView* view = self.Get()) {
                               view->LoadSampleFiles(std::vector<TString>(chosen.begin(), chosen.end()));
                             }
                           });
}

// Inserts one sample per path after the selected one, loads each file into it, and places its zone
// either by the drum kit layout already in use or at the note last pressed. With neither, the zone
// stays as InsertSample made it.
void TSampleSplitMapContainerView::LoadSampleFiles(const std::vector<TString>& paths) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  if (paths.empty() || IsSliced() || !instrument) {
    return;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  const TManeuverScope step(mpSong.Get());
  AbortRunningLoad();
  // A selected sample without data is only a placeholder, so the first loaded file takes its place
  // instead of landing behind it.
  if (const TSample* selected = generator.GetSelectedSample(); selected && !selected->HasSampleData()) {
    generator.DeleteSample(generator.GetSelectedSampleIndex(), true, true);
  }
  const TInstrumentSampleGenerator::TDrumkitSettings hints = TInstrumentSampleGenerator::DrumkitSettings();
  int start = hints.mStartNote;
  bool whiteKeys = hints.mWhiteKeysOnly;
  bool firstOctave = hints.mFirstOctave;
  // Decided before any sample is inserted, since new zones would disturb the layout being detected
  // and the count. Capacity is tested after detection, with the values detection leaves, and must
  // hold old and new samples: 10 present and 6 files need room for 16.
  const bool drumKit = generator.GetSampleCount() > 0 &&
                       generator.SplitMap().DetectDrumkitLayout(start, whiteKeys, firstOctave) &&
                       TSampleSplitMap::DrumkitCapacity(start, whiteKeys, firstOctave) >=
                           int(paths.size()) + generator.GetSampleCount();
  // Read after the placeholder is deleted, because that can change the selected index. With index
  // 2 selected, three files go to 3, 4 and 5.
  const int selected = generator.GetSelectedSampleIndex();
  const int layer = ShownLayer();
  const bool placeAtPress = IsMouseOver();
  for (size_t i = 0; i < paths.size(); ++i) {
    const int index = selected + int(i) + 1;
    TSample* sample = generator.InsertSample(index, true, true, layer);
    if (!sample) {
      break;
    }
    SelectMapping(&sample->Mapping(), true);
    // The load call takes no sample and fills whichever is selected, so the new one must be
    // selected first.
    generator.SelectSample(index);
    if (!LoadDroppedAudioFileIntoSelectedSample(paths[i])) {
      break;
    }
    if (!drumKit && placeAtPress) {
      int note = NoteAt(mDragPressPoint.mX) + int(i);
      if (paths.size() == 1 || i == 0) {
        // Snaps down to the C of the octave. The second modulo keeps the remainder positive for
        // notes left of the first key: 55 gives 7 and becomes 48, while -5 also gives 7 and
        // becomes -12, which the clamp lifts to 0.
        note -= ((note % 12) + 12) % 12;
      }
      note = std::clamp(note, 0, kTopNote);
      SetZone(sample->Mapping(), note, note, note);
    }
    SelectMapping(&sample->Mapping(), true);
  }
  // Laid out once, after the loop, over the old and new samples together. It also runs when the
  // loop ended early, so the samples inserted until then are covered.
  if (drumKit) {
    generator.SplitMap().GenerateDrumkitSampleMap(start, whiteKeys, firstOctave);
  }
}

// ---- drops

bool TSampleSplitMapContainerView::AcceptsDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsSliced()) {
    return false;
  }
  std::vector<TString> paths;
  if (!CollectDraggedAudioFiles(content, &paths)) {
    return false;
  }
  // Only the count is kept for the hover display; OnDrop collects the paths again from the content
  // it is given.
  mDroppedFileCount = int(paths.size());
  return true;
}

void TSampleSplitMapContainerView::OnDragEnter(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  OnDragMove(x, y, content);
}

// Turns the pointer into the zone a drop would make: x picks the lowest key, y the width in keys.
// At height 120, y 40 gives 40 / 80 * 12 = 6 keys, 81 to 100 gives 12, and beyond 100 gives 24.
void TSampleSplitMapContainerView::OnDragMove(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int note = std::clamp(NoteAt(x), 0, kTopNote);
  const int above = y - AbsolutePosition().mY;
  const int height = Height();
  int width = 1;
  if (above > 5 * height / 6) {
    width = 24;
  } else if (above > 4 * height / 6) {
    width = 12;
  } else {
    // At least 1, so a view with no height doesn't divide by zero.
    const int twoThirds = std::max(4 * height / 6, 1);
    width = std::clamp(Truncated(float(above) / float(twoThirds) * 12.0f), 1, 12);
  }
  // Moves arrive often, so the view is redrawn only when the key or the width changes.
  if (note != mDropHoverNote || width != mDropZoneWidth) {
    mDropHoverNote = note;
    mDropZoneWidth = width;
    Invalidate();
  }
}

// Note -1 means no drag is hovering, and OnDrop refuses to import in that state.
void TSampleSplitMapContainerView::ResetDropHover() {
  const bool changed = mDropHoverNote != -1 || mDropZoneWidth != 1 || mDroppedFileCount != 1;
  mDropHoverNote = -1;
  mDropZoneWidth = 1;
  mDroppedFileCount = 1;
  if (changed) {
    Invalidate();
  }
}

void TSampleSplitMapContainerView::OnDragLeave(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ResetDropHover();
}

// Uses the note and width last set by OnDragMove rather than its own x and y, so the files land
// where the hover showed them. Each way out resets the hover.
void TSampleSplitMapContainerView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  std::vector<TString> paths;
  if (mDropHoverNote < 0 || !instrument || IsSliced() || !CollectDraggedAudioFiles(content, &paths)) {
    ResetDropHover();
    return;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  const TManeuverScope step(mpSong.Get());
  AbortRunningLoad();
  int index = generator.GetSelectedSampleIndex() + 1;
  int note = mDropHoverNote;
  const int width = mDropZoneWidth;
  const int layer = ShownLayer();
  TPtr<TSampleSplitMapping> last;
  {
    // One batch: the keyzones, the zones shown and the player's map follow once, at its end.
    const TSampleSplitMap::TBatch batch(generator.SplitMap());
    // The heap's free memory goes back once, after the last file: trimming a large heap after
    // each of a thousand files would cost every file in proportion to all that was loaded.
    const TLoadMemoryHandBack handBack;
    DropFilesAsSamples(generator, paths, index, note, width, layer, last);
  }
  // The grid shows the new zones now: the last one dropped is the one selected.
  if (last) {
    SelectMapping(last.Get(), true);
  }
  ResetDropHover();
}

// Inserts and loads the files in order and lays their zones side by side upwards from note. The
// caller holds the maneuver and the batch; last receives the mapping of the last file that got a
// zone and stays untouched if none did.
void TSampleSplitMapContainerView::DropFilesAsSamples(TInstrumentSampleGenerator& generator,
                                                      const std::vector<TString>& paths, int index, int note,
                                                      int width, int layer, TPtr<TSampleSplitMapping>& last) {
  for (const TString& path : paths) {
    // Asked between files, so a file being loaded is finished first. Samples imported before the
    // cancel stay.
    if (gEscapeHeldQuery()) {
      ShowStatusMessage(ExpandProductPlaceholders(TString(u"Import was canceled.")), 0);
      break;
    }
    TSample* sample = generator.InsertSample(index, true, false, layer);
    if (!sample) {
      break;
    }
    generator.SelectSample(index);
    if (!LoadDroppedAudioFileIntoSelectedSample(path)) {
      // A file that did not load leaves no empty sample behind: it is skipped.
      generator.DeleteSample(generator.Samples().IndexOf(sample), true, false);
      continue;
    }
    // With width 12 from note 48 the zones are 48 to 59, then 60 to 71. The zone that reaches the
    // top key is cut there and leaves note at kTopNote + 1; later files are still loaded but keep
    // the zone InsertSample gave them.
    if (note <= kTopNote) {
      SetZone(sample->Mapping(), note, std::clamp(note + width - 1, 0, kTopNote), note);
      last = &sample->Mapping();
      note = std::clamp(note + width - 1, 0, kTopNote) + 1;
    }
    // Advanced only after a successful load, so a skipped file leaves no gap and the next one
    // reuses its index.
    ++index;
  }
}
