// The phrase key map strip's drags: edge resizes, moving and copying the selected mappings,
// phrases dropped from the grid, the insert marker, the note labels and the auto-scrolling.

#include "app/application/TimerDispatcher.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteNames.h"
#include "gui/core/CaptureView.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/dragbox/DragBoxView.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/InstrumentPhraseDragContents.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMapInsertMarker.h"
#include "views/phrase/InstrumentPhraseMappingView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using TDragStrip = TInstrumentPhraseMapContainerView;

// Turns drags on a strip of keys into changes to the phrase map's note ranges. An edge drag
// rewrites the ranges live through OnBoxDragged, between BeginResizeStep and EndResizeStep. A body
// drag publishes drag content instead, and the drop-target methods take over. There OnDragMove
// works out mInsertKey, PlacePicturesAndMarker shows it and OnDrop uses it, so a drop lands where
// the last move put the marker, and -1 stands for no place. The grabbed box, its zone and the last
// drag point also feed the auto-scroll timer, which replays that point after scrolling.
constexpr int kPhraseMapDragLastKey = TDragStrip::kKeyCount - 1;

int PhraseMapStripDragRound(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

// Null content gives false, so OnDragLeave and OnDragEnded can pass their pointer on without a
// check of their own.
bool PhraseMapDragIsType(const TDragContent* content, const char16_t* type) {
  return content && content->ContentType() == TString(type);
}

// The mapping of the list that holds the key, or -1.
int PhraseMapDragMappingAt(const TDocumentList<TInstrumentPhraseMapping>& mappings, int key) {
  for (int i = 0; i < mappings.Count(); ++i) {
    const TInstrumentPhraseMapping& m = *mappings.At(i);
    if (m.mNoteRangeStart.Value() <= key && key <= m.mNoteRangeEnd.Value()) {
      return i;
    }
  }
  return -1;
}

// The caller's fallback stands in for a neighbour beyond either end of the list. Callers pass
// kKeyCount here and -1 to PhraseMapDragEnd, so the gap arithmetic works at the borders without
// special cases: the first free key after an end of -1 is 0.
int PhraseMapDragStart(const TDocumentList<TInstrumentPhraseMapping>& mappings, int i, int none) {
  return i >= 0 && i < mappings.Count() ? mappings.At(i)->mNoteRangeStart.Value() : none;
}

int PhraseMapDragEnd(const TDocumentList<TInstrumentPhraseMapping>& mappings, int i, int none) {
  return i >= 0 && i < mappings.Count() ? mappings.At(i)->mNoteRangeEnd.Value() : none;
}

// Compares the key with the midpoint of the range, which counts as left. For 40..47 the midpoint
// is 43.5, so 43 is left and 44 is right; a one-key mapping is always left for its own key.
bool PhraseMapDragInLeftHalf(const TInstrumentPhraseMapping& m, int key) {
  const int start = m.mNoteRangeStart.Value();
  return start + (m.mNoteRangeEnd.Value() - start) * 0.5 >= key;
}

}  // namespace

// The strip's absolute position is subtracted, so the same window x can mean another key once the
// strip has scrolled. The auto-scroll replay depends on this. Callers here clamp the result to the
// key range.
int TInstrumentPhraseMapContainerView::KeyAtWindowX(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return KeyAtOffset(x - AbsoluteRect().mX);
}

// Cuts an outward edge move so that it stops next to the neighbouring mapping: a negative delta
// moves the start lo, a positive one the end hi. With lo at 40 and the previous mapping ending at
// 35, a delta of -8 becomes max(-8, 35 - 40 + 1) = -4, so the start stops at 36. Without a
// neighbour the limit is the end of the key range.
int TInstrumentPhraseMapContainerView::LimitResizeDelta(int index, int delta, int lo, int hi) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseMap* map = PhraseMap();
  if (!map || delta == 0) {
    return delta;
  }
  const TDocumentList<TInstrumentPhraseMapping>& mappings = map->Mappings();
  if (delta < 0) {
    const int previous = PhraseMapDragEnd(mappings, index - 1, -1);
    return std::max(delta, previous - lo + 1);
  }
  const int next = PhraseMapDragStart(mappings, index + 1, kKeyCount);
  return std::min(delta, next - (hi + 1));
}

// ---- box drags

void TInstrumentPhraseMapContainerView::BeginResizeStep() {
  // A maneuver that is already open is left to its owner; mOwnsResizeStep records that this strip
  // opened one and therefore has to close it.
  if (mpSong && !mpSong->IsManeuverOpen()) {
    mpSong->BeginManeuver(this);
    mOwnsResizeStep = true;
  }
  if (mpSong) {
    mpSong->SetManeuverName(ExpandProductPlaceholders(TString(u"Resize Phrase Mappings")), 0.0f);
  }
}

void TInstrumentPhraseMapContainerView::EndResizeStep() {
  // The owner token is compared as well as the flag, because the maneuver opened at the start may
  // have been closed and another one opened by the time the box is released.
  if (mOwnsResizeStep && mpSong && mpSong->IsManeuverOpen() && mpSong->ManeuverOwnerToken() == this) {
    mpSong->EndManeuver();
  }
  mOwnsResizeStep = false;
}

void TInstrumentPhraseMapContainerView::OnBoxDragStarted(TDragBoxView* box, int zone) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* grabbed = dynamic_cast<TInstrumentPhraseMappingView*>(box);
  if (!grabbed || IsReadOnly()) {
    return;
  }
  mpGrabbedBox = grabbed;
  mGrabbedZone = zone;
  mLastDragPoint = grabbed->CapturePoint();
  if (zone == TDragBoxView::kBodyZone) {
    const TPointT<int> press = grabbed->CapturePoint();
    // One picture per selected box, each with its own offset from the press point, so the pictures
    // keep their relative places under the pointer. They are created before the boxes are hidden
    // below.
    std::vector<TDragContent::TDragImage> images;
    const std::vector<TInstrumentPhraseMappingView*> selected = SelectedBoxes();
    for (TInstrumentPhraseMappingView* each : selected) {
      const TPointT<int> origin = each->AbsolutePosition();
      images.push_back({TPtr<TView>(new TCaptureView(each)), {press.mX - origin.mX, press.mY - origin.mY}, false});
    }
    const TPtr<TDragContent> content(new TInstrumentPhraseMapDragContent(this, SelectedMappings(), std::move(images)));
    mPictureOpacity = 1.0f;
    SetCurrentDragContent(content.Get());
    // A drag started with Control leaves the boxes visible, since the originals stay in place. A
    // plain move hides them and remembers them as weak pointers, so ShowHiddenBoxes can skip a box
    // that was destroyed during the drag.
    const bool copy = (CurrentModifierState() & TKeyboardKey::kControlModifier) != 0;
    if (!copy) {
      for (TInstrumentPhraseMappingView* each : selected) {
        each->SetVisible(false);
        mHiddenBoxes.emplace_back(each);
      }
    }
  } else {
    BeginResizeStep();
  }
  // mAutoScrolling keeps a second drag start from adding the timer twice and tells StopAutoScroll
  // whether there is one to remove.
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance(); timers && !mAutoScrolling) {
    timers->AddTimer(TTimerHandler(this, &TDragStrip::OnAutoScrollTimer), kAutoScrollIntervalMs);
    mAutoScrolling = true;
  }
}

void TInstrumentPhraseMapContainerView::OnBoxDragged(TDragBoxView* box, int zone, int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* grabbed = dynamic_cast<TInstrumentPhraseMappingView*>(box);
  // Stored before the zone test, so the auto-scroll timer has a current point for body drags too,
  // although the rest of this method handles edge zones.
  mLastDragPoint = {x, y};
  TInstrumentPhraseMap* map = PhraseMap();
  if (!grabbed || !grabbed->Mapping() || !map || IsReadOnly() ||
      (zone != TDragBoxView::kLeftEdgeZone && zone != TDragBoxView::kRightEdgeZone)) {
    return;
  }
  const int k = std::clamp(KeyAtWindowX(x), 0, kPhraseMapDragLastKey);
  const int s = grabbed->Mapping()->mNoteRangeStart.Value();
  const int e = grabbed->Mapping()->mNoteRangeEnd.Value();
  const bool left = zone == TDragBoxView::kLeftEdgeZone;
  // The grabbed edge may not cross its opposite edge. For a mapping 40..50 with the pointer on key
  // 60, a left drag gives min(60, 50) - 40 = 10, which leaves the single key 50.
  const int d = left ? std::min(k, e) - s : std::max(s, k) - e;
  if (d != 0) {
    // Tells OnBoxReleased that this was a drag and not a click, so the selection is kept.
    mBoxesMoved = true;
  }
  for (TInstrumentPhraseMappingView* each : SelectedBoxes()) {
    TInstrumentPhraseMapping& mapping = *each->Mapping();
    const int index = map->IndexOfMapping(&mapping);
    const int si = mapping.mNoteRangeStart.Value();
    const int ei = mapping.mNoteRangeEnd.Value();
    // Only an outward move can meet a neighbour, so only that is limited. An inward move is held
    // at the box's own opposite edge, because another selected mapping may be shorter than the
    // grabbed one: with a delta of 10, a mapping 60..63 would start at 70 and is held at 63.
    if (left) {
      const int limited = d < 0 ? LimitResizeDelta(index, d, si, ei) : d;
      mapping.mNoteRangeStart = std::min(ei, si + limited);
    } else {
      const int limited = d > 0 ? LimitResizeDelta(index, d, si, ei) : d;
      mapping.mNoteRangeEnd = std::max(si, ei + limited);
    }
  }
  Invalidate();
}

// Ends the gesture for both edge and body drags. The click test has to read mBoxesMoved before it
// is reset: a press that moved nothing selects the current box's mapping. The grabbed box and zone
// are cleared so the timer and the edge labels no longer see a drag.
void TInstrumentPhraseMapContainerView::OnBoxReleased(TDragBoxView*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TInstrumentPhraseMappingView* current = mpCurrentBox.Get(); current && !mBoxesMoved) {
    SelectMapping(current->Mapping(), true);
  }
  mBoxesMoved = false;
  ShowHiddenBoxes();
  StopAutoScroll();
  EndResizeStep();
  mpGrabbedBox = nullptr;
  mGrabbedZone = -1;
  Invalidate();
}

void TInstrumentPhraseMapContainerView::ShowHiddenBoxes() {
  for (const TWeakPtr<TInstrumentPhraseMappingView>& box : mHiddenBoxes) {
    if (TInstrumentPhraseMappingView* held = box.Get()) {
      held->SetVisible(true);
    }
  }
  mHiddenBoxes.clear();
}

// ---- auto-scrolling

void TInstrumentPhraseMapContainerView::StopAutoScroll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance(); timers && mAutoScrolling) {
    timers->RemoveTimer(TTimerHandler(this, &TDragStrip::OnAutoScrollTimer));
  }
  mAutoScrolling = false;
}

void TInstrumentPhraseMapContainerView::OnAutoScrollTimer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Holds a reference to the strip while the scroll and the replayed drag run.
  const TPtr<TDragStrip> keep(this);
  TInstrumentPhraseMappingView* grabbed = mpGrabbedBox.Get();
  // The timer stops itself once the grabbed box has gone, has lost the mouse capture or the strip
  // is no longer visible, so it does not depend on a release arriving.
  const bool holding = grabbed && mGrabbedZone >= 0 && MouseCaptureView() == grabbed;
  if (!IsVisibleInTree() || !holding) {
    StopAutoScroll();
    return;
  }
  auto* content = dynamic_cast<TScrollableContentView*>(ContentView());
  if (!content) {
    return;
  }
  const TRectT<int> viewport = content->GetViewportRect();
  int step = 0;
  if (mLastDragPoint.mX > viewport.mX + viewport.mWidth - kAutoScrollEdge) {
    step = kAutoScrollStep;
  } else if (mLastDragPoint.mX < viewport.mX + kAutoScrollEdge) {
    step = -kAutoScrollStep;
  }
  if (step == 0 || !content->CanScrollHorizontally(step)) {
    return;
  }
  content->ScrollHorizontallyBy(step);
  // The pointer has not moved but the strip has, so the same window point now lies over another
  // key. An edge drag resizes on from there; for a body drag this call only stores the point, and
  // OnClipRectChanged repeats the drag move.
  OnBoxDragged(grabbed, mGrabbedZone, mLastDragPoint.mX, mLastDragPoint.mY);
}

// ---- drop target

bool TInstrumentPhraseMapContainerView::AcceptsDrop(int, int, TDragContent* content, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsReadOnly() || !content) {
    return false;
  }
  return PhraseMapDragIsType(content, TInstrumentPhraseMapDragContent::kContentType) ||
         PhraseMapDragIsType(content, TInstrumentPhraseDragContent::kContentType);
}

// Finds the key for a phrase dropped from the grid, which needs at least one free key. The key is
// taken under the picture's left edge, not under the pointer. On an occupied key it snaps to the
// nearer side of that mapping.
void TInstrumentPhraseMapContainerView::ComputePhraseInsertKey(int x, TDragContent& content) {
  const TInstrumentPhraseMap* map = PhraseMap();
  if (!map) {
    mInsertKey = -1;
    return;
  }
  const TDocumentList<TInstrumentPhraseMapping>& mappings = map->Mappings();
  const int offset = content.Images().empty() ? 0 : content.Images().front().mHotSpot.mX;
  int g = std::clamp(KeyAtWindowX(x - offset), 0, kPhraseMapDragLastKey);
  mInsertKey = g;
  if (const int holder = PhraseMapDragMappingAt(mappings, g); holder >= 0) {
    const TInstrumentPhraseMapping& m = *mappings.At(holder);
    g = PhraseMapDragInLeftHalf(m, g) ? m.mNoteRangeStart.Value() : m.mNoteRangeEnd.Value() + 1;
    mInsertKey = g;
  }
  const int l = map->InsertionIndexForNote(g);
  const int m = PhraseMapDragStart(mappings, l, kKeyCount);
  // The chosen key is where the next mapping starts, or lies past the last key. If the gap before
  // it has a free key, its last key is used: with neighbours 24..35 and 40..47 and g at 40, the
  // gap is 40 - 35 - 1 = 4 keys and the result is 39. With no gap the drop is refused.
  if (m - g <= 0) {
    const int o = PhraseMapDragEnd(mappings, l - 1, -1);
    mInsertKey = g - o - 1 > 0 ? m - 1 : -1;
  }
}

// Finds the first key for the selected block, whose span runs from the first selected start to the
// last selected end, gaps included. A move ignores the dragged mappings as obstacles because they
// leave their places; a copy counts them because they stay.
void TInstrumentPhraseMapContainerView::ComputeMappingInsertKey(int x, int operation) {
  const TInstrumentPhraseMap* map = PhraseMap();
  const std::vector<TInstrumentPhraseMappingView*> selected = SelectedBoxes();
  const TInstrumentPhraseMappingView* current = mpCurrentBox.Get();
  if (!map || selected.empty()) {
    mInsertKey = -1;
    return;
  }
  const TDocumentList<TInstrumentPhraseMapping>& mappings = map->Mappings();
  const int first = selected.front()->Mapping()->mNoteRangeStart.Value();
  const int span = selected.back()->Mapping()->mNoteRangeEnd.Value() - first + 1;
  // Without a current box the delta is 0, so the block stays at its own start.
  const int pressX = current ? current->CapturePoint().mX : x;
  const int delta = PhraseMapStripDragRound((x - pressX) * KeysPerPixel());
  int c = std::clamp(first + delta, 0, kPhraseMapDragLastKey);
  mInsertKey = c;
  // Until the pointer has covered a whole key this is still a click. Once mBoxesMoved is set,
  // coming back to the starting point goes through the placement below like any other position.
  if (!mBoxesMoved && delta == 0) {
    return;
  }
  mBoxesMoved = true;
  // Relies on mBoxes having the same order as the mappings. States 0 and 1 are the boxes that take
  // part in the drag.
  const auto isDragged = [&](int index) {
    const TInstrumentPhraseMappingView* box = index >= 0 && size_t(index) < mBoxes.size() ? mBoxes[size_t(index)].Get() : nullptr;
    return box && (box->State() == 0 || box->State() == 1);
  };
  // The end of the last unselected mapping before the index (-1 for none).
  const auto unselectedEndBefore = [&](int index) {
    for (int i = index - 1; i >= 0; --i) {
      if (!isDragged(i)) {
        return mappings.At(i)->mNoteRangeEnd.Value();
      }
    }
    return -1;
  };
  if (operation == kDragMove) {
    int e = c;
    const int inside = PhraseMapDragMappingAt(mappings, c);
    if (inside < 0 || isDragged(inside)) {
      int i = map->InsertionIndexForNote(c);
      // The block's own mappings are stepped over, so h is the start of the next one that stays.
      // With a span of 12, h at 58 and the pointer on key 50, the block is pulled back to 46 to
      // end at 57. The end of the unselected mapping before it is applied last and wins over that.
      while (i < mappings.Count() && isDragged(i)) {
        ++i;
      }
      const int h = PhraseMapDragStart(mappings, i, kKeyCount);
      mInsertKey = std::max(0, std::min(mInsertKey, h - span));
      mInsertKey = std::max(mInsertKey, unselectedEndBefore(i) + 1);
      e = mInsertKey;
    }
    const int d = PhraseMapDragMappingAt(mappings, e);
    if (d >= 0 && !isDragged(d)) {
      const TInstrumentPhraseMapping& m = *mappings.At(d);
      // The block would start inside a mapping that stays, so it goes to one side of it. For
      // 60..71 and a span of 12, key 62 gives 60 - 12 = 48, or the first key after the unselected
      // mapping before it if that is higher; key 70 gives 72.
      if (PhraseMapDragInLeftHalf(m, mInsertKey)) {
        mInsertKey = std::max(m.mNoteRangeStart.Value() - span, unselectedEndBefore(d) + 1);
      } else {
        mInsertKey = m.mNoteRangeEnd.Value() + 1;
      }
    }
    return;
  }
  if (const int inside = PhraseMapDragMappingAt(mappings, c); inside >= 0) {
    const TInstrumentPhraseMapping& m = *mappings.At(inside);
    c = PhraseMapDragInLeftHalf(m, c) ? m.mNoteRangeStart.Value() : m.mNoteRangeEnd.Value() + 1;
    mInsertKey = c;
  }
  const int xIndex = map->InsertionIndexForNote(c);
  const int f = PhraseMapDragStart(mappings, xIndex, kKeyCount);
  // The block does not fit between c and the next mapping. If the whole gap is wide enough, the
  // block is set against the gap's right end: with a span of 12, c at 45, f at 52 and p at 35, the
  // gap is 16 keys and the result is 40. Otherwise the copy has no place.
  if (f - c < span) {
    const int p = PhraseMapDragEnd(mappings, xIndex - 1, -1);
    mInsertKey = f - p - 1 >= span ? f - span : -1;
  }
}

void TInstrumentPhraseMapContainerView::PlacePicturesAndMarker(int x, int y, TDragContent& content) {
  const TRectT<int> strip = AbsoluteRect();
  const int px = x - strip.mX;
  const auto* own = dynamic_cast<const TInstrumentPhraseMapDragContent*>(&content);
  mPictureOpacity = mInsertKey == -1 ? kRefusedPictureOpacity : 1.0f;
  for (size_t i = 0; i < content.Images().size(); ++i) {
    const TDragContent::TDragImage& image = content.Images()[i];
    if (!image.mView) {
      continue;
    }
    const int g = own ? own->GrabOffset(i).mX : image.mHotSpot.mX;
    const int w = image.mView->Width();
    // Shifts the hot spot so the picture stays inside the strip. With a strip of 800, a picture of
    // 100 and a grab offset of 30, a pointer at 10 gives 10, so the left edge is at 0; a pointer
    // at 790 gives 30 + 60 = 90, so the picture covers 700 to 800.
    const int left = std::min(g, px) + std::max(px + w - g - strip.mWidth, 0);
    content.SetImageHotSpot(i, {left, y - strip.mY});
    if (auto* picture = dynamic_cast<TCaptureView*>(image.mView.Get())) {
      picture->SetOpacity(mPictureOpacity);
    }
  }
  TInstrumentPhraseMapInsertMarker& marker = *mpInsertMarker;
  if (mInsertKey == -1) {
    marker.SetVisible(false);
  } else {
    const int mw = marker.Width();
    // The marker is centred on the key's left edge. The inner max keeps the upper bound from
    // falling below 0 when the strip is narrower than the marker, which std::clamp does not allow.
    const int mx = std::clamp(PhraseMapStripDragRound(mInsertKey / KeysPerPixel()) - mw / 2, 0,
                              std::max(0, Width() - mw));
    marker.SetPosition(mx, 0);
    marker.SetVisible(true);
  }
  LayoutBoxes(marker.IsVisible() ? &marker : nullptr);
  Invalidate();
}

void TInstrumentPhraseMapContainerView::OnDragMove(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!content || !AcceptsDrop(x, y, content, kDragMove)) {
    return;
  }
  mLastDragPoint = {x, y};
  mDragOver = true;
  SetLastMousePosition({x, y});
  if (PhraseMapDragIsType(content, TInstrumentPhraseDragContent::kContentType)) {
    ComputePhraseInsertKey(x, *content);
  } else {
    // Control is read again on each move, so pressing or releasing it during the drag switches
    // between copy and move at the next one.
    const bool copy = (CurrentModifierState() & TKeyboardKey::kControlModifier) != 0 && content->AllowsCopy();
    ComputeMappingInsertKey(x, copy ? kDragCopy : kDragMove);
  }
  PlacePicturesAndMarker(x, y, *content);
}

void TInstrumentPhraseMapContainerView::HideDropMarker() {
  mpInsertMarker->SetVisible(false);
  LayoutBoxes(nullptr);
  Invalidate();
}

void TInstrumentPhraseMapContainerView::OnDragLeave(int, int, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragOver = false;
  // For the strip's own mappings the marker stays when the pointer leaves; OnDrop or OnDragEnded
  // removes it.
  if (PhraseMapDragIsType(content, TInstrumentPhraseDragContent::kContentType)) {
    HideDropMarker();
  }
}

void TInstrumentPhraseMapContainerView::OnClipRectChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only while a drag is over the strip: the input state is not asked for (nor made) by
  // every scroll and layout, or while the instance shuts down.
  if (!mDragOver) {
    return;
  }
  TDragContent* content = CurrentDragContent();
  if (content && content->CurrentTarget() == this) {
    OnDragMove(LastMousePosition().mX, LastMousePosition().mY, content);
  }
}

void TInstrumentPhraseMapContainerView::DropPhrase(TDragContent& content) {
  TInstrumentPhraseMap* map = PhraseMap();
  TInstrumentPhraseGenerator* generator = mpGenerator.Get();
  const auto* phrases = dynamic_cast<const TInstrumentPhraseDragContent*>(&content);
  if (!map || !generator || !phrases || mInsertKey == -1 || phrases->Phrases().empty()) {
    return;
  }
  const TPtr<TInstrumentPhrase> phrase(phrases->Phrases().front());
  const int phraseIndex = generator->IndexOfPhrase(phrase.Get());
  if (phraseIndex < 0) {
    return;
  }
  TPtr<TInstrumentPhraseMapping> mapping;
  {
    const TManeuverScope step(mpSong.Get());
    const TDocumentList<TInstrumentPhraseMapping>& mappings = map->Mappings();
    // The phrase's existing mapping is removed before the insertion index is asked for, since the
    // removal shifts the indices after it and frees its keys.
    for (int i = 0; i < mappings.Count(); ++i) {
      if (mappings.At(i)->mPhraseIndex.Value() == phraseIndex) {
        map->RemoveMapping(i);
        break;
      }
    }
    const int l = map->InsertionIndexForNote(mInsertKey);
    if (!map->CanInsertMappingAt(l)) {
      return;
    }
    mapping = map->InsertNewPhrase(l, phrase.Get());
    if (!mapping) {
      return;
    }
    const int o = PhraseMapDragEnd(mappings, l - 1, -1);
    const int t = PhraseMapDragStart(mappings, l + 1, kKeyCount);
    // The new mapping now sits at l, so its neighbours are l - 1 and l + 1. The range starts at
    // the insert key and is shortened to fit: with the key at 50 and the next mapping at 55, it
    // ends at 54 at the latest.
    const int start = std::min(std::max(mInsertKey, o + 1), t - 1);
    const int end = std::max(start, std::min(start + kMappingSpan - 1, t - 1));
    mapping->SetNoteRange(start, end);
    mapping->TriggerOptions().mBaseNote = start;
  }
  SelectMapping(mapping.Get(), true);
}

void TInstrumentPhraseMapContainerView::DropMovedMappings() {
  TInstrumentPhraseMap* map = PhraseMap();
  ShowHiddenBoxes();
  const std::vector<TInstrumentPhraseMappingView*> selected = SelectedBoxes();
  // A move whose last drag move found no place (Control released just before the drop) would
  // shift the block by -1 - start: nothing moves.
  if (!map || selected.empty() || mInsertKey == -1) {
    return;
  }
  const int v = map->IndexOfMapping(selected.front()->Mapping());
  const int w = map->IndexOfMapping(selected.back()->Mapping());
  const int a = IndexOfBox(mpCurrentBox.Get());
  const int delta = mInsertKey - map->Mappings().At(v)->mNoteRangeStart.Value();
  int s = 0;
  {
    const TManeuverScope step(mpSong.Get());
    // The shift in keys is measured from the block's first start. The returned s is used as the
    // shift in list positions, so a block at 2..3 with s = 1 is found at 3..4 afterwards.
    s = map->MoveMappings(v, w, delta);
  }
  if (a == -1) {
    for (const TPtr<TInstrumentPhraseMappingView>& box : mBoxes) {
      box->SetState(2);
    }
    SetCurrentBox(nullptr);
  } else if (a + s >= 0 && size_t(a + s) < mBoxes.size()) {
    TInstrumentPhraseMappingView* current = mBoxes[size_t(a + s)].Get();
    SelectMapping(current->Mapping(), true);
    // Selecting the current mapping comes first, then the rest of the moved block is marked again
    // at its new indices, so the whole block is still selected after the move.
    for (int i = v + s; i <= w + s; ++i) {
      if (i >= 0 && size_t(i) < mBoxes.size() && mBoxes[size_t(i)].Get() != current) {
        mBoxes[size_t(i)]->SetState(1);
      }
    }
  }
  PublishSelection();
}

void TInstrumentPhraseMapContainerView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TDragStrip> keep(this);
  // Cleared before the map changes, so a layout caused by the drop cannot send OnClipRectChanged
  // back into OnDragMove.
  mDragOver = false;
  if (content && AcceptsDrop(x, y, content, operation)) {
    if (PhraseMapDragIsType(content, TInstrumentPhraseDragContent::kContentType)) {
      DropPhrase(*content);
    } else if (operation == kDragMove) {
      DropMovedMappings();
    } else if (operation == kDragCopy && mInsertKey != -1) {
      DuplicateSelection(mInsertKey);
    }
  }
  ShowHiddenBoxes();
  HideDropMarker();
  // The drag loop keeps the box's capture past the release; the drop ends the box's gesture.
  if (TInstrumentPhraseMappingView* grabbed = mpGrabbedBox.Get(); grabbed && MouseCaptureView() == grabbed) {
    ReleaseMouseCapture(x, y, 0);
  }
}

void TInstrumentPhraseMapContainerView::OnDragEnded(TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragOver = false;
  if (PhraseMapDragIsType(content, TInstrumentPhraseMapDragContent::kContentType)) {
    // Brings the hidden boxes back when the drag ends without a drop on this strip. After a drop
    // the list is already empty and this does nothing.
    ShowHiddenBoxes();
  }
  HideDropMarker();
}

// ---- note labels

TInstrumentPhraseMapContainerView::TNoteLabel TInstrumentPhraseMapContainerView::LeftLabel(const TRectT<int>& rect,
                                                                                            int note) const {
  const TRectT<int> strip = AbsoluteRect();
  // The label goes to the left of the rectangle, or just inside it when that would reach the
  // strip's left edge.
  int x = rect.mX - kNoteLabelWidth - 5;
  if (x <= strip.mX) {
    x = rect.mX + 5;
  }
  return {{x, rect.mY, kNoteLabelWidth, rect.mHeight},
          NoteNumberToText(std::min(note, kPhraseMapDragLastKey), TRange<int>(0, kPhraseMapDragLastKey), -2),
          kTextAlignCentre};
}

// Builds the labels from the current drag state: the moving edge of each selected box during a
// resize, and the insert key while the marker is visible.
std::vector<TInstrumentPhraseMapContainerView::TNoteLabel> TInstrumentPhraseMapContainerView::NoteLabels() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TNoteLabel> labels;
  const TRectT<int> strip = AbsoluteRect();
  const TInstrumentPhraseMappingView* grabbed = mpGrabbedBox.Get();
  if (grabbed && (mGrabbedZone == TDragBoxView::kLeftEdgeZone || mGrabbedZone == TDragBoxView::kRightEdgeZone)) {
    for (const TInstrumentPhraseMappingView* box : SelectedBoxes()) {
      const TRectT<int> rect = box->AbsoluteRect();
      if (mGrabbedZone == TDragBoxView::kLeftEdgeZone) {
        labels.push_back(LeftLabel(rect, box->Mapping()->mNoteRangeStart.Value()));
        continue;
      }
      int x = rect.mX + rect.mWidth + 4;
      if (x + kNoteLabelWidth >= strip.mX + strip.mWidth) {
        // At the strip's right edge the label moves inside the box, starting 30 pixels before its
        // right edge.
        x -= 34;
      }
      labels.push_back({{x, rect.mY, kNoteLabelWidth, rect.mHeight},
                        NoteNumberToText(box->Mapping()->mNoteRangeEnd.Value(), TRange<int>(0, kPhraseMapDragLastKey), -2),
                        kTextAlignLeft});
    }
  }
  if (mpInsertMarker->IsVisible() && mInsertKey >= 0) {
    labels.push_back(LeftLabel(mpInsertMarker->AbsoluteRect(), mInsertKey));
  }
  return labels;
}

void TInstrumentPhraseMapContainerView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  for (const TNoteLabel& label : NoteLabels()) {
    DrawTextWithShadow(port, label.mRect, label.mText, label.mAlignment, colours->mBody_Font.Value(),
                       colours->mBody_Back.Value(), 0);
  }
}
