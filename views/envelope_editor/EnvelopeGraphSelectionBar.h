#pragma once

// TEnvelopeGraphSelectionBar: the 12 px strip above an envelope graph. It shows the graph's
// time grid with its labels and selects spans of envelope time: a press and a drag select from
// the press (the anchor) to the pointer, a double click selects the whole envelope, and the
// right button opens the graph's context menu. The selection is the envelope's, so every view
// of the envelope shows it and it survives the views.
//
//   TPtr<TEnvelopeGraphSelectionBar> bar = new TEnvelopeGraphSelectionBar(converter, view, graph);
//   bar->SetEnvelope(envelope);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TEnvelope;
class TEnvelopeGraphView;
class TEnvelopeTimePixelConverter;
class TEnvelopeViewHost;
class TWeakReferenceable;

class TEnvelopeGraphSelectionBar : public TView {
public:
  static constexpr int kHeight = 12;

  TEnvelopeGraphSelectionBar(TEnvelopeTimePixelConverter* timeConverter, TEnvelopeViewHost* envelopeView,
                             TEnvelopeGraphView* graph);

  void SetEnvelope(TEnvelope* envelope);
  TEnvelope* Envelope() const { return mEnvelope.Get(); }

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  // The press stays unhandled; the menu opens on the release.
  bool OnRightButtonDown(int x, int y, int modifiers) override { return false; }
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void Draw(TSurface& surface) override;

  TPtr<TEnvelopeTimePixelConverter> mTimeConverter;
  TEnvelopeViewHost* mEnvelopeView = nullptr;
  TWeakPtr<TWeakReferenceable> mEnvelopeViewObject;
  TWeakPtr<TEnvelope> mEnvelope;
  TWeakPtr<TEnvelopeGraphView> mGraph;
  int mTopOffset = 0;
  // Kept with the graph's, not drawn with.
  int mRightMargin = 0;
  // The bar's time origin is its x plus this margin.
  int mLeftMargin = 0;
  bool mSelecting = false;
  bool mDimmed = false;
};
