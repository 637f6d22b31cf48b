#include "views/instrument/keyzones/SampleSplitMapContainerView.h"

#include "app/application/MenuEntry.h"
#include "app/application/TimerDispatcher.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteNames.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "views/browser/DroppedAudioFiles.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/files/FileHandler.h"
#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTopNote = 119;
constexpr int kTopVelocity = 127;

int Nearest(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

int Truncated(double value) { return static_cast<int>(std::trunc(value)); }

std::pair<int, int> Ordered(int first, int second) {
  return {std::min(first, second), std::max(first, second)};
}

TColor Blended(TColor colour, const TColor& towards, float amount) {
  colour.Blend(towards, amount);
  return colour;
}

TString NoteName(int note) { return NoteNumberToText(note, TRange<int>(0, kTopNote), 120); }

TString HexVelocity(int velocity) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  const int value = std::clamp(velocity, 0, 255);
  const char16_t text[] = {kDigits[value / 16], kDigits[value % 16], 0};
  return TString(text);
}

void DefaultPlayingNotes(const TDoor<TEnginePlayPositions>& playPositions, int instrument,
                         std::vector<std::pair<int, int>>& notes) {
  notes.clear();
  const TEnginePlayPositions* engine = playPositions.Open();
  if (!engine) {
    return;
  }
  std::vector<TEnginePlayPositions::TPlayingNote> playing;
  engine->PlayingNotesOfInstrument(instrument, playing);
  for (const TEnginePlayPositions::TPlayingNote& entry : playing) {
    notes.emplace_back(entry.mNote, entry.mVelocity);
  }
}

// Null: the editor's own door.
TSampleSplitMapContainerView::TPlayingNotesQuery gPlayingNotesQuery = nullptr;
TSampleSplitMapContainerView::TEscapeHeldQuery gEscapeHeldQuery = &TWindow::IsEscapeKeyDown;

void AbortRunningLoad() {
  if (TFileHandler* files = TFileHandler::Instance(); files && files->IsLoadingSample()) {
    files->AbortSampleLoading();
  }
}

void SetZone(TSampleSplitMapping& mapping, int low, int high, int baseNote) {
  mapping.SetNoteRange(TRange<int>(low, high));
  mapping.SetVelocityRange(TRange<int>(0, kTopVelocity));
  mapping.mBaseNote = baseNote;
}

}  // namespace

// ---- TMappingView

TSampleSplitMapContainerView::TMappingView::TMappingView(TSampleSplitMapContainerView* owner,
                                                         TSampleSplitMapping* mapping, bool resizable)
    : TDragBoxView(owner), mpMapping(mapping), mpSample(mapping->GetSample()), mpOwner(owner) {
  SetResizable(resizable);
  ReadColors();
  SetLabel(mapping->GetDisplayName());
  mapping->NoteRangeChanged().AddNotifier(this, &TMappingView::OnRangeChanged);
  mapping->VelocityRangeChanged().AddNotifier(this, &TMappingView::OnRangeChanged);
  if (TSample* sample = mpSample.Get()) {
    sample->mName.AddNotifier(this, &TMappingView::OnNameChanged);
  }
  Layout();
}

TSampleSplitMapContainerView::TMappingView::~TMappingView() {
  mpMapping->NoteRangeChanged().RemoveNotifier(this, &TMappingView::OnRangeChanged);
  mpMapping->VelocityRangeChanged().RemoveNotifier(this, &TMappingView::OnRangeChanged);
  if (TSample* sample = mpSample.Get()) {
    sample->mName.RemoveNotifier(this, &TMappingView::OnNameChanged);
  }
}

void TSampleSplitMapContainerView::TMappingView::OnCaptureReleased(int x, int y, int modifiers) {
  TDragBoxView::OnCaptureReleased(x, y, modifiers);
  mSnapshot.mTakingPart = false;
}

TString TSampleSplitMapContainerView::TMappingView::TooltipText() const {
  const TSampleSplitMapping& mapping = *mpMapping;
  TString text(u"Sample: ");
  text += mapping.GetDisplayName();
  text += TString(u"\nBase Note: ");
  text += NoteName(mapping.mBaseNote.Value());
  text += TString(u"\nNote Range: (");
  text += NoteName(mapping.mNoteStart.Value());
  text += TString(u" to ");
  text += NoteName(mapping.mNoteEnd.Value());
  text += TString(u")\nVelocity Range: (");
  text += HexVelocity(mapping.mVelocityStart.Value());
  text += TString(u" to ");
  text += HexVelocity(mapping.mVelocityEnd.Value());
  text += TString(u")");
  return ExpandProductPlaceholders(text);
}

void TSampleSplitMapContainerView::TMappingView::OnSkinChanged() {
  ReadColors();
  Invalidate();
}

void TSampleSplitMapContainerView::TMappingView::ReadColors() {
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    mBodyColor = colours->mAutomation_Line_Fill.Value();
    mFrameColor = colours->mAutomation_Line_Edge.Value();
    mLabelColor = colours->mAutomation_Point.Value();
    mHandleColor = colours->mAutomation_Point.Value();
  }
}

void TSampleSplitMapContainerView::TMappingView::SetResizable(bool resizable) {
  // A box that cannot be edited is drawn and hit as the disabled drag box: faint, no handles.
  SetEnabled(resizable);
}

std::pair<int, int> TSampleSplitMapContainerView::TMappingView::NoteRange() const {
  return Ordered(mpMapping->mNoteStart.Value(), mpMapping->mNoteEnd.Value());
}

std::pair<int, int> TSampleSplitMapContainerView::TMappingView::VelocityRange() const {
  return Ordered(mpMapping->mVelocityStart.Value(), mpMapping->mVelocityEnd.Value());
}

void TSampleSplitMapContainerView::TMappingView::Layout() {
  const TSampleSplitMapContainerView* owner = mpOwner.Get();
  if (!owner) {
    return;
  }
  const auto [low, high] = NoteRange();
  const auto [velocityLow, velocityHigh] = VelocityRange();
  const TRectT<int> rect = owner->ZoneRect(low, high, velocityLow, velocityHigh);
  SetPosition(rect.mX, rect.mY);
  SetSize(rect.mWidth, rect.mHeight);
}

void TSampleSplitMapContainerView::TMappingView::OnRangeChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    Layout();
  }
}

void TSampleSplitMapContainerView::TMappingView::OnNameChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    SetLabel(mpMapping->GetDisplayName());
  }
}

// ---- TSampleSplitMapContainerView: set-up

void TSampleSplitMapContainerView::SetPlayingNotesQuery(TPlayingNotesQuery query) {
  gPlayingNotesQuery = query;
}

void TSampleSplitMapContainerView::SetEscapeHeldQuery(TEscapeHeldQuery query) {
  gEscapeHeldQuery = query ? query : &TWindow::IsEscapeKeyDown;
}

TSampleSplitMapContainerView::TSampleSplitMapContainerView(TScrollableContentView* content,
                                                           TSampleSplitMapPage* page, TKorvaneSong* song,
                                                           const TDoor<TEnginePlayPositions>& playPositions)
    : mpVelocities(new TVelocityPixelTimeConverter()),
      mpNotes(new TNotePixelTimeConverter()),
      mpContent(content),
      mpPage(page),
      mpSong(song),
      mPlayPositions(playPositions) {
  mPlayingVelocities.fill(-1);
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().AddNotifier(
        this, &TSampleSplitMapContainerView::OnSelectedInstrumentChanged);
  }
  if (TSampleSplitMapPage* page = Page()) {
    page->NotSlicedObservable().AddNotifier(this, &TSampleSplitMapContainerView::OnNotSlicedChanged);
    page->ShownLayerObservable().AddNotifier(this, &TSampleSplitMapContainerView::OnShownLayerChanged);
  }
  AttachToMap();
  Rebuild();
}

TSampleSplitMapContainerView::~TSampleSplitMapContainerView() {
  StopAutoScroll();
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().RemoveNotifier(
        this, &TSampleSplitMapContainerView::OnSelectedInstrumentChanged);
  }
  DetachFromPage();
  if (TSampleSplitMap* map = mpWatchedMap.Get()) {
    map->NoteOnKeyzonesChanged().RemoveNotifier(this, &TSampleSplitMapContainerView::OnNoteOnKeyzonesChanged);
    map->NoteOffKeyzonesChanged().RemoveNotifier(this,
                                                 &TSampleSplitMapContainerView::OnNoteOffKeyzonesChanged);
  }
}

TSampleSplitMapPage* TSampleSplitMapContainerView::Page() const { return mpPage.Get(); }

void TSampleSplitMapContainerView::DetachFromPage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleSplitMapPage* page = Page()) {
    page->NotSlicedObservable().RemoveNotifier(this, &TSampleSplitMapContainerView::OnNotSlicedChanged);
    page->ShownLayerObservable().RemoveNotifier(this, &TSampleSplitMapContainerView::OnShownLayerChanged);
  }
  mpPage = TSampleSplitMapPageRef();
}

bool TSampleSplitMapContainerView::IsSliced() const {
  const TSampleSplitMapPage* page = Page();
  return page && !page->IsNotSliced();
}

int TSampleSplitMapContainerView::ShownLayer() const {
  const TSampleSplitMapPage* page = Page();
  return page ? page->ShownLayer() : TInstrumentTypes::kSampleSplitNoteOnLayer;
}

TSampleSplitMap* TSampleSplitMapContainerView::ShownMap() const {
  const TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  return instrument ? &instrument->SampleGenerator().SplitMap() : nullptr;
}

std::vector<TSampleSplitMapping*> TSampleSplitMapContainerView::ShownMappings() const {
  std::vector<TSampleSplitMapping*> mappings;
  if (const TSampleSplitMap* map = ShownMap()) {
    const auto& list = ShownLayer() == TInstrumentTypes::kSampleSplitNoteOffLayer ? map->NoteOffKeyzones()
                                                                                  : map->NoteOnKeyzones();
    for (const TPtr<TSampleSplitMapping>& mapping : list) {
      mappings.push_back(mapping.Get());
    }
  }
  return mappings;
}

void TSampleSplitMapContainerView::AttachToMap() {
  TSampleSplitMap* map = ShownMap();
  if (map == mpWatchedMap.Get()) {
    return;
  }
  if (TSampleSplitMap* old = mpWatchedMap.Get()) {
    old->NoteOnKeyzonesChanged().RemoveNotifier(this, &TSampleSplitMapContainerView::OnNoteOnKeyzonesChanged);
    old->NoteOffKeyzonesChanged().RemoveNotifier(this,
                                                 &TSampleSplitMapContainerView::OnNoteOffKeyzonesChanged);
  }
  mpWatchedMap = map;
  if (map) {
    map->NoteOnKeyzonesChanged().AddNotifier(this, &TSampleSplitMapContainerView::OnNoteOnKeyzonesChanged);
    map->NoteOffKeyzonesChanged().AddNotifier(this, &TSampleSplitMapContainerView::OnNoteOffKeyzonesChanged);
  }
}

void TSampleSplitMapContainerView::Rebuild() {
  const TPtr<TSampleSplitMapping> active = ActiveMapping();
  std::vector<TPtr<TSampleSplitMapping>> selected;
  for (TSampleSplitMapping* mapping : SelectedMappings()) {
    selected.emplace_back(mapping);
  }
  const bool hadViews = !mMappingViews.empty();
  mSelectionChanged.Notify(TObservable::kWillChange);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    RemoveChild(view.Get());
  }
  mMappingViews.clear();
  TMappingView* restoredActive = nullptr;
  const bool resizable = !IsSliced();
  for (TSampleSplitMapping* mapping : ShownMappings()) {
    const TPtr<TMappingView> view(new TMappingView(this, mapping, resizable));
    mMappingViews.push_back(view);
    InsertChild(view.Get(), ChildCount());
    const bool isSelected =
        std::any_of(selected.begin(), selected.end(),
                    [mapping](const TPtr<TSampleSplitMapping>& entry) { return entry.Get() == mapping; });
    if (mapping == active.Get()) {
      view->SetState(0);
      restoredActive = view.Get();
    } else {
      view->SetState(isSelected ? 1 : 2);
    }
  }
  if (restoredActive != mpActiveView.Get()) {
    SetActiveView(restoredActive);
  }
  if (mpAnchorView.Get() == nullptr) {
    mpAnchorView = restoredActive;
  }
  BringToFront(restoredActive);
  mSelectionChanged.Notify(TObservable::kDidChange);
  if (hadViews != !mMappingViews.empty()) {
    Invalidate();
  }
}

void TSampleSplitMapContainerView::OnSelectedInstrumentChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    AttachToMap();
    Rebuild();
  }
}

void TSampleSplitMapContainerView::OnNotSlicedChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const bool resizable = !IsSliced();
  for (const TPtr<TMappingView>& view : mMappingViews) {
    view->SetResizable(resizable);
  }
  Invalidate();
}

void TSampleSplitMapContainerView::OnShownLayerChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    Rebuild();
  }
}

void TSampleSplitMapContainerView::OnNoteOnKeyzonesChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && ShownLayer() != TInstrumentTypes::kSampleSplitNoteOffLayer) {
    Rebuild();
  }
}

void TSampleSplitMapContainerView::OnNoteOffKeyzonesChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && ShownLayer() == TInstrumentTypes::kSampleSplitNoteOffLayer) {
    Rebuild();
  }
}

void TSampleSplitMapContainerView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (Width() <= 0 || Height() <= 0) {
    return;
  }
  mpVelocities->mTimePerPixel = 128.0 / double(Height());
  mpNotes->mTimePerPixel = double(kNoteCount) / double(Width());
  for (const TPtr<TMappingView>& view : mMappingViews) {
    view->Layout();
  }
}

// ---- geometry

TRectT<int> TSampleSplitMapContainerView::ZoneRect(int noteLow, int noteHigh, int velocityLow,
                                                   int velocityHigh) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  const int height = Height();
  const int x = Nearest(noteLow / n);
  const int y = height - Nearest((velocityHigh + 1) / v);
  const int width = std::max(Nearest((noteHigh + 1) / n) - x, 3);
  const int zoneHeight = std::max(height - Nearest(velocityLow / v) - y, 3);
  return {x, y, width, zoneHeight};
}

int TSampleSplitMapContainerView::NoteAt(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Truncated((x - AbsolutePosition().mX) * mpNotes->mTimePerPixel);
}

int TSampleSplitMapContainerView::VelocityAt(int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return kTopVelocity - Truncated((y - AbsolutePosition().mY) * mpVelocities->mTimePerPixel);
}

TPointT<int> TSampleSplitMapContainerView::ContentOffset() const {
  const TScrollableContentView* content = mpContent.Get();
  return content ? TPointT<int>{-content->Position().mX, -content->Position().mY} : TPointT<int>{0, 0};
}

// ---- selection

TSampleSplitMapping* TSampleSplitMapContainerView::ActiveMapping() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TMappingView* view = mpActiveView.Get();
  return view ? view->Mapping() : nullptr;
}

TSampleSplitMapContainerView::TMappingView* TSampleSplitMapContainerView::ViewOf(
    const TSampleSplitMapping* mapping) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    if (view->Mapping() == mapping) {
      return view.Get();
    }
  }
  return nullptr;
}

TSampleSplitMapContainerView::TMappingView* TSampleSplitMapContainerView::MappingViewAt(int x, int y) const {
  for (const TPtr<TView>& child : Children()) {
    auto* view = dynamic_cast<TMappingView*>(child.Get());
    if (view && view->IsVisible() && view->AbsoluteRect().ContainsPoint({x, y})) {
      return view;
    }
  }
  return nullptr;
}

void TSampleSplitMapContainerView::BringToFront(TMappingView* view) {
  if (view && ChildCount() > 0 && ChildAt(ChildCount() - 1) != view) {
    const TPtr<TMappingView> keep = view;
    RemoveChild(view);
    InsertChild(view, ChildCount());
  }
}

void TSampleSplitMapContainerView::SetActiveView(TMappingView* view) {
  if (view == mpActiveView.Get()) {
    return;
  }
  mActiveChanged.Notify(TObservable::kWillChange);
  mpActiveView = view;
  mActiveChanged.Notify(TObservable::kDidChange);
}

void TSampleSplitMapContainerView::SelectMapping(TSampleSplitMapping* mapping, bool exclusive) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSelectionChanged.Notify(TObservable::kWillChange);
  TMappingView* view = ViewOf(mapping);
  if (!view) {
    if (exclusive) {
      SetActiveView(nullptr);
      mpAnchorView = nullptr;
      for (const TPtr<TMappingView>& other : mMappingViews) {
        other->SetState(2);
      }
    }
    mSelectionChanged.Notify(TObservable::kDidChange);
    return;
  }
  view->SetState(0);
  for (const TPtr<TMappingView>& other : mMappingViews) {
    if (other.Get() != view && (exclusive ? other->State() != 2 : other->State() == 0)) {
      other->SetState(exclusive ? 2 : 1);
    }
  }
  SetActiveView(view);
  mpAnchorView = view;
  BringToFront(view);
  mSelectionChanged.Notify(TObservable::kDidChange);
}

void TSampleSplitMapContainerView::SelectMappingRange(TSampleSplitMapping* mapping,
                                                      TSampleSplitMapping* target) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mapping == target) {
    SelectMapping(target, true);
    return;
  }
  TMappingView* first = ViewOf(mapping);
  TMappingView* last = ViewOf(target);
  if (!first || !last) {
    return;
  }
  mSelectionChanged.Notify(TObservable::kWillChange);
  const auto [firstLow, firstHigh] = first->NoteRange();
  const auto [lastLow, lastHigh] = last->NoteRange();
  const auto [firstVelocityLow, firstVelocityHigh] = first->VelocityRange();
  const auto [lastVelocityLow, lastVelocityHigh] = last->VelocityRange();
  const int low = std::min(firstLow, lastLow);
  const int high = std::max(firstHigh, lastHigh);
  const int velocityLow = std::min(firstVelocityLow, lastVelocityLow);
  const int velocityHigh = std::max(firstVelocityHigh, lastVelocityHigh);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    const auto [noteLow, noteHigh] = view->NoteRange();
    const auto [zoneVelocityLow, zoneVelocityHigh] = view->VelocityRange();
    const bool inside = noteLow <= high && noteHigh >= low && zoneVelocityLow <= velocityHigh &&
                        zoneVelocityHigh >= velocityLow;
    view->SetState(inside ? 1 : 2);
  }
  last->SetState(0);
  SetActiveView(last);
  BringToFront(last);
  mSelectionChanged.Notify(TObservable::kDidChange);
}

void TSampleSplitMapContainerView::ToggleMapping(TSampleSplitMapping* mapping) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMappingView* view = ViewOf(mapping);
  if (!view) {
    return;
  }
  mSelectionChanged.Notify(TObservable::kWillChange);
  if (view->State() == 2) {
    for (const TPtr<TMappingView>& other : mMappingViews) {
      if (other->State() == 0) {
        other->SetState(1);
      }
    }
    view->SetState(0);
    SetActiveView(view);
  } else {
    if (view == mpActiveView.Get()) {
      SetActiveView(nullptr);
    }
    view->SetState(2);
  }
  if (!mpActiveView.Get()) {
    for (const TPtr<TMappingView>& other : mMappingViews) {
      if (other->State() == 1) {
        other->SetState(0);
        SetActiveView(other.Get());
        break;
      }
    }
  }
  BringToFront(mpActiveView.Get());
  mSelectionChanged.Notify(TObservable::kDidChange);
}

void TSampleSplitMapContainerView::SelectMappings(const std::vector<TSampleSplitMapping*>& mappings) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSelectionChanged.Notify(TObservable::kWillChange);
  TMappingView* active = mpActiveView.Get();
  bool activeListed = false;
  for (const TPtr<TMappingView>& view : mMappingViews) {
    const bool listed = std::find(mappings.begin(), mappings.end(), view->Mapping()) != mappings.end();
    if (view.Get() == active) {
      activeListed = listed;
      if (!listed) {
        view->SetState(2);
      }
      continue;
    }
    view->SetState(listed ? 1 : 2);
  }
  if (!activeListed) {
    if (mappings.empty()) {
      SelectMapping(nullptr, true);
    } else {
      SelectMapping(mappings.back(), false);
    }
  }
  mSelectionChanged.Notify(TObservable::kDidChange);
}

void TSampleSplitMapContainerView::SelectAllMappings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsSliced()) {
    return;
  }
  mSelectionChanged.Notify(TObservable::kWillChange);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    if (view->State() == 2) {
      view->SetState(1);
    }
  }
  mSelectionChanged.Notify(TObservable::kDidChange);
}

std::vector<TSampleSplitMapping*> TSampleSplitMapContainerView::SelectedMappings() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TSampleSplitMapping*> mappings;
  for (const TPtr<TMappingView>& view : mMappingViews) {
    if (view->State() != 2) {
      mappings.push_back(view->Mapping());
    }
  }
  return mappings;
}

void TSampleSplitMapContainerView::SelectNeighbourMapping(int direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const std::vector<TSampleSplitMapping*> candidates = ShownMappings();
  if (candidates.empty()) {
    return;
  }
  const TMappingView* active = mpActiveView.Get();
  const std::pair<int, int> notes = active ? active->NoteRange() : std::pair<int, int>{0, 0};
  const int velocityLow = active ? active->VelocityRange().first : 0;
  TSampleSplitMapping* result = nullptr;
  int best = 0;
  for (TSampleSplitMapping* mapping : candidates) {
    const auto [low, high] = Ordered(mapping->mNoteStart.Value(), mapping->mNoteEnd.Value());
    const int zoneVelocityLow = std::min(mapping->mVelocityStart.Value(), mapping->mVelocityEnd.Value());
    const bool overlaps = low <= notes.second && high >= notes.first;
    bool candidate = true;
    int key = 0;
    bool smallestWins = true;
    switch (direction) {
      case 0:
        candidate = !active || (overlaps && zoneVelocityLow > velocityLow);
        key = zoneVelocityLow;
        break;
      case 1:
        candidate = !active || (overlaps && zoneVelocityLow < velocityLow);
        key = zoneVelocityLow;
        smallestWins = false;
        break;
      case 2:
        candidate = !active || low < notes.first;
        key = low;
        smallestWins = false;
        break;
      default:
        candidate = !active || low > notes.first;
        key = low;
        break;
    }
    // Ties keep the earlier mapping of the list.
    if (candidate && (!result || (smallestWins ? key < best : key > best))) {
      result = mapping;
      best = key;
    }
  }
  if (!result) {
    return;
  }
  const TMappingView* anchor = mpAnchorView.Get();
  if ((CurrentModifierState() & TKeyboardKey::kShiftModifier) != 0 && anchor) {
    SelectMappingRange(anchor->Mapping(), result);
  } else {
    SelectMapping(result, true);
  }
}

void TSampleSplitMapContainerView::DeleteSelectedMappings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator =
      mpSong && mpSong->SelectedInstrument() ? &mpSong->SelectedInstrument()->SampleGenerator() : nullptr;
  if (IsSliced() || !generator) {
    return;
  }
  std::vector<TWeakPtr<TSampleSplitMapping>> doomed;
  int first = -1;
  for (size_t index = 0; index < mMappingViews.size(); ++index) {
    if (mMappingViews[index]->State() != 2) {
      if (first < 0) {
        first = int(index);
      }
      doomed.emplace_back(mMappingViews[index]->Mapping());
    }
  }
  if (doomed.empty()) {
    return;
  }
  {
    const TManeuverScope step(mpSong.Get());
    for (const TWeakPtr<TSampleSplitMapping>& entry : doomed) {
      const TSampleSplitMapping* mapping = entry.Get();
      const TSample* sample = mapping ? mapping->GetSample() : nullptr;
      const int index = sample ? generator->Samples().IndexOf(sample) : -1;
      if (index >= 0) {
        generator->DeleteSample(index, true, true);
      }
    }
  }
  const std::vector<TSampleSplitMapping*> left = ShownMappings();
  if (!left.empty()) {
    SelectMapping(left[size_t(std::min(int(left.size()) - 1, std::max(first, 0)))], true);
  }
}

// ---- press routing and clicks

bool TSampleSplitMapContainerView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TMappingView* active = mpActiveView.Get();
  return IsSliced() || !active || !active->IsResizable() || active->ZoneAt(x, y) == TDragBoxView::kNoZone;
}

void TSampleSplitMapContainerView::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCaptureContentOffset = ContentOffset();
  mDragPressPoint = {x, y};
  if (!IsSliced() && !(modifiers & kMouseRightHeld) && !MappingViewAt(x, y)) {
    const TRectT<int> rect = AbsoluteRect();
    mRubberBandStart = {std::clamp(x, rect.mX, rect.mX + std::max(rect.mWidth - 1, 0)),
                        std::clamp(y, rect.mY, rect.mY + std::max(rect.mHeight - 1, 0))};
    mRubberBandActive = true;
    UpdateRubberBand(x, y);
    StartAutoScroll();
  }
}

void TSampleSplitMapContainerView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRubberBandActive) {
    InvalidateRect(RubberBandRect());
    mRubberBandActive = false;
  }
  StopAutoScroll();
}

bool TSampleSplitMapContainerView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragPressPoint = {x, y};
  if (HasMouseCapture()) {
    return true;
  }
  return (modifiers & (kMouseControl | kMouseShift)) != 0;
}

bool TSampleSplitMapContainerView::OnRightButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragPressPoint = {x, y};
  return HasMouseCapture();
}

bool TSampleSplitMapContainerView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLastPointer = {x, y};
  if (!mRubberBandActive && !(modifiers & kMouseRightHeld) && IsDragGesture(x, y)) {
    const TRectT<int> rect = AbsoluteRect();
    mRubberBandStart = {std::clamp(mDragPressPoint.mX, rect.mX, rect.mX + std::max(rect.mWidth - 1, 0)),
                        std::clamp(mDragPressPoint.mY, rect.mY, rect.mY + std::max(rect.mHeight - 1, 0))};
    mRubberBandActive = true;
    StartAutoScroll();
  }
  if (mRubberBandActive) {
    UpdateRubberBand(x, y);
  }
  return true;
}

bool TSampleSplitMapContainerView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRubberBandActive) {
    return false;
  }
  if (modifiers & kMouseAutoRepeat) {
    return true;
  }
  TMappingView* view = MappingViewAt(x, y);
  if (!view) {
    return HasMouseCapture();
  }
  TSampleSplitMapping* mapping = view->Mapping();
  if ((modifiers & kMouseShift) && mpActiveView.Get()) {
    SelectMappingRange(mapping, ActiveMapping());
  } else if (modifiers & kMouseControl) {
    ToggleMapping(mapping);
  } else {
    SelectMapping(mapping, true);
  }
  return true;
}

bool TSampleSplitMapContainerView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRubberBandActive) {
    return false;
  }
  if (TMappingView* view = MappingViewAt(x, y)) {
    SelectMapping(view->Mapping(), true);
    ShowWaveformEditorTab();
  }
  return true;
}

bool TSampleSplitMapContainerView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRubberBandActive) {
    return false;
  }
  if (modifiers & kMouseAutoRepeat) {
    return true;
  }
  if (TMappingView* view = MappingViewAt(x, y); view && view->State() == 2) {
    SelectMapping(view->Mapping(), true);
  }
  if (!IsSliced()) {
    OpenContextMenu(x, y);
  }
  return true;
}

// ---- rubber band

TRectT<int> TSampleSplitMapContainerView::RubberBandRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> offset = ContentOffset();
  const int startX = mRubberBandStart.mX - (offset.mX - mCaptureContentOffset.mX);
  const int startY = mRubberBandStart.mY - (offset.mY - mCaptureContentOffset.mY);
  const int width = std::abs(mRubberBandCurrent.mX - startX);
  const int height = std::abs(mRubberBandCurrent.mY - startY);
  return {std::min(mRubberBandCurrent.mX, startX), std::min(mRubberBandCurrent.mY, startY),
          width < 2 ? 1 : width, height < 2 ? 1 : height};
}

void TSampleSplitMapContainerView::UpdateRubberBand(int x, int y) {
  const TRectT<int> rect = AbsoluteRect();
  InvalidateRect(RubberBandRect());
  mRubberBandCurrent = {std::clamp(x, rect.mX, rect.mX + std::max(rect.mWidth - 1, 0)),
                        std::clamp(y, rect.mY, rect.mY + std::max(rect.mHeight - 1, 0))};
  const TRectT<int> band = RubberBandRect();
  InvalidateRect(band);
  mSelectionChanged.Notify(TObservable::kWillChange);
  TMappingView* under = MappingViewAt(mRubberBandCurrent.mX, mRubberBandCurrent.mY);
  if (under) {
    SelectMapping(under->Mapping(), true);
  }
  TMappingView* lastIntersecting = nullptr;
  for (const TPtr<TMappingView>& view : mMappingViews) {
    if (view.Get() == under) {
      continue;
    }
    if (view->AbsoluteRect().Intersects(band)) {
      if (view->State() == 2) {
        view->SetState(1);
      }
      lastIntersecting = view.Get();
    } else {
      view->SetState(2);
      if (view.Get() == mpActiveView.Get()) {
        SetActiveView(nullptr);
        mpAnchorView = nullptr;
      }
    }
  }
  if (!mpActiveView.Get() && lastIntersecting) {
    lastIntersecting->SetState(0);
    SetActiveView(lastIntersecting);
    BringToFront(lastIntersecting);
  }
  mSelectionChanged.Notify(TObservable::kDidChange);
}

// ---- zone drags

void TSampleSplitMapContainerView::BeginGesture() {
  if (mpSong && !mpSong->IsManeuverOpen()) {
    mpSong->BeginManeuver(this);
    mOwnsManeuver = true;
  }
  if (mpSong) {
    mpSong->SetManeuverName(ExpandProductPlaceholders(TString(u"Update Sample Mapping")), 0.0f);
  }
}

void TSampleSplitMapContainerView::EndGesture() {
  if (mOwnsManeuver && mpSong && mpSong->IsManeuverOpen() && mpSong->ManeuverOwnerToken() == this) {
    mpSong->EndManeuver();
  }
  mOwnsManeuver = false;
}

void TSampleSplitMapContainerView::OnBoxDragStarted(TDragBoxView* box, int zone) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* dragged = dynamic_cast<TMappingView*>(box);
  if (!dragged || IsSliced()) {
    return;
  }
  BeginGesture();
  mCaptureContentOffset = ContentOffset();
  mDragPressPoint = box->LastPressPosition();
  mpDraggedView = dragged;
  for (const TPtr<TMappingView>& view : mMappingViews) {
    TMappingView::TSnapshot& snapshot = view->mSnapshot;
    snapshot.mTakingPart = view->State() != 2;
    if (snapshot.mTakingPart) {
      const TSampleSplitMapping& mapping = *view->Mapping();
      snapshot.mBaseNote = mapping.mBaseNote.Value();
      std::tie(snapshot.mNoteLow, snapshot.mNoteHigh) = view->NoteRange();
      std::tie(snapshot.mVelocityLow, snapshot.mVelocityHigh) = view->VelocityRange();
    }
  }
  StartAutoScroll();
}

void TSampleSplitMapContainerView::OnBoxDragged(TDragBoxView* box, int zone, int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* dragged = dynamic_cast<TMappingView*>(box);
  if (dragged && dragged == mpDraggedView.Get()) {
    mLastPointer = {x, y};
    DragZones(*dragged, zone, x, y);
  }
}

void TSampleSplitMapContainerView::OnBoxReleased(TDragBoxView* box) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (box == mpDraggedView.Get()) {
    mpDraggedView = nullptr;
    StopAutoScroll();
    EndGesture();
  }
}

void TSampleSplitMapContainerView::DragZones(TMappingView& box, int zone, int x, int y) {
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  if (zone == TDragBoxView::kBodyZone) {
    const TPointT<int> offset = ContentOffset();
    const int dx = x - mDragPressPoint.mX + (offset.mX - mCaptureContentOffset.mX);
    const int dy = y - mDragPressPoint.mY + (offset.mY - mCaptureContentOffset.mY);
    const int t = Truncated(dx * n);
    const int o = -Truncated(dy * v);
    for (const TPtr<TMappingView>& view : mMappingViews) {
      const TMappingView::TSnapshot& snapshot = view->mSnapshot;
      if (view->State() == 2 || !snapshot.mTakingPart) {
        continue;
      }
      TSampleSplitMapping& mapping = *view->Mapping();
      if (snapshot.mBaseNote >= snapshot.mNoteLow && snapshot.mBaseNote <= snapshot.mNoteHigh) {
        mapping.mBaseNote = std::clamp(snapshot.mBaseNote + t, 0, kTopNote);
      }
      const TRange<int> notes(std::clamp(snapshot.mNoteLow + t, 0, kTopNote),
                              std::clamp(snapshot.mNoteHigh + t, 0, kTopNote));
      if (notes.Min() != view->NoteRange().first || notes.Max() != view->NoteRange().second) {
        mapping.SetNoteRange(notes);
      }
      // Zones over every velocity keep it while the selection moves up or down.
      if (snapshot.mVelocityLow != 0 || snapshot.mVelocityHigh != kTopVelocity) {
        const TRange<int> velocities(std::clamp(snapshot.mVelocityLow + o, 0, kTopVelocity),
                                     std::clamp(snapshot.mVelocityHigh + o, 0, kTopVelocity));
        if (velocities.Min() != view->VelocityRange().first ||
            velocities.Max() != view->VelocityRange().second) {
          mapping.SetVelocityRange(velocities);
        }
      }
    }
    return;
  }
  const auto [low, high] = box.NoteRange();
  const auto [velocityLow, velocityHigh] = box.VelocityRange();
  const int p = NoteAt(x);
  const int q = VelocityAt(y);
  int newLow = low;
  int newHigh = high;
  int newVelocityLow = velocityLow;
  int newVelocityHigh = velocityHigh;
  switch (zone) {
    case TDragBoxView::kLeftEdgeZone:
      newLow = std::min(std::clamp(p, 0, kTopNote), high);
      break;
    // The right edge follows the note boundary left of the pointer's column.
    case TDragBoxView::kRightEdgeZone:
      newHigh = std::max(low, std::clamp(p - 1, 0, kTopNote));
      break;
    case TDragBoxView::kTopEdgeZone:
      newVelocityHigh = std::max(velocityLow, std::clamp(q, 0, kTopVelocity));
      break;
    case TDragBoxView::kBottomEdgeZone:
      newVelocityLow = std::min(std::clamp(q, 0, kTopVelocity), velocityHigh);
      break;
    default:
      return;
  }
  const auto apply = [](TMappingView& view, int lowDelta, int highDelta, int velocityLowDelta,
                        int velocityHighDelta) {
    const auto [zoneLow, zoneHigh] = view.NoteRange();
    const auto [zoneVelocityLow, zoneVelocityHigh] = view.VelocityRange();
    const int nextLow = std::min(std::clamp(zoneLow + lowDelta, 0, kTopNote), zoneHigh);
    const int nextHigh = std::max(std::clamp(zoneHigh + highDelta, 0, kTopNote), zoneLow);
    const int nextVelocityLow =
        std::min(std::clamp(zoneVelocityLow + velocityLowDelta, 0, kTopVelocity), zoneVelocityHigh);
    const int nextVelocityHigh =
        std::max(std::clamp(zoneVelocityHigh + velocityHighDelta, 0, kTopVelocity), zoneVelocityLow);
    TSampleSplitMapping& mapping = *view.Mapping();
    if (nextLow != zoneLow || nextHigh != zoneHigh) {
      mapping.SetNoteRange(TRange<int>(nextLow, nextHigh));
    }
    if (nextVelocityLow != zoneVelocityLow || nextVelocityHigh != zoneVelocityHigh) {
      mapping.SetVelocityRange(TRange<int>(nextVelocityLow, nextVelocityHigh));
    }
  };
  const int lowDelta = newLow - low;
  const int highDelta = newHigh - high;
  const int velocityLowDelta = newVelocityLow - velocityLow;
  const int velocityHighDelta = newVelocityHigh - velocityHigh;
  apply(box, lowDelta, highDelta, velocityLowDelta, velocityHighDelta);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    if (view.Get() != &box && view->State() == 1) {
      apply(*view, lowDelta, highDelta, velocityLowDelta, velocityHighDelta);
    }
  }
}

// ---- auto-scroll

void TSampleSplitMapContainerView::StartAutoScroll() {
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance(); timers && !mAutoScrolling) {
    timers->AddTimer(TTimerHandler(this, &TSampleSplitMapContainerView::OnAutoScrollTimer),
                     kAutoScrollIntervalMs);
    mAutoScrolling = true;
  }
}

void TSampleSplitMapContainerView::StopAutoScroll() {
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance(); timers && mAutoScrolling) {
    timers->RemoveTimer(TTimerHandler(this, &TSampleSplitMapContainerView::OnAutoScrollTimer));
  }
  mAutoScrolling = false;
}

void TSampleSplitMapContainerView::OnAutoScrollTimer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  TMappingView* dragged = mpDraggedView.Get();
  const bool banding = mRubberBandActive && HasMouseCapture();
  TScrollableContentView* content = mpContent.Get();
  if (!IsVisibleInTree() || (!banding && !dragged) || !content) {
    StopAutoScroll();
    return;
  }
  const TPointT<int> pointer = mLastPointer;
  const TRectT<int> viewport = content->GetViewportRect();
  if (pointer.mX >= viewport.mX + viewport.mWidth - kAutoScrollEdge &&
      content->CanScrollHorizontally(kAutoScrollStep)) {
    content->ScrollHorizontallyBy(kAutoScrollStep);
  } else if (pointer.mX < viewport.mX + kAutoScrollEdge && content->CanScrollHorizontally(-kAutoScrollStep)) {
    content->ScrollHorizontallyBy(-kAutoScrollStep);
  }
  if (banding) {
    UpdateRubberBand(pointer.mX, pointer.mY);
  } else if (dragged) {
    DragZones(*dragged, dragged->DragZone(), pointer.mX, pointer.mY);
  }
}

// ---- menu

std::vector<TPtr<TMenuEntry>> TSampleSplitMapContainerView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool notSliced = !IsSliced();
  const bool hasActive = mpActiveView.Get() != nullptr;
  const bool noteOn = ShownLayer() == TInstrumentTypes::kSampleSplitNoteOnLayer;
  TSampleSplitMapPage* page = Page();
  const TWeakPtr<TSampleSplitMapContainerView> self(this);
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

void TSampleSplitMapContainerView::OpenContextMenu(int x, int y) {
  new TContextMenu(this, ExpandProductPlaceholders(TString(u"Sample Mappings")), ContextMenuEntries(),
                   TPointT<int>{x, y}, true);
}

void TSampleSplitMapContainerView::MoveSelectedMappingsToOtherLayer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleSplitMapPage* page = Page();
  if (IsSliced() || !page) {
    return;
  }
  const int other = 1 - ShownLayer();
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
  const TStringDeque patterns =
      files ? files->FileExtensions(TFileHandlerHook::kFileKindSample) : TStringDeque();
  const TWeakPtr<TSampleSplitMapContainerView> self(this);
  ShowOpenFilesDialogAsync(patterns, TDirectory(), TString(),
                           ExpandProductPlaceholders(TString(u"Select one or more sample files")),
                           [self](const TStringDeque& chosen) {
                             if (TSampleSplitMapContainerView* view = self.Get()) {
                               view->LoadSampleFiles(std::vector<TString>(chosen.begin(), chosen.end()));
                             }
                           });
}

void TSampleSplitMapContainerView::LoadSampleFiles(const std::vector<TString>& paths) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  if (paths.empty() || IsSliced() || !instrument) {
    return;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  const TManeuverScope step(mpSong.Get());
  AbortRunningLoad();
  if (const TSample* selected = generator.GetSelectedSample(); selected && !selected->HasSampleData()) {
    generator.DeleteSample(generator.GetSelectedSampleIndex(), true, true);
  }
  const TInstrumentSampleGenerator::TDrumkitSettings hints = TInstrumentSampleGenerator::DrumkitSettings();
  int start = hints.mStartNote;
  bool whiteKeys = hints.mWhiteKeysOnly;
  bool firstOctave = hints.mFirstOctave;
  const bool drumKit = generator.GetSampleCount() > 0 &&
                       generator.SplitMap().DetectDrumkitLayout(start, whiteKeys, firstOctave) &&
                       TSampleSplitMap::DrumkitCapacity(start, whiteKeys, firstOctave) >=
                           int(paths.size()) + generator.GetSampleCount();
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
    generator.SelectSample(index);
    if (!LoadDroppedAudioFileIntoSelectedSample(paths[i])) {
      break;
    }
    if (!drumKit && placeAtPress) {
      int note = NoteAt(mDragPressPoint.mX) + int(i);
      if (paths.size() == 1 || i == 0) {
        note -= ((note % 12) + 12) % 12;
      }
      note = std::clamp(note, 0, kTopNote);
      SetZone(sample->Mapping(), note, note, note);
    }
    SelectMapping(&sample->Mapping(), true);
  }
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
  mDroppedFileCount = int(paths.size());
  return true;
}

void TSampleSplitMapContainerView::OnDragEnter(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  OnDragMove(x, y, content);
}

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
    const int twoThirds = std::max(4 * height / 6, 1);
    width = std::clamp(Truncated(float(above) / float(twoThirds) * 12.0f), 1, 12);
  }
  if (note != mDropHoverNote || width != mDropZoneWidth) {
    mDropHoverNote = note;
    mDropZoneWidth = width;
    Invalidate();
  }
}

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
    DropFilesAsSamples(generator, paths, index, note, width, layer, last);
  }
  // The grid shows the new zones now: the last one dropped is the one selected.
  if (last) {
    SelectMapping(last.Get(), true);
  }
  ResetDropHover();
}

void TSampleSplitMapContainerView::DropFilesAsSamples(TInstrumentSampleGenerator& generator,
                                                      const std::vector<TString>& paths, int index, int note,
                                                      int width, int layer, TPtr<TSampleSplitMapping>& last) {
  for (const TString& path : paths) {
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
    if (note <= kTopNote) {
      SetZone(sample->Mapping(), note, std::clamp(note + width - 1, 0, kTopNote), note);
      last = &sample->Mapping();
      note = std::clamp(note + width - 1, 0, kTopNote) + 1;
    }
    ++index;
  }
}

// ---- playing notes

TRectT<int> TSampleSplitMapContainerView::PlayingMarkerRect(int note, int velocity) const {
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  const TPointT<int>& origin = AbsolutePosition();
  const int left = Nearest(note / n);
  return {origin.mX + left - 3, origin.mY + Nearest((kTopVelocity - velocity) / v) - 2,
          Nearest((note + 1) / n) - left + 6, 6};
}

void TSampleSplitMapContainerView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  mPlayingScratch.clear();
  if (mShowPlaying && instrument && IsVisibleInTree()) {
    if (gPlayingNotesQuery) {
      gPlayingNotesQuery(mpSong->mSelectedInstrumentIndex.Value(), mPlayingScratch);
    } else {
      DefaultPlayingNotes(mPlayPositions, mpSong->mSelectedInstrumentIndex.Value(), mPlayingScratch);
    }
  }
  std::array<int, kNoteCount> playing;
  playing.fill(-1);
  for (const auto& [note, velocity] : mPlayingScratch) {
    if (note >= 0 && note < kNoteCount && playing[size_t(note)] < 0) {
      playing[size_t(note)] = std::clamp(velocity, 0, kTopVelocity);
    }
  }
  for (int note = 0; note < kNoteCount; ++note) {
    const int old = mPlayingVelocities[size_t(note)];
    const int now = playing[size_t(note)];
    if (old == now) {
      continue;
    }
    mPlayingVelocities[size_t(note)] = now;
    if (old >= 0) {
      InvalidateRect(PlayingMarkerRect(note, old));
    }
    if (now >= 0) {
      InvalidateRect(PlayingMarkerRect(note, now));
    }
  }
}

// ---- drawing

void TSampleSplitMapContainerView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || Width() <= 0 || Height() <= 0) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const TColor back = colours->mMain_Back.Value();
  const TColor grid = colours->mAutomation_Grid.Value();
  const TColor major = Blended(grid, back, 0.55f);
  const TColor minor = Blended(grid, back, 0.35f);
  const TColor blackKeys = Blended(grid, back, 0.075f);
  // The note lines inside the view go to the surface together, after the black keys' strips,
  // written row by row: a strip runs from its note's line to the next note's, so the only line
  // it covers is one at its own first column, whose own note's line is drawn there after it;
  // each column keeps the last line drawn there, as one line after the other leaves it. A line
  // outside the view is drawn at once (its column is no other's). At a unit scale, where the
  // view's columns are pixel columns, the background and the strips inside the view go with
  // the lines, as columns of the view's height in their colours: each column then holds what
  // the fills and the lines after them leave there (a line's colour over a strip's over the
  // background's), written once.
  const bool pixelColumns = !RatiosDiffer(port.ScaleRatio(), TRatio{1, 1});
  constexpr int kBackColumn = 2;
  constexpr int kBlackKeyColumn = 3;
  if (!pixelColumns) {
    port.FillRect(rect, back, 1.0f);
  }
  const TColor lineColours[4] = {minor, major, back, blackKeys};
  mGridLines.assign(size_t(rect.mWidth), pixelColumns ? TSurface::TColumnLine{rect.mY, rect.mHeight, kBackColumn}
                                                      : TSurface::TColumnLine{});
  const auto blackKeyStrip = [&](int offset, int width) {
    if (!pixelColumns) {
      port.FillRect({rect.mX + offset, rect.mY, width, rect.mHeight}, blackKeys, 1.0f);
      return;
    }
    // The parts outside the view's columns are filled at once, as lines there are drawn.
    const int first = std::clamp(offset, 0, rect.mWidth);
    const int end = std::clamp(offset + std::max(width, 0), 0, rect.mWidth);
    if (offset < first) {
      port.FillRect({rect.mX + offset, rect.mY, std::min(width, first - offset), rect.mHeight}, blackKeys, 1.0f);
    }
    if (offset + width > end && end >= first) {
      const int from = std::max(end, offset);
      port.FillRect({rect.mX + from, rect.mY, offset + width - from, rect.mHeight}, blackKeys, 1.0f);
    }
    for (int column = first; column < end; ++column) {
      TSurface::TColumnLine& line = mGridLines[size_t(column)];
      if (line.mColour >= kBackColumn) {
        line.mColour = kBlackKeyColumn;
      }
    }
  };
  const auto noteLine = [&](int offset, bool isMajor) {
    if (offset >= 0 && offset < rect.mWidth) {
      mGridLines[size_t(offset)] = {rect.mY, rect.mHeight, isMajor ? 1 : 0};
    } else {
      port.DrawVerticalLine({rect.mX + offset, rect.mY}, rect.mHeight, isMajor ? major : minor, 1.0f);
    }
  };
  const auto drawLines = [&](TPixelTimeConverter& converter, int range, bool vertical) {
    double labelStep = 0.0;
    double tickStep = 0.0;
    converter.GetGridSteps(labelStep, tickStep);
    const int step = std::max(Truncated(tickStep), 1);
    const int labelEvery = tickStep > 0.0 ? Nearest(labelStep / tickStep) : 0;
    const double perPixel = converter.mTimePerPixel;
    for (int index = 0, value = 0; value < range; ++index, value += step) {
      const bool isMajor = labelEvery == 0 || index % labelEvery == 0;
      const int offset = Nearest(value / perPixel);
      if (vertical) {
        if (tickStep == 1.0 && IsBlackKey(value)) {
          blackKeyStrip(offset, Nearest((value + 1) / perPixel) - offset);
        }
        noteLine(offset, isMajor);
      } else {
        port.DrawHorizontalLine({rect.mX, rect.mY + offset}, rect.mWidth, isMajor ? major : minor, 1.0f);
      }
    }
    if (vertical) {
      noteLine(rect.mWidth - 1, true);
      port.DrawVerticalLines(rect.mX, mGridLines.data(), rect.mWidth, lineColours, 4, 1.0f);
    } else {
      port.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 1}, rect.mWidth, major, 1.0f);
    }
  };
  drawLines(*mpNotes, kNoteCount, true);
  drawLines(*mpVelocities, 128, false);
}

void TSampleSplitMapContainerView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const TColor back = colours->mMain_Back.Value();
  const TColor font = colours->mMain_Font.Value();
  if (mRubberBandActive) {
    const TRectT<int> band = RubberBandRect();
    port.FillRect(band, font, 0.15f);
    port.DrawRect(band, font, 0.8f);
  }
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  const TColor play = colours->mAutomation_Marker_Play.Value();
  for (int note = 0; note < kNoteCount; ++note) {
    const int velocity = mPlayingVelocities[size_t(note)];
    if (velocity < 0) {
      continue;
    }
    const int left = rect.mX + Nearest(note / n);
    const int right = rect.mX + Nearest((note + 1) / n);
    const int y = rect.mY + Nearest((kTopVelocity - velocity) / v);
    port.FillRect({left, y, right - left, 2}, play, 1.0f);
    port.FillCircle({float(left), float(y + 1)}, 2.0f, play, 1.0f);
    port.FillCircle({float(right), float(y + 1)}, 2.0f, play, 1.0f);
  }
  if (IsSliced()) {
    port.FillRect(rect, back, 0.35f);
    DrawTextInRect(
        port, rect,
        ExpandProductPlaceholders(TString(u"The current instrument is sliced, and thus automatically "
                                          u"mapped.\nChange mapping options with the 'Drum Kit' options.")),
        kTextAlignCentre, font, 0);
  } else if (mDropHoverNote < 0 && mMappingViews.empty() && ShownMap() && ShownMap()->Generator() &&
             ShownMap()->Generator()->GetSampleCount() == 0) {
    DrawTextInRect(port, rect,
                   ExpandProductPlaceholders(
                       TString(u"No samples present.\nDrag one or multiple audio files here to map them.")),
                   kTextAlignCentre, Blended(font, back, 0.75f), 0);
  }
  DrawDropPreview(port);
}

void TSampleSplitMapContainerView::DrawDropPreview(TSurface& port) const {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || mDropHoverNote < 0) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const TColor back = colours->mMain_Back.Value();
  const TColor font = colours->mMain_Font.Value();
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  int note = mDropHoverNote;
  for (int file = 0; file < mDroppedFileCount && note <= kTopNote; ++file) {
    const int end = std::clamp(note + mDropZoneWidth - 1, 0, kTopNote);
    const int left = rect.mX + Nearest(note / n) + 1;
    const int top = rect.mY + rect.mHeight - Nearest(127 / v) + 1;
    const TRectT<int> box{left, top, std::max(rect.mX + Nearest((end + 1) / n) - 1 - left, 2),
                          std::max(rect.mY + rect.mHeight - 1 - top, 2)};
    port.FillRect(box, back, 0.6f);
    port.DrawRect(box, font, 1.0f);
    const TString label = NoteName(note);
    const int labelWidth = port.TextWidth(label, 0) + 4;
    const int labelHeight = port.FontHeight(0) + 4;
    const int labelTop = box.mY + box.mHeight - 4 - labelHeight;
    if (box.mWidth >= labelWidth + 2) {
      DrawTextInRect(port, {box.mX + 2, labelTop, labelWidth, labelHeight}, label, kTextAlignCentre, font, 0);
    } else if (file == 0) {
      DrawTextInRect(port, {box.mX - 2 - labelWidth, labelTop, labelWidth, labelHeight}, label,
                     kTextAlignCentre, font, 0);
    }
    note = end + 1;
  }
}
