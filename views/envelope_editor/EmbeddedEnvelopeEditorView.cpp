/*
 * Lays out a title, a close button and a replaceable editor panel on a background view that is the
 * only direct child. SetEditor builds the panel, OnResized places everything and RemoveEditor
 * drops the panel, which is also what the close button does. Both editor calls finish by notifying
 * the subclass, so its handlers see the new state.
 */
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/FocusRootView.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "views/envelope_editor/EnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeToolbarView.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <algorithm>

namespace {

constexpr int kEmbeddedEnvelopeEditorBackgroundStyle = 6;

}  // namespace

// Sizes and positions set here are provisional: OnResized replaces them once an editor exists. The
// subclass slots are not called from here.
TEmbeddedEnvelopeEditorView::TEmbeddedEnvelopeEditorView() {
  mpBackground = new TBackgroundView(kEmbeddedEnvelopeEditorBackgroundStyle);
  mpBackground->SetSize(100, 100);
  InsertChild(mpBackground.Get(), ChildCount());
  mpTitle = new TTextView(1, 0, 0);
  mpTitle->SetSize(100, 18);
  mpTitle->SetPosition(4, 4);
  mpBackground->InsertChild(mpTitle.Get(), mpBackground->ChildCount());
  mpCloseButton = new TButton();
  // Without the icon file the button shows a plain X, so the editor can still be closed.
  if (TBitmap* icon = TEnvelopeToolbarView::Icon(TString(u"Icons/Exit.bmp"))) {
    mpCloseButton->SetBitmaps(icon, icon, true);
  } else {
    mpCloseButton->SetText(TString(u"X"));
  }
  mpCloseButton->SetPosition(100, 4);
  mpCloseButton->SetSize(kCloseButtonSize, kCloseButtonSize);
  mpCloseButton->mLeftClickAction = [this] { RemoveEditor(); };
  mpBackground->InsertChild(mpCloseButton.Get(), mpBackground->ChildCount());
  SetCursor(0);
}

bool TEmbeddedEnvelopeEditorView::HandleMouseEvent(int x, int y, int code, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView::HandleMouseEvent(x, y, code, modifiers);
  // Nothing under the editor sees the mouse.
  return true;
}

// Does nothing without a panel, so SetEditor has to call it for a size set earlier. Example: at
// 400 by 300 the title is 200 wide, the button sits at x 378, and the panel starts at y 23 with a
// height of 277. Below 23 pixels the panel height stays at 0.
void TEmbeddedEnvelopeEditorView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpEditor) {
    return;
  }
  const int w = Width();
  const int h = Height();
  mpBackground->SetSize(w, h);
  mpTitle->SetSize(w / 2, mpTitle->Height());
  mpCloseButton->SetPosition(w - mpCloseButton->Width() - 4, 4);
  mpEditor->SetPosition(0, kTitleBarHeight);
  mpEditor->SetSize(w, std::max(0, h - kTitleBarHeight));
}

void TEmbeddedEnvelopeEditorView::SetEditor(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A replaced panel leaves without OnEditorClosed; the subclass only hears that an editor is
  // shown.
  if (mpEditor) {
    mpBackground->RemoveChild(mpEditor.Get());
    mpEditor = nullptr;
  }
  mpEditor = new TEnvelopeEditorView(sourceView, sourceToolbar);
  mpBackground->InsertChild(mpEditor.Get(), mpBackground->ChildCount());
  // With no size yet, the layout waits for the resize that gives the place one.
  if (Width() != 0 && Height() != 0) {
    OnResized();
  }
  OnEditorShown();
}

void TEmbeddedEnvelopeEditorView::RemoveEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpEditor) {
    // The local reference keeps the panel alive during RemoveChild, while mpEditor is already
    // null, so calls arriving in between see no editor.
    const TPtr<TEnvelopeEditorView> panel = mpEditor;
    mpEditor = nullptr;
    mpBackground->RemoveChild(panel.Get());
  }
  OnEditorClosed();
}

void TEmbeddedEnvelopeEditorView::SetTitle(const TString& title) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpTitle->SetText(title);
}

const TString& TEmbeddedEnvelopeEditorView::Title() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpTitle->Text();
}

TFocusRootView* TEmbeddedEnvelopeEditorView::EnvelopeView() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpEditor ? mpEditor->EnvelopeView() : nullptr;
}
