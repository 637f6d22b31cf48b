#pragma once

// TFilter2DeviceView: the view of "Filter 2": the three sliders of "Filter" and
// TFilter2DeviceSwitchBox, the type chooser whose page is picked from a menu. The device keeps
// its type page on the page of the current Type, so the chooser opens where the Type is; only
// between a page chosen in the menu and the next Type change may it show no lit button. The
// type buttons are a full parameter control: mapping frame, automation indicator and the
// parameter-edit hook. The device relabels and re-converts "Cutoff" and "Reso. / Q" for each
// type; the sliders take the new names and converters without a rebuild.
//
// The type buttons read and write the Type's audio value, truncated to a type (7.9 lights
// "HP Moog"), while the device rounds the Type to find its page: an automated Type of 4.6 shows
// page 1 with no button lit. The parameter copies a choice into its document value, so it is
// one undo step. GUI thread only.

#include "views/devices/filters/FilterTypePages.h"

#include <vector>

class TFilter2Device;
class TPopUpMenu;
template <class T>
class TLinkedViewValue;
template <class T>
class TSwitchButtonField;

class TFilter2DeviceSwitchBox : public TView {
public:
  explicit TFilter2DeviceSwitchBox(TFilter2Device* device);
  ~TFilter2DeviceSwitchBox() override;

  int GetTypeButtonIndex() const;
  void SetTypeButtonIndex(int index);

  TPopUpMenu* PageMenu() const { return mPageMenu.Get(); }
  TView* AutomationIndicator() const { return mAutomationIndicator.Get(); }
  TSwitchButtonField<int>* TypeField() const { return mTypeField.Get(); }

private:
  void FollowTypePage();
  void OnTypeAudioValueChanged();
  void OnTypeButtonSelected(int flag);

  TPtr<TPopUpMenu> mPageMenu;
  TPtr<TView> mAutomationIndicator;
  TPtr<TSwitchButtonField<int>> mTypeField;
  // Owned by this view.
  TLinkedViewValue<int>* mTypeButtonIndex = nullptr;
  TPtr<TFilter2Device> mDevice;
};

class TFilter2DeviceView : public TTypePageFilterDeviceView {
public:
  static constexpr int kWidth = 405;
  static constexpr int kHeaderWidth = 244;

  explicit TFilter2DeviceView(TFilter2Device* device);
  ~TFilter2DeviceView() override;

  TFilter2DeviceSwitchBox* SwitchBox() const { return mSwitchBox.Get(); }

private:
  void OnConvertersChanged();

  TPtr<TFilter2DeviceSwitchBox> mSwitchBox;
};
