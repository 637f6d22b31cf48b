#pragma once

// TWindow: a top-level window of the editor (the editor window in the host, dialogs, pop-up
// lists, tooltips). A window holds its child windows counted, in the order they were made, and
// knows its parent by a weak pointer; its kind is fixed when it is made.
//
// This is the window as the application uses it so far: its tree, its kind, the subtitle of
// its caption, and the questions the frame loop and the quit request ask. The native window
// comes with the window system's layer; until then a window has none: it is never visible,
// never closes or hides, and draws nothing (without a native window there is no surface to
// draw into). Window classes of the toolkit and tests answer these questions for themselves.
//
// Counted, weak-referenceable, GUI thread only.

#include "app/application/GuiObject.h"
#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"

#include <cstdint>
#include <deque>

class TWindow : public TGuiObject, public TGlobalStorageAware {
public:
  enum TKind : int32_t {
    kMainWindow = 0,
    kDialog = 1,
    kModalDialog = 2,
    kPlainDialog = 3,
    kEmbeddedWindow = 4,
    kPopupList = 5,
    kTransientWindow = 6,
  };

  // Joins the parent's children (the parent holds it counted) and calls its OnChildAdded.
  TWindow(TWindow* parent, TKind kind);
  ~TWindow() override;

  TKind Kind() const { return mKind; }
  TWindow* Parent() const { return mParent.Get(); }
  const std::deque<TPtr<TWindow>>& Children() const { return mChildren; }
  // Leaves the children; it calls OnChildRemoved with the child.
  void RemoveChild(TWindow* child);

  // ---- the native window's answers (none without a native window)
  virtual bool HasNativeWindow() const { return false; }
  // The native window exists and is shown.
  virtual bool IsVisible() const { return false; }
  // Closing hides the window instead of destroying it.
  virtual bool HidesOnClose() const { return false; }
  virtual void Hide() {}
  virtual void DestroyNativeWindow() {}

  virtual bool IsAlive() const { return true; }
  virtual bool CanClose(bool force) { return true; }
  virtual void OnChildAdded(TWindow* child) {}
  virtual void OnChildRemoved(TWindow* child) {}

  // The native window exists and IsAlive.
  bool IsOpen() const { return HasNativeWindow() && IsAlive(); }

  // Draws what became dirty in this window and then in its children. Without a surface (no
  // native window, no graph port) nothing is drawn and the children are not visited.
  virtual void Redraw() {}

  // The caption's second part (the document's path); an equal text changes nothing.
  void SetSubtitle(const TString& subtitle);
  const TObservableBaseType<TString>& Subtitle() const { return mSubtitle; }
  TObservableBaseType<TString>& Subtitle() { return mSubtitle; }

  // The innermost modal dialog in the window's subtree, following the first child on the way
  // that is or holds one; null when there is none.
  static TWindow* FindModalDialog(TWindow* window);

  // Hides the children that hide on close and closes the others; false as soon as one that is
  // open refuses (CanClose with force) or is no longer open.
  bool CloseChildDialogs();

private:
  TWeakPtr<TWindow> mParent;
  const TKind mKind;
  std::deque<TPtr<TWindow>> mChildren;
  TObservableBaseType<TString> mSubtitle;
};
