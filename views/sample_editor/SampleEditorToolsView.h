#pragma once

// TSampleEditorToolsView: the strip of processing buttons below the sample editor's wave: undo
// switch, cut and trim, volume, fades, reverse and its friends, DSP rendering and smoothing,
// the cross-fade loop, loop release and loop mode, prehear controls, and the current
// selection as text. Every button runs the "Sample Editor" key binding of the same name (so a
// button and its key do the same, and the tooltip names the key); the view itself only decides
// when the controls are enabled and keeps the DSP button's picture and the selection text
// current.
//
//   TPtr<TSampleEditorToolsView> tools = new TSampleEditorToolsView(page);
//   page->ToolsRow().InsertChild(tools.Get(), 0);
//
// GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"

#include <vector>

class TBackgroundView;
class TButton;
class TControl;
class TObservable;
class TPopUpMenu;
class TSample;
class TSampleEditorStripHost;
class TWeakReferenceable;
class TUniformedRowRack;

class TSampleEditorToolsView : public TView {
public:
  static constexpr int kHeight = 18;
  static constexpr int kWidestSpacing = 8;
  static constexpr int kNarrowestSpacing = 2;

  explicit TSampleEditorToolsView(TSampleEditorStripHost* editor);
  ~TSampleEditorToolsView() override;

  void OnResized() override;

  // "(no selection)", "[cursor]" or "[start - end] (length)" in the time ruler's format.
  TString SelectionText() const;
  void UpdateDspFxButtonBitmap();
  void ShowRenderOptionsMenu();
  void ShowPrehearOptionsMenu();
  // The two entries of each option menu, the one of the preference's state checked.
  TMenuEntry::TEntries RenderOptionsMenuEntries();
  TMenuEntry::TEntries PrehearOptionsMenuEntries();
  TButton* RenderOptionsButton() const { return mRenderOptions.Get(); }

  // ---- for the tests and the page
  TButton* DspFxButton() const { return mDspFxButton.Get(); }
  TUniformedRowRack& Rack() const { return *mRack; }
  int Spacing() const { return mSpacing; }
  // The control whose tooltip begins so, or null.
  TControl* ControlWithTooltip(const TString& tooltipStart) const;
  // Every control of the row, in order.
  const std::vector<TPtr<TControl>>& Controls() const { return mControls; }
  TPopUpMenu* LoopModeChooser() const { return mLoopMode.Get(); }

  // Chooses a loop mode on the selected sample as the chooser does: a sample without a loop
  // range loops as a whole.
  void SetLoopMode(int mode);
  int LoopMode() const;
  bool LoopRelease() const;
  void SetLoopRelease(bool release);

private:
  TSample* SelectedSample() const;
  bool HasData() const;
  bool IsEditable() const;
  void FitSpacing();
  static TMenuEntry::TEntries OptionsMenuEntries(const TString& first, const TString& second, bool firstChecked,
                                                 void (*choose)(bool first));
  void ShowOptionsMenu(TButton& button, const TMenuEntry::TEntries& entries);

  // The page holding the strip (TSampleEditorStripHost), or null once it died.
  TSampleEditorStripHost* Editor() const { return mEditorObject ? mEditor : nullptr; }
  TSampleEditorStripHost* mEditor = nullptr;
  TWeakPtr<TWeakReferenceable> mEditorObject;
  TPtr<TBackgroundView> mBackground;
  TPtr<TUniformedRowRack> mRack;
  TPtr<TButton> mDspFxButton;
  TPtr<TButton> mRenderOptions;
  TPtr<TButton> mPrehearOptions;
  TPtr<TPopUpMenu> mLoopMode;
  std::vector<TPtr<TControl>> mControls;
  int mSpacing = kWidestSpacing;
  bool mFitting = false;
};
