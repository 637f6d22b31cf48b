#pragma once

// The row of envelopes of an envelope view: one rack per envelope (a selection bar over a
// graph, sharing one time converter), side by side in a scrollable content, in a horizontal
// scroller. Racks take widths in proportion to their envelopes' lengths; the last rack's last
// time unit takes no width, since nothing follows it.
//
// While the envelope view's zoom is locked the row is measured in racks, not pixels: the
// zoom is the number of racks that fill the visible width (mZoom), the position a rack index
// with a fraction (mPosition), and the scroller's bar counts both in millionths of a rack.
// Unlocked, the scroller scrolls and zooms pixels as every scroller does.
//
//   content->SetEnvelopes({{envelope, TString(u"Volume")}});   // nothing when unchanged
//   content->SetZoom(2.0f);                                    // two racks per view width
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "views/envelope_editor/EnvelopeViewHost.h"

#include <climits>
#include <utility>
#include <vector>

class TEnvelope;
class TEnvelopeGraphSelectionBar;
class TEnvelopeGraphView;
class TEnvelopeTimePixelConverter;
class TMultipleEnvelopeScrollableContentView;
class TMultipleEnvelopeScrollerView;

class TSingleEnvelopeRackView : public TRackView {
public:
  static constexpr int kSelectionBarHeight = 12;

  TSingleEnvelopeRackView(TEnvelopeViewCallbacks* callbacks, TEnvelopeViewHost* envelopeView,
                          TMultipleEnvelopeScrollableContentView* contentView);
  ~TSingleEnvelopeRackView() override;

  TEnvelopeGraphSelectionBar* SelectionBar() const { return mSelectionBar.Get(); }
  TEnvelopeGraphView* Graph() const { return mGraph.Get(); }
  TEnvelopeTimePixelConverter* TimeConverter() const { return mTimeConverter.Get(); }
  TEnvelope* Envelope() const { return mEnvelope.Get(); }
  // The bar's, the graph's and the rack's envelope.
  void SetEnvelope(TEnvelope* envelope);

  // The envelope's length, one less when no rack follows, at least 1.
  int EnvelopeLayoutLength() const;
  void SetDimmed(bool dimmed);
  void SetGraphMargins(int left, int right, int top, int bottom);
  void Refresh();
  void UpdateTimeScale();
  void OnResized() override;

private:
  TPtr<TEnvelopeGraphSelectionBar> mSelectionBar;
  TPtr<TEnvelopeGraphView> mGraph;
  TPtr<TEnvelopeTimePixelConverter> mTimeConverter;
  TPtr<TEnvelope> mEnvelope;
  TWeakPtr<TEnvelopeViewCallbacks> mCallbacks;
  // The envelope view holding the scroller, or null once it died.
  TEnvelopeViewHost* EnvelopeView() const { return mEnvelopeViewObject ? mEnvelopeView : nullptr; }
  TEnvelopeViewHost* mEnvelopeView = nullptr;
  TWeakPtr<TWeakReferenceable> mEnvelopeViewObject;
  TWeakPtr<TMultipleEnvelopeScrollableContentView> mContentView;
};

class TMultipleEnvelopeScrollableContentView : public TScrollableContentView {
public:
  TMultipleEnvelopeScrollableContentView(TEnvelopeViewCallbacks* callbacks, TEnvelopeViewHost* envelopeView);
  ~TMultipleEnvelopeScrollableContentView() override;

  // Envelope and caption per rack; nothing when every rack already shows its entry.
  void SetEnvelopes(const std::vector<std::pair<TEnvelope*, TString>>& envelopes);
  int RackCount() const { return int(mRacks.size()); }
  TSingleEnvelopeRackView* RackAt(int index) const;

  void AddRacks(int count);
  void RemoveRacks(int count);
  void ApplyRackMargins();
  void Relayout();
  void LayoutRacks(int width, bool animate);
  int TotalLayoutLength() const;
  // Content pixels of a rack position (index and fraction) and back.
  int PixelOfPosition(double position) const;
  double PositionAtPixel(int x) const;
  bool IsRackMostlyVisible(int index) const;
  void SetZoom(float racks);
  // Scrolls to the rack position.
  void SetPosition(double position);
  using TScrollableContentView::SetPosition;
  void ScrollByZoomStep(int direction, int x);

  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnWheelLeft(int x, int y, int modifiers) override;
  bool OnWheelRight(int x, int y, int modifiers) override;
  void OnResized() override;
  void OnViewportChanged() override;
  // The width the racks take at the envelope view's pixels per unit.
  TPointT<int> PreferredSize() const;

  int mUnitsPerBeat = 1;
  int mRackMargin = 1;
  float mZoom = 1.0f;
  double mPosition = 0.0;
  bool mAnimateLayout = true;
  int mLastOffset = INT_MAX;

private:
  void OnEnvelopeLengthChanged();
  void ObserveLengths();
  void LockedRelayout();
  // The envelope view's zoom lock; unlocked without a view.
  bool IsLocked() const;
  TMultipleEnvelopeScrollerView* EnvelopeScroller() const;
  bool HorizontalWheel(int x, int y, bool left);

  TEnvelopeViewCallbacks* mCallbacksForRacks;
  // The envelope view holding the scroller, or null once it died.
  TEnvelopeViewHost* EnvelopeView() const { return mEnvelopeViewObject ? mEnvelopeView : nullptr; }
  TEnvelopeViewHost* mEnvelopeView = nullptr;
  TWeakPtr<TWeakReferenceable> mEnvelopeViewObject;
  std::vector<TPtr<TSingleEnvelopeRackView>> mRacks;
  // Each shown envelope once, whose length changes lay the row out again.
  std::vector<TPtr<TEnvelope>> mObservedEnvelopes;
};

class TMultipleEnvelopeScrollerView : public TScrollerView {
public:
  static constexpr int kUnitsPerRack = 1000000;
  static constexpr int kSmallestVisibleRacks = 3906;
  static constexpr int kLargestVisibleRacks = 128000000;

  TMultipleEnvelopeScrollerView(int horizontalKind, int horizontalMode, int verticalMode,
                                TEnvelopeViewHost* envelopeView);

  // The level that a visible length in millionths of a rack stands for.
  static int ZoomLevelOfVisibleLength(int visibleLength);
  bool HasZoomableBar() const;

  // The wheel goes to the racks' content first, which zooms in racks or pixels.
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnWheelLeft(int x, int y, int modifiers) override;
  bool OnWheelRight(int x, int y, int modifiers) override;

  int HorizontalPosition() const override;
  void SetHorizontalPosition(int position, bool animate) override;
  int VisibleWidth() const override;
  void SetVisibleWidth(int width) override;
  int ContentWidth() const override;
  void ResetHorizontalZoom() override;

  int mVisibleRacks = kUnitsPerRack;
  int mLockedPosition = 0;
  int mLockedVerticalPosition = 0;
  int mBarVisibleLength = kUnitsPerRack;
  int mKeptVisibleLength = kUnitsPerRack;
  bool mZooming = false;

private:
  bool IsLocked() const;
  TMultipleEnvelopeScrollableContentView* RackContent() const;
  // Unlocked: the current rack is zoomed to fill the viewport, unless it nearly does already.
  void FitCurrentRack(TEnvelopeViewHost& view, TMultipleEnvelopeScrollableContentView& content);

  // The envelope view holding the scroller, or null once it died.
  TEnvelopeViewHost* EnvelopeView() const { return mEnvelopeViewObject ? mEnvelopeView : nullptr; }
  TEnvelopeViewHost* mEnvelopeView = nullptr;
  TWeakPtr<TWeakReferenceable> mEnvelopeViewObject;
};
