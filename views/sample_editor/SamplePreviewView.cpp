#include "views/sample_editor/SamplePreviewView.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "model/instrument/Sample.h"


TSamplePreviewView::TSamplePreviewView() = default;

TSamplePreviewView::~TSamplePreviewView() = default;

void TSamplePreviewView::SetSample(TSample* sample) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (sample == mpSample.Get()) {
    return;
  }
  mpSample = sample;
  Invalidate();
}

TString TSamplePreviewView::EmptyStateText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = mpSample.Get();
  if (!sample) {
    return ExpandProductPlaceholders(TString(u"No sample selected"));
  }
  return sample->HasSampleData() ? TString() : ExpandProductPlaceholders(TString(u"No sample loaded"));
}

bool TSamplePreviewView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mClickCallback) {
    const std::function<void()> callback = mClickCallback;
    callback();
    return true;
  }
  return false;
}

void TSamplePreviewView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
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
