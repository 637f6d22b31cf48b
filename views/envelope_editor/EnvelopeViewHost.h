#pragma once

// What the parts of an envelope view (TEnvelopeView, EnvelopeView.h) share with it without
// including it: its play markers, enumerations and owner's hooks, and TEnvelopeViewHost, what
// the graphs, racks, selection bars, markers and scroller it holds ask of it. The envelope view
// implements the host, so that it includes its parts and they never include it:
//
//   the parts ask                                for
//   EnvelopeHostObject()                         the object whose death ends the hosting
//   Callbacks()                                  the owner's hooks
//   IsRampInProgress()                           a line-tool gesture runs (graphs keep the
//                                                capture when their envelope changes)
//   SnapTime(time)                               a time snapped to the grid
//   SelectAllOfCurrentEnvelope()                 a Shift double click on a graph
//   HandleLineToolPress/Release(graph, ...),     the line tool's share of a graph's press,
//   TrackLineToolPreview(graph, ...),            release and drag or move (true when
//   ClearLineToolPreview()                       consumed), and the end of its preview
//   CurrentEnvelope(), CurrentGraphTimeAt(x)     the current graph's envelope and its time at
//                                                a window x (none without a time scale), for a
//                                                marker dragged over it
//   MakeEnvelopeCurrentAt(x, y)                  a press on a selection bar
//   CurrentRack(), SetCurrentRack(index)         the rack that commands act on
//   ZoomLevel(), SetZoomLevel(level), ZoomIn(),  the zoom the scroller shows and its wheel
//   ZoomOut(), IsZoomLocked()                    and bar change
//   PixelsPerUnit()                              the racks' width at zoom 1
//
//   mpScroller = new TMultipleEnvelopeScrollerView(barKind, barMode, TScrollerView::kNoBar, this);
//
// GUI thread only.

#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "document/EnvelopePoint.h"
#include "document/ObservableEnum.h"

#include <functional>
#include <optional>
#include <vector>

class TEnvelope;
class TEnvelopeGraphView;

// A play-position marker: kind 0 is the play position, other kinds positions the owner marks.
struct TEnvelopePlayMarker {
  int mKind = 0;
  float mTime = 0.0f;
  bool operator==(const TEnvelopePlayMarker&) const = default;
};

// The enumerations of the envelope view, named TEnvelopeView::TZoomLevel and
// TEnvelopeView::TTimeSnapMode.
struct TEnvelopeViewEnums {
  // The number of racks that fill the visible width while the zoom is locked.
  enum TZoomLevel : int {
    kZoom1of256,
    kZoom1of128,
    kZoom1of64,
    kZoom1of32,
    kZoom1of16,
    kZoom1of8,
    kZoom1of4,
    kZoom1of2,
    kZoom1,
    kZoom2,
    kZoom4,
    kZoom8,
    kZoom16,
    kZoom32,
    kZoom64,
    kZoomFull,
  };
  enum TTimeSnapMode : int { kSnapToGrid, kSnapToLines, kSnapToBeats };
};

template <>
struct TEnumValueNames<TEnvelopeViewEnums::TZoomLevel> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"1/256", "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2",
                                             "1",     "2",     "4",    "8",    "16",   "32",  "64",  "Full"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TEnvelopeViewEnums::TTimeSnapMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Grid", "Lines", "Beats"};
    return kNames;
  }
};

// The owner's hooks of an envelope view (TEnvelopeView::TCallbacks); each is optional and
// called only when set.
class TEnvelopeViewCallbacks : public TReferenceCountable, public TWeakReferenceable {
public:
  // Before an edit without an editable envelope (envelope maybe null, point {-1, 0, 0}): the
  // owner may make one available; the caller checks again and gives up without one.
  std::function<void(TEnvelope* envelope, const TEnvelopePoint& point)> mProvideEnvelope;
  // The envelope is to go (its last point was deleted, or "Delete Envelope"); without the
  // hook the view deletes all points.
  std::function<void(TEnvelope& envelope)> mEnvelopeEmptied;
  // Let the user type the selected point's time or value.
  std::function<void(TEnvelope& envelope)> mEditPointTime;
  std::function<void(TEnvelope& envelope)> mEditPointValue;
  // Snaps or corrects a point before it is written; the step is the time step, in and out.
  std::function<void(TEnvelope& envelope, TEnvelopePoint& point, int& step)> mAdjustPoint;
  // Ramps across racks: phase 0 before the first point is placed, 1 before the second, 2
  // after the second was recorded. Graphs offer "Line Tool" only while it is set.
  std::function<void(int phase)> mLineTool;
  // Fills the list with the play markers to show.
  std::function<void(std::vector<TEnvelopePlayMarker>& markers)> mGetPlayMarkers;
};

class TEnvelopeViewHost {
public:
  // ---- slots, in order
  virtual TWeakReferenceable* EnvelopeHostObject() = 0;
  virtual TEnvelopeViewCallbacks* Callbacks() const = 0;
  virtual bool IsRampInProgress() const = 0;
  virtual double SnapTime(double time) const = 0;
  virtual void SelectAllOfCurrentEnvelope() = 0;
  virtual bool HandleLineToolPress(TEnvelopeGraphView& graph, int x, int y, int modifiers) = 0;
  virtual bool HandleLineToolRelease(TEnvelopeGraphView& graph, int x, int y, int modifiers) = 0;
  virtual bool TrackLineToolPreview(TEnvelopeGraphView& graph, int x, int y, int modifiers) = 0;
  virtual void ClearLineToolPreview() = 0;
  virtual TEnvelope* CurrentEnvelope() const = 0;
  virtual std::optional<int> CurrentGraphTimeAt(int x) const = 0;
  virtual bool MakeEnvelopeCurrentAt(int x, int y) = 0;
  virtual int CurrentRack() const = 0;
  virtual void SetCurrentRack(int index) = 0;
  virtual int ZoomLevel() const = 0;
  virtual void SetZoomLevel(int level) = 0;
  virtual void ZoomIn() = 0;
  virtual void ZoomOut() = 0;
  virtual bool IsZoomLocked() const = 0;
  virtual int PixelsPerUnit() const = 0;

protected:
  TEnvelopeViewHost() = default;
  virtual ~TEnvelopeViewHost() = default;
};
