#pragma once

// TChooser: a compact vertical list of named entries of which one, the int model value, is
// selected; rows are 16 pixels high plus the row spacing. A press selects the row under it,
// the wheel the previous or next row. With a right-click notification set, right presses go
// there (row, y within the list, row pitch) instead of selecting. The chooser is as wide as its
// widest entry plus 18 (at least 36), or wider when it was made wider.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/widgets/Control.h"

#include <deque>
#include <vector>

class TObservable;
class TObservableEnumBase;
template <class T>
class TValue;

class TChooser : public TControl {
public:
  static constexpr int kRowHeight = 16;

  // Bound to the enumeration; its value names are the entries.
  explicit TChooser(TObservableEnumBase* value);
  // Bound to an int value; no entries yet.
  explicit TChooser(TValue<int>* value);
  ~TChooser() override;

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  // Nothing when equal; else copies and recomputes the size.
  void SetEntries(const std::vector<TString>& entries);
  const std::deque<TString>& Entries() const { return mEntries; }
  int RowSpacing() const { return mRowSpacing; }
  void SetRowSpacing(int spacing);
  int RowPitch() const { return kRowHeight + mRowSpacing; }
  // The value, or -1 without one.
  int SelectedIndex() const;

  // (row, y offset within the list, row pitch) of a right press.
  TDelegate<void(int, int, int)> mRightClickNotification;

private:
  void UpdateSize();
  // The row under a window y, or -1.
  int RowAt(int y) const;
  void InvalidateRow(int row);
  void Select(int row);
  void OnValueChanged(TObservable* sender, int code);

  std::deque<TString> mEntries;
  TWeakPtr<TValue<int>> mValue;
  int mRowSpacing = 0;
};
