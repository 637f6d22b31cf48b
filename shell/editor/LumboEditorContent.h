#pragma once

// TLumboEditorContent: what the plug-in editor view (TLumboPluginGui) needs of the instrument
// editor frame it shows: its compact size parts, its minimum width, the focus view of its
// current page, its focus areas, the reset of the phrase editor's pending input, a refresh, the
// editor-visibility toggle of its global properties bar and its layout-suspension flag.
//
// TLumboLeastEditorContent is the content the editor shows until the real editor frame exists:
// a style-12 background with the product's name and the visibility toggle button, and the status
// bar along its bottom edge (so the instance's status messages show); its compact size makes the
// compact editor as large as the full editor's minimum. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/View.h"

#include <functional>
#include <vector>

class TButton;
class TFocusRootView;
class TLumboStatusView;

class TLumboEditorContent : public TView {
public:
  // The compact width and height (the editor adds its margins).
  virtual int CompactWidth() const = 0;
  virtual int CompactHeight() const = 0;
  virtual int MinimumWidth() const = 0;
  // The focus view of the current page, or null.
  virtual TFocusRootView* CurrentFocusView() = 0;
  virtual void CollectFocusAreas(std::vector<TFocusRootView*>& areas) = 0;
  // The phrase editor's pending selection and cursor go back to their defaults.
  virtual void ResetPendingPhraseInput() = 0;
  virtual void Refresh() = 0;
  // The global properties bar's editor-visibility toggle, or null.
  virtual TButton* EditorVisibilityToggle() = 0;

  bool IsLayoutSuspended() const { return mLayoutSuspended; }
  void SetLayoutSuspended(bool suspended) { mLayoutSuspended = suspended; }

private:
  bool mLayoutSuspended = false;
};

class TLumboLeastEditorContent : public TLumboEditorContent {
public:
  // The compact size: the editor's full minimum less the editor's margins.
  static constexpr int kCompactWidth = 1076;
  static constexpr int kCompactHeight = 596;
  static constexpr int kMinimumWidth = 600;
  static constexpr int kStatusBarHeight = 22;

  // The toggle's click runs the action with the wanted visibility (the inverse of the state
  // the query answers).
  TLumboLeastEditorContent(std::function<bool()> editorShown, std::function<void(bool)> setEditorVisible);
  ~TLumboLeastEditorContent() override;

  int CompactWidth() const override { return kCompactWidth; }
  int CompactHeight() const override { return kCompactHeight; }
  int MinimumWidth() const override { return kMinimumWidth; }
  TFocusRootView* CurrentFocusView() override { return nullptr; }
  void CollectFocusAreas(std::vector<TFocusRootView*>& areas) override {}
  void ResetPendingPhraseInput() override { ++mPendingInputResets; }
  void Refresh() override { ++mRefreshes; }
  TButton* EditorVisibilityToggle() override { return mpToggle; }

  void OnResized() override;

  TLumboStatusView* StatusView() const { return mpStatusView.Get(); }

  int PendingInputResetCount() const { return mPendingInputResets; }
  int RefreshCount() const { return mRefreshes; }

private:
  TPtr<TView> mpBackground;
  TPtr<TView> mpName;
  TPtr<TLumboStatusView> mpStatusView;
  TButton* mpToggle = nullptr;
  int mPendingInputResets = 0;
  int mRefreshes = 0;
};
