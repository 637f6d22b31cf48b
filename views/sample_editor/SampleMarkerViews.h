#pragma once

// The draggable markers over the sample editor's waveform, which they reach as their host
// (TSampleMarkerHost, SampleMarkerHost.h):
//
// - TSampleSliceMarkerViewList keeps one TSampleSliceMarkerView per slice marker of the shown
//   sample, in list order, following the marker list's insertions and removals. It carries the
//   marker selection (with the anchor of Shift-click ranges), the limit of 255 markers, the
//   "Clear Samples?" question before the first marker of an instrument with several samples,
//   and the slice-marker menus.
// - TSampleSliceMarkerView: one marker, a labelled head at the top and a line down the view.
//   Only the head takes the mouse; a click on the line reaches the wave view below.
// - TSampleLoopMarkerView: the handle of the loop start (kind 0, at the top) or of the loop
//   end (kind 1, at the bottom).
//
// Every change they make is an operation of the sample's document (the marker list, the loop
// members through the waveform), so it is one undo step of the song. Pixel positions passed
// in and out are window pixels, as the mouse events give them. GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observer.h"
#include "gui/core/View.h"

#include <deque>
#include <functional>

class TObservable;
class TSample;
class TSampleSliceMarker;
class TSampleSliceMarkerList;
class TSampleMarkerHost;
class TSampleSliceMarkerView;
template <class T>
class TValue;

class TSampleSliceMarkerViewList : public TObserver, public TWeakReferenceable {
public:
  static constexpr int kMaxMarkers = 255;

  explicit TSampleSliceMarkerViewList(TSampleMarkerHost* host);
  ~TSampleSliceMarkerViewList() override;

  // The wave view's shown sample; the old one is detached first.
  void AttachToSample(TSample* sample);
  // The views leave the wave view too, unless it is being destroyed with them.
  void DetachFromSample(bool removeViews = true);
  TSample* AttachedSample() const { return mSample.Get(); }
  // After the wave view recomputed its display (zoom, scroll, resize, new data).
  void RepositionAll();

  // A marker at the frame under the pixel (snapped as the wave view snaps), after the
  // "Clear Samples?" question; "Too Many Slice Markers" when the list is full.
  void AddMarkerAt(int x);
  // False when the user declined to turn an instrument of several samples into a sliced one.
  bool ConfirmClearOtherSamples();

  // ---- selection
  void SelectOnly(int index);
  void ToggleSelection(int index);
  // From the anchor (excluded when left of it) to the index; nothing is deselected.
  void SelectRangeTo(int index);
  void SelectAll();
  // Every view deselected and the anchor dropped, as a press on the waveform does.
  void DeselectAll();
  bool HasSelectedMarkers() const;
  bool IsSelected(int index) const;
  int AnchorIndex() const;
  // The selected markers, highest first, with their references in phrases and patterns.
  void DeleteSelectedMarkers();
  void DeleteAllMarkers();

  // ---- dragging
  void MoveMarkerTo(int index, int x);
  // The dragged marker sorts to its place among the others; it ends selected and anchored.
  void ResortAfterDrag(int index);

  // ---- menus
  void ShowContextMenu(const TPointT<int>& point);
  void AddMenuEntries(TMenuEntry::TEntries& entries);
  // The "Render Slices Options" sub-menu; empty until the editor page installs its builder.
  void AddRenderOptionEntries(TMenuEntry::TEntries& entries);

  // What the editor page supplies for the slice rendering entries; an entry without its
  // action stays disabled.
  std::function<void()> mRenderSlicesToPhrase;
  std::function<void()> mDestructivelyRenderSlices;
  std::function<void(TMenuEntry::TEntries&)> mRenderOptionEntries;

  int ViewCount() const { return static_cast<int>(mMarkerViews.size()); }
  TSampleSliceMarkerView* ViewAt(int index) const;
  // The host, or null once its view died.
  TSampleMarkerHost* Host() const { return mHostView ? mHost : nullptr; }

private:
  void CreateView(TSampleSliceMarker* marker, int index);
  void PositionView(TSampleSliceMarkerView& view) const;
  // The views' shown flags follow the sample's sliced state.
  void UpdateSliced();
  void OnMarkerInserted(TObservable* sender, int code);
  void OnMarkerRemoved(TObservable* sender, int code);
  bool IsLocked() const;
  bool IsRenderable() const;

  std::deque<TPtr<TSampleSliceMarkerView>> mMarkerViews;
  TPtr<TSample> mSample;
  TPtr<TSampleSliceMarkerList> mMarkerList;
  TPtr<TSampleSliceMarkerView> mAnchor;
  TSampleMarkerHost* mHost = nullptr;
  TWeakPtr<TView> mHostView;
  // The sample's sliced state as last told to the views.
  bool mSliced = false;
};

// What both kinds of marker share: while one holds the mouse capture, the wheel scrolls or
// zooms the wave view below it, and the marker is dragged again where the pointer now is, so
// that it stays under the pointer.
class TSampleWaveMarkerView : public TView {
public:
  explicit TSampleWaveMarkerView(TSampleMarkerHost* host);

  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnWheelLeft(int x, int y, int modifiers) override;
  bool OnWheelRight(int x, int y, int modifiers) override;

protected:
  TSampleMarkerHost* Host() const { return mHostView ? mHost : nullptr; }

private:
  bool ForwardWheel(bool (TView::*wheel)(int, int, int), int x, int y, int modifiers);

  TSampleMarkerHost* mHost = nullptr;
  TWeakPtr<TView> mHostView;
};

class TSampleSliceMarkerView : public TSampleWaveMarkerView {
public:
  static constexpr int kHeadWidth = 15;
  static constexpr int kHeadHeight = 9;
  static constexpr int kArrowHeight = 5;
  // The part of the view that takes the mouse, from its top.
  static constexpr int kHitHeight = 14;

  TSampleSliceMarkerView(TSampleMarkerHost* host, TSampleSliceMarkerViewList* owner, int index);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  bool ContainsPoint(int x, int y) const override;
  void Draw(TSurface& surface) override;

  int Index() const { return mIndex; }
  bool IsShown() const { return mShown; }
  bool IsHovered() const { return mHovered; }
  bool IsSelected() const { return mSelected; }
  bool IsDragging() const { return mDragging; }
  // Two upper-case hexadecimal digits of index + 1.
  TString LabelText() const;

private:
  friend class TSampleSliceMarkerViewList;
  void SetHovered(bool hovered);

  bool mShown = true;
  bool mHovered = false;
  bool mSelected = false;
  int mGrabOffset = 0;
  bool mDragging = false;
  int mIndex = 0;
  TWeakPtr<TSampleSliceMarkerViewList> mOwner;
};

class TSampleLoopMarkerView : public TSampleWaveMarkerView {
public:
  enum TKind : int { kLoopStart = 0, kLoopEnd = 1 };
  static constexpr int kHandleSide = 12;

  // The position value's value is the window pixel x of the loop point; writing it moves the
  // loop point. The wave view owns it and outlives this view.
  TSampleLoopMarkerView(TValue<int>* position, int kind, TSampleMarkerHost* host);
  ~TSampleLoopMarkerView() override;

  // Stores the condition, then runs the update pass and redraws.
  void SetVisibilityCondition(std::function<bool()> condition);
  // After the wave view resized this view, and whenever the position value changes.
  void UpdatePosition();
  // The wave view lets go of the position value before it deletes it.
  void ForgetPosition();

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  bool ContainsPoint(int x, int y) const override;
  void Draw(TSurface& surface) override;
  void OnUpdate() override;

  int Kind() const { return mKind; }
  bool IsShown() const { return mShown; }
  bool IsHovered() const { return mHovered; }

private:
  bool IsInHandle(int x, int y) const;

  std::function<bool()> mVisibilityCondition = [] { return false; };
  TValue<int>* mPosition = nullptr;
  int mKind = kLoopStart;
  bool mHovered = false;
  bool mShown = false;
  int mGrabOffset = 0;
};
