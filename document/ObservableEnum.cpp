/*
 * Converts an enumeration's index to its name and back, both by way of the ValueNames that the
 * typed class supplies.
 */
#include "document/ObservableEnum.h"

#include "base/text/TextOrdering.h"

std::vector<TString> TObservableEnumBase::GetValueNames() const {
  std::vector<TString> names;
  for (const char* name : ValueNames()) {
    names.emplace_back(name);
  }
  return names;
}

TString TObservableEnumBase::ToString() const {
  const TNames names = ValueNames();
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (mValue < 0 || static_cast<std::size_t>(mValue) >= names.size()) {
    return TString();
  }
  return TString(names[static_cast<std::size_t>(mValue)]);
}

void TObservableEnumBase::FromString(const TString& text) {
  if (text.IsEmpty()) {
    return;
  }
  const TNames names = ValueNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (CompareStringsNoCase(text, TString(names[i])) == 0) {
      SetValue(static_cast<int>(i));
      return;
    }
  }
}
