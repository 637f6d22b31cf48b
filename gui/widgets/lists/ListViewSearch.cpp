// The list's search field and its filter: the pattern a typed text stands for, and the rows
// that match it.

#include "gui/widgets/lists/ListView.h"

#include "base/text/CharacterClasses.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The next code point of the text from the index (a surrogate pair is one), folded.
char32_t ListNextCodePoint(const TString& text, int& index) {
  const char16_t unit = text[index++];
  // A high surrogate is joined only with a low one directly after it. An unpaired one counts as a
  // character of its own, so the index advances on every call.
  if (unit >= 0xD800 && unit < 0xDC00 && index < text.Length()) {
    const char16_t low = text[index];
    if (low >= 0xDC00 && low < 0xE000) {
      ++index;
      return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
    }
  }
  return FoldCase(unit);
}

// Working on code points lets "?" stand for a whole surrogate pair instead of half of one.
std::vector<char32_t> ListCodePoints(const TString& text) {
  std::vector<char32_t> points;
  for (int i = 0; i < text.Length();) {
    points.push_back(ListNextCodePoint(text, i));
  }
  return points;
}

}  // namespace

TString ListSearchPattern(const TString& text) {
  const bool starts = text.StartsWith(TString(u"*"));
  const bool ends = text.EndsWith(TString(u"*"));
  // A lone "*" passes both tests and stays as it is. "ha*" becomes "*ha*", and an empty text
  // becomes "**", which matches everything.
  if (starts && ends) {
    return text;
  }
  TString pattern;
  if (!starts) {
    pattern += u"*";
  }
  pattern += text;
  if (!ends) {
    pattern += u"*";
  }
  return pattern;
}

bool ListPatternMatches(const TString& text, const TString& pattern) {
  const std::vector<char32_t> t = ListCodePoints(text);
  const std::vector<char32_t> p = ListCodePoints(pattern);
  // Iterative glob with one backtrack point: the last star and where it started matching.
  size_t ti = 0, pi = 0, starP = std::string::npos, starT = 0;
  while (ti < t.size()) {
    // A star in the pattern is never compared as a plain character, so it stays a wildcard even
    // where the text has a star too.
    if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == t[ti]))) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p[pi] == U'*') {
      starP = pi++;
      starT = ti;
    } else if (starP != std::string::npos) {
      // On a mismatch the last star takes one more character and the pattern after it is tried
      // again. For "Snare" and "*ar*" the star takes "S", then "n", and then "ar" fits.
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  // Stars left over at the end may match nothing; any other remaining pattern character means no
  // match.
  while (pi < p.size() && p[pi] == U'*') {
    ++pi;
  }
  return pi == p.size();
}

// ---- search

bool TListView::IsFilterActive() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Typed text does not filter while the field is hidden, so whoever changes its visibility has to
  // call ApplyFilter afterwards.
  return mSearchField->IsVisibleInTree() && !mSearchText.Value().IsEmpty();
}

void TListView::FilterBySearchText() {
  mFilterPattern = ListSearchPattern(mSearchText.Value());
  ApplyFilter();
}

void TListView::ApplyFilter() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Read before the shown rows change, because the selected row number may mean another item
  // afterwards.
  const TString remembered = mSelection.size() == 1 ? SelectedItemText() : TString();
  // Kept apart from the text, since a selected row may have an empty one.
  const bool hadOne = mSelection.size() == 1;
  if (IsFilterActive()) {
    mShownItems.clear();
    mShowsAllItems = false;
    mSourceIndices.clear();
    for (size_t i = 0; i < mAllItems.size(); ++i) {
      if (ListPatternMatches(mAllItems[i], mFilterPattern)) {
        mShownItems.push_back(mAllItems[i]);
        // Grows in step with mShownItems: "ha" over Kick, Snare, Hat shows one row, whose source
        // index is 2.
        mSourceIndices.push_back(int(i));
      }
    }
  } else {
    mShownItems.clear();
    mShowsAllItems = true;
    mSourceIndices.clear();
  }
  if (hadOne) {
    ClampScrollPosition();
    const std::vector<TString>& shown = Items();
    // The selection follows the item by its text; among equal texts the first shown row gets it.
    const auto found = std::find(shown.begin(), shown.end(), remembered);
    if (found != shown.end()) {
      const int row = int(found - shown.begin());
      SetSelectedIndex(row);
      ScrollToRow(row);
    } else {
      ClearSelection();
    }
  } else {
    Refresh();
  }
  Invalidate();
}

void TListView::ShowSearchField() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetSearchFieldShown(true);
}

void TListView::HideSearchField() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetSearchFieldShown(false);
}

void TListView::SetSearchFieldShown(bool shown) {
  if (IsSearchFieldVisible() == shown) {
    return;
  }
  mSearchField->SetVisible(shown);
  mClearButton->SetVisible(shown);
  if (mSearchPrefixView) {
    mSearchPrefixView->SetVisible(shown);
  }
  // Runs after the visibility change, which decides whether the filter is active.
  ApplyFilter();
  if (!IsUnsized()) {
    OnResized();
  }
}

void TListView::SetSearchPrefixView(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (view == mSearchPrefixView.Get()) {
    return;
  }
  if (mSearchPrefixView) {
    RemoveChild(mSearchPrefixView.Get());
  }
  mSearchPrefixView = view;
  if (view) {
    // A new view takes over the field's current state, so one set while the field is hidden stays
    // hidden until the field is shown.
    view->SetVisible(IsSearchFieldVisible());
    InsertChild(view, ChildCount());
  }
  if (!IsUnsized() && IsSearchFieldVisible()) {
    OnResized();
  }
}
