#include "views/sample_editor/SamplePreviewView.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/Placeholders.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "model/instrument/Sample.h"


TSamplePreviewView::TSamplePreviewView() = default;

TSamplePreviewView::~TSamplePreviewView() = default;

void TSamplePreviewView::SetSample(TSample* sample) {
  if (sample == mpSample.Get()) {
    return;
  }
  mpSample = sample;
  Invalidate();
}

TString TSamplePreviewView::EmptyStateText() const {
  const TSample* sample = mpSample.Get();
  if (!sample) {
    return ExpandProductPlaceholders(TString(u"No sample selected"));
  }
  return sample->HasSampleData() ? TString() : ExpandProductPlaceholders(TString(u"No sample loaded"));
}

bool TSamplePreviewView::OnLeftButtonDown(int x, int y, int modifiers) {
  if (mClickCallback) {
    const std::function<void()> callback = mClickCallback;
    callback();
    return true;
  }
  return false;
}

void TSamplePreviewView::Draw(TSurface& port) {
  const TRectT<int> rect = AbsoluteRect();
  if (rect.mWidth <= 0 || rect.mHeight <= 0) {
    return;
  }
  // The waveform overview is drawn by the sample editor's overview drawing once the preview
  // shares it; until then the preview says what it shows.
  const TString empty = EmptyStateText();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!empty.IsEmpty() && mWritesEmptyStateText && colours) {
    DrawTextInRect(port, rect, empty, kTextAlignCentre, colours->mBody_Font.Value(), 0);
  }
}
