#include "views/devices/FilterBankPopUpMenu.h"

#include "dsp/converters/FilterBank3TypeTables.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/filters/legacy/FilterBank1TypeNames.h"

TFilterBankPopUpMenu::TFilterBankPopUpMenu(TValue<int>* value) : TPopUpMenu(value) { UpdateItems(); }

TFilterBankPopUpMenu::~TFilterBankPopUpMenu() = default;

std::vector<TString> TFilterBankPopUpMenu::TypeNames(int generation) {
  const TStringDeque names = generation == 1   ? FilterBank1TypeNames()
                             : generation == 2 ? LegacyFilterTypeNames()
                                               : FilterBank3TypeNames();
  return std::vector<TString>(names.begin(), names.end());
}

void TFilterBankPopUpMenu::SetGeneration(int generation) {
  if (generation != mGeneration) {
    mGeneration = generation;
    UpdateItems();
  }
}

void TFilterBankPopUpMenu::SetFirstItemText(const TString& text) {
  if (text != mFirstItemText) {
    mFirstItemText = text;
    UpdateItems();
  }
}

void TFilterBankPopUpMenu::UpdateItems() {
  mItemTexts = TypeNames(mGeneration);
  if (!mItemTexts.empty()) {
    mItemTexts.front() = mFirstItemText;
  }
  SetItems(mItemTexts);
}
