/*
 * Shows an instrument's phrase mappings as boxes over a keyboard and turns clicks and menu choices
 * into edits of its phrase map. In keymap mode mBoxes mirrors the map's list index for index, kept
 * so by the inserted and removed events; in other modes it is empty and a hint is drawn. Box
 * states hold the selection: 0 is current, 1 selected, 2 unselected. PublishSelection and
 * AdoptModelSelection carry the current one to and from the map. AttachToGenerator binds all this
 * to the selected instrument, and DetachFromGenerator must undo the same registrations.
 */
#include "views/phrase/InstrumentPhraseMapContainerView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/surface/Surface.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/InstrumentTypes.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/LiveNoteInputHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/InstrumentPhraseMapInsertMarker.h"
#include "views/phrase/InstrumentPhraseMappingView.h"
#include "views/phrase/PhraseMapKeyBindings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using TStrip = TInstrumentPhraseMapContainerView;

int PhraseMapStripRound(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

// Counts semitones from the start of the octave: key 61 leaves 1, a black key. Expects keys from 0
// up, as a negative remainder would match no case.
bool PhraseMapStripIsWhiteKey(int key) {
  switch (key % 12) {
    case 0: case 2: case 4: case 5: case 7: case 9: case 11: return true;
    default: return false;
  }
}

TColor PhraseMapStripBlend(TColor colour, const TColor& other, float amount) {
  colour.Blend(other, amount);
  return colour;
}

void PhraseMapStripDefaultPlayPositions(const TDoor<TEnginePlayPositions>& playPositions, int instrument,
                                        std::vector<std::pair<int, int32_t>>& positions) {
  // Cleared before the door is tried, so a missing engine yields no positions rather than those of
  // the previous call.
  positions.clear();
  if (const TEnginePlayPositions* engine = playPositions.Open()) {
    engine->InstrumentPhrasePlayPositions(instrument, positions);
  }
}

// Null: the strip's own door.
TStrip::TPlayPositionsQuery gPhraseMapStripPlayPositionsQuery = nullptr;

void PhraseMapStripNoteTriggered(void* context, int, int note, int velocity, bool on) {
  // The context is the strip that registered itself. A note that is on is raised to at least 1,
  // because OnNotePlayed takes 0 as released.
  static_cast<TStrip*>(context)->OnNotePlayed(note, on ? std::max(1, velocity) : 0);
}

// Marks a copy's name once: "Bass" becomes "#Bass", and cloning that again leaves it alone. An
// empty name stays empty.
TString PhraseMapStripCloneName(const TString& source) {
  if (source.IsEmpty() || source.StartsWith(TString(u"#"))) {
    return source;
  }
  TString name(u"#");
  name += source;
  return name;
}

}  // namespace

// The query is shared by all strips, not held per object. Passing null returns them to their own
// doors.
void TInstrumentPhraseMapContainerView::SetPlayPositionsQuery(TPlayPositionsQuery query) {
  gPhraseMapStripPlayPositionsQuery = query;
}

TInstrumentPhraseMapContainerView::TInstrumentPhraseMapContainerView(
    TKorvaneSong* song, TView* content, const TDoor<TEnginePlayPositions>& playPositions,
    const TDoor<TLiveNoteInputHook>& liveInput)
    : mpInsertMarker(new TInstrumentPhraseMapInsertMarker()),
      mpKeyScale(new TNotePixelTimeConverter()),
      mpSong(song),
      mpContent(content),
      mPlayPositions(playPositions),
      mLiveInput(liveInput) {
  InsertChild(mpInsertMarker.Get(), ChildCount());
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().AddDidChangeNotifier<&TStrip::AttachToGenerator>(this);
  }
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    input->AddNoteTriggerNotifier(&PhraseMapStripNoteTriggered, this);
  }
  // The observer above reports later changes only, so the instrument selected now is attached by
  // hand.
  AttachToGenerator();
  StartFrameTimer(1);
}

TInstrumentPhraseMapContainerView::~TInstrumentPhraseMapContainerView() {
  // The hook holds a bare pointer to this strip as its context, so it must be told to forget the
  // same function and context pair before the strip goes.
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    input->RemoveNoteTriggerNotifier(&PhraseMapStripNoteTriggered, this);
  }
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().RemoveDidChangeNotifier<&TStrip::AttachToGenerator>(this);
  }
  DetachFromGenerator();
}

// ---- queries

TInstrumentPhraseGenerator* TInstrumentPhraseMapContainerView::PhraseGenerator() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  return instrument ? &instrument->PhraseGenerator() : nullptr;
}

TInstrumentPhraseMap* TInstrumentPhraseMapContainerView::PhraseMap() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Uses the attached generator, unlike PhraseGenerator, which asks the song. While a change of
  // instrument is still on its way, the map returned here therefore still belongs to the boxes on
  // show.
  TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  return generator ? &generator->PhraseMap() : nullptr;
}

bool TInstrumentPhraseMapContainerView::IsReadOnly() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  // Without the keymap mode there are no boxes to edit, so such a strip counts as read-only
  // whatever SetReadOnly was given.
  return mReadOnly || !generator || generator->mPlaybackMode.Value() != TInstrumentTypes::kPhrasePlaybackKeymap;
}

void TInstrumentPhraseMapContainerView::SetReadOnly(bool readOnly) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (readOnly != mReadOnly) {
    mReadOnly = readOnly;
    Invalidate();
  }
}

void TInstrumentPhraseMapContainerView::SetKeyboardShown(bool shown) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (shown != mKeyboardShown) {
    mKeyboardShown = shown;
    // OnNotePlayed ignores notes while the keyboard is hidden. A key held across the switch would
    // miss its release and stay lit, so the states start afresh.
    ClearPressedKeys();
    Invalidate();
  }
}

// Gives -1 for a box that is not in the list, and also for null, so callers can pass mpCurrentBox
// without testing it.
int TInstrumentPhraseMapContainerView::IndexOfBox(const TInstrumentPhraseMappingView* box) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t i = 0; i < mBoxes.size(); ++i) {
    if (mBoxes[i].Get() == box) {
      return int(i);
    }
  }
  return -1;
}

TInstrumentPhraseMappingView* TInstrumentPhraseMapContainerView::BoxOf(const TInstrumentPhraseMapping* mapping) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
    // The test of mapping keeps a null argument from matching a box that has no mapping.
    if (mapping && box->Mapping() == mapping) {
      return box.Get();
    }
  }
  return nullptr;
}

std::vector<TInstrumentPhraseMappingView*> TInstrumentPhraseMapContainerView::SelectedBoxes() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TInstrumentPhraseMappingView*> boxes;
  // The result follows the order of mBoxes and so that of the map. DuplicateSelection relies on
  // this when it takes the front and back as the lowest and highest source.
  for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
    if (box->State() == 0 || box->State() == 1) {
      boxes.push_back(box.Get());
    }
  }
  return boxes;
}

std::vector<TInstrumentPhraseMapping*> TInstrumentPhraseMapContainerView::SelectedMappings() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TInstrumentPhraseMapping*> mappings;
  for (TInstrumentPhraseMappingView* box : SelectedBoxes()) {
    mappings.push_back(box->Mapping());
  }
  return mappings;
}

std::vector<TInstrumentPhrase*> TInstrumentPhraseMapContainerView::TargetPhrases() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TInstrumentPhrase*> phrases;
  const TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  if (!generator) {
    return phrases;
  }
  // In keymap mode the targets are the phrases of the selected boxes, and mappings without a
  // phrase are skipped. In other modes the generator's one selected phrase is the target.
  if (generator->mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    for (TInstrumentPhraseMapping* mapping : SelectedMappings()) {
      if (TInstrumentPhrase* phrase = mapping->GetPhrase()) {
        phrases.push_back(phrase);
      }
    }
  } else if (TInstrumentPhrase* phrase = generator->GetSelectedPhrase()) {
    phrases.push_back(phrase);
  }
  return phrases;
}

std::vector<TInstrumentPhraseTriggerOptions*> TInstrumentPhraseMapContainerView::TargetTriggerOptions() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TInstrumentPhraseTriggerOptions*> options;
  const TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  if (!generator) {
    return options;
  }
  if (generator->mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    // Paired with TargetPhrases: only mappings whose phrase exists.
    for (TInstrumentPhraseMapping* mapping : SelectedMappings()) {
      if (mapping->GetPhrase()) {
        options.push_back(&mapping->TriggerOptions());
      }
    }
  } else if (TInstrumentPhrase* phrase = generator->GetSelectedPhrase()) {
    options.push_back(&phrase->TriggerOptions());
  }
  return options;
}

int TInstrumentPhraseMapContainerView::CurrentBaseNote() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseMappingView* box = mpCurrentBox.Get();
  const TInstrumentPhraseMapping* mapping = box ? box->Mapping() : nullptr;
  if (!mapping) {
    return -1;
  }
  const TInstrumentPhraseTriggerOptions& options = mapping->TriggerOptions();
  // A base note has no meaning without key tracking, so -1 is returned and DrawBaseNote then draws
  // nothing.
  return options.mKeyTracking.Value() != TInstrumentTypes::kPhraseKeyTrackingNone ? options.mBaseNote.Value() : -1;
}

TInstrumentPhraseMappingView* TInstrumentPhraseMapContainerView::BoxAt(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Searches from the back, so where boxes overlap the one with the higher index gets the click.
  for (auto it = mBoxes.rbegin(); it != mBoxes.rend(); ++it) {
    TInstrumentPhraseMappingView* box = it->Get();
    if (box->IsVisible() && box->ContainsPoint(x, y)) {
      return box;
    }
  }
  return nullptr;
}

TString TInstrumentPhraseMapContainerView::HintText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  // The hint fills an empty strip only; a single box is enough to suppress it.
  if (!generator || !mBoxes.empty()) {
    return TString();
  }
  const bool hasPhrases = generator->Phrases().Count() > 0;
  const char16_t* text = nullptr;
  switch (generator->mPlaybackMode.Value()) {
    case TInstrumentTypes::kPhrasePlaybackOff:
      text = u"Phrase playback disabled.";
      break;
    case TInstrumentTypes::kPhrasePlaybackKeymap:
      if (IsReadOnly()) {
        text = hasPhrases ? u"No phrases mapped - Open editor to create mappings."
                          : u"No phrases present - Open editor to create mappings.";
      } else {
        text = hasPhrases ? u"Drag and drop phrases from grid here."
                          : u"No phrases present - double-click to create and map.";
      }
      break;
    default:
      if (!hasPhrases) {
        text = u"No phrases present.";
      } else if (const TInstrumentPhrase* phrase = generator->GetSelectedPhrase()) {
        char number[16];
        // Phrase indexes count from 0 but are shown from 1 with two digits: index 4 is shown as
        // "05".
        std::snprintf(number, sizeof(number), "%.2d", phrase->GetIndex() + 1);
        return FormatWithString(ExpandProductPlaceholders(TString(u"Phrase %s - Single playback mode.")),
                                TString(number));
      } else {
        text = u"No phrase selected - Single playback mode.";
      }
      break;
  }
  return ExpandProductPlaceholders(TString(text));
}

// ---- geometry

int TInstrumentPhraseMapContainerView::KeyBegin(int key) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Inverse of KeyAtOffset. At 0.12 keys per pixel key 60 begins at 60 / 0.12 = 500.
  return PhraseMapStripRound(key / KeysPerPixel());
}

int TInstrumentPhraseMapContainerView::KeyAtOffset(int dx) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Rounds to the nearest key edge rather than down to the key under the point. At 0.12 keys per
  // pixel an offset of 504 gives 60.48, so 60, while 505 gives 60.6, so 61.
  return PhraseMapStripRound(dx * KeysPerPixel());
}

// ---- selection

void TInstrumentPhraseMapContainerView::SetCurrentBox(TInstrumentPhraseMappingView* box) {
  // Changes neither box states nor the model; callers set the states and publish. The options
  // observer must move along, because the base note mark follows the current box.
  mpCurrentBox = box;
  WatchCurrentOptions();
  Invalidate();
}

// Makes one mapping's box current. With exclusive all others are deselected; without it the former
// current box drops from 0 to 1 and the rest keep their state. A null mapping with exclusive
// clears the selection.
void TInstrumentPhraseMapContainerView::SelectMapping(TInstrumentPhraseMapping* mapping, bool exclusive) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMappingView* current = nullptr;
  for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
    if (mapping && box->Mapping() == mapping) {
      box->SetState(0);
      current = box.Get();
    } else if (exclusive) {
      box->SetState(2);
    } else if (box->State() == 0) {
      box->SetState(1);
    }
  }
  // Publishing makes the map report a change, which comes back through FollowSelectedMapping and
  // AdoptModelSelection. By then the box is already current, so this test ends the round trip.
  if (current != mpCurrentBox.Get()) {
    SetCurrentBox(current);
    PublishSelection();
  }
}

void TInstrumentPhraseMapContainerView::SelectRange(TInstrumentPhraseMappingView* from, TInstrumentPhraseMappingView* to) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!from || !to) {
    return;
  }
  if (from == to) {
    SelectMapping(to->Mapping(), true);
    return;
  }
  // The range is measured in start notes, not list positions. With boxes starting at 12, 36 and
  // 60, going from 60 to 12 gives the limits 12 and 60, selects all three and makes the one at 12
  // current.
  const int a = from->Mapping()->mNoteRangeStart.Value();
  const int b = to->Mapping()->mNoteRangeStart.Value();
  const int lo = std::min(a, b);
  const int hi = std::max(a, b);
  for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
    const int start = box->Mapping()->mNoteRangeStart.Value();
    box->SetState(start >= lo && start <= hi ? 1 : 2);
  }
  // Has to follow the loop, which has just set this box to 1 like the others in the range.
  to->SetState(0);
  if (to != mpCurrentBox.Get()) {
    SetCurrentBox(to);
    PublishSelection();
  }
}

void TInstrumentPhraseMapContainerView::PublishSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMap* map = PhraseMap();
  if (!map) {
    return;
  }
  const TInstrumentPhraseMappingView* box = mpCurrentBox.Get();
  // Without a current box -1 is sent, so the map's selection is cleared as well.
  map->SelectMapping(box ? map->IndexOfMapping(box->Mapping()) : -1);
}

void TInstrumentPhraseMapContainerView::AdoptModelSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseMap* map = PhraseMap();
  TInstrumentPhraseMapping* selected = map ? map->GetSelectedMapping() : nullptr;
  const TInstrumentPhraseMappingView* box = BoxOf(selected);
  if (!selected || !box) {
    SelectMapping(nullptr, true);
  } else {
    // A box that was unselected replaces the selection. One that already belongs to a group of
    // selected boxes only becomes current, and the group stays.
    SelectMapping(selected, box->State() == 2);
  }
}

void TInstrumentPhraseMapContainerView::MoveSelection(int direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mBoxes.empty()) {
    return;
  }
  // Directions 0 and 2 step back, 1 and 3 step forward, 4 and 5 go to the ends. Stepping past
  // either end gives -1 and leaves the selection alone. With nothing current, stepping back starts
  // at the last box and stepping forward at the first.
  const int last = int(mBoxes.size()) - 1;
  const int c = IndexOfBox(mpCurrentBox.Get());
  int target = -1;
  switch (direction) {
    case 0:
    case 2:
      target = c < 0 ? last : c - 1;
      break;
    case 1:
    case 3:
      target = c < 0 ? 0 : (c >= last ? -1 : c + 1);
      break;
    case 4:
      target = 0;
      break;
    case 5:
      target = last;
      break;
    default:
      break;
  }
  if (target < 0) {
    return;
  }
  TInstrumentPhraseMappingView* box = mBoxes[size_t(target)].Get();
  // The anchor is an index remembered by OnStateChanged. Boxes may have been removed since, so it
  // is checked against the present count before use.
  if (mShiftAnchor >= 0 && mShiftAnchor <= last && mpCurrentBox) {
    SelectRange(mBoxes[size_t(mShiftAnchor)].Get(), box);
  } else {
    SelectMapping(box->Mapping(), true);
  }
}

void TInstrumentPhraseMapContainerView::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
    // Only unselected boxes are raised, to 1, so the current box remains current and nothing needs
    // publishing.
    if (box->State() == 2) {
      box->SetState(1);
    }
  }
}

// ---- editing

void TInstrumentPhraseMapContainerView::InsertMappingAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMap* map = PhraseMap();
  if (!map || IsReadOnly()) {
    return;
  }
  // Opened before the first change, so creating the mapping, its range and its base note all fall
  // within the one scope.
  const TManeuverScope step(mpSong.Get());
  const int n = map->Mappings().Count();
  int i = 0;
  TPtr<TInstrumentPhraseMapping> mapping;
  if (n == 0) {
    mapping = map->CreateInitialPhrase();
  } else {
    i = n;
    // Walks back past boxes that begin to the right of x, so i ends up behind the last box
    // starting at or before the click. The size test protects the index should there be fewer
    // boxes than mappings.
    while (i > 0 && mBoxes.size() >= size_t(i) && mBoxes[size_t(i - 1)]->AbsoluteRect().mX > x) {
      --i;
    }
    if (!map->CanInsertMappingAt(i)) {
      return;
    }
    mapping = map->InsertNewPhrase(i, nullptr);
  }
  if (!mapping) {
    return;
  }
  const int key = KeyAtOffset(x - AbsoluteRect().mX);
  // Rounds the clicked key down to its octave: with 12 keys per octave, key 43 gives 3 * 12 = 36.
  const int octaveStart = std::min(kKeyCount, (key / kKeysPerOctave) * kKeysPerOctave);
  const TDocumentList<TInstrumentPhraseMapping>& mappings = map->Mappings();
  // The new mapping already sits at i, so its neighbours are at i - 1 and i + 1. Where one is
  // missing, -1 or kKeyCount stands in, which opens the range to that end of the keyboard.
  const int prev = i > 0 ? mappings.At(i - 1)->mNoteRangeEnd.Value() : -1;
  const int next = i + 1 < mappings.Count() ? mappings.At(i + 1)->mNoteRangeStart.Value() : kKeyCount;
  // Fits the range between the neighbours. If one ends at 40 and the next starts at 44, an octave
  // start of 36 moves to 41, and the end is held to 43 when the span would reach further. The
  // outer maximum keeps the end from falling below the start.
  const int start = std::min(std::max(prev + 1, octaveStart), next - 1);
  const int end = std::max(start, std::min(start + kMappingSpan - 1, next - 1));
  mapping->SetNoteRange(start, end);
  mapping->TriggerOptions().mBaseNote = start;
  // SelectMapping finds only mappings that have a box, so this relies on OnMappingInserted having
  // added one.
  SelectMapping(mapping.Get(), true);
}

void TInstrumentPhraseMapContainerView::DuplicateSelection(int key) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMap* map = PhraseMap();
  TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  // Collected up front and held by TPtr, because the inserts below change mBoxes, and with it what
  // SelectedMappings would return.
  std::vector<TPtr<TInstrumentPhraseMapping>> sources;
  for (TInstrumentPhraseMapping* mapping : SelectedMappings()) {
    sources.emplace_back(mapping);
  }
  if (!map || !generator || sources.empty()) {
    return;
  }
  // -1 asks for the place right behind the last selected mapping.
  if (key == -1) {
    key = sources.back()->mNoteRangeEnd.Value() + 1;
  }
  const int first = sources.front()->mNoteRangeStart.Value();
  // Covers the gaps between sources too, since clones keep their spacing. Sources at 24 to 35 and
  // 48 to 59 give a span of 36. Cloned to key 60 they need all keys up to 95, so a next mapping at
  // 90 leaves 30 and the request is refused before anything changes.
  const int span = sources.back()->mNoteRangeEnd.Value() - first + 1;
  const int delta = key - first;
  const int h = map->InsertionIndexForNote(key);
  const int limit = h < map->Mappings().Count() ? map->Mappings().At(h)->mNoteRangeStart.Value() : kKeyCount;
  if (limit - key < span) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(u"Couldn't clone, not enough space.")), 0);
    return;
  }
  // Both positions are read before inserting, as new boxes can shift the indexes and the current
  // box may change.
  const int currentIndex = IndexOfBox(mpCurrentBox.Get());
  const int firstIndex = IndexOfBox(BoxOf(sources.front().Get()));
  std::vector<TPtr<TInstrumentPhraseMapping>> clones;
  {
    const TManeuverScope step(mpSong.Get());
    for (size_t k = 0; k < sources.size(); ++k) {
      const TInstrumentPhraseMapping& source = *sources[k];
      const TPtr<TInstrumentPhrase> sourcePhrase(source.GetPhrase());
      // Each clone goes one place behind the previous one, which keeps the order of the sources. A
      // refused insert is skipped and the others still go ahead.
      TPtr<TInstrumentPhraseMapping> clone(map->InsertNewPhrase(h + int(k), nullptr));
      if (!clone) {
        continue;
      }
      const TInstrumentPhraseTriggerOptions& from = source.TriggerOptions();
      TInstrumentPhraseTriggerOptions& to = clone->TriggerOptions();
      to.mKeyTracking.SetEnumValue(static_cast<TInstrumentTypes::TPhraseKeyTrackingMode>(from.mKeyTracking.Value()));
      to.mLoop = from.mLoop.Value();
      // The base note moves by the same distance as the range, so the phrase keeps its pitch
      // relation to the keys. Near the top it is held at the last key.
      to.mBaseNote = std::clamp(from.mBaseNote.Value() + delta, 0, kKeyCount - 1);
      clone->SetNoteRange(source.mNoteRangeStart.Value() + delta, source.mNoteRangeEnd.Value() + delta);
      if (TInstrumentPhrase* phrase = clone->GetPhrase(); phrase && sourcePhrase) {
        phrase->CopyFrom(*sourcePhrase);
        // Set after CopyFrom, so that a name copied with the phrase cannot replace the marked one.
        phrase->mName = PhraseMapStripCloneName(sourcePhrase->mName.Value());
      }
      clones.push_back(clone);
    }
  }
  if (currentIndex >= 0 && firstIndex >= 0) {
    // Position of the current box counted from the first source, used to make the matching clone
    // current. A negative difference turns into a huge unsigned number, which the bound check
    // below rejects.
    const size_t c = size_t(currentIndex - firstIndex);
    if (c < clones.size()) {
      SelectMapping(clones[c].Get(), true);
    }
  }
  // The exclusive selection above has deselected the other clones, so they are raised to 1
  // afterwards. The clone that became current is at 0 and is left out.
  for (const TPtr<TInstrumentPhraseMapping>& clone : clones) {
    if (TInstrumentPhraseMappingView* box = BoxOf(clone.Get()); box && box->State() != 0) {
      box->SetState(1);
    }
  }
}

void TInstrumentPhraseMapContainerView::InsertAfterCurrent() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMap* map = PhraseMap();
  const TInstrumentPhraseMappingView* box = mpCurrentBox.Get();
  if (!map || !box || !box->Mapping() || IsReadOnly()) {
    return;
  }
  const int i = map->IndexOfMapping(box->Mapping());
  if (i < 0 || !map->CanInsertMappingAt(i + 1)) {
    return;
  }
  TPtr<TInstrumentPhraseMapping> mapping;
  {
    // The inner block closes the scope before the selection changes. If the insert gives null, the
    // SelectMapping call that follows clears the selection.
    const TManeuverScope step(mpSong.Get());
    mapping = map->InsertNewPhrase(i + 1, nullptr);
  }
  SelectMapping(mapping.Get(), true);
}

// ---- box maintenance

void TInstrumentPhraseMapContainerView::InsertMappingBox(TInstrumentPhraseMapping* mapping, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Read before the insert: the first box replaces the hint, so the whole strip needs repainting
  // then, whereas later boxes do not force that here.
  const bool hadBoxes = !mBoxes.empty();
  const TPtr<TInstrumentPhraseMappingView> box(new TInstrumentPhraseMappingView(this, mapping));
  InsertChild(box.Get(), ChildCount());
  index = std::clamp(index, 0, int(mBoxes.size()));
  // Stored at the mapping's own index, because removal events name nothing but the index. The
  // child list, by contrast, is only appended to.
  mBoxes.insert(mBoxes.begin() + index, box);
  box->UpdateLayout(nullptr);
  if (!hadBoxes) {
    if (mKeyboardShown) {
      ClearPressedKeys();
    }
    Invalidate();
  }
}

void TInstrumentPhraseMapContainerView::RemoveMappingBox(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index < 0 || size_t(index) >= mBoxes.size()) {
    return;
  }
  // This reference keeps the box alive after it has left both the child list and mBoxes, so the
  // comparison with the current box still has an object to look at.
  const TPtr<TInstrumentPhraseMappingView> box = mBoxes[size_t(index)];
  RemoveChild(box.Get());
  mBoxes.erase(mBoxes.begin() + index);
  if (box.Get() == mpCurrentBox.Get()) {
    // Clears the current box on this side only; the map's selection is not written from here.
    SetCurrentBox(nullptr);
  }
  if (mKeyboardShown) {
    ClearPressedKeys();
  }
  Invalidate();
}

void TInstrumentPhraseMapContainerView::RebuildMappingBoxes() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Removes from the back, so no remaining box changes its index on the way.
  while (!mBoxes.empty()) {
    RemoveMappingBox(int(mBoxes.size()) - 1);
  }
  const TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  if (generator && generator->mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    const TDocumentList<TInstrumentPhraseMapping>& mappings = generator->PhraseMap().Mappings();
    for (int i = 0; i < mappings.Count(); ++i) {
      InsertMappingBox(mappings.At(i), i);
    }
  }
  // Fresh boxes know nothing of the former selection, so it is read back from the map.
  AdoptModelSelection();
}

void TInstrumentPhraseMapContainerView::LayoutBoxes(const TInstrumentPhraseMapInsertMarker* marker) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
    box->UpdateLayout(marker);
  }
}

void TInstrumentPhraseMapContainerView::UpdateBoxColours() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
    box->UpdateColours();
  }
}

// ---- following the instrument

void TInstrumentPhraseMapContainerView::AttachToGenerator() {
  TInstrumentPhraseGenerator* generator = PhraseGenerator();
  // A repeated call for the same generator keeps the boxes. Null passes through even if the old
  // pointer is null too, since a generator that has gone away leaves boxes that still have to be
  // cleared.
  if (generator == mpGenerator.Get() && generator) {
    return;
  }
  DetachFromGenerator();
  mpGenerator = generator;
  if (generator) {
    // Whatever is registered here must be removed in DetachFromGenerator, or a generator that is
    // no longer shown would go on changing this strip's boxes.
    generator->mPlaybackMode.AddDidChangeNotifier<&TStrip::FollowPlaybackMode>(this);
    generator->PhrasesChangedObservable().AddNotifier(this, &TStrip::OnPhrasesChanged);
    generator->Phrases().AddedObservable().AddNotifier(this, &TStrip::OnPhrasesChanged);
    generator->Phrases().RemovedObservable().AddNotifier(this, &TStrip::OnPhrasesChanged);
    generator->SelectedPhraseObservable().AddNotifier(this, &TStrip::OnPhrasesChanged);
    TInstrumentPhraseMap& map = generator->PhraseMap();
    map.SelectedMappingChangedObservable().AddDidChangeNotifier<&TStrip::FollowSelectedMapping>(this);
    map.Mappings().AddedObservable().AddNotifier(this, &TStrip::OnMappingInserted);
    map.Mappings().RemovedObservable().AddNotifier(this, &TStrip::OnMappingRemoved);
  }
  // Needs mpGenerator to be set already, as the boxes are built from its mode and its map.
  RebuildMappingBoxes();
  UpdateBoxColours();
  Invalidate();
}

void TInstrumentPhraseMapContainerView::DetachFromGenerator() {
  if (TInstrumentPhraseGenerator* old = mpGenerator.Get()) {
    old->mPlaybackMode.RemoveDidChangeNotifier<&TStrip::FollowPlaybackMode>(this);
    old->PhrasesChangedObservable().RemoveNotifier(this, &TStrip::OnPhrasesChanged);
    old->Phrases().AddedObservable().RemoveNotifier(this, &TStrip::OnPhrasesChanged);
    old->Phrases().RemovedObservable().RemoveNotifier(this, &TStrip::OnPhrasesChanged);
    old->SelectedPhraseObservable().RemoveNotifier(this, &TStrip::OnPhrasesChanged);
    TInstrumentPhraseMap& map = old->PhraseMap();
    map.SelectedMappingChangedObservable().RemoveDidChangeNotifier<&TStrip::FollowSelectedMapping>(this);
    map.Mappings().AddedObservable().RemoveNotifier(this, &TStrip::OnMappingInserted);
    map.Mappings().RemovedObservable().RemoveNotifier(this, &TStrip::OnMappingRemoved);
  }
  mpGenerator = nullptr;
  // The current box is cleared before the call below, which then finds no options and drops its
  // observers from the old ones.
  mpCurrentBox = nullptr;
  WatchCurrentOptions();
  // Removes the boxes directly instead of through RemoveMappingBox: the current box is already
  // cleared, and the caller that attaches anew repaints once at the end.
  while (!mBoxes.empty()) {
    RemoveChild(mBoxes.back().Get());
    mBoxes.pop_back();
  }
}

void TInstrumentPhraseMapContainerView::WatchCurrentOptions() {
  const TInstrumentPhraseMappingView* box = mpCurrentBox.Get();
  TInstrumentPhraseTriggerOptions* options = box && box->Mapping() ? &box->Mapping()->TriggerOptions() : nullptr;
  // The base note mark depends on two values of the current mapping's options, so only those are
  // observed. Unchanged options return early, which keeps the notifiers from being added twice.
  if (options == mpWatchedOptions.Get()) {
    return;
  }
  if (TInstrumentPhraseTriggerOptions* old = mpWatchedOptions.Get()) {
    old->mBaseNote.RemoveDidChangeNotifier<&TStrip::Invalidate>(this);
    old->mKeyTracking.RemoveDidChangeNotifier<&TStrip::Invalidate>(this);
  }
  mpWatchedOptions = options;
  if (options) {
    options->mBaseNote.AddDidChangeNotifier<&TStrip::Invalidate>(this);
    options->mKeyTracking.AddDidChangeNotifier<&TStrip::Invalidate>(this);
  }
}

void TInstrumentPhraseMapContainerView::FollowPlaybackMode() {
  RebuildMappingBoxes();
  Invalidate();
}

void TInstrumentPhraseMapContainerView::OnPhrasesChanged(TObservable*, int code) {
  // Phrases affect only the hint text, so a change matters only while there are no boxes.
  if (code == TObservable::kDidChange && mBoxes.empty()) {
    Invalidate();
  }
}

void TInstrumentPhraseMapContainerView::FollowSelectedMapping() {
  AdoptModelSelection();
  UpdateBoxColours();
}

void TInstrumentPhraseMapContainerView::OnMappingInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  const TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  // Other notification codes and senders that carry no list event are ignored. Outside keymap mode
  // the boxes stay empty, and FollowPlaybackMode rebuilds them all when that mode returns.
  if (code != TObservable::kDidChange || !event || !generator ||
      generator->mPlaybackMode.Value() != TInstrumentTypes::kPhrasePlaybackKeymap) {
    return;
  }
  if (auto* mapping = dynamic_cast<TInstrumentPhraseMapping*>(event->Node())) {
    InsertMappingBox(mapping, event->Index());
    UpdateBoxColours();
  }
}

void TInstrumentPhraseMapContainerView::OnMappingRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  const TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  if (code != TObservable::kDidChange || !event || !generator ||
      generator->mPlaybackMode.Value() != TInstrumentTypes::kPhrasePlaybackKeymap) {
    return;
  }
  // The event's index can be used directly, because mBoxes has the same order as the list the
  // mapping left.
  RemoveMappingBox(event->Index());
  UpdateBoxColours();
}

// ---- live state

void TInstrumentPhraseMapContainerView::ClearPressedKeys() { mPressedKeys.fill(0); }

void TInstrumentPhraseMapContainerView::OnNotePlayed(int note, int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int key = std::clamp(note, 0, kKeyCount - 1);
  // The velocity is stored in a byte, so it is limited to 255 first; a plain cast would turn 256
  // into 0, a released key.
  const uint8_t value = uint8_t(std::clamp(state, 0, 255));
  // A repeated state causes no repaint. While the strip or its keyboard is hidden nothing is
  // recorded at all.
  if (!IsVisibleInTree() || !mKeyboardShown || mPressedKeys[size_t(key)] == value) {
    return;
  }
  mPressedKeys[size_t(key)] = value;
  const TRectT<int> rect = AbsoluteRect();
  // Only the column of this key is repainted. The width is at least 1, so a very narrow strip
  // still refreshes something.
  InvalidateRect({rect.mX + KeyBegin(key), rect.mY, std::max(1, Width() / kKeyCount), rect.mHeight});
}

void TInstrumentPhraseMapContainerView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RefreshPlayPositions();
}

void TInstrumentPhraseMapContainerView::RefreshPlayPositions() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The vector is a member reused on each tick, so it is emptied before any early return can leave
  // old positions in it.
  mPlaySnapshot.clear();
  if (mBoxes.empty() || !IsVisibleInTree() || !mpSong) {
    return;
  }
  const TKorvaneInstrument* instrument = mpSong->SelectedInstrument();
  if (!instrument) {
    return;
  }
  const int index = mpSong->Instruments().IndexOf(instrument);
  if (gPhraseMapStripPlayPositionsQuery) {
    gPhraseMapStripPlayPositionsQuery(index, mPlaySnapshot);
  } else {
    PhraseMapStripDefaultPlayPositions(mPlayPositions, index, mPlaySnapshot);
  }
  // Passed on even when empty, so that boxes also learn that nothing is playing.
  ApplyPlayPositions(mPlaySnapshot);
}

void TInstrumentPhraseMapContainerView::ApplyPlayPositions(const std::vector<std::pair<int, int32_t>>& snapshot) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
    box->UpdatePlayPositions(snapshot);
  }
}

// ---- menu

std::vector<TPtr<TMenuEntry>> TInstrumentPhraseMapContainerView::ContextMenuEntries(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The entries may run after the strip is gone, so their actions hold it weakly and do nothing
  // when it cannot be found.
  const TWeakPtr<TStrip> self(this);
  const bool onBox = BoxAt(x, y) != nullptr;
  // The insert action runs later and without coordinates, so the point is kept here. On a box it
  // is -1, which makes that action do nothing.
  mStoredMenuPoint = onBox ? TPointT<int>{-1, -1} : TPointT<int>{x, y};
  std::vector<TPtr<TMenuEntry>> entries;
  entries.push_back(TMenuEntry::Named(
      u"Insert",
      [self] {
        if (TStrip* strip = self.Get(); strip && strip->mStoredMenuPoint.mX != -1) {
          strip->InsertMappingAt(strip->mStoredMenuPoint.mX, strip->mStoredMenuPoint.mY);
        }
      },
      false, !onBox));
  TPtr<TMenuEntry> duplicate = TMenuEntry::Named(u"Duplicate", [self] {
    if (TStrip* strip = self.Get()) {
      strip->DuplicateSelection(-1);
    }
  });
  duplicate->SetKeyBindingAction(&PhraseMapDuplicateKeyAction);
  entries.push_back(duplicate);
  TPtr<TMenuEntry> remove = TMenuEntry::Named(
      u"Delete",
      [self] {
        // Deleting is left to an installed callback; without one the entry has no effect.
        if (TStrip* strip = self.Get(); strip && strip->mDeleteSelection) {
          strip->mDeleteSelection();
        }
      },
      false, mpCurrentBox.Get() != nullptr);
  remove->SetKeyBindingAction(&PhraseMapDeleteKeyAction);
  entries.push_back(remove);
  // No key shown: the strip's own "Select All" keeps the model's selection.
  entries.push_back(TMenuEntry::Named(u"Select All", [self] {
    if (TStrip* strip = self.Get()) {
      strip->SelectAll();
    }
  }));
  return entries;
}

void TInstrumentPhraseMapContainerView::ShowContextMenu(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  new TContextMenu(this, ExpandProductPlaceholders(TString(u"Phrase Mappings")), ContextMenuEntries(x, y),
                   TPointT<int>{x, y}, true);
}

// ---- mouse

bool TInstrumentPhraseMapContainerView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMappingView* box = BoxAt(x, y);
  const bool shift = (modifiers & kMouseShift) != 0;
  if (!box) {
    return shift;
  }
  // Shift extends from the clicked box to the current one, which stays current, so the map's
  // selection need not change.
  if (shift && mpCurrentBox) {
    SelectRange(box, mpCurrentBox.Get());
    return true;
  }
  // A click on an unselected box drops the rest of the selection. On a box that is already
  // selected the group survives and only the current box moves.
  if (box->State() == 2) {
    SelectMapping(box->Mapping(), true);
  } else {
    box->SetState(0);
    if (box != mpCurrentBox.Get()) {
      SetCurrentBox(box);
    }
  }
  // After a click inside a group the former current box is still at 0. The map's change notice
  // comes back through AdoptModelSelection, which lowers it to 1.
  PublishSelection();
  return false;
}

bool TInstrumentPhraseMapContainerView::OnRightButtonDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return false;
}

bool TInstrumentPhraseMapContainerView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsReadOnly() || (modifiers & kMouseAutoRepeat) != 0) {
    return false;
  }
  // A click on an unselected box selects it first, so the menu's entries act on what was clicked.
  // A box within a group leaves the group as it is.
  if (TInstrumentPhraseMappingView* box = BoxAt(x, y); box && box->State() == 2) {
    SelectMapping(box->Mapping(), true);
  }
  ShowContextMenu(x, y);
  return true;
}

bool TInstrumentPhraseMapContainerView::OnLeftDoubleClick(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only an empty spot of an editable strip inserts a mapping, but the double click counts as
  // handled either way.
  if (!IsReadOnly() && !BoxAt(x, y)) {
    InsertMappingAt(x, y);
  }
  return true;
}

void TInstrumentPhraseMapContainerView::OnStateChanged(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int index = IndexOfBox(mpCurrentBox.Get());
  // While bit 0 of the state is set, the box that was current at the change serves as the fixed
  // end for MoveSelection. Any state without the bit, or without a current box, drops the anchor.
  mShiftAnchor = (state & 1) != 0 && index >= 0 ? index : -1;
}

// ---- drawing and layout

void TInstrumentPhraseMapContainerView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A width of 0 would divide by zero, so the former scale is kept. It is set before the boxes are
  // laid out again; 120 keys on 1200 px would give 0.1 keys per pixel.
  if (Width() > 0) {
    mpKeyScale->mTimePerPixel = double(float(kKeyCount) / float(Width()));
  }
  LayoutBoxes(nullptr);
  mpInsertMarker->SetSize(2, Height());
}

void TInstrumentPhraseMapContainerView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateBoxColours();
}

void TInstrumentPhraseMapContainerView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (Width() <= 0 || Height() <= 0) {
    return;
  }
  // The order is the stacking: keyboard at the back, then the hint, then the base note mark on
  // top.
  if (mKeyboardShown && mpGenerator) {
    DrawKeyboard(port);
  }
  if (mBoxes.empty()) {
    DrawHint(port);
  }
  DrawBaseNote(port);
}

void TInstrumentPhraseMapContainerView::DrawKeyboard(TSurface& port) const {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TColor grid = colours->mAutomation_Grid.Value();
  const TColor back = colours->mMain_Back.Value();
  const TColor selection = colours->mSelection_Back.Value();
  const TColor a = PhraseMapStripBlend(grid, back, 0.15f);
  const TColor b = PhraseMapStripBlend(grid, back, 0.35f);
  const auto sum = [](const TColor& c) { return int(c.mRed) + int(c.mGreen) + int(c.mBlue); };
  // Which of the two blends is darker depends on the skin's colours, so their channel sums decide.
  // Sums of 300 and 360, for instance, make the first the black keys' colour.
  const TColor dark = sum(a) <= sum(b) ? a : b;
  const TColor light = sum(a) <= sum(b) ? b : a;
  const TColor darkPressed = PhraseMapStripBlend(dark, selection, 0.35f);
  const TColor lightPressed = PhraseMapStripBlend(light, selection, 0.35f);
  const TColor line = PhraseMapStripBlend(dark, light, 0.75f);
  const TRectT<int> rect = AbsoluteRect();
  const int h = Height() - 2;
  // Black keys take about two thirds of the height: a strip 92 high has h = 90, and floor(58.5) +
  // 1 gives 59.
  const int blackHeight = int(std::floor(0.65 * h)) + 1;
  for (int k = 0; k < kKeyCount; ++k) {
    const int x0 = rect.mX + KeyBegin(k);
    const int x1 = rect.mX + KeyEnd(k);
    const int w = x1 - x0;
    const bool pressed = mPressedKeys[size_t(k)] != 0;
    if (PhraseMapStripIsWhiteKey(k)) {
      port.FillRect({x0, rect.mY + 1, w, h}, pressed ? lightPressed : light, 1.0f);
      // These two white keys are followed by another white one, so they need a line at their right
      // edge. Elsewhere the line is drawn below the black key between them.
      if (k % 12 == 4 || k % 12 == 11) {
        port.DrawVerticalLine({x1 - 1, rect.mY + 1}, h, line, 1.0f);
      }
    } else {
      port.FillRect({x0, rect.mY + 1, w, blackHeight}, pressed ? darkPressed : dark, 1.0f);
      // Below a black key the white neighbours meet, so the rest of its column is filled light in
      // two halves, with the dividing line at its middle.
      port.FillRect({x0, rect.mY + blackHeight, w / 2, h - blackHeight + 1}, light, 1.0f);
      port.FillRect({(x0 + x1) / 2, rect.mY + blackHeight, w / 2 + 1, h - blackHeight + 1}, light, 1.0f);
      port.DrawVerticalLine({(x0 + x1) / 2, rect.mY + blackHeight}, h - blackHeight, line, 1.0f);
    }
    // Labels the first key of each octave with the octave's number, so key 24 gets "2".
    if (k % 12 == 0) {
      char octave[8];
      std::snprintf(octave, sizeof(octave), "%d", k / 12);
      DrawTextInRect(port, {x0, rect.mY + h / 2, w, h / 2}, TString(octave), kTextAlignCentre, dark, 0);
    }
  }
}

void TInstrumentPhraseMapContainerView::DrawHint(TSurface& port) const {
  const TSkinColors* colours = TSkinColors::Instance();
  const TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  const TString text = HintText();
  if (!colours || !generator || text.IsEmpty()) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const int mode = generator->mPlaybackMode.Value();
  if (mode == TInstrumentTypes::kPhrasePlaybackSelective && generator->GetSelectedPhrase()) {
    TRectT<int> visible = rect;
    // Limits the plate to the part inside the clip rectangle, so the text is centred in what can
    // be seen when the strip is wider than its viewport.
    visible.Intersect(ClipRect());
    TSkin* skin = TSkin::Current();
    const float radius = skin ? skin->ScaledLength(2.0f, port) : 2.0f;
    port.FillRoundRect(visible, colours->mAutomation_Line_Fill.Value(), 1.0f, radius, radius, radius, radius);
    port.DrawRoundRect(visible, colours->mAutomation_Line_Edge.Value(), 1.0f, 1.0f, radius, radius, radius, radius);
    DrawTextInRect(port, visible, text, kTextAlignCentre, colours->mAutomation_Point.Value(), 0);
    return;
  }
  DrawTextWithShadow(port, rect, text, kTextAlignCentre, colours->mMain_Font.Value(), colours->mMain_Back.Value(), 0);
}

void TInstrumentPhraseMapContainerView::DrawBaseNote(TSurface& port) const {
  const int k = CurrentBaseNote();
  if (k < 0 || k >= kKeyCount) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const int x0 = KeyBegin(k);
  const int x1 = KeyEnd(k);
  const int h = Height() - 2;
  // Puts the dot at mid height of a white key and halfway down a black one. With a height of 92
  // that is 45 for white, and floor(59.8) / 2 = 29 for black.
  const int y = PhraseMapStripIsWhiteKey(k) ? h - h / 2 : int(std::floor(0.65 * Height())) / 2;
  port.FillCircle({float(rect.mX + x0 + (x1 - x0) / 2), float(rect.mY + y)}, 3.0f, TColor(0, 0, 0), 1.0f);
}
