#pragma once

// TEnvelopeGraphView: one envelope drawn as an editable graph. Time runs from left to right
// along the time converter, the value 0..1 from the bottom to the top of the graph area (the
// view inset by its margins). It draws the grid, the shape in the envelope's play mode (bars,
// lines or curves), the handles that bend line segments, the points, the selected span, the
// caption and the owner's play markers.
//
// Mouse editing never touches the envelope piecemeal: each mouse event edits a scratch copy
// and assigns the copy back once, so that one event is one "Change Envelope" undo step inside
// the maneuver the toolkit keeps open around it. The graph's own change notification during
// that assignment must not end the gesture, hence mSelfUpdate.
//
//   TPtr<TEnvelopeGraphView> graph = new TEnvelopeGraphView(timeConverter, envelopeView);
//   graph->SetEnvelope(envelope);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "document/EnvelopePoint.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/View.h"
#include "views/envelope_editor/EnvelopeTimePixelConverter.h"
#include "views/envelope_editor/EnvelopeViewHost.h"

#include <deque>
#include <utility>
#include <vector>

class TEnvelope;
class TEnvelopeSelection;
class TEnvelopeViewMarker;
class TObservable;

class TEnvelopeGraphView : public TView {
public:
  TEnvelopeGraphView(TEnvelopeTimePixelConverter* timeConverter, TEnvelopeViewHost* envelopeView);
  ~TEnvelopeGraphView() override;

  void SetEnvelope(TEnvelope* envelope);
  TEnvelope* Envelope() const { return mEnvelope.Get(); }
  bool HasCurrentPoint() const;
  void RefreshCurrentPoint();

  // ---- coordinates, absolute pixels
  int TimeOrigin() const;
  int TimeAxisLength() const;
  int ValueOrigin() const;
  int ValueAxisLength() const;
  double TimePerPixel() const { return mTimeConverter->mTimePerPixel; }
  double PixelToValue(int y) const;
  int ValueToPixel(double value) const;
  int TimeToPixel(double time) const;
  TPointT<int> PointToPixel(const TEnvelopePoint& point) const;
  // The handle of the segment from point i to the next; (-1, -1) for the last point.
  TPointT<int> SegmentMidpoint(int index) const;
  int FirstEditableTime() const;
  int LastEditableTime() const;
  int FirstDrawnTime() const;
  int LastDrawnTime() const;
  // Less than two pixels to a beat.
  bool IsCoarse() const;

  // ---- editing, absolute pixels
  // The point under the mouse (hit), or the mouse position as a point.
  std::pair<TEnvelopePoint, bool> FindPointNear(int x, int y) const;
  // The point whose segment handle is under the mouse.
  std::pair<TEnvelopePoint, bool> FindHandleNear(int x, int y) const;
  bool IsPointAt(int x, int y) const;
  void CreatePointAt(int x, int y);
  void DeletePointAt(int x, int y);
  void DoubleClickAt(int x, int y, int modifiers);
  void EditAtMouse(int x, int y, int modifiers);
  void SetControlHeld(bool held);
  void UpdateCursor(int x, int y);
  void UpdateHoveredPoint(int x, int y);
  // The selection becomes the position under x, which anchors the range that follows.
  void BeginRangeSelection(int x, int y);
  // From the anchor to the position under x; nothing without an anchor.
  void ExtendRangeSelection(int x, int y);
  // Builds the menu of EnvelopeGraphContextMenu.h and opens it at (x, y).
  void ShowContextMenu(int x, int y);

  // ---- marker views laid over the graph (EnvelopeViewMarkers.h), placed at their times
  void AddMarkerView(TEnvelopeViewMarker* marker);
  void RemoveAllMarkerViews();
  void RepositionMarkerViews();
  // The marker view under the position, or null.
  TEnvelopeViewMarker* MarkerViewAt(int x, int y) const;

  // ---- view slots
  void OnResized() override;
  bool IsCoveredOpaque(const TRectT<int>& rect) const override;
  void Draw(TSurface& surface) override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;
  void OnTimerTick() override;
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void OnStateChanged(int state) override;

  bool mDrawTool = false;
  bool mLineTool = false;
  bool mShiftHeld = false;
  bool mControlHeld = false;
  bool mSelfUpdate = false;
  bool mSelectingRange = false;
  bool mDraggingPoint = false;
  bool mMovingSelection = false;
  bool mDraggingHandle = false;
  TEnvelopePoint mCurrentPoint{-1, 0.0f, 0.0f};
  TEnvelopePoint mDragStartPoint{-1, 0.0f, 0.0f};
  std::pair<int, int> mMovedRange{0, 0};
  std::deque<TEnvelopePoint> mMovedPoints;
  std::deque<TEnvelopePoint> mMovedPointsNow;
  TPointT<int> mLastMousePosition{0, 0};
  bool mLineToolArmed = false;
  int mHoveredPoint = -1;
  int mHoveredHandle = -1;
  TPtr<TEnvelope> mScratchEnvelope;
  TString mCaption;
  int mTopMargin = 0;
  int mRightMargin = 0;
  int mBottomMargin = 0;
  int mLeftMargin = 0;
  float mValueGridDivisions = 4.0f;
  bool mEnabled = true;
  bool mDimmed = false;
  bool mContinuesIntoNext = false;
  // Turns values into the read-out text while a point is edited.
  TPtr<TValueConverter<float>> mDisplayConverter;
  // The edited parameter's converter: volumes snap to 0 dB.
  TPtr<TValueConverter<float>> mValueConverter;
  // A value v reads out as first + v × (second − first).
  std::pair<float, float> mDisplayRange{0.0f, 1.0f};
  // Time read-outs of the tool bar; the graph does not use it.
  TPtr<TValueConverter<float>> mTimeValueConverter;
  // Stored with the graph for the tool bar and copied between views; the graph does not use it.
  int mValueSetting = 0;
  float mValueSettingFactor = 1.0f;
  TPtr<TEnvelopeTimePixelConverter> mTimeConverter;
  // The envelope view holding the graph, or null once it died.
  TEnvelopeViewHost* EnvelopeView() const { return mEnvelopeViewObject ? mEnvelopeView : nullptr; }
  TEnvelopeViewHost* mEnvelopeView = nullptr;
  TWeakPtr<TWeakReferenceable> mEnvelopeViewObject;
  TWeakPtr<TEnvelopeViewCallbacks> mCallbacks;
  std::vector<TPtr<TEnvelopeViewMarker>> mMarkerViews;
  std::vector<TEnvelopePlayMarker> mPlayMarkers;
  TWeakPtr<TEnvelope> mEnvelope;

private:
  // Model values become pixels rounded half away from zero.
  static int Round(double value) { return TPixelTimeConverter::RoundHalfAway(value); }
  // The selected span [low, high] of the selection's two positions.
  static std::pair<int, int> SelectedSpan(const TEnvelopeSelection& selection);
  void Observe(TEnvelope* envelope, bool observe);
  void OnEnvelopeChanged();
  void OnSelectionChanged();
  void EndPointGesture();
  // The press of a gesture: what lies under the mouse becomes the dragged thing.
  TEnvelopePoint StartGestureAt(int x, int y, bool drawMode, bool& moved, bool& hit);
  // False when a press on empty space does not start a point.
  bool EditPoint(TEnvelopePoint& p, int y, bool press, bool hit, bool drawMode, bool erase, bool control,
                 bool& moved);
  void MoveSelection(TEnvelopePoint& p, int y, bool erase, bool control, bool& moved);
  void WriteDrawRun(const TEnvelopePoint& from, const TEnvelopePoint& to);
  void Commit(const TEnvelopePoint& p, int x, int y, bool press, bool drawMode, bool moved);
  // Puts the pointer back on the edited point (or handle) when it was moved or clamped there.
  void KeepPointerOnPoint(const TEnvelopePoint& p, int x, int y, bool moved);
  void ShowHint() const;
  // The selection's time under x: within the drawn span and the length, snapped by the owner
  // unless Control is held.
  int SelectionTimeAt(int x) const;
  void AdjustPoint(TEnvelope& envelope, TEnvelopePoint& point, int& step) const;
  int TimeAt(int x) const;
  bool DrawMode() const { return mDrawTool && !mControlHeld && !mShiftHeld; }
  TEnvelopeViewCallbacks* Callbacks() const { return mCallbacks.Get(); }

  void DrawBackground(TSurface& surface, const TEnvelope* envelope, int& x1, int& x2);
  void DrawBars(TSurface& surface, const TEnvelope& envelope);
  void DrawCurve(TSurface& surface, const TEnvelope& envelope);
  void DrawHandles(TSurface& surface, const TEnvelope& envelope);
  void DrawPoints(TSurface& surface, const TEnvelope& envelope);
  void DrawCaption(TSurface& surface);
  void DrawPlayMarkers(TSurface& surface);
  void DrawValueReadout(TSurface& surface, const TEnvelope& envelope);
  // The value snapped to the centre of bipolar envelopes or to 0 dB of volumes, when within
  // the radius.
  float SnapValue(float value, double radius, bool bipolar) const;
  TColor Dim(TColor colour) const;
};
