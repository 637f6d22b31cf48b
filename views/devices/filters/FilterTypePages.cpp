/*
 * Supplies the paged type buttons and the common base of the views that use them. A page number is
 * turned into five type names, and changing the page only puts new texts on the same five buttons.
 * The field itself is bound to an index within the page, so combining page and index into a type
 * is left to the chooser. The base view builds frame and sliders in its constructor, and a derived
 * view adds its chooser afterwards through PlaceTypeChooser.
 */
#include "views/devices/filters/FilterTypePages.h"

#include "base/text/Placeholders.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"

namespace {

constexpr TPointT<int> kTypeFieldPosition{0, 18};
constexpr TPointT<int> kTypeFieldSize{90, 86};
constexpr int kTypeFieldSpacing = 1;

}  // namespace

// Button 3 of page 2 gets the name of filter type 2 * 5 + 3 + 1 = 14 and stands for Type value 13.
// The page is not checked here.
std::vector<TString> FilterTypePageButtonTexts(int page) {
  std::vector<TString> texts;
  texts.reserve(kFilterTypesPerPage);
  for (int i = 0; i < kFilterTypesPerPage; ++i) {
    // Type value v is the filter type v + 1: type 0 ("None") has no button.
    texts.push_back(ExpandProductPlaceholders(LegacyFilterTypeName(page * kFilterTypesPerPage + i + 1)));
  }
  return texts;
}

void ShowFilterTypePage(TSwitchButtonField<int>& field, int page) {
  const std::vector<TString> texts = FilterTypePageButtonTexts(page);
  // Only texts change; the index bound to the field stays as it was, so the same position is
  // selected on the new page.
  for (int i = 0; i < field.ButtonCount() && i < int(texts.size()); ++i) {
    field.ButtonAt(i)->SetText(texts[size_t(i)]);
  }
}

TPtr<TSwitchButtonField<int>> NewFilterTypeField(TValue<int>* typeButtonIndex) {
  TPtr<TSwitchButtonField<int>> field = new TSwitchButtonField<int>(typeButtonIndex, kFilterTypesPerPage, true);
  // Neighbours overlap by one pixel.
  field->SetSpacing(kTypeFieldSpacing);
  field->SetPosition(kTypeFieldPosition.mX, kTypeFieldPosition.mY);
  field->SetSize(kTypeFieldSize.mX, kTypeFieldSize.mY);
  return field;
}

TTypePageFilterDeviceView::TTypePageFilterDeviceView(TFilterDevice* device, int width, int headerWidth,
                                                     TFilterDeviceParameter& cutoff, TFilterDeviceParameter& resonance,
                                                     TFilterDeviceParameter& inertia)
    : TFilterDeviceView(device) {
  BuildFrame(width, headerWidth);
  mSliderColumn = NewEffectSliderColumn();
  const std::vector<TPtr<TFilterDeviceSlider>> sliders =
      AppendEffectSliders(*mSliderColumn, {&cutoff, &resonance, &inertia});
  // The sliders come back in the order of the list above, so these indices must change together
  // with it.
  mCutoffSlider = sliders[0];
  mResonanceSlider = sliders[1];
  mInertiaSlider = sliders[2];
  PlaceEffectSliderColumn(*this, *mSliderColumn);
}

void TTypePageFilterDeviceView::PlaceTypeChooser(TView& chooser, const TPointT<int>& position,
                                                 const TPointT<int>& size) {
  chooser.SetPosition(position.mX, position.mY);
  chooser.SetSize(size.mX, size.mY);
  AddToContent(&chooser);
}
