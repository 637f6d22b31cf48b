/*
 * Draws one phrase mapping as a box on the key strip and keeps it in step with the model. Change
 * notifiers on the mapping's phrase index and key range, and on the mapped phrase's name, lead to
 * UpdateLabel and FollowRange, while play positions are pushed in through UpdatePlayPositions and
 * painted by DrawBody. After construction the host is reached through Strip(), which turns null
 * once the strip's object has died; the box then refuses the mouse and keeps its last place.
 */
#include "views/phrase/InstrumentPhraseMappingView.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/dragbox/DragBoxParentContainerView.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "views/envelope_editor/PixelTimeConverter.h"
#include "views/phrase/InstrumentPhraseMapInsertMarker.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPhraseMappingBoxCornerRadius = 2.0f;

int PhraseMappingBoxRound(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

}  // namespace

// The mapping must not be null, as it is dereferenced here without a check. A null strip is
// accepted: the box then has no parent container and is never laid out or editable.
TInstrumentPhraseMappingView::TInstrumentPhraseMappingView(TInstrumentPhraseMappingHost* strip,
                                                           TInstrumentPhraseMapping* mapping)
    : TDragBoxView(strip ? &strip->MappingHostContainer() : nullptr),
      mpMapping(mapping),
      mpStrip(strip),
      mpStripObject(strip ? strip->MappingHostObject() : nullptr) {
  mLeftInset = 0;
  mRightInset = 1;
  mTopInset = 2;
  mBottomInset = 2;
  SetAllowedZones({kBodyZone, kLeftEdgeZone, kRightEdgeZone});
  SetShowsHandles(false);
  // Indexed by State(), so the order must stay current, selected, unselected.
  mStateOpacities[0] = kCurrentOpacity;
  mStateOpacities[1] = kSelectedOpacity;
  mStateOpacities[2] = kUnselectedOpacity;
  // Notifiers report later changes only, so the calls after them set up the first state by hand.
  // Each one added here is removed in the destructor; keep the two lists paired, or a mapping that
  // outlives the box would call into a dead object.
  mapping->mPhraseIndex.AddDidChangeNotifier<&TInstrumentPhraseMappingView::UpdateLabel>(this);
  mapping->mNoteRangeStart.AddDidChangeNotifier<&TInstrumentPhraseMappingView::FollowRange>(this);
  mapping->mNoteRangeEnd.AddDidChangeNotifier<&TInstrumentPhraseMappingView::FollowRange>(this);
  WatchPhrase(mapping->GetPhrase());
  UpdateColours();
  UpdateLayout(nullptr);
  UpdateLabel();
}

TInstrumentPhraseMappingView::~TInstrumentPhraseMappingView() {
  mpMapping->mPhraseIndex.RemoveDidChangeNotifier<&TInstrumentPhraseMappingView::UpdateLabel>(this);
  mpMapping->mNoteRangeStart.RemoveDidChangeNotifier<&TInstrumentPhraseMappingView::FollowRange>(this);
  mpMapping->mNoteRangeEnd.RemoveDidChangeNotifier<&TInstrumentPhraseMappingView::FollowRange>(this);
  WatchPhrase(nullptr);
}

// mpStrip is a plain pointer and cannot tell that the strip has died, so the weak pointer to the
// host's object is tested in its place.
TInstrumentPhraseMappingHost* TInstrumentPhraseMappingView::Strip() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpStripObject ? mpStrip : nullptr;
}

// Moves the name notifier from the watched phrase to the new one; null only detaches. The early
// return prevents a second registration, since UpdateLabel comes through here on every name
// change. A watched phrase that has died reads as null and needs no detaching.
void TInstrumentPhraseMappingView::WatchPhrase(TInstrumentPhrase* phrase) {
  if (phrase == mpWatchedPhrase.Get()) {
    return;
  }
  if (TInstrumentPhrase* old = mpWatchedPhrase.Get()) {
    old->mName.RemoveDidChangeNotifier<&TInstrumentPhraseMappingView::UpdateLabel>(this);
  }
  mpWatchedPhrase = phrase;
  if (phrase) {
    phrase->mName.AddDidChangeNotifier<&TInstrumentPhraseMappingView::UpdateLabel>(this);
  }
}

bool TInstrumentPhraseMappingView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseMappingHost* strip = Strip();
  if (!strip || strip->IsReadOnly()) {
    return false;
  }
  return TDragBoxView::WantsMouseCapture(x, y, modifiers);
}

// Gives -1 under the same conditions in which WantsMouseCapture refuses the mouse, so no edge
// cursor promises a drag that cannot start.
int TInstrumentPhraseMappingView::CursorForZone(int zone) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseMappingHost* strip = Strip();
  if (!strip || strip->IsReadOnly()) {
    return -1;
  }
  const TInstrumentPhraseMapping& mapping = *mpMapping;
  const int start = mapping.mNoteRangeStart.Value();
  const int end = mapping.mNoteRangeEnd.Value();
  if ((zone == kLeftEdgeZone || zone == kRightEdgeZone) && start == end) {
    // A one-key mapping can only be resized by an edge that has a free key beside it.
    const TInstrumentPhraseMap* map = strip->PhraseMap();
    const int index = map ? map->IndexOfMapping(&mapping) : -1;
    const int count = map ? map->Mappings().Count() : 0;
    if (zone == kRightEdgeZone) {
      // Relies on the mappings being ordered by key, so that index + 1 is the right neighbour. For
      // a mapping on key 48 with the next starting at 49, 48 + 1 >= 49 gives -1; with the next at
      // 50 the edge stays usable. The last mapping, or one not found in the map, is bounded by key
      // 120.
      const int next = index >= 0 && index + 1 < count
                           ? map->Mappings().At(index + 1)->mNoteRangeStart.Value()
                           : TInstrumentPhraseMappingHost::kKeyCount;
      if (end + 1 >= next) {
        return -1;
      }
    } else {
      // With no mapping before it the bound is -1, so a box on key 0 gives 0 - 1 <= -1 and shows
      // no left edge cursor.
      const int previous = index > 0 ? map->Mappings().At(index - 1)->mNoteRangeEnd.Value() : -1;
      if (start - 1 <= previous) {
        return -1;
      }
    }
  }
  return TDragBoxView::CursorForZone(zone);
}

void TInstrumentPhraseMappingView::DrawBody(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDragBoxView::DrawBody(port);
  if (mPlayPositions.empty()) {
    return;
  }
  const TRectT<int> inner = InnerRect();
  const TColor play = TSkinColors::Instance() ? TSkinColors::Instance()->mAutomation_Marker_Play.Value() : TColor();
  for (const float f : mPlayPositions) {
    // An inner height of 36 and a fraction of 0.5 give row 18. The clip trims the 2 px line at the
    // bottom edge, and a fraction of 1 or more leaves nothing to draw.
    TRectT<int> line{inner.mX + 1, inner.mY + int(std::trunc(inner.mHeight * f)), inner.mWidth - 2, 2};
    line.Intersect(inner);
    if (line.mWidth > 0 && line.mHeight > 0) {
      port.FillRect(line, play, 1.0f);
    }
  }
}

void TInstrumentPhraseMappingView::DrawFrame(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> inner = InnerRect();
  TSkin* skin = TSkin::Current();
  const float radius = skin ? skin->ScaledLength(kPhraseMappingBoxCornerRadius, port) : kPhraseMappingBoxCornerRadius;
  // The dashed frame needs a skin; without one a selected box falls through to the faint frame of
  // the unselected state.
  if (State() == 0) {
    port.DrawRoundRect(inner, mFrameColor, IsHighlighted() ? 0.95f : 0.85f, 1.25f, radius, radius, radius, radius);
  } else if (State() == 1 && skin) {
    skin->DrawDashedFrame(port, inner, mFrameColor);
  } else {
    port.DrawRoundRect(inner, mFrameColor, IsHighlighted() ? 0.65f : 0.4f, 1.0f, radius, radius, radius, radius);
  }
}

void TInstrumentPhraseMappingView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateColours();
}

void TInstrumentPhraseMappingView::UpdateColours() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TColor fill = colours->mAutomation_Line_Fill.Value();
  const TColor frame = colours->mAutomation_Line_Edge.Value();
  const TColor point = colours->mAutomation_Point.Value();
  if (fill == mBodyColor && frame == mFrameColor && point == mLabelColor && point == mHandleColor) {
    return;
  }
  mBodyColor = fill;
  mFrameColor = frame;
  mLabelColor = point;
  mHandleColor = point;
  Invalidate();
}

void TInstrumentPhraseMappingView::UpdateLayout(const TInstrumentPhraseMapInsertMarker* marker) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMappingHost* strip = Strip();
  const TView* stripView = strip ? &strip->MappingHostContainer() : nullptr;
  // Until the strip has a size the box keeps its old place, so a later call has to lay it out.
  if (!strip || stripView->Width() <= 0 || stripView->Height() <= 0) {
    return;
  }
  const double kpp = strip->KeysPerPixel();
  const int lo = mpMapping->LowNote();
  const int hi = mpMapping->HighNote();
  // Both edges are rounded, not the width, so adjacent ranges meet without gap or overlap. At 0.25
  // keys per pixel, keys 48 to 59 span 192 to 240, and a range starting at key 60 begins at 240.
  int left = PhraseMappingBoxRound(lo / kpp);
  const int right = PhraseMappingBoxRound((hi + 1) / kpp);
  int width = right - left;
  if (marker && marker->IsVisible()) {
    const int m = marker->Position().mX;
    const int mw = marker->Width();
    const int overlapLeft = std::max(left, m);
    const int overlap = std::max(0, std::min(right, m + mw) - overlapLeft);
    // The right edge lies in the marker. With a box from 10 to 30 and a 5 px marker at 28, the
    // overlap is 2, the width drops by 5 and the box ends at 25, clear of the marker.
    if (right >= m && right <= m + mw - 1) {
      width -= 2 * overlap + 1;
    } else if (m < left && left <= m + mw) {
      // The left edge lies in the marker or touches its end. Moving left by the amount taken from
      // the width keeps the right edge in place.
      const int taken = 2 * overlap + 1;
      width -= taken;
      left += taken;
    }
  }
  SetPosition(left, 0);
  SetSize(std::max(0, width), stripView->Height());
}

void TInstrumentPhraseMappingView::UpdateLabel() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = mpMapping->GetPhrase();
  // A changed index may name another phrase, so the name notifier moves first, even to null.
  // Without a phrase the old label stays.
  WatchPhrase(phrase);
  if (!phrase) {
    return;
  }
  SetLabel(phrase->GetDisplayName());
}

void TInstrumentPhraseMappingView::UpdatePlayPositions(const std::vector<std::pair<int, int32_t>>& snapshot) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<float> positions;
  const int index = mpMapping->mPhraseIndex.Value();
  const TInstrumentPhrase* phrase = mpMapping->GetPhrase();
  // A hidden box or one without a phrase ends up with an empty list, which also clears lines shown
  // before.
  if (phrase && IsVisibleInTree()) {
    const float lines = float(std::max(1, phrase->NumberOfLines()));
    for (const auto& [phraseIndex, line] : snapshot) {
      if (phraseIndex == index) {
        positions.push_back(float(line) / lines);
      }
    }
  }
  if (positions != mPlayPositions) {
    mPlayPositions = std::move(positions);
    Invalidate();
  }
}

// Lays out without a marker, so any gap is dropped until UpdateLayout is called with one again.
void TInstrumentPhraseMappingView::FollowRange() {
  UpdateLayout(nullptr);
}
