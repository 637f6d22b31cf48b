/*
 * Builds the whole view in its constructor, from the inside out. The toggle and the type buttons
 * are made and sized first, then joined in one parameter row, and the sliders are appended below
 * that row. The finished column's width then sets the frame, and the column is placed in it last.
 * The controls are bound to the device when they are created, so the class needs no update code of
 * its own.
 */
#include "views/devices/filters/FilterDistortionDeviceView.h"

#include "base/text/Placeholders.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/FilterDistortionDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"

TFilterDistortionDeviceView::TFilterDistortionDeviceView(TFilterDistortionDevice* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);

  mOversampleToggle = new TSwitchButton<bool>(&device->mOversample, kEffectToggleStyle);
  const TString caption = ExpandProductPlaceholders(TString(u"8x"));
  // Both states carry the same caption, so the text does not tell whether oversampling is on.
  mOversampleToggle->SetOnText(caption);
  mOversampleToggle->SetOffText(caption);
  mOversampleToggle->SetTooltip(ExpandProductPlaceholders(
      TString(u"Enable 8x oversampling.\nOversampling helps to reduce aliasing but also uses more CPU time.")));
  mOversampleToggle->SetSize(kOversampleToggleWidth, kEffectRowHeight);

  mTypeField = new TFilterDeviceSwitchButtonField(
      &device->FilterType(),
      {ExpandProductPlaceholders(TString(u"LowPass")), ExpandProductPlaceholders(TString(u"HighPass"))});
  mTypeField->SetSize(kEffectSwitchFieldWidth - kOversampleToggleWidth, kEffectRowHeight);

  const TPtr<TView> controls(new TViewPair(mOversampleToggle.Get(), mTypeField.Get(), 0));
  const TPtr<TView> row = NewEffectParameterRow(&device->FilterType(), controls.Get());
  mMainColumn->InsertChild(row.Get(), mMainColumn->ChildCount());
  AppendEffectSliders(*mMainColumn, {&device->Drive(), &device->Cutoff(), &device->Resonance(), &device->Inertia()});
  // Read only after the row and the sliders are in the column, so that the frame follows the width
  // they give it.
  const int width = mMainColumn->Width();
  BuildFrame(width, width - kHeaderReserve);
  PlaceEffectSliderColumn(*this, *mMainColumn);
}
