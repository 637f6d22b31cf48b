#pragma once

// TSampleEditorControlBarView: the bar above the sample editor's wave: the recorder switch,
// the selected sample's name and format, the draw and slice tools (at most one of them on),
// the create/adjust type button, beat detection with its sensitivity, single-slice triggering
// and snapping. Controls with a "Sample Editor" key binding of the same meaning carry that
// binding's action, so their tooltips name the key and their clicks run what the key runs. The
// recorder it opens reads the device layer's settings through the door it is given.
//
//   TPtr<TSampleEditorControlBarView> bar = new TSampleEditorControlBarView(page, doors.mAudioSettings);
//   page->ControlBarRow().InsertChild(bar.Get(), 0);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"

#include <vector>

class TAudioDeviceSettings;
class TButton;
class TControl;
class TDynamicRowLayoutView;
class TObservable;
class TPopUpMenu;
class TSample;
class TSampleEditorStripHost;
class TWeakReferenceable;
class TTextView;
template <class T>
class TSwitchButton;
template <class T>
class TConstLinkedViewValue;

class TSampleEditorControlBarView : public TView {
public:
  static constexpr int kHeight = 18;

  explicit TSampleEditorControlBarView(TSampleEditorStripHost* editor,
                                       const TDoor<TAudioDeviceSettings>& audioSettings = {});
  ~TSampleEditorControlBarView() override;

  void OnResized() override;
  // Stops watching the page and forgets it; the page calls it as it goes.
  void ReleaseEditor();

  // The name, shortened from the left when the text view is too narrow, and
  // " [<rate>Hz <bits>Bit Mono|Stereo]"; empty without sample data.
  TString FormatText() const;
  // "Adjust" with sample data, else "Create", with the matching tooltip.
  void UpdateAdjustButton();

  // ---- for the tests
  TSwitchButton<bool>& RecordSwitch() const { return *mRecordSwitch; }
  TSwitchButton<bool>& DrawSwitch() const { return *mDrawSwitch; }
  TSwitchButton<bool>& SliceSwitch() const { return *mSliceSwitch; }
  TSwitchButton<bool>& SnapSwitch() const { return *mSnapSwitch; }
  TButton& AdjustButton() const { return *mAdjustButton; }
  TButton& DetectButton() const { return *mDetectButton; }
  TPopUpMenu& SnapModeChooser() const { return *mSnapMode; }
  TTextView& FormatTextView() const { return *mFormatText; }

  // Whether the recorder window is open, and opening (or showing) or closing it.
  bool IsRecorderOpen() const;
  void SetRecorderOpen(bool open);

private:
  TSample* SelectedSample() const;
  bool HasData() const;
  bool IsAlias() const;
  bool SingleSliceTrigger() const;
  void SetSingleSliceTrigger(bool enabled);
  void OnSliceToolChanged(TObservable* sender, int code);
  void OnDrawToolChanged(TObservable* sender, int code);

  // The page holding the strip (TSampleEditorStripHost), or null once it died.
  TSampleEditorStripHost* Editor() const { return mEditorObject ? mEditor : nullptr; }
  TSampleEditorStripHost* mEditor = nullptr;
  TWeakPtr<TWeakReferenceable> mEditorObject;
  TDoor<TAudioDeviceSettings> mAudioSettings;
  TPtr<TDynamicRowLayoutView> mLayout;
  TPtr<TTextView> mFormatText;
  TPtr<TButton> mAdjustButton;
  TPtr<TButton> mDetectButton;
  TPtr<TSwitchButton<bool>> mRecordSwitch;
  TPtr<TSwitchButton<bool>> mDrawSwitch;
  TPtr<TSwitchButton<bool>> mSliceSwitch;
  TPtr<TSwitchButton<bool>> mSnapSwitch;
  TPtr<TPopUpMenu> mSnapMode;
  // Owned by the view.
  TConstLinkedViewValue<bool>* mHasData = nullptr;
};
