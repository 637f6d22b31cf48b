#pragma once

// TFilterDeviceHeaderView: the header line at the top of a device view: the device's title
// (its owner's HeaderTitle, centred in the bold font), by which the device is dragged. The
// owner places and sizes it and asks it to refresh its title whenever it lays itself out.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TFilterDevice;
class TFilterDeviceView;
class TTextView;

class TFilterDeviceHeaderView : public TView {
public:
  TFilterDeviceHeaderView(TFilterDevice* device, TFilterDeviceView* owner);
  ~TFilterDeviceHeaderView() override;

  void OnResized() override;

  // The title takes the owner's HeaderTitle and the header lays itself out again.
  void RefreshTitle();
  // The width the title takes: the header's, or none when the owner shows no title.
  int TitleWidth() const;
  // The point (window coordinates) lies inside the header and on none of its controls.
  bool IsFreeAreaHit(const TPointT<int>& point) const;

  TTextView* Title() const { return mTitle.Get(); }

private:
  void Layout();

  TPtr<TTextView> mTitle;
  TWeakPtr<TFilterDeviceView> mOwner;
  TPtr<TFilterDevice> mDevice;
};
