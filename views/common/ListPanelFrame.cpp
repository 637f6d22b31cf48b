/*
 * Builds a list panel's column and swaps it for a single create button while there is nothing to
 * list. The panel sets the delete and insert buttons first, then calls Assemble and
 * AddCreateButton; after that Show switches between the two states and Place follows the panel's
 * size.
 */
#include "views/common/ListPanelFrame.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"

#include <utility>

namespace {

constexpr int kListPanelCaptionStyle = 27;
constexpr int kListPanelCaptionFontRole = 3;
// Negative, so that the two buttons overlap by two pixels: two of 20 make a row of 38.
constexpr int kListPanelButtonSpacing = -2;
constexpr int kListPanelCreateButtonStyle = 2;

}  // namespace

TBackgroundView* NewListPanelCaption(const char16_t* text, int width, int height) {
  auto* caption = new TBackgroundView(kListPanelCaptionStyle);
  caption->mFontRole = kListPanelCaptionFontRole;
  caption->mCaptionAlignment = 0;
  caption->SetText(ExpandProductPlaceholders(text));
  FixViewSize(*caption, width, height);
  return caption;
}

// A null picture leaves the button blank, but it keeps its tooltip and its size.
TButton* NewListPanelPictureButton(TBitmap* picture, const char16_t* tooltip, int style, int size) {
  auto* button = new TButton();
  if (picture) {
    button->SetBitmaps(picture, picture, true);
  }
  button->SetTooltip(ExpandProductPlaceholders(tooltip));
  button->mStyle = style;
  FixViewSize(*button, size, size);
  return button;
}

TListPanelFrame::TListPanelFrame()
    : mColumn(new TDynamicColumnLayoutView()),
      mHeaderRow(new TDynamicRowLayoutView()),
      mLists(new TSwitchableView()),
      mButtonRow(new TDynamicRowLayoutView()) {}

// The delete and insert buttons must exist by now. The row is measured only after both are in it,
// and the column only after all three rows are, since the fixed sizes come from that content.
void TListPanelFrame::Assemble(TView& panel, int margin) {
  mColumn->SetMargins(margin, margin, margin, margin);
  AppendChildView(*mColumn, mHeaderRow.Get());

  mLists->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  AppendChildView(*mColumn, mLists.Get());

  mButtonRow->SetSpacing(kListPanelButtonSpacing);
  AppendChildView(*mButtonRow, mDeleteButton.Get());
  AppendChildView(*mButtonRow, mInsertButton.Get());
  mButtonRow->SetLengthPolicies(new TFixedLength(mButtonRow->ContentSize().mX),
                                new TFixedLength(mDeleteButton->Height()));
  AppendChildView(*mColumn, mButtonRow.Get());

  const TPointT<int> content = mColumn->ContentSize();
  mColumn->SetSize(content.mX, content.mY);
  AppendChildView(panel, mColumn.Get());
  panel.SetSize(content.mX, content.mY);
}

// A child of the panel, not of the column, so hiding the column's rows leaves it alone.
void TListPanelFrame::AddCreateButton(TView& panel, const char16_t* text, int width, int height,
                                      std::function<void()> action) {
  mCreateButton = new TButton();
  mCreateButton->SetText(ExpandProductPlaceholders(text));
  mCreateButton->mStyle = kListPanelCreateButtonStyle;
  mCreateButton->SetSize(width, height);
  mCreateButton->mLeftClickAction = std::move(action);
  AppendChildView(panel, mCreateButton.Get());
}

// Needs the create button, so AddCreateButton comes first. With no items and no right to create,
// nothing shows.
void TListPanelFrame::Show(bool hasItems, bool canCreate) {
  mHeaderRow->SetVisible(hasItems);
  mLists->SetVisible(hasItems);
  mButtonRow->SetVisible(hasItems);
  mCreateButton->SetVisible(!hasItems && canCreate);
}

void TListPanelFrame::Place(TView& panel, int createWidth, int createHeight, int createOffset) {
  mColumn->SetPosition(0, 0);
  mColumn->SetSize(panel.Width(), panel.Height());
  // The panel is sized while it is assembled, before the create button exists.
  if (mCreateButton) {
    // A button 120 wide in a panel of 200 starts at 40.
    mCreateButton->SetPosition((panel.Width() - createWidth) / 2, (panel.Height() - createHeight) / 2 + createOffset);
  }
}

// The condition goes first: the frame still holds the button after the column has left the panel.
void TListPanelFrame::Detach(TView& panel) {
  mDeleteButton->SetEnableCondition({});
  panel.RemoveChild(mColumn.Get());
  panel.RemoveChild(mCreateButton.Get());
}
