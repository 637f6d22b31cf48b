#pragma once

// TLumboEditorContent: what the plug-in editor view (TLumboPluginGui) needs of the instrument
// editor frame it shows: its compact size parts, its minimum width, the focus view of its
// current page, its focus areas, the reset of the phrase editor's pending input, a refresh, the
// editor-visibility toggle of its global properties bar and its layout-suspension flag.
//
// TLumboEditorFrameContent is the content the plug-in shows: the instrument editor frame as its
// only child, filling it. The frame's status bar is the instance's TLumboStatusView; the frame's
// window refit and its "Editor" toggle come back here through the hooks the owner sets. Its
// compact size is the frame's minimum size while the editor is hidden. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/View.h"
#include "views/frame/LumboEditorFrameView.h"

#include <functional>
#include <vector>

class TControl;
class TFocusRootView;
class TKorvaneSong;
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
  virtual TControl* EditorVisibilityToggle() = 0;

  // Set while the editor's visibility is toggled: the content keeps its layout meanwhile.
  virtual bool IsLayoutSuspended() const = 0;
  virtual void SetLayoutSuspended(bool suspended) = 0;
};

class TLumboEditorFrameContent : public TLumboEditorContent {
public:
  // The song may be null (an editor without a document shows an empty instrument editor). The
  // frame reaches the instance through the doors.
  TLumboEditorFrameContent(TKorvaneSong* song, const TLumboEditorFramePreferences& preferences,
                           const TEditorDoors& doors = {});
  ~TLumboEditorFrameContent() override;

  int CompactWidth() const override;
  int CompactHeight() const override;
  int MinimumWidth() const override;
  TFocusRootView* CurrentFocusView() override;
  void CollectFocusAreas(std::vector<TFocusRootView*>& areas) override;
  void ResetPendingPhraseInput() override;
  void Refresh() override;
  TControl* EditorVisibilityToggle() override;
  bool IsLayoutSuspended() const override;
  void SetLayoutSuspended(bool suspended) override;

  void OnResized() override;

  TLumboEditorFrameView& Frame() const { return *mpFrame; }
  TLumboStatusView* StatusView() const { return mpStatusView.Get(); }

  // Set by the owner: the window takes the content's current mode and size.
  std::function<void()> mRefitWindowHook;
  // Set by the owner: shows or hides the editor, negotiating the window's size.
  std::function<void(bool)> mSetEditorVisibleHook;

private:
  TPtr<TLumboStatusView> mpStatusView;
  TPtr<TLumboEditorFrameView> mpFrame;
};
