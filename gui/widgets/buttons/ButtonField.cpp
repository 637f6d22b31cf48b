/*
 * Keeps a line of push buttons as children and turns their clicks into index callbacks. All
 * buttons share the same two handlers, which find the clicked one by asking which button holds the
 * mouse capture. LayoutButtons divides the field's length evenly, while SizeToContent gives each
 * button its natural length. mInAutoSize tells a layout that SizeToContent caused it, and
 * mAutoSizeMode remembers the outcome so that OnFontsChanged knows whether to measure again.
 * mMarkers runs parallel to mButtons and must keep the same length.
 */
#include "gui/widgets/buttons/ButtonField.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/surface/Surface.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>

namespace {

constexpr int kButtonFieldMarkerSize = 4;

}  // namespace

TButtonField::TButtonField(int count, bool vertical) : mVertical(vertical) {
  // A count of zero or less leaves the field empty and unsized, to be filled by SetButtonTexts.
  if (count <= 0) {
    return;
  }
  std::vector<TString> texts;
  for (int i = 1; i <= count; ++i) {
    texts.push_back(IntToString(i));
  }
  // During construction OnButtonsChanged resolves to this class's empty version, not to an
  // override in a derived class. The field is still unsized, so the layout follows from SetSize
  // below.
  SetButtonTexts(texts);
  if (mVertical) {
    SetSize(18, count * 18);
  } else {
    SetSize(count * 18, 18);
  }
}

void TButtonField::SetButtonTexts(const std::vector<TString>& texts) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  while (mButtons.size() < texts.size()) {
    TPtr<TButton> button = new TButton();
    button->mLeftClickAction = [this] { OnButtonClicked(); };
    button->mRightClickAction = [this] { OnButtonRightClicked(); };
    // New buttons take over the field's settings, so they match those already there.
    button->SetFontRole(mFontRole);
    button->SetTextAlignment(mTextAlignment);
    button->SetEnabled(IsEnabled());
    mButtons.push_back(button);
    InsertChild(button.Get(), ChildCount());
  }
  while (mButtons.size() > texts.size()) {
    // The local reference keeps the button alive between leaving the vector and leaving the child
    // list.
    const TPtr<TButton> last = mButtons.back();
    mButtons.pop_back();
    RemoveChild(last.Get());
  }
  // Remaining buttons keep their markers, and new ones start unmarked.
  mMarkers.resize(mButtons.size(), false);
  if (!IsUnsized()) {
    LayoutButtons();
  }
  // The hook runs with the final number of buttons but before the loop below, so an override still
  // sees the old captions.
  OnButtonsChanged();
  for (size_t i = 0; i < mButtons.size(); ++i) {
    // Bitmaps go first, so that a button which had pictures ends up with its text alone.
    mButtons[i]->SetBitmaps(nullptr, nullptr, true);
    mButtons[i]->SetText(texts[i]);
  }
}

void TButtonField::SetButtonText(int index, const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ButtonAt(index)->SetText(text);
}

void TButtonField::SetButtonBitmaps(int index, TBitmap* pressed, TBitmap* raised, bool clearText) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ButtonAt(index)->SetBitmaps(pressed, raised, clearText);
}

void TButtonField::SetButtonHighlight(int index, bool highlight) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ButtonAt(index)->SetHighlight(highlight);
}

void TButtonField::SetButtonMarker(int index, bool marked) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mMarkers[size_t(index)] != marked) {
    mMarkers[size_t(index)] = marked;
    // The mark lies inside the button's rectangle, so redrawing that button is enough.
    ButtonAt(index)->Invalidate();
  }
}

void TButtonField::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  for (size_t i = 0; i < mButtons.size(); ++i) {
    const TButton& button = *mButtons[i];
    const TRectT<int> rect = button.AbsoluteRect();
    // A button must be at least 10 pixels each way: the mark's 4 plus 3 on either side.
    if (!mMarkers[i] || !button.IsVisible() || rect.mWidth < kButtonFieldMarkerSize + 6 || rect.mHeight < kButtonFieldMarkerSize + 6) {
      continue;
    }
    // On the pressed face (selected) the mark takes the pressed caption's colour.
    const int state = button.CurrentState();
    // These are the states in which the button shows its pressed bitmap.
    const bool down = state == 0 || state == 3;
    const TColor colour = down ? colours->mSelected_Button_Font.Value() : colours->mSelected_Button_Back.Value();
    // On a button 18 wide at x 0 the mark starts at 18 - 4 - 3 = 11 and leaves 3 pixels to the
    // right edge.
    port.FillRect({rect.mX + rect.mWidth - kButtonFieldMarkerSize - 3, rect.mY + 3, kButtonFieldMarkerSize, kButtonFieldMarkerSize}, colour, 1.0f);
  }
}

void TButtonField::SetButtonToolTip(int index, const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ButtonAt(index)->SetTooltip(text);
}

void TButtonField::SetButtonKeyBindingAction(int index, TKeyBindingAction::TFunction function) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ButtonAt(index)->SetKeyBindingAction(function);
}

void TButtonField::SetFontRole(int role) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mFontRole = role;
  for (const TPtr<TButton>& button : mButtons) {
    button->SetFontRole(role);
  }
}

void TButtonField::SetSpacing(int spacing) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSpacing = spacing;
  // On a sized field this goes back to even shares, also after SizeToContent, because
  // LayoutButtons clears the auto-size mode.
  if (!IsUnsized()) {
    LayoutButtons();
  }
}

void TButtonField::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TControl::OnResized();
  LayoutButtons();
}

void TButtonField::LayoutButtons() {
  // Only a layout that runs inside SizeToContent keeps the mode on; any other resize ends it.
  mAutoSizeMode = mInAutoSize;
  const int count = ButtonCount();
  if (count == 0) {
    return;
  }
  // Spacing 2 gives gap 0 and spacing 5 gives 3; below 2 the gap is negative and neighbours
  // overlap.
  const int gap = mSpacing - 2;
  const int along = mVertical ? Height() : Width();
  const int across = mVertical ? Width() : Height();
  // Length 100 with 3 buttons and spacing 3: gap 1, available 98, each 32, remainder 2. The
  // buttons are 32, 32 and 34 long at 0, 33 and 66, ending exactly at 100.
  const int available = along - (count - 1) * gap;
  const int each = available / count;
  const int remainder = available - each * count;
  int position = 0;
  for (int i = 0; i < count; ++i) {
    TButton& button = *mButtons[size_t(i)];
    const int length = i == count - 1 ? each + remainder : each;
    if (mVertical) {
      button.SetPosition(0, position);
      button.SetSize(across, length);
    } else {
      button.SetPosition(position, 0);
      button.SetSize(length, across);
    }
    position += length + gap;
  }
}

// Bitmaps count only when both are set, by the larger one along the axis. In a row, widths of 16
// and 18 give 18 + 10 + 2 = 30, and a caption 30 wide adds 36 to make 66. The caption alone would
// give 50.
int TButtonField::NaturalLength(TButton& button) const {
  const int caption = StaticTextWidth(button.Text(), mFontRole);
  if (button.PressedBitmap() && button.RaisedBitmap()) {
    const TPointT<int> pressed = button.PressedBitmap()->Size();
    const TPointT<int> raised = button.RaisedBitmap()->Size();
    int length = (mVertical ? std::max(pressed.mY, raised.mY) : std::max(pressed.mX, raised.mX)) + 10;
    if (!button.Text().IsEmpty()) {
      length += caption + 6;
    }
    return length + 2;
  }
  return caption + 20;
}

void TButtonField::SizeToContent(int thickness) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool wasInAutoSize = mInAutoSize;
  // SetSize below can run LayoutButtons through OnResized; the flag keeps that from ending the
  // auto-size mode. The old value is put back at the end, so a nested call does not clear it too
  // early.
  mInAutoSize = true;
  mThickness = thickness;
  const int count = ButtonCount();
  const int gap = mSpacing - 2;
  std::vector<int> lengths;
  int sum = 0;
  for (const TPtr<TButton>& button : mButtons) {
    lengths.push_back(NaturalLength(*button));
    sum += lengths.back();
  }
  // With no buttons, (count - 1) * gap would subtract a gap from an empty sum.
  if (count > 1) {
    sum += (count - 1) * gap;
  }
  if (mVertical) {
    SetSize(thickness, sum);
  } else {
    SetSize(sum, thickness);
  }
  // An unchanged size runs no layout; the auto-size mode holds all the same.
  mAutoSizeMode = true;
  // Placed after SetSize, because a layout it triggers spreads the buttons evenly. Lengths 40 and
  // 60 with spacing 3 make a field of 101 with buttons at 0 and 41.
  int position = 0;
  for (int i = 0; i < count; ++i) {
    TButton& button = *mButtons[size_t(i)];
    if (mVertical) {
      button.SetPosition(0, position);
      button.SetSize(Width(), lengths[size_t(i)]);
    } else {
      button.SetPosition(position, 0);
      button.SetSize(lengths[size_t(i)], Height());
    }
    position += lengths[size_t(i)] + gap;
  }
  mInAutoSize = wasInAutoSize;
}

void TButtonField::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // New fonts change the caption widths; evenly shared lengths do not depend on them.
  if (mAutoSizeMode) {
    SizeToContent(mThickness);
  }
}

// Works inside a click handler because EndClick runs actions only while the button has the
// capture.
int TButtonField::CapturedButtonIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t i = 0; i < mButtons.size(); ++i) {
    if (mButtons[i]->HasMouseCapture()) {
      return int(i);
    }
  }
  return -1;
}

void TButtonField::OnButtonClicked() {
  const int index = CapturedButtonIndex();
  // The index is -1 when the action is run by something other than a captured click; nothing is
  // reported then.
  if (index != -1 && mClickCallback) {
    mClickCallback(index);
  }
}

// Every button has a right-click action, so its own fallback to the left one never applies. The
// fallback is made here instead: without a right-click callback the left one gets the index.
void TButtonField::OnButtonRightClicked() {
  const int index = CapturedButtonIndex();
  if (index == -1) {
    return;
  }
  if (mRightClickCallback) {
    mRightClickCallback(index);
  } else if (mClickCallback) {
    mClickCallback(index);
  }
}

void TButtonField::OnEnabledChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TButton>& button : mButtons) {
    button->SetEnabled(IsEnabled());
  }
}
