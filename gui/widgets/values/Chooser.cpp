/*
 * Shows a column of named rows and keeps the selected one in step with an int value. Presses and
 * wheel steps only write the value; the value's notifier then repaints the affected rows, so
 * changes from elsewhere look the same. Hit testing, repainting and drawing share one row pitch,
 * and a change of the entries or the spacing recomputes the size.
 */
#include "gui/widgets/values/Chooser.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "document/ObservableEnum.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/WeakValue.h"

#include <algorithm>

TChooser::TChooser(TObservableEnumBase* value) : TChooser(static_cast<TValue<int>*>(value)) {
  if (value) {
    SetEntries(value->GetValueNames());
  }
}

TChooser::TChooser(TValue<int>* value) : mValue(value) {
  if (value) {
    value->AddNotifier(this, &TChooser::OnValueChanged);
  }
  UpdateSize();
}

TChooser::~TChooser() {
  // The value is held weakly and may be gone already; if it still lives, it must not keep a
  // notifier into this object.
  if (TValue<int>* value = mValue.Get()) {
    value->RemoveNotifier(this, &TChooser::OnValueChanged);
  }
}

int TChooser::SelectedIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ValueOr(mValue, -1);
}

void TChooser::SetEntries(const std::vector<TString>& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The form with both ends also compares the lengths, so a longer list with the same beginning
  // counts as a change.
  if (std::equal(entries.begin(), entries.end(), mEntries.begin(), mEntries.end())) {
    return;
  }
  mEntries.assign(entries.begin(), entries.end());
  UpdateSize();
}

void TChooser::SetRowSpacing(int spacing) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mRowSpacing, spacing)) {
    UpdateSize();
  }
}

void TChooser::UpdateSize() {
  int width = 0;
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(0) : TPtr<TFont>();
  for (const TString& entry : mEntries) {
    if (font) {
      width = std::max(width, font->TextWidth(entry));
    }
  }
  // A widest text of 50 gives 68, one of 10 gives 36, as does a missing font. A width that is
  // already larger is kept, so shorter entries do not narrow the list.
  width = std::max(width, 18) + 18;
  if (!IsUnsized() && Width() > width) {
    width = Width();
  }
  const int count = int(mEntries.size());
  int height = count * kRowHeight;
  // Three rows with spacing 2 give 48 + 6 - 1 = 53; one row with spacing 1 stays at 16.
  if (count * mRowSpacing >= 2) {
    height += count * mRowSpacing - 1;
  }
  SetSize(width, height);
  Invalidate();
}

int TChooser::RowAt(int y) const {
  const int offset = y - AbsolutePosition().mY;
  // Tested before the division, which rounds towards zero: an offset of -5 would otherwise hit row
  // 0. The gap below a row counts as that row, so with a pitch of 18 offset 17 is still row 0.
  if (offset < 0) {
    return -1;
  }
  const int row = offset / RowPitch();
  return row < int(mEntries.size()) ? row : -1;
}

void TChooser::InvalidateRow(int row) {
  if (row >= 0 && row < int(mEntries.size())) {
    InvalidateRect({0, row * RowPitch(), Width(), kRowHeight});
  }
}

void TChooser::Select(int row) {
  if (TValue<int>* value = mValue.Get()) {
    value->SetValue(row);
  }
}

void TChooser::OnValueChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    // Before the change SelectedIndex() still gives the old row, afterwards the new one, so both
    // are repainted. InvalidateRow ignores an index outside the list, such as -1.
    InvalidateRow(SelectedIndex());
  }
}

bool TChooser::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasMouseCapture()) {
    return false;
  }
  const int row = RowAt(y);
  if (row < 0) {
    return false;
  }
  Select(row);
  return true;
}

bool TChooser::OnRightButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mRightClickNotification) {
    return OnLeftButtonDown(x, y, modifiers);
  }
  const int row = RowAt(y);
  if (row < 0) {
    return false;
  }
  mRightClickNotification(row, y - AbsolutePosition().mY, RowPitch());
  return true;
}

bool TChooser::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int next = SelectedIndex() - 1;
  // The wheel does not wrap round. The upper bound matters as well, since the value may lie beyond
  // the list: with 4 entries, 9 would step to 8 and is refused.
  if (!IsEnabled() || next < 0 || next >= int(mEntries.size())) {
    return false;
  }
  Select(next);
  return true;
}

bool TChooser::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With nothing selected the index is -1, so the first step down selects row 0.
  const int next = SelectedIndex() + 1;
  if (!IsEnabled() || next < 0 || next >= int(mEntries.size())) {
    return false;
  }
  Select(next);
  return true;
}

void TChooser::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const int selected = SelectedIndex();
  for (int i = 0; i < int(mEntries.size()); ++i) {
    skin->DrawChooserEntry(port, {rect.mX, rect.mY + i * RowPitch(), rect.mWidth, kRowHeight}, mEntries[size_t(i)],
                           i == selected, IsEnabled());
  }
}
