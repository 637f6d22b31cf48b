#pragma once

// TEnvelopeViewMarker: a small draggable view over an envelope graph that shows and edits one
// time position kept outside the envelope, such as the loop start, loop end or sustain
// position of a modulation envelope. A start marker (kind 0) and an end marker (kind 1) may
// be partners, which keeps the start at or before the end; a single marker (kind 2) stands
// alone. A marker whose active condition answers false is neither drawn nor hit.
//
//   TPtr<TEnvelopeViewMarker> start = new TEnvelopeViewMarker(&device->mLoopStart, 0);
//   TPtr<TEnvelopeViewMarker> end = new TEnvelopeViewMarker(&device->mLoopEnd, 1);
//   start->SetPartner(end.Get());
//   end->SetPartner(start.Get());
//   start->SetActiveCondition([device] { return device->mLoopMode.Value() != 0; });
//   envelopeView->AddMarker(start.Get());
//
// A drag sets the position value; the owner's value (a document member) makes it undoable.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"

#include <functional>

template <class T>
class TConstLinkedViewValue;
class TEnvelopeViewHost;
class TWeakReferenceable;

class TEnvelopeViewMarker : public TView {
public:
  enum TKind : int { kStartMarker = 0, kEndMarker = 1, kSingleMarker = 2 };
  using TCondition = std::function<bool()>;

  TEnvelopeViewMarker(TObservableBaseType<int>* value, int kind);
  ~TEnvelopeViewMarker() override;

  TObservableBaseType<int>* Value() const { return mpValue.Get(); }
  // Null removes the condition: the marker is always active.
  void SetActiveCondition(TCondition condition);
  const TCondition& ActiveCondition() const { return mActiveCondition; }
  bool IsActive() const { return !mActiveCondition || mActiveCondition(); }
  void SetPartner(TEnvelopeViewMarker* partner);
  TEnvelopeViewMarker* Partner() const { return mpPartner.Get(); }
  // The x of the marker line, absolute.
  int LineX() const;

  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  bool ContainsPoint(int x, int y) const override;
  void Draw(TSurface& surface) override;
  void OnResized() override;
  // A press on the marker starts its drag.
  bool WantsMouseCapture(int x, int y, int modifiers) override { return true; }
  bool OnLeftButtonDown(int x, int y, int modifiers) override { return true; }

  const int mKind;
  bool mHovered = false;
  int mSize = 8;
  // The envelope view whose current graph the marker lies over (TEnvelopeView::AddMarker sets it).
  void SetEnvelopeView(TEnvelopeViewHost* view);
  // Null once the envelope view died.
  TEnvelopeViewHost* EnvelopeView() const { return mpEnvelopeViewObject ? mpEnvelopeView : nullptr; }

private:
  void SetHovered(bool hovered);
  bool IsConditionMet() const { return IsActive(); }

  TWeakPtr<TObservableBaseType<int>> mpValue;
  TCondition mActiveCondition;
  TConstLinkedViewValue<bool>* mpActiveLink = nullptr;
  TWeakPtr<TEnvelopeViewMarker> mpPartner;
  TEnvelopeViewHost* mpEnvelopeView = nullptr;
  TWeakPtr<TWeakReferenceable> mpEnvelopeViewObject;
};
