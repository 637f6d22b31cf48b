/*
 * Fills a slider column and hands it, with the Smooth block built by the code shared with
 * TLofiDeviceView, to PlaceLofiPanel.
 */
#include "views/devices/distortion/Lofi2DeviceView.h"

#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/Lofi2Device.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/distortion/LofiDeviceView.h"

TLofi2DeviceView::TLofi2DeviceView(TLofi2Device* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthShort);
  AppendEffectSliders(*mMainColumn,
                      {&device->Bits(), &device->Rate(), &device->Noise(), &device->WetOut(), &device->DryOut()});
  TLofiSmoothBlock smooth = NewLofiSmoothBlock(device->Interpolate());
  mSmoothSwitch = smooth.mToggle;
  mSmoothBlock = smooth.mBlock;
  // Comes last: the frame's width and the block's position are worked out from the filled column's
  // width.
  PlaceLofiPanel(*this, *mMainColumn, *mSmoothBlock, kSmoothY);
}
