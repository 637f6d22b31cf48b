#include "views/envelope_editor/EnvelopeView.h"

TEnvelopeView::TEnvelopeView() : mpCallbacks(new TCallbacks()) {}

TEnvelopeView::~TEnvelopeView() = default;

bool TEnvelopeView::HandleLineToolPress(TEnvelopeGraphView& graph, int x, int y, int modifiers) { return false; }

bool TEnvelopeView::HandleLineToolRelease(TEnvelopeGraphView& graph, int x, int y, int modifiers) { return false; }

bool TEnvelopeView::TrackLineToolPreview(TEnvelopeGraphView& graph, int x, int y, int modifiers) { return false; }

double TEnvelopeView::SnapTime(double time) const {
  if (mpSnapConverter) {
    mpSnapConverter->SnapTime(time);
  }
  return time;
}
