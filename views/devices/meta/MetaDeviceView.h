#pragma once

// TMetaDeviceView: the base of the editor views of the meta devices (the devices that drive
// parameters of other devices). Beside the device view frame it holds one link view creator
// per destination link of the device, in link order; it builds no layout of its own. A derived
// view asks the creators for the rows and meters it shows, places them, builds its frame, and
// fills the menus last:
//
//   TFollowerView::TFollowerView(TSignalFollowerDevice* device) : TMetaDeviceView(device) {
//     column->InsertChild(LinkViewCreators()[0]->CreateDestinationRow().Get(), 0);
//     side->InsertChild(CreateLinkMeterRow().Get(), 0);
//     ...
//     RebuildAllMenus();
//   }
//
// The creators live and die with the view (they are released before the frame part). GUI
// thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

class TMetaDevice;
class TMetaDeviceLinkViewCreator;
class TRowRack;

class TMetaDeviceView : public TFilterDeviceView {
public:
  static constexpr int kMeterRowMargin = 2;
  static constexpr int kMeterRowGap = 2;

  explicit TMetaDeviceView(TMetaDevice* device);
  ~TMetaDeviceView() override;

  const std::vector<TPtr<TMetaDeviceLinkViewCreator>>& LinkViewCreators() const { return mLinkViewCreators; }
  TMetaDevice* MetaDevice() const;

  // Link 0's input and output meters side by side; only for devices with a link.
  TPtr<TRowRack> CreateLinkMeterRow();
  void RebuildAllTrackMenus();
  void RebuildAllEffectMenus();
  void RebuildAllParameterMenus();
  // The three, in this order: each menu lists what the one before it chose.
  void RebuildAllMenus();

private:
  std::vector<TPtr<TMetaDeviceLinkViewCreator>> mLinkViewCreators;
};
