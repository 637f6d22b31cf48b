/*
 * Puts sliders and response graph into one wrapping column and adds the input switch to the header
 * row. The column is completed first, since its width determines the frame, the title and the
 * position of the switch.
 */
#include "views/devices/eq/MixerEqDeviceView.h"

#include "base/text/Placeholders.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/MixerEqDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <iterator>
#include <vector>

namespace {

// Indexed by input mode, so the order must follow the device's enumeration.
constexpr const char16_t* kMixerEqInputTooltips[] = {
    u"Apply the EQ on the left channel only.",
    u"Apply the EQ on the right channel only.",
    u"Apply the EQ on both channels.",
};

}  // namespace

TMixerEqDeviceView::TMixerEqDeviceView(TMixerEqDevice* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  std::vector<TFilterDeviceParameter*> parameters;
  // Starts at 1 to leave out the on/off parameter at index 0.
  for (int index = 1; index < device->ParameterCount(); ++index) {
    parameters.push_back(device->ParameterAt(index));
  }
  AppendEffectSliders(*mMainColumn, parameters);
  mGraph = new TMixerEqResponseView(device);
  mGraph->SetSize(kGraphWidth, kGraphHeight);
  mMainColumn->InsertChild(mGraph.Get(), mMainColumn->ChildCount());
  // AppendEffectSliders laid out the sliders alone; the graph came later, so the width is right
  // only after this second pass.
  mMainColumn->LayoutChildren();

  const int width = mMainColumn->Width();
  BuildFrame(width, width - kTitleReserve);

  // The enumeration's own names, unshortened, and one tooltip a button.
  mInputSwitch = new TSwitchButtonField<int>(&device->mInputMode);
  for (int i = 0; i < mInputSwitch->ButtonCount() && i < int(std::size(kMixerEqInputTooltips)); ++i) {
    mInputSwitch->SetButtonToolTip(i, ExpandProductPlaceholders(kMixerEqInputTooltips[i]));
  }
  mInputSwitch->SetSize(kSwitchWidth, kSwitchHeight);
  // The reserve of 104 is the switch's width of 100 plus 4 pixels at the right edge; in a frame
  // 300 wide the switch starts at 196.
  mInputSwitch->SetPosition(width - kSwitchRightReserve, kSwitchY);
  AddToContent(mInputSwitch.Get());
  PlaceEffectSliderColumn(*this, *mMainColumn);
}
