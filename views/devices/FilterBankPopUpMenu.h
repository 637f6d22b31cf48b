#pragma once

// TFilterBankPopUpMenu: the chooser of a filter type. Three generations of filter type lists
// exist side by side; the chooser shows the list of the generation it is set to (1, 2, or 3 for
// any other value), the item at index i standing for type i, and item 0 showing the first item
// text ("None" unless the owner says otherwise). Only the third generation has pictures.
//
//   TPtr<TFilterBankPopUpMenu> bound = new TFilterBankPopUpMenu(&device->FilterType());
//   TPtr<TFilterBankPopUpMenu> chooser = new TFilterBankPopUpMenu(&filterType);   // a TValue<int>
//   chooser->SetGeneration(set->mFilterBankVersion.Value());                      // rebuilds
//
// Bound to a parameter, the chooser reads and writes the parameter's audio value (rounded to
// the nearest type, halves away from zero), reports each choice to the parameter-edit hook and
// always carries the parameter's mapping frame. Unbound, the owner's value is all it edits.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "views/devices/FilterDeviceParameterControls.h"

#include <vector>

class TBitmap;
class TFilterDeviceParameter;

class TFilterBankPopUpMenu : public TFilterDevicePopUpMenu {
public:
  explicit TFilterBankPopUpMenu(TFilterDeviceParameter* parameter);
  explicit TFilterBankPopUpMenu(TValue<int>* value);

  int Generation() const { return mGeneration; }
  // Rebuilds the items when the generation changed.
  void SetGeneration(int generation);
  const TString& FirstItemText() const { return mFirstItemText; }
  // Rebuilds the items when the text changed.
  void SetFirstItemText(const TString& text);
  // Fills the items for the current generation.
  void UpdateItems();
  const std::vector<TString>& ItemTexts() const { return mItemTexts; }

  // The type names of a generation, in type order.
  static std::vector<TString> TypeNames(int generation);
  // The skin files of the pictures of a generation, in type order ("" for none); empty for
  // the generations without pictures.
  static std::vector<TString> TypePictureFiles(int generation);

private:
  TString mFirstItemText{u"None"};
  int mGeneration = 3;
  std::vector<TString> mItemTexts;
};
