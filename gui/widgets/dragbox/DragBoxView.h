#pragma once

// TDragBoxView: a labelled rectangle that the user moves by its body or resizes by its four
// edges. It finds the zone under the pointer (ZoneAt), shows the matching cursor, draws body,
// frame, label and edge handles in the opacity of its state, and reports the drag to its
// container (DragBoxParentContainerView.h), which moves or resizes it.
//
//   TPtr<TDragBoxView> box = new TDragBoxView(container);
//   box->SetLabel(TString(u"C-4 .. G-5"));
//   box->SetAllowedZones({0, 1, 2});          // no top or bottom edge: the label gets the height
//   container->InsertChild(box.Get(), container->ChildCount());
//
// The container sets the state: 0 the strongest look (opacity 0.85, brightened dashed frame,
// handles), 1 medium (0.65, dashed frame), any other faint (0.35, plain frame). The insets give
// the inner rectangle that the box draws and hits in (1 on every side at first). The edge zones
// are as thick as HandleSizes says; where the left and right edges overlap (a narrow box) the
// right one wins at the container's left border and the left one elsewhere, likewise bottom
// and top. A right-button press never drags. GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "gui/core/View.h"

#include <cstdint>
#include <vector>

class TDragBoxParentContainerView;

class TDragBoxView : public TView {
public:
  enum TZone : int32_t {
    kNoZone = -1,
    kBodyZone = 0,
    kLeftEdgeZone = 1,
    kRightEdgeZone = 2,
    kTopEdgeZone = 3,
    kBottomEdgeZone = 4,
  };

  explicit TDragBoxView(TDragBoxParentContainerView* container);

  // ---- event target and view
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void OnMoved() override;
  void OnVisibilityChanged() override;
  void Draw(TSurface& port) override;

  // ---- slots, in order
  // 15 for the body, 21 for the left and right edges, 20 for the top and bottom ones, -1 else.
  virtual int CursorForZone(int zone);
  virtual void DrawBody(TSurface& port);
  virtual void DrawFrame(TSurface& port);
  virtual void DrawLabel(TSurface& port);
  virtual void DrawHandles(TSurface& port);

  // ---- zones (window coordinates)
  int ZoneAt(int x, int y) const;
  bool IsOnEdge(int x, int y) const;
  bool IsZoneAllowed(int zone) const;
  // The thickness of the vertical edges (left, right: x) and of the horizontal ones (top,
  // bottom: y); 0 where neither edge of the pair is allowed.
  TPointT<int> HandleSizes() const;
  // The box without its insets, in window coordinates.
  TRectT<int> InnerRect() const;
  float Opacity() const;

  // ---- state (each setter invalidates on a change)
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool enabled);
  int State() const { return mState; }
  void SetState(int state);
  const TString& Label() const { return mLabel; }
  void SetLabel(const TString& label);
  const std::vector<int32_t>& AllowedZones() const { return mAllowedZones; }
  void SetAllowedZones(const std::vector<int32_t>& zones);
  bool ShowsHandles() const { return mShowsHandles; }
  void SetShowsHandles(bool shows);
  bool IsHighlighted() const { return mHighlighted; }
  bool IsDragging() const { return mDragging; }
  // The zone grabbed by the current press, -1 without one.
  int DragZone() const { return mDragZone; }
  TDragBoxParentContainerView* Container() const { return mContainer.Get(); }

  // Set by assignment, then Invalidate. The colours come from the theme at construction.
  TColor mBodyColor;
  TColor mFrameColor;
  TColor mLabelColor;
  TColor mHandleColor;
  float mStateOpacities[3] = {0.85f, 0.65f, 0.35f};
  int mTopInset = 1;
  int mRightInset = 1;
  int mBottomInset = 1;
  int mLeftInset = 1;

private:
  void UpdateCursor(int x, int y);
  void SetHighlighted(bool highlighted);

  bool mEnabled = true;
  bool mHighlighted = false;
  int32_t mDragZone = kNoZone;
  std::vector<int32_t> mAllowedZones{0, 1, 2, 3, 4};
  bool mShowsHandles = true;
  int32_t mState = 2;
  TString mLabel;
  bool mDragging = false;
  TWeakPtr<TDragBoxParentContainerView> mContainer;
};

// The edge thickness of a box side of n inner pixels: 8 from 25, 6 from 17, 4 from 11, 3 from 8,
// else 2.
int DragBoxEdgeThickness(int length);
