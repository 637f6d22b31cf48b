#pragma once

// TDefaultFilterDeviceView: the view of a device for which no kind registered a view of its
// own: the device's frame with its name in the content area.
// GUI thread only.

#include "views/devices/FilterDeviceView.h"

class TTextView;

class TDefaultFilterDeviceView : public TFilterDeviceView {
public:
  static constexpr int kContentWidth = 200;

  explicit TDefaultFilterDeviceView(TFilterDevice* device);
  ~TDefaultFilterDeviceView() override;

  TTextView* NameView() const { return mNameView.Get(); }

private:
  void OnNameChanged(TObservable* sender, int code);

  TPtr<TTextView> mNameView;
};
