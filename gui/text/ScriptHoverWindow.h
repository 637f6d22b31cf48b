#pragma once

// The script editor's hover tip: the language server's information on the symbol under the
// mouse, next to the pointer, as Markdown (links open only for web addresses) or as plain text.
// A Markdown text the parser gives up on is shown as plain text.
//
//   new TScriptHoverWindow(field, text, lsp::Markdown, field->TextSize());
//
// There is one hover tip per plug-in instance: a new one closes the native window of the one
// before. It is a pop-up window (kind 6) that never takes the focus and hands every key to its
// parent window. At most half the work area (and 480 × 600 UI units) large. GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/GuiGlobalStorageSlots.h"

class TDynamicColumnLayoutView;

class TScriptHoverWindow : public TGloballyAccessible<TScriptHoverWindow>, public TViewWindow {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotScriptHoverWindow;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreviousScriptHoverWindow;

  // markupKind 1: Markdown, anything else plain text; textSize: the editor's, -1 for none.
  TScriptHoverWindow(TView* textField, const TString& text, int markupKind, int textSize);

  bool AcceptsCloseRequest() override { return !mBeingBuilt; }

  // New content for the shown tip: a new main frame, placed at the pointer again.
  void SetContent(TView* textField, const TString& text, int markupKind);
  // Sizes the window and puts it 4 right of and below the pointer, or above the pointer when it
  // would leave the work area at the bottom; always inside the work area.
  void PlaceAtMouse(const TPointT<int>& size);

  TView* TextField() const { return mTextField.Get(); }
  const TString& Text() const { return mText; }
  int MarkupKind() const { return mMarkupKind; }
  int TextSize() const { return mTextSize; }

private:
  void BuildFrame();

  TWeakPtr<TView> mTextField;
  TString mText;
  int mMarkupKind;
  int mTextSize;
  bool mBeingBuilt = false;
};

class TScriptHoverWindowMainFrameView : public TMainFrameView {
public:
  static constexpr int kMaximumWidth = 480;
  static constexpr int kMaximumHeight = 600;
  static constexpr int kMargin = 6;

  explicit TScriptHoverWindowMainFrameView(TScriptHoverWindow* window);

  void Draw(TSurface& port) override;

  TDynamicColumnLayoutView* Column() const { return mContent.Get(); }
  // The Markdown view or the plain text view.
  TView* ContentView() const { return mContentView.Get(); }

private:
  TPtr<TDynamicColumnLayoutView> mContent;
  TPtr<TView> mContentView;
  TWeakPtr<TScriptHoverWindow> mWindow;
};
