#pragma once

// TFilter1DeviceView: the view of "Filter": sliders for "Cutoff", "Reso. / Q" and "Inertia",
// and TFilter1DeviceSwitchBox, the chooser of its twenty filter types in four pages of five,
// turned with two arrows. The shown page is the device's type page: a view built again for the
// device opens on the page last shown, for as long as the song stays loaded (it is not saved).
// The chooser never turns the page itself, so after the Type moved to another page no button
// is lit until the user turns there.
//
// The type buttons read and write the Type's audio value (rounded half up to a type), which the
// parameter copies into its document value, so a choice is one undo step and every other view
// of the parameter follows. GUI thread only.

#include "views/devices/filters/FilterTypePages.h"

class TButton;
class TFilter1Device;
class TTextView;
template <class T>
class TLinkedViewValue;
template <class T>
class TSwitchButtonField;

class TFilter1DeviceSwitchBox : public TView {
public:
  explicit TFilter1DeviceSwitchBox(TFilter1Device* device);
  ~TFilter1DeviceSwitchBox() override;

  // Stores the page in the device and labels caption and buttons; pages outside 0 .. 3 are
  // refused.
  void SetTypePage(int page);
  // The pages wrap around in both directions.
  void ShowPreviousTypePage();
  void ShowNextTypePage();
  // The Type's button on the shown page; outside 0 .. 4 when it lies on another page.
  int GetTypeButtonIndex() const;
  void SetTypeButtonIndex(int index);

  TButton* LeftArrow() const { return mLeftArrow; }
  TButton* RightArrow() const { return mRightArrow; }
  TTextView* PageCaption() const { return mPageCaption.Get(); }
  TSwitchButtonField<int>* TypeField() const { return mTypeField.Get(); }

private:
  int CurrentPage() const;
  void FollowTypePage();
  void OnTypeAudioValueChanged();

  TPtr<TTextView> mPageCaption;
  TPtr<TSwitchButtonField<int>> mTypeField;
  // Owned by this view.
  TLinkedViewValue<int>* mTypeButtonIndex = nullptr;
  TButton* mLeftArrow = nullptr;
  TButton* mRightArrow = nullptr;
  // Counted: the device view's own reference goes before its children do.
  TPtr<TFilter1Device> mDevice;
};

class TFilter1DeviceView : public TTypePageFilterDeviceView {
public:
  static constexpr int kWidth = 407;
  static constexpr int kHeaderWidth = 244;

  explicit TFilter1DeviceView(TFilter1Device* device);

  TFilter1DeviceSwitchBox* SwitchBox() const { return mSwitchBox.Get(); }

private:
  TPtr<TFilter1DeviceSwitchBox> mSwitchBox;
};
