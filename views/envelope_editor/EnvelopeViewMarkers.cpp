/*
 * Draws a vertical line with a small square on it over an envelope graph, and turns drags of that
 * square into writes to an int value owned elsewhere. That value and the optional active
 * condition, wrapped in a linked value, both report changes to Invalidate, so the marker repaints
 * whichever of them moves. LineX is the shared anchor: Draw and ContainsPoint both derive the
 * square from it and must be changed together, or the hit area leaves the drawn square. A drag
 * passes from pointer x through the host's graph time, the adjusting callback, the partner limit
 * and the range clamp before the value is set.
 */
#include "views/envelope_editor/EnvelopeViewMarkers.h"

#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeViewHost.h"

#include <algorithm>
#include <optional>

namespace {

// Applied twice it gives the first colour back: 200, 40, 0 becomes 55, 215, 255 and then 200, 40,
// 0 again. Draw uses this to swap the colours of square and letter on hover.
TColor MarkerInverse(const TColor& colour) { return {255 - colour.mRed, 255 - colour.mGreen, 255 - colour.mBlue}; }

// The glyph rows of the letters on the marker squares: start and length of each stroke, from
// the glyph's left edge.
struct TMarkerGlyphStroke {
  int mStart;
  int mLength;
};
constexpr TMarkerGlyphStroke kMarkerLetterS[] = {{0, 5}, {0, 2}, {0, 5}, {3, 2}, {0, 5}};
// Differs from the S in the fourth row alone, where the two pixels start at column 0 instead of
// column 3.
constexpr TMarkerGlyphStroke kMarkerLetterE[] = {{0, 5}, {0, 2}, {0, 5}, {0, 2}, {0, 5}};

template <size_t kRows>
void DrawMarkerGlyph(TSurface& surface, const TMarkerGlyphStroke (&strokes)[kRows], int x, int top, const TColor& colour) {
  for (size_t row = 0; row < kRows; ++row) {
    surface.DrawHorizontalLine({x + strokes[row].mStart, top + int(row)}, strokes[row].mLength, colour, 1.0f);
  }
}

}  // namespace

TEnvelopeViewMarker::TEnvelopeViewMarker(TObservableBaseType<int>* value, int kind) : mKind(kind), mpValue(value) {
  if (value) {
    value->AddDidChangeNotifier<&TEnvelopeViewMarker::Invalidate>(this, TObservable::kDeliverDirect);
  }
}

// The value may have died first; the weak pointer then reads null and there is nothing to
// unregister from.
TEnvelopeViewMarker::~TEnvelopeViewMarker() {
  if (TObservableBaseType<int>* value = mpValue.Get()) {
    value->RemoveDidChangeNotifier<&TEnvelopeViewMarker::Invalidate>(this);
  }
}

// The old link goes first, together with its notifier, because it evaluates the condition through
// this marker. The new condition is stored before its link is made, since the link's delegate
// reads mActiveCondition through IsConditionMet.
void TEnvelopeViewMarker::SetActiveCondition(TCondition condition) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpActiveLink) {
    mpActiveLink->RemoveDidChangeNotifier<&TEnvelopeViewMarker::Invalidate>(this);
    RemoveLinkedValue(mpActiveLink);
    mpActiveLink = nullptr;
  }
  mActiveCondition = std::move(condition);
  if (mActiveCondition) {
    mpActiveLink =
        new TConstLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TEnvelopeViewMarker::IsConditionMet));
    mpActiveLink->AddDidChangeNotifier<&TEnvelopeViewMarker::Invalidate>(this, TObservable::kDeliverDirect);
  }
  Invalidate();
}

void TEnvelopeViewMarker::SetEnvelopeView(TEnvelopeViewHost* view) {
  // EnvelopeView() hands out the raw pointer only while the weak host object beside it is alive,
  // so the two must be set together.
  mpEnvelopeView = view;
  mpEnvelopeViewObject = view ? view->EnvelopeHostObject() : nullptr;
}

void TEnvelopeViewMarker::SetPartner(TEnvelopeViewMarker* partner) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mpPartner, partner)) {
  }
}

// With left 100 and width 8 the line lies at 100 for a start marker, 107 for an end marker and 104
// for a single one.
int TEnvelopeViewMarker::LineX() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int left = AbsoluteRect().mX;
  switch (mKind) {
    case kStartMarker:
      return left;
    case kEndMarker:
      return left + Width() - 1;
    default:
      return left + Width() / 2;
  }
}

bool TEnvelopeViewMarker::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!TView::ContainsPoint(x, y) || !IsActive()) {
    return false;
  }
  const int line = LineX();
  const int top = AbsoluteRect().mY;
  const int height = Height();
  const int size = mSize;
  // The square takes the hit, not the rest of the line. A single marker with its line at 104 and
  // size 8 is hit from x 100 to 107.
  switch (mKind) {
    case kStartMarker:
      return line <= x && x < line + size && top <= y && y < top + size;
    case kEndMarker:
      return line - Width() <= x && x < line + size - Width() && top + height - size <= y && y < top + height;
    default:
      return line - size / 2 <= x && x < line + size - size / 2 && top <= y && y < top + size;
  }
}

void TEnvelopeViewMarker::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* skin = TSkinColors::Instance();
  if (!skin || !IsActive()) {
    return;
  }
  const TColor colour =
      mKind == kSingleMarker ? skin->mAutomation_Marker_Single.Value() : skin->mAutomation_Marker_Pair.Value();
  // A single marker has no letter and is filled with the plain colour below, so hovering shows on
  // the paired kinds.
  const TColor fill = mHovered ? MarkerInverse(colour) : colour;
  const TColor glyph = MarkerInverse(fill);
  const int line = LineX();
  const int top = AbsoluteRect().mY;
  const int height = Height();
  const int size = mSize;
  switch (mKind) {
    case kSingleMarker:
      surface.FillRect({line - size / 2, top, size, size}, colour, 1.0f);
      surface.DrawVerticalLine({line, top}, height, colour, 1.0f);
      break;
    case kStartMarker:
      surface.FillRect({line, top, size, size}, fill, 1.0f);
      surface.DrawVerticalLine({line, top}, height, colour, 1.0f);
      DrawMarkerGlyph(surface, kMarkerLetterS, line + 2, top + 2, glyph);
      break;
    default: {
      // The end square sits at the bottom and the start square at the top, so both can still be
      // grabbed when the two positions coincide.
      const int bottom = top + height - size;
      surface.DrawVerticalLine({line, top}, height, colour, 1.0f);
      surface.FillRect({line - size, bottom, size, size}, fill, 1.0f);
      DrawMarkerGlyph(surface, kMarkerLetterE, line - size + 2, bottom + 2, glyph);
      break;
    }
  }
}

void TEnvelopeViewMarker::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSize = Width();
}

void TEnvelopeViewMarker::SetHovered(bool hovered) {
  if (AssignIfChanged(mHovered, hovered)) {
    Invalidate();
  }
}

bool TEnvelopeViewMarker::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(ContainsPoint(x, y));
  return false;
}

void TEnvelopeViewMarker::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(ContainsPoint(x, y));
}

void TEnvelopeViewMarker::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(false);
}

bool TEnvelopeViewMarker::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeViewHost* view = EnvelopeView();
  TEnvelope* envelope = view ? view->CurrentEnvelope() : nullptr;
  TObservableBaseType<int>* value = mpValue.Get();
  // The pointer holds the square near its middle while the time belongs to the line at its edge.
  // For a start marker of width 8 at left 100, a pointer at 104 is read as 100.
  const int offset = mKind == kStartMarker ? -(Width() / 2) : mKind == kEndMarker ? Width() / 2 : 0;
  const std::optional<int> at = envelope ? view->CurrentGraphTimeAt(x + offset) : std::nullopt;
  if (!envelope || !value || !IsActive() || !at) {
    return true;
  }
  int time = *at;
  if (const TEnvelopeViewCallbacks* callbacks = view->Callbacks(); callbacks && callbacks->mAdjustPoint) {
    TEnvelopePoint point{time, 0.0f, 0.0f};
    int step = envelope->TimeQuantum();
    callbacks->mAdjustPoint(*envelope, point, step);
    time = point.mTime;
  }
  // The partner's position is the limit: with the end at 96, a start dragged to 120 stops at 96.
  if (const TEnvelopeViewMarker* partner = Partner(); partner && partner->Value()) {
    const int other = partner->Value()->Value();
    time = mKind == kStartMarker ? std::min(time, other) : mKind == kEndMarker ? std::max(time, other) : time;
  }
  // Clamped last, so neither the callback nor the partner can push the time out of the envelope. A
  // length of 0 gives 0.
  time = std::clamp(time, 0, std::max(envelope->mLength.Value() - 1, 0));
  value->SetValue(time);
  // Keeps the marker highlighted even when the pointer has left the square during the drag.
  SetHovered(true);
  return true;
}
