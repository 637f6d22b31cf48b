#pragma once

// The names under which the filter-type menus show the types of the first filter generation
// ("None", "LP -12 dB", … "AMod"); the types themselves are numbered as TLegacyFilterType, whose
// own names (LegacyFilterTypes.h) the second generation shows.

#include "base/text/String.h"

// Throws std::runtime_error "Invalid enum value" for a type below 0 or above 20.
TString FilterBank1TypeName(int type);
// The 21 names in type order.
TStringDeque FilterBank1TypeNames();
