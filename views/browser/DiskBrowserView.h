#pragma once

// TDiskBrowserView: the browser of files on disk. This form holds the sort orders of its file
// list, which the preferences store per browser mode.

#include "document/ObservableEnum.h"

class TDiskBrowserView {
public:
  enum TSortOption : int { kSortAlphabetic = 0, kSortDate = 1, kSortSize = 2 };
};

template <>
struct TEnumValueNames<TDiskBrowserView::TSortOption> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Alphabetic", "Date", "Size"};
    return kNames;
  }
};
