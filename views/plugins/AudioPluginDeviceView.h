#pragma once

// TAudioPluginDeviceView: the view of a hosted plug-in device in a device chain. Its content is
// a grid of one widget per plug-in parameter, five to a column and at most 250 (50 columns):
// an on/off switch for switch parameters, a pop-up for list parameters, a slider for all
// others. Its frame carries, besides the base's buttons, the switch that shows or hides the
// grid (plug-ins with an editor of their own and more than five parameters, where the grid
// starts hidden), the switches that open and close that editor, the side-chain indicator for
// plug-ins with a side-chain input and the options button. A device without a loaded plug-in
// shows "Plugin was not found".
//
//   TPtr<TFilterDeviceView> view = new TAudioPluginDeviceView(device);
//
// The frame's width follows the grid; loading another plug-in into the device rebuilds the
// whole view. The editor's window position is kept in the device's editor position value
// between openings. Every parameter edit is one undo step of the device's document. The view
// follows the settings of the audio device behind the door it is handed.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/SwitchButton.h"
#include "views/devices/FilterDeviceView.h"

#include <deque>
#include <memory>
#include <vector>

class TAudioPlugin;
class TAudioPluginDevice;
class TAudioPluginDeviceParameter;
class TButton;
class TObservable;
class TSideChainIndicatorView;
class TTextView;
template <class T>
class TLinkedViewValue;

// "Off" for the true state, "On" for the false state: the switch is true while the parameter
// is below 0.5; choosing "Off" writes 0, "On" writes 1.
class TAudioPluginDeviceParameterSwitchButton : public TSwitchButton<bool> {
public:
  TAudioPluginDeviceParameterSwitchButton(TAudioPluginDeviceParameter* parameter, TObservableBaseType<bool>* value);
  ~TAudioPluginDeviceParameterSwitchButton() override;

  TAudioPluginDeviceParameter* Parameter() const { return mParameter.Get(); }

private:
  void OnParameterChanged(TObservable* sender, int code);
  void OnSwitchStateChanged(TObservable* sender, int code);
  void OnClicked(int code);

  TPtr<TAudioPluginDeviceParameter> mParameter;
  TWeakPtr<TObservableBaseType<bool>> mState;
  int mReentrance = 0;
};

// The list's items; with the parameter's value step q, value v selects item trunc(v / q + 0.5)
// and item i stores q × i.
class TAudioPluginDeviceParameterPopup : public TPopUpMenu {
public:
  TAudioPluginDeviceParameterPopup(TAudioPluginDeviceParameter* parameter, TObservableBaseType<int>* value,
                                   const std::vector<TString>& items);
  ~TAudioPluginDeviceParameterPopup() override;

  TAudioPluginDeviceParameter* Parameter() const { return mParameter.Get(); }
  // The item a parameter value selects, within the items.
  int IndexOfValue(float value) const;

private:
  void OnParameterChanged(TObservable* sender, int code);
  void OnIndexChanged(TObservable* sender, int code);

  TPtr<TAudioPluginDeviceParameter> mParameter;
  TWeakPtr<TObservableBaseType<int>> mIndex;
  int mItemCount = 0;
  int mReentrance = 0;
};

class TAudioPluginDeviceView : public TFilterDeviceView {
public:
  static constexpr int kRowsPerColumn = 5;
  static constexpr int kMaxColumns = 50;
  static constexpr int kMaxWidgets = kRowsPerColumn * kMaxColumns;
  static constexpr int kStartColumnWidth = 60;
  static constexpr int kMaxColumnWidth = 120;
  // A column is the name and value columns and this much (the slider bar and margins).
  static constexpr int kColumnReserve = 162;
  static constexpr int kSliderBarWidth = 152;
  static constexpr int kRowHeight = 18;
  // Plug-ins with an editor and more parameters than this hide their grid behind a toggle.
  static constexpr int kFewParameters = 5;

  explicit TAudioPluginDeviceView(TAudioPluginDevice* device);
  ~TAudioPluginDeviceView() override;

  // ---- TFilterDeviceView
  // Follows the audio device's state changes from then on.
  void HandDoors(const TEditorDoors& doors) override;
  bool HasPresetControls() const override;
  TString HeaderTitle() const override;
  TString DeviceName() const override;

  void Rebuild();
  void BuildParameterWidgets();
  void LayoutFrame();

  bool SlidersShown() const { return mSlidersShown; }
  void SetSlidersShown(bool shown);
  bool IsEditorOpen() const;
  void SetEditorOpen(bool open);
  // The options button's click and tool tip.
  void OpenOptions();
  TString OptionsTooltip() const;

  TAudioPluginDevice* PluginDevice() const { return mPluginDevice.Get(); }
  TSwitchButton<bool>* SlidersToggle() const { return mSlidersToggle.Get(); }
  TSwitchButton<bool>* EditorSwitch() const { return mEditorSwitch.Get(); }
  TSwitchButton<bool>* MinimizedEditorSwitch() const { return mMinimizedEditorSwitch.Get(); }
  TSideChainIndicatorView* SideChainIndicator() const { return mSideChainIndicator.Get(); }
  TButton* OptionsButton() const { return mOptionsButton.Get(); }
  // Null while a plug-in is loaded.
  TTextView* NotFoundText() const { return mNotFoundText.Get(); }
  int ColumnCount() const { return mColumnCount; }
  int NameColumnWidth() const { return mNameColumnWidth; }
  int ValueColumnWidth() const { return mValueColumnWidth; }
  int ColumnWidth() const { return mNameColumnWidth + mValueColumnWidth + kColumnReserve; }
  const std::deque<TPtr<TView>>& ParameterWidgets() const { return mParameterWidgets; }

private:
  TAudioPlugin* Plugin() const;
  bool PluginHasEditor() const;
  // The base's title rule, without prefix or suffix.
  TString PlainTitle() const;
  // The grid's widgets (parameters past the first 250 get none).
  int GridParameterCount() const;
  static int ColumnsFor(int parameterCount);
  void BuildNotFound();
  void BuildPluginFrame();
  void AddOptionsButton();
  void ClearParameterWidgets();
  void AttachPlugin(TAudioPlugin* plugin);
  void DetachPlugin();
  void StoreEditorPosition();
  void OnInstanceChanged(TObservable* sender, int code);
  void OnParameterSetChanged(TObservable* sender, int code);
  void OnValuesReloaded();
  void RefreshSliderTexts();
  void OnEditorOpenStateChanged();
  void OnMaximizedStateChanged(TObservable* sender, int code);

  TPtr<TAudioPluginDevice> mPluginDevice;
  TPtr<TSwitchButton<bool>> mSlidersToggle;
  TPtr<TSwitchButton<bool>> mEditorSwitch;
  TPtr<TSwitchButton<bool>> mMinimizedEditorSwitch;
  TPtr<TSideChainIndicatorView> mSideChainIndicator;
  TPtr<TButton> mOptionsButton;
  TPtr<TTextView> mNotFoundText;
  // Owned by the view (linked values die with their view); made once, shared by the rebuilds.
  TLinkedViewValue<bool>* mSlidersShownValue = nullptr;
  TLinkedViewValue<bool>* mEditorOpenValue = nullptr;
  int mNameColumnWidth = kStartColumnWidth;
  int mValueColumnWidth = kStartColumnWidth;
  bool mSlidersShown = true;
  int mColumnCount = 0;
  std::deque<TPtr<TView>> mParameterWidgets;
  std::vector<std::unique_ptr<TObservableBaseType<int>>> mPopupValues;
  std::vector<std::unique_ptr<TObservableBaseType<bool>>> mSwitchValues;
  // What the view watches of the loaded plug-in.
  TPtr<TAudioPlugin> mWatchedPlugin;
};
