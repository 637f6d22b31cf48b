/*
 * Shows a name in a text child that spans the view's width and is centred vertically on each
 * resize.
 */
#include "views/instrument/InstrumentEditorPlaceholderView.h"

#include "base/threads/ThreadManager.h"
#include "gui/widgets/statics/StaticViews.h"

namespace {

constexpr int kPlaceholderNameHeight = 18;

}  // namespace

TInstrumentEditorPlaceholderView::TInstrumentEditorPlaceholderView(const TString& name) {
  mpName = new TTextView(3, 2, 0);
  mpName->SetText(name);
  InsertChild(mpName.Get(), ChildCount());
}

TInstrumentEditorPlaceholderView::~TInstrumentEditorPlaceholderView() = default;

void TInstrumentEditorPlaceholderView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Caps the text at the view's height so the offset never turns negative: height 40 puts 18
  // pixels at y 11, height 10 puts 10 at y 0.
  const int height = Height() < kPlaceholderNameHeight ? Height() : kPlaceholderNameHeight;
  mpName->SetPosition(0, (Height() - height) / 2);
  mpName->SetSize(Width(), height);
}
