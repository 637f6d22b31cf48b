#pragma once

// The editor of a hosted plug-in that has no editor of its own: a dialog with one slider per
// parameter (15 shown at a time, a scroll bar and the mouse wheel for the others) and a
// "Random" button that moves every parameter a tenth of the way towards a random value.
//
//   TGenericAudioPluginEditor editor(plugin);
//   editor.SetStoredPositionValue(&device->mPluginEditorWindowPosition);
//   editor.Open(device->mPluginEditorWindowPosition.Value(), nullptr);
//
// Closing the dialog with its close box stores the window's screen position (into the bound
// value when one is bound, and into the editor), and the next opening without a position puts
// the dialog there again. The sliders follow the plug-in's reload of all its values; a slider
// whose index the plug-in no longer has is named "Parameter" and its index. The keys the dialog
// does not use go on to the window below it, so the application's keys keep working. GUI
// thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "gui/widgets/values/DeviceSlider.h"
#include "gui/windows/Dialog.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginEditor.h"

#include <vector>

class TButton;
class TGenericAudioPluginEditorDialog;
class TRackView;
class TScrollBar;
class TTextView;

// What the slider's value reads and writes; a base ahead of the slider, so that it exists when
// the slider's linked value first reads its getter.
struct TAudioPluginEditorSliderTarget {
  TAudioPluginEditorSliderTarget(TAudioPlugin* plugin, int index) : mPlugin(plugin), mIndex(index) {}
  TWeakPtr<TAudioPlugin> mPlugin;
  int mIndex;
};

class TAudioPluginEditorSlider : private TAudioPluginEditorSliderTarget, public TDeviceSlider<float> {
public:
  // The owner view (the rack) holds the slider's linked value and refreshes it.
  TAudioPluginEditorSlider(TView* owner, TAudioPlugin* plugin, int index);

  int ParameterIndex() const { return mIndex; }
  // The parameter's name again (after the plug-in reloaded its values).
  void Refresh();
  // The plug-in's name of the parameter, or "Parameter" and the index past its count.
  TString ParameterName() const;

private:
  float Value() const;
  void SetValue(float value);
};

class TGenericAudioPluginEditorMainRack : public TView {
public:
  static constexpr int kVisibleSliders = 15;
  static constexpr int kSliderBarWidth = 152;
  static constexpr int kValueFieldWidth = 110;
  static constexpr int kMinimumNameWidth = 40;
  static constexpr int kScrollBarWidth = 18;

  TGenericAudioPluginEditorMainRack(TGenericAudioPluginEditorDialog* dialog, TAudioPlugin* plugin);
  ~TGenericAudioPluginEditorMainRack() override;

  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;

  const std::vector<TPtr<TAudioPluginEditorSlider>>& Sliders() const { return mSliders; }
  TTextView* EmptyText() const { return mEmptyText.Get(); }
  TButton* RandomButton() const { return mRandomButton.Get(); }
  TScrollBar* ScrollBar() const { return mScrollBar.Get(); }
  TView* SliderRack() const;
  int FirstVisibleIndex() const { return mFirstVisible.Value(); }
  void SetFirstVisibleIndex(int index);

private:
  bool Wheel(int x, int y, int modifiers, int direction);
  void ShowVisibleSliders();
  void OnValuesReloaded();

  TWeakPtr<TAudioPlugin> mPlugin;
  TPtr<TRackView> mColumn;
  TPtr<TRackView> mSliderRack;
  TPtr<TTextView> mEmptyText;
  TPtr<TButton> mRandomButton;
  TPtr<TScrollBar> mScrollBar;
  std::vector<TPtr<TAudioPluginEditorSlider>> mSliders;
  TObservableBaseType<int> mFirstVisible{0};
  TObservableBaseType<int> mPage{kVisibleSliders};
  TObservableBaseType<int> mTotal{0};
};

class TGenericAudioPluginEditor;

class TGenericAudioPluginEditorDialog : public TDialog {
public:
  TGenericAudioPluginEditorDialog(TGenericAudioPluginEditor* editor, TAudioPlugin* plugin,
                                  const TPointT<int>& position, TWindow* parent);

  bool CanClose(bool force) override;
  void OnClosed() override;
  TGenericAudioPluginEditorMainRack* MainRack() const { return mRack.Get(); }
  // Keeps where the window is while it is still there, for the report of its close.
  void CapturePlacement();

private:
  TGenericAudioPluginEditor* mEditor;
  TPointT<int> mLastPosition{-1, -1};
  bool mWasVisible = false;
  TPtr<TGenericAudioPluginEditorMainRack> mRack;
};

class TGenericAudioPluginEditor : public TAudioPluginEditor {
public:
  explicit TGenericAudioPluginEditor(TAudioPlugin* plugin);
  ~TGenericAudioPluginEditor() override;

  bool IsOpen() const override { return mDialog != nullptr; }
  // (-1, -1) takes the position the dialog was last closed at; with none it is centred. The
  // parent is the application window of that native window, else the default parent.
  void Open(const TPointT<int>& position, void* parentWindow) override;
  void Close() override;
  // The dialog's size follows its sliders.
  void SetSize(int width, int height) override {}

  // Receives the dialog's screen position when it closes (null: none).
  void SetStoredPositionValue(TObservableBaseType<TPointT<int>>* value) { mStoredPositionValue = value; }
  TPointT<int> StoredPosition() const { return mStoredPosition; }
  TPointT<int> ClosedPosition() const override { return mStoredPosition; }
  TPointT<int> EditorSize() const;
  TGenericAudioPluginEditorDialog* Dialog() const { return mDialog.Get(); }

  // The dialog's close: the position is stored and the editor reports itself closed.
  void OnDialogClosed(const TPointT<int>& position, bool visible);

private:
  TWeakPtr<TAudioPlugin> mPlugin;
  TPtr<TGenericAudioPluginEditorDialog> mDialog;
  TObservableBaseType<TPointT<int>>* mStoredPositionValue = nullptr;
  TPointT<int> mStoredPosition{-1, -1};
};
