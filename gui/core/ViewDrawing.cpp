// TView: painting a subtree.

#include "gui/core/View.h"

#include "app/graphics/surface/Surface.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

bool TView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t i = 0; i < mChildren.size(); ++i) {
    const TView* child = mChildren[i].Get();
    if (child->mVisible && child->mClipRect.Contains(rect) && child->IsCoveredOpaque(rect)) {
      return true;
    }
  }
  return false;
}

namespace {

// How many pieces the part of a view's clip that no opaque child covers may be cut into before
// the view's tile fills cover the whole clip again.
constexpr size_t kMaxUncoveredPieces = 16;
// How deep the search for opaque views below transparent children goes.
constexpr int kMaxOpaqueSearchDepth = 3;
// How far inside its rectangle a view's opaque area may start (a frame, rounded corners).
constexpr int kMaxOpaqueInset = 2;
// How far inside a view's declared opaque area the corners' partly covered pixels may reach.
constexpr int kOpaqueCornerMargin = 2;

// The part of the clip that the view paints opaquely, as its IsCoveredOpaque answers for its
// rectangle inset by up to kMaxOpaqueInset pixels; empty when none of them is covered.
TRectT<int> OpaqueCoverOf(const TView& view, const TRectT<int>& clip) {
  const TRectT<int> rect = view.AbsoluteRect();
  const auto probeAt = [&](int inset) {
    TRectT<int> probe(rect.mX + inset, rect.mY + inset, rect.mWidth - 2 * inset, rect.mHeight - 2 * inset);
    probe.Intersect(view.ClipRect());
    probe.Intersect(clip);
    return probe;
  };
  // A covered rectangle covers whatever lies inside it: when the innermost probe is empty or
  // not covered, no wider one is sure to be painted over either (its sure part is empty or it
  // is not covered), and most views answer no to it alone.
  const TRectT<int> innermost = probeAt(kMaxOpaqueInset);
  if (innermost.IsEmpty() || !view.IsCoveredOpaque(innermost)) {
    return {};
  }
  for (int inset = 0; inset <= kMaxOpaqueInset; ++inset) {
    const TRectT<int> probe = inset == kMaxOpaqueInset ? innermost : probeAt(inset);
    if (probe.IsEmpty()) {
      return {};
    }
    if (inset == kMaxOpaqueInset || view.IsCoveredOpaque(probe)) {
      // The inner areas the looks declare run into their rounded corners' anti-aliased
      // pixels: only what lies a margin further in is sure to be painted over.
      TRectT<int> sure(rect.mX + inset + kOpaqueCornerMargin, rect.mY + inset + kOpaqueCornerMargin,
                       rect.mWidth - 2 * (inset + kOpaqueCornerMargin), rect.mHeight - 2 * (inset + kOpaqueCornerMargin));
      sure.Intersect(probe);
      return sure;
    }
  }
  return {};
}

// Cuts the hole out of the pieces (each leaves at most four), in place.
void SubtractFromPieces(std::vector<TRectT<int>>& pieces, const TRectT<int>& hole) {
  const size_t count = pieces.size();
  for (size_t i = 0; i < count; ++i) {
    const TRectT<int> piece = pieces[i];
    if (!piece.Intersects(hole)) {
      continue;
    }
    const int left = std::max(piece.mX, hole.mX);
    const int right = std::min(piece.mX + piece.mWidth, hole.mX + hole.mWidth);
    const int top = std::max(piece.mY, hole.mY);
    const int bottom = std::min(piece.mY + piece.mHeight, hole.mY + hole.mHeight);
    pieces[i] = {};
    if (top > piece.mY) {
      pieces.push_back({piece.mX, piece.mY, piece.mWidth, top - piece.mY});
    }
    if (bottom < piece.mY + piece.mHeight) {
      pieces.push_back({piece.mX, bottom, piece.mWidth, piece.mY + piece.mHeight - bottom});
    }
    if (left > piece.mX) {
      pieces.push_back({piece.mX, top, left - piece.mX, bottom - top});
    }
    if (right < piece.mX + piece.mWidth) {
      pieces.push_back({right, top, piece.mX + piece.mWidth - right, bottom - top});
    }
  }
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const TRectT<int>& piece) { return piece.IsEmpty(); }),
               pieces.end());
}

// Takes from the pieces what the view's visible children (and, below children that are not
// opaque throughout, theirs) paint opaquely. Stopping early leaves more to paint, never less.
void SubtractOpaqueChildren(const TView& view, std::vector<TRectT<int>>& pieces, int depth) {
  for (const TPtr<TView>& child : view.Children()) {
    if (pieces.empty() || pieces.size() > 4 * kMaxUncoveredPieces) {
      return;
    }
    if (!child->IsVisible() || child->ClipRect().IsEmpty()) {
      continue;
    }
    const bool touches = std::any_of(pieces.begin(), pieces.end(),
                                     [&](const TRectT<int>& piece) { return piece.Intersects(child->ClipRect()); });
    if (!touches) {
      continue;
    }
    const TRectT<int> cover = OpaqueCoverOf(*child, child->ClipRect());
    if (!cover.IsEmpty()) {
      SubtractFromPieces(pieces, cover);
    }
    if (cover != child->ClipRect() && depth + 1 < kMaxOpaqueSearchDepth && !child->Children().empty()) {
      SubtractOpaqueChildren(*child, pieces, depth + 1);
    }
  }
}

// A view whose drawing fails on a file (a skin picture removed since the start, which leaves its
// texture a placeholder from then on) draws nothing this time and the paint goes on with the
// others. The failure is logged under "GraphPort" and shown as an error status message, each
// text once: a picture that fails at every paint would fill the log. The message goes through
// the GUI role's commands, since neither a box nor the status bar's redraw belongs in a paint.
void ReportViewDrawingFailure(const TReadableException& exception) {
  static std::set<std::u16string>* const reported = new std::set<std::u16string>();
  const TString& text = exception.Message();
  if (!reported->insert(std::u16string(text.Chars(), size_t(text.Length()))).second) {
    return;
  }
  WriteLogEntry(TString(u"GraphPort"), TString(u"Failed to draw a view: ") + text);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator || !communicator->PostCommand(kThreadRoleGui, new TInvokeFunctionCommand([text] {
                                                    ShowStatusMessage(text, 2);
                                                  }))) {
    ShowStatusMessage(text, 2);
  }
}

// Runs one of the view's own drawing steps; a failure of it is reported (above) and leaves the
// port's clip as the step found it. Running out of memory goes on to the frame, which tells it.
template <typename TStep>
void DrawViewStep(TSurface& port, TStep&& step) {
  const TRectT<int> clip = port.ClipRect();
  try {
    step();
  } catch (const TOutOfMemoryException&) {
    throw;
  } catch (const TReadableException& exception) {
    port.SetClipRect(clip);
    ReportViewDrawingFailure(exception);
  }
}

}  // namespace

void TView::DrawTree(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mVisible || !port.ClipRect().Intersects(mClipRect)) {
    return;
  }
  const TRectT<int> saved = port.ClipRect();
  port.IntersectClipRect(mClipRect);
  try {
    if (mDrawsItselfFirst == 1) {
      DrawViewStep(port, [&] { DrawUncovered(port); });
      for (size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i]->mVisible) {
          mChildren[i]->DrawTree(port);
        }
      }
    } else {
      for (size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i]->mVisible) {
          mChildren[i]->DrawTree(port);
        }
      }
      DrawViewStep(port, [&] { Draw(port); });
    }
    DrawViewStep(port, [&] { DrawOverlay(port); });
  } catch (...) {
    port.SetClipRect(saved);
    throw;
  }
  port.SetClipRect(saved);
}

void TView::DrawUncovered(TSurface& port) {
  const TRectT<int> clip = port.ClipRect();
  if (mChildren.empty()) {
    Draw(port);
    return;
  }
  for (size_t i = 0; i < mChildren.size(); ++i) {
    const TView* child = mChildren[i].Get();
    if (child->mVisible && child->mClipRect.Contains(clip) && child->IsCoveredOpaque(clip)) {
      return;
    }
  }
  // What the opaque children leave of the clip: the view's opaque tile fills (its panel
  // texture) copy only that, the rest of its drawing is done in the whole clip (anti-aliased
  // edges come out alike only in the same clip), and the children paint over the remainder.
  std::vector<TRectT<int>> pieces{clip};
  SubtractOpaqueChildren(*this, pieces, 0);
  if (pieces.empty()) {
    return;
  }
  if (pieces.size() > kMaxUncoveredPieces || (pieces.size() == 1 && pieces.front() == clip)) {
    Draw(port);
    return;
  }
  port.SetOpaqueFillArea(pieces);
  try {
    Draw(port);
  } catch (...) {
    port.ClearOpaqueFillArea();
    throw;
  }
  port.ClearOpaqueFillArea();
}
