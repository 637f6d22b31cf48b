#pragma once

// TFilterBankPopUpMenu: the chooser of a filter type. Three generations of filter type lists
// exist side by side; the chooser shows the list of the generation it is set to (1, 2, or 3 for
// any other value), the item at index i standing for type i, and item 0 showing the first item
// text ("None" unless the owner says otherwise).
//
//   TPtr<TFilterBankPopUpMenu> chooser = new TFilterBankPopUpMenu(&filterType);   // a TValue<int>
//   chooser->SetGeneration(set->mFilterBankVersion.Value());                      // rebuilds
//
// GUI thread only.

#include "base/text/String.h"
#include "gui/widgets/menus/PopUpMenu.h"

#include <vector>

class TFilterBankPopUpMenu : public TPopUpMenu {
public:
  explicit TFilterBankPopUpMenu(TValue<int>* value);
  ~TFilterBankPopUpMenu() override;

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

private:
  TString mFirstItemText{u"None"};
  int mGeneration = 3;
  std::vector<TString> mItemTexts;
};
