/*
 * Opens, replaces and closes the large envelope editor in one of two places: a registered host
 * view or a dialog of its own. The detached setting is read afresh on each query, so IsAttached,
 * IsVisible, Editor and Close follow its current value. Show remembers source view, toolbar and
 * title, and OnDetachedChanged uses them to close the editor in the old place before the setting
 * changes and to open it in the new place afterwards. The dialog builds its panel in the
 * constructor, swaps it in ReplaceEditor and releases it in OnClosed, so its editor is null once
 * it has closed.
 */
#include "views/envelope_editor/ExternalEnvelopeView.h"

#include "app/application/Application.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/ThreadRole.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/NotificationWindow.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeTimePixelConverter.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/MultipleEnvelopeScrollerView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEnvelopeEditorDialogCaptionFlags = TWindowCaption::kCloseButton | TWindowCaption::kMaximizeButton;
constexpr int kEnvelopeEditorEscapeKey = 91;

TBaseViewsPrefs* EnvelopeEditingPrefs() { return TBaseViewsPrefs::Instance(); }

}  // namespace

// ---- TEnvelopeEditorDialog

TEnvelopeEditorDialog::TEnvelopeEditorDialog(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar)
    : TDialog(nullptr, kPlainDialog, kEnvelopeEditorDialogCaptionFlags, true) {
  const TString title = ExpandProductPlaceholders(TString(u"Envelope Editor"));
  // Measured before the window style is changed; the size is taken again below, once the window is
  // resizable, and that second result becomes the lasting minimum and the one handed to
  // BindWindowMetrics.
  const TPointT<int> minimum = Frame()->LayoutForContent(title, {kContentWidth, kContentHeight});
  if (TWindowImpl* native = NativeWindow()) {
    native->SetMinimumSize(minimum);
    native->SetResizable(true);
    native->UpdateStyle(true);
  }
  // The frame lays the chrome out for a resizable window.
  const TPointT<int> laidOut = Frame()->LayoutForContent(title, {kContentWidth, kContentHeight});
  if (TWindowImpl* native = NativeWindow()) {
    native->SetMinimumSize(laidOut);
    native->UpdateStyle(true);
  }
  // The handler captures the bare this pointer, so it must not be called after the dialog is gone.
  mKeyHandler = [this](const TKeyboardKey& key, int released, int repeat) {
    return HandleEditorKey(key, released, repeat);
  };
  mpEditor = new TEnvelopeEditorView(sourceView, sourceToolbar);
  mpEditor->SetSize(kContentWidth, kContentHeight);
  TDialogBackgroundView* background = Frame()->Background();
  background->InsertChild(mpEditor.Get(), 0);
  background->SetContentView(mpEditor.Get());
  TBaseViewsPrefs* prefs = EnvelopeEditingPrefs();
  BindWindowMetrics(laidOut, prefs ? &prefs->mEnvelopeEditorDialogPosition : nullptr,
                    prefs ? &prefs->mEnvelopeEditorDialogSize : nullptr,
                    prefs ? &prefs->mEnvelopeEditorDialogMaximized : nullptr);
  // Fits the panel to the size the window really has, which can differ from the 800 by 400 given
  // to the panel above.
  OnResized();
}

int32_t TEnvelopeEditorDialog::HandleEvent(TApplicationEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Handled here without passing the event on to TDialog. The window is destroyed at once rather
  // than asked to close, since the panel must not outlast the document's envelope.
  if (dynamic_cast<TAppReleasesDocumentEvent*>(event) && HasNativeWindow()) {
    // The envelope belongs to the document that goes.
    DestroyNativeWindow();
    return 0;
  }
  return TDialog::HandleEvent(event);
}

// The draw tool state is read while the panel still exists. mpEditor is then cleared before the
// panel leaves its parent, so a resize or an Editor() call during the removal already sees no
// panel; the local pointer keeps the panel alive until the end. A second call finds no editor and
// stops early.
void TEnvelopeEditorDialog::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog::OnClosed();
  if (!mpEditor) {
    return;
  }
  if (TBaseViewsPrefs* prefs = EnvelopeEditingPrefs(); prefs && mpEditor->EnvelopeView()) {
    prefs->mEnvelopeEditorViewDrawModeEnabled.SetValue(mpEditor->EnvelopeView()->IsDrawToolOn());
  }
  const TPtr<TEnvelopeEditorView> panel = mpEditor;
  mpEditor = nullptr;
  if (TView* parent = panel->Parent()) {
    parent->RemoveChild(panel.Get());
  }
}

void TEnvelopeEditorDialog::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog::OnResized();
  if (!mpEditor || !HasNativeWindow()) {
    return;
  }
  // The client area less the frame's own borders and caption.
  const TPointT<int> client = GetSize();
  // The window size for empty content is the size of the chrome alone. With a chrome of 16 by 40,
  // a client area of 816 by 440 leaves 800 by 400 for the panel; a window smaller than its chrome
  // gives 0.
  const TPointT<int> chrome = Frame()->ContentToWindowSize({0, 0});
  mpEditor->SetSize(std::max(0, client.mX - chrome.mX), std::max(0, client.mY - chrome.mY));
}

// The old panel has to leave the background before mpEditor is overwritten, because that pointer
// is what identifies it. The final OnResized gives the new panel its size, which is not set here
// otherwise.
void TEnvelopeEditorDialog::ReplaceEditor(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialogBackgroundView* background = Frame()->Background();
  if (mpEditor) {
    background->RemoveChild(mpEditor.Get());
  }
  mpEditor = new TEnvelopeEditorView(sourceView, sourceToolbar);
  background->InsertChild(mpEditor.Get(), 0);
  background->SetContentView(mpEditor.Get());
  OnResized();
}

// Tries in turn the escape key, the bindings of a focused view and a short list of global
// commands; true means the key was consumed. Without bindings of its own the dialog borrows those
// of the main window, and with neither the key is left unhandled.
bool TEnvelopeEditorDialog::HandleEditorKey(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (key.KeyCode() == kEnvelopeEditorEscapeKey && key.Modifiers() == 0) {
    // Only the press closes; a held key is swallowed.
    if (!released && !repeat) {
      RequestClose();
    }
    return true;
  }
  TKeyboardBindings* bindings = KeyBindings();
  if (!bindings) {
    if (const TApplication* application = GetApplication(); application && application->MainWindow()) {
      bindings = application->MainWindow()->KeyBindings();
    }
  }
  if (!bindings) {
    return false;
  }
  // Once a focus root other than the frame has the focus, its bindings alone decide, and the
  // global list below is not consulted.
  if (TFocusRootView* focus = Frame()->FocusView(); focus && focus != Frame()) {
    return bindings->InvokeBindings(focus->FocusTypeId(), key, uint32_t(released), repeat != 0);
  }
  // The global commands that must work from this window too.
  const TString global(u"Global");
  const TString hide = ExpandProductPlaceholders(TString(u"Hide $MProductString"));
  const TKeyboardKey keys[] = {
      bindings->KeyOf(global, TString(u"Document"), TString(u"Undo")),
      bindings->KeyOf(global, TString(u"Document"), TString(u"Redo")),
      bindings->KeyOf(global, TString(u"Application"), hide),
      bindings->KeyOf(global, TString(u"Application"), TString(u"Move focus to next Window")),
      bindings->KeyOf(global, TString(u"Application"), TString(u"Move focus to previous Window")),
  };
  for (const TKeyboardKey& bound : keys) {
    // A key code of -1 is skipped, so a command without a key cannot match a pressed key that
    // reports -1 too. Modifiers must match exactly.
    if (bound.KeyCode() != -1 && bound.KeyCode() == key.KeyCode() && bound.Modifiers() == key.Modifiers()) {
      const TApplication* application = GetApplication();
      const TWindow* main = application ? application->MainWindow() : nullptr;
      const auto* viewWindow = dynamic_cast<const TViewWindow*>(main);
      const TMainFrameView* root = viewWindow ? viewWindow->MainFrameView() : nullptr;
      // Invoked with the focus type of the main frame, not of this dialog, so the key acts as if
      // pressed in the main window. If the main window is missing or is no TViewWindow, the key
      // counts as unhandled.
      return root && bindings->InvokeBindings(root->FocusTypeId(), key, uint32_t(released), repeat != 0);
    }
  }
  return false;
}

// ---- TExternalEnvelopeView

TExternalEnvelopeView::TExternalEnvelopeView() = default;

TExternalEnvelopeView::~TExternalEnvelopeView() {
  if (TObservableBaseType<bool>* setting = mpObservedSetting.Get()) {
    setting->RemoveNotifier(this, &TExternalEnvelopeView::OnDetachedChanged);
  }
}

// Without preferences the editor counts as not detached, so a registered host is used.
bool TExternalEnvelopeView::IsDetachedSetting() {
  const TBaseViewsPrefs* prefs = EnvelopeEditingPrefs();
  return prefs && prefs->mEnvelopeEditorIsDetached.Value();
}

bool TExternalEnvelopeView::IsAttached() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpEmbeddedView.Get() && !IsDetachedSetting();
}

bool TExternalEnvelopeView::IsVisible() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsAttached()) {
    // A panel lives only while it is shown.
    if (!mpEmbeddedView.Get()->Editor()) {
      return false;
    }
    // A hidden ancestor hides the editor too, so the whole parent chain is checked.
    for (const TView* view = mpEmbeddedView.Get(); view; view = view->Parent()) {
      if (!view->IsVisible()) {
        return false;
      }
    }
    return true;
  }
  return Dialog() != nullptr;
}

// mpDialog can still hold a dialog whose window has closed; such a dialog is reported as null, and
// Show then builds a new one.
TEnvelopeEditorDialog* TExternalEnvelopeView::Dialog() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeEditorDialog* dialog = mpDialog.Get();
  return dialog && dialog->IsOpen() ? dialog : nullptr;
}

TEnvelopeEditorView* TExternalEnvelopeView::Editor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsAttached()) {
    return mpEmbeddedView.Get()->Editor();
  }
  const TEnvelopeEditorDialog* dialog = Dialog();
  return dialog ? dialog->Editor() : nullptr;
}

bool TExternalEnvelopeView::IsShowingEnvelope(const TEnvelope* envelope) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Null is refused up front, or it would match a view that has no current envelope.
  if (!envelope || !IsVisible()) {
    return false;
  }
  const TEnvelopeEditorView* panel = Editor();
  return panel && panel->EnvelopeView() && panel->EnvelopeView()->CurrentEnvelope() == envelope;
}

// Attached, the host gets a new panel; otherwise the open dialog gets one, or a new dialog is
// made. A notification with the title appears just when a shown editor is replaced, not on a first
// opening.
void TExternalEnvelopeView::Show(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar,
                                 const TString& title) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpSourceEnvelopeView = sourceView;
  if (AssignIfChanged(mpSourceToolbar, sourceToolbar)) {
  }
  mTitle = title;
  // Registered on the first Show that finds preferences. The weak pointer doubles as the flag that
  // keeps later calls from adding the notifier again.
  if (!mpObservedSetting.Get()) {
    if (TBaseViewsPrefs* prefs = EnvelopeEditingPrefs()) {
      mpObservedSetting = &prefs->mEnvelopeEditorIsDetached;
      prefs->mEnvelopeEditorIsDetached.AddNotifier(this, &TExternalEnvelopeView::OnDetachedChanged);
    }
  }
  if (IsAttached()) {
    TEmbeddedEnvelopeEditorView* host = mpEmbeddedView.Get();
    // Taken before SetEditor, after which the host has an editor in either case.
    const bool wasVisible = IsVisible() && host->Editor();
    host->SetTitle(title);
    host->SetEditor(sourceView, sourceToolbar);
    if (TWindow* window = host->Window(); wasVisible && window) {
      ShowNotification(title, window, {-1, -1}, kNotificationMs, false)->SetTransient(true);
    }
    return;
  }
  TEnvelopeEditorDialog* dialog = Dialog();
  if (dialog) {
    dialog->ReplaceEditor(sourceView, sourceToolbar);
    ShowNotification(title, dialog, {-1, -1}, kNotificationMs, false)->SetTransient(true);
  } else {
    // Held here while it lives: without a main window nothing else would.
    mpDialog = new TEnvelopeEditorDialog(sourceView, sourceToolbar);
    dialog = mpDialog.Get();
  }
  // The title is set just on a dialog whose window did open.
  if (dialog->IsOpen()) {
    dialog->SetTitle(title);
  }
}

// Leaves the source view, toolbar and title in place; OnDetachedChanged depends on that to reopen
// the editor after closing it.
void TExternalEnvelopeView::Close() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsVisible()) {
    return;
  }
  if (IsAttached()) {
    mpEmbeddedView.Get()->RemoveEditor();
    return;
  }
  if (TEnvelopeEditorDialog* dialog = Dialog()) {
    dialog->RequestClose();
  }
}

void TExternalEnvelopeView::SetEmbeddedView(TEmbeddedEnvelopeEditorView* host) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpEmbeddedView = host;
}

// Before the change the setting still has its old value, so Close acts on the old place;
// afterwards Show picks the new one. For example, an attached editor is removed from its host as
// the setting goes from false to true and then returns as a dialog. If nothing was shown, or no
// host is registered, the source is forgotten instead, so the second notification opens nothing.
void TExternalEnvelopeView::OnDetachedChanged(TObservable*, int code) {
  if (code == TObservable::kWillChange) {
    if (mpEmbeddedView.Get() && IsVisible()) {
      Close();
    } else {
      mpSourceEnvelopeView = nullptr;
    }
  } else if (code == TObservable::kDidChange) {
    if (mpEmbeddedView.Get() && mpSourceEnvelopeView.Get()) {
      // Strong pointers hold source and toolbar through the call, and the title is passed as a
      // copy because Show assigns its argument to mTitle.
      const TPtr<TEnvelopeView> source(mpSourceEnvelopeView.Get());
      const TPtr<TEnvelopeToolbarView> toolbar(mpSourceToolbar.Get());
      Show(source.Get(), toolbar.Get(), TString(mTitle));
    }
  }
}

void RegisterExternalEnvelopeView() { TExternalEnvelopeView::CreateInstance()->OnCreated(); }

void ReleaseExternalEnvelopeView() {
  if (TExternalEnvelopeView::Instance()) {
    TExternalEnvelopeView::DestroyInstance();
  }
}
