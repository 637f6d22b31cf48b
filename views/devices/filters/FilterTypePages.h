#pragma once

// The type pages of the first two filter generations: their twenty types do not fit one
// column of buttons, so the choosers show them five at a time. Page p holds the Type values
// 5p .. 5p + 4, labelled with the filter type names. Both generations' views share their
// sliders and the chooser's place (TTypePageFilterDeviceView). GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

class TColumnRack;
class TFilterDeviceParameter;
class TFilterDeviceSlider;
template <class T>
class TSwitchButtonField;
template <class T>
class TValue;

inline constexpr int kFilterTypePageCount = 4;
inline constexpr int kFilterTypesPerPage = 5;

// The names of the page's five types; the page must lie in 0 .. 3.
std::vector<TString> FilterTypePageButtonTexts(int page);
// Gives the field's five buttons the page's type names.
void ShowFilterTypePage(TSwitchButtonField<int>& field, int page);
// The five type buttons in a column, bound to the chooser's index of the shown page, 90 x 86 at
// (0, 18) inside the chooser.
TPtr<TSwitchButtonField<int>> NewFilterTypeField(TValue<int>* typeButtonIndex);

// The view of a first- or second-generation filter: a fixed frame with the "Cutoff",
// "Reso. / Q" and "Inertia" sliders in a column on the left and the type chooser beside them.
class TTypePageFilterDeviceView : public TFilterDeviceView {
public:
  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TFilterDeviceSlider* CutoffSlider() const { return mCutoffSlider.Get(); }
  TFilterDeviceSlider* ResonanceSlider() const { return mResonanceSlider.Get(); }
  TFilterDeviceSlider* InertiaSlider() const { return mInertiaSlider.Get(); }

protected:
  // The frame is width wide, its header headerWidth.
  TTypePageFilterDeviceView(TFilterDevice* device, int width, int headerWidth, TFilterDeviceParameter& cutoff,
                            TFilterDeviceParameter& resonance, TFilterDeviceParameter& inertia);

  // The type chooser at the position, of the size.
  void PlaceTypeChooser(TView& chooser, const TPointT<int>& position, const TPointT<int>& size);

private:
  TPtr<TColumnRack> mSliderColumn;
  TPtr<TFilterDeviceSlider> mCutoffSlider;
  TPtr<TFilterDeviceSlider> mResonanceSlider;
  TPtr<TFilterDeviceSlider> mInertiaSlider;
};
