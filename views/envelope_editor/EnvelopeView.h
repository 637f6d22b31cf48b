#pragma once

// TEnvelopeView: the owner of an envelope editor's graphs. It chooses the graphs' tools, snaps
// times to its grid and hands its owner's hooks (TCallbacks) to every graph it holds. The line
// tool's gestures are the envelope view's: it sees every press, drag and release of a graph
// before the graph does and answers whether it consumed it.
//
//   TPtr<TEnvelopeView> view = new TEnvelopeView();
//   view->Callbacks()->mEnvelopeEmptied = [](TEnvelope& envelope) { ... };
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/EnvelopePoint.h"
#include "gui/core/View.h"
#include "views/envelope_editor/PixelTimeConverter.h"

#include <functional>
#include <vector>

class TEnvelope;
class TEnvelopeGraphView;

// A play-position marker: kind 0 is the play position, other kinds positions the owner marks.
struct TEnvelopePlayMarker {
  int mKind = 0;
  float mTime = 0.0f;
  bool operator==(const TEnvelopePlayMarker&) const = default;
};

class TEnvelopeView : public TView {
public:
  // The owner's hooks; each is optional and called only when set.
  class TCallbacks : public TReferenceCountable, public TWeakReferenceable {
  public:
    // A click while no envelope is shown (envelope null, point {-1, 0, 0}): the owner may make
    // one and attach it to the graph.
    std::function<void(TEnvelope* envelope, const TEnvelopePoint& point)> mProvideEnvelope;
    // A deletion left no point before the envelope's length.
    std::function<void(TEnvelope& envelope)> mEnvelopeEmptied;
    // Snaps or corrects a point before it is written; the step is the time step, in and out.
    std::function<void(TEnvelope& envelope, TEnvelopePoint& point, int& step)> mAdjustPoint;
    // Fills the list with the markers to show.
    std::function<void(std::vector<TEnvelopePlayMarker>& markers)> mGetPlayMarkers;
    // Draws a line between two points (only its presence is asked by the graphs).
    std::function<void()> mLineTool;
  };

  TEnvelopeView();
  ~TEnvelopeView() override;

  TCallbacks* Callbacks() const { return mpCallbacks.Get(); }

  // The line tool's share of a graph's press, release and drag or move; true when consumed.
  virtual bool HandleLineToolPress(TEnvelopeGraphView& graph, int x, int y, int modifiers);
  virtual bool HandleLineToolRelease(TEnvelopeGraphView& graph, int x, int y, int modifiers);
  virtual bool TrackLineToolPreview(TEnvelopeGraphView& graph, int x, int y, int modifiers);
  // The time snapped to the grid's tick step, unchanged without a grid.
  double SnapTime(double time) const;

  // A line-tool gesture is running: graphs keep the capture when their envelope changes.
  bool mRampInProgress = false;
  // The grid that SnapTime follows; null snaps nothing.
  TPtr<TPixelTimeConverter> mpSnapConverter;

private:
  TPtr<TCallbacks> mpCallbacks;
};
