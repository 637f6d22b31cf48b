#pragma once

// The type pages of the first two filter generations: their twenty types do not fit one
// column of buttons, so the choosers show them five at a time. Page p holds the Type values
// 5p .. 5p + 4, labelled with the filter type names. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"

#include <vector>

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
