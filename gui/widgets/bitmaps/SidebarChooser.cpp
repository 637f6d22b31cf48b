/*
 * Buttons that share one observed integer, and the column that builds them and steps through them
 * with the wheel. A press or wheel step only writes the value; the value's change notifier then
 * makes each button recompute its colours and repaint, so outside changes take the same path.
 * UpdateColors turns selection, hover, style and emphasis into stored colours, passes two of them
 * to the icon's bitmap view and leaves the text colour for Draw. Whatever changes one of those
 * inputs must therefore call UpdateColors before the repaint.
 */
#include "gui/widgets/bitmaps/SidebarChooser.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/racks/Racks.h"

#include <algorithm>

namespace {

// Icons of buttons neither selected nor hovered are dimmed by this factor.
constexpr float kSidebarIdleIconFactor = 0.85f;
// The brightening of hovered icons of the plain look.
constexpr float kSidebarHoverFactor = 1.25f;
// The room the caption takes under the icon, and the icon's inset.
constexpr int kSidebarCaptionHeight = 18;
constexpr int kSidebarIconInset = 2;

}  // namespace

// ---- TSidebarChooserIconView

TSidebarChooserIconView::TSidebarChooserIconView(TObservableBaseType<int>* selection, int index, TBitmap* icon,
                                                 const TString& caption, int style)
    : mSelection(selection), mIndex(index), mCaption(caption), mStyle(style) {
  // A null value is allowed: the button is then never selected and pressing it changes nothing.
  if (selection) {
    selection->AddDidChangeNotifier<&TSidebarChooserIconView::OnSelectionChanged>(this);
  }
  // The bitmap view has to exist before UpdateColors runs at the end, since that hands it the icon
  // colours unchecked.
  mBitmapView = new TRecolorableBitmapView(icon);
  mBitmapView->SetPosition(kSidebarIconInset, kSidebarIconInset);
  mBitmapView->SetColorKey(true, TColor(0, 0, 0));
  // The icon is a child covering most of the button, so it needs its own press action; presses on
  // the caption or border reach OnLeftButtonDown.
  mBitmapView->mLeftPressAction = [this] { Select(); };
  InsertChild(mBitmapView.Get(), ChildCount());
  // An icon of 32 x 32 gives a button of 36 x 50: 2 on either side, and 18 of height shared by the
  // 2 above the icon and the 16 below it.
  SetSize(mBitmapView->Width() + 2 * kSidebarIconInset, mBitmapView->Height() + kSidebarCaptionHeight);
  UpdateColors();
}

TSidebarChooserIconView::~TSidebarChooserIconView() {
  // The value may have died before the button; only a living one still has a notifier to remove.
  if (TObservableBaseType<int>* selection = mSelection.Get()) {
    selection->RemoveDidChangeNotifier<&TSidebarChooserIconView::OnSelectionChanged>(this);
  }
}

bool TSidebarChooserIconView::IsSelected() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TObservableBaseType<int>* selection = mSelection.Get();
  return selection && selection->Value() == mIndex;
}

// Does not touch the button's own look: that follows through OnSelectionChanged once the value
// reports the change.
void TSidebarChooserIconView::Select() {
  if (TObservableBaseType<int>* selection = mSelection.Get()) {
    selection->SetValue(mIndex);
  }
}

bool TSidebarChooserIconView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Select();
  return true;
}

// Runs on the buttons of the column whichever index was chosen, so the one losing the selection is
// repainted as well as the one gaining it.
void TSidebarChooserIconView::OnSelectionChanged() {
  UpdateColors();
  Invalidate();
}

void TSidebarChooserIconView::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Any capture blocks the highlight, even one held by this button's own icon.
  if (MouseCaptureView() != nullptr || mHovered) {
    return;
  }
  mHovered = true;
  UpdateColors();
  Invalidate();
}

// Leaving is not tied to the capture, so the highlight ends even while a button is held down.
void TSidebarChooserIconView::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mHovered) {
    return;
  }
  mHovered = false;
  UpdateColors();
  Invalidate();
}

// The stored colours are copies of the skin's values and have to be fetched again.
void TSidebarChooserIconView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateColors();
}

void TSidebarChooserIconView::SetStyle(int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mStyle = style;
  UpdateColors();
  Invalidate();
}

// Emphasis shows only in style 0 on an unselected button, where it picks the highlight font colour
// for the icon.
void TSidebarChooserIconView::SetEmphasised(bool emphasised) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mEmphasised = emphasised;
  UpdateColors();
  Invalidate();
}

void TSidebarChooserIconView::UpdateColors() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colours = TSkinColors::Instance();
  // Without skin colours the button keeps the colours it had.
  if (!colours) {
    return;
  }
  const bool selected = IsSelected();
  switch (mStyle) {
    case 0:
      if (selected) {
        mTextColour = colours->mSelected_Button_Font.Value();
        mIconForeground = colours->mSelected_Button_Font.Value();
        mIconBackground = colours->mSelected_Button_Back.Value();
      } else {
        mTextColour = colours->mButton_Font.Value();
        mIconForeground = mEmphasised ? colours->mButton_Highlight_Font.Value() : colours->mButton_Font.Value();
        mIconBackground = colours->mButton_Back.Value();
        // Both blends read mIconBackground, so it must be assigned before them.
        mTextColour.Blend(mIconBackground, 0.75f);
        mIconForeground.Blend(mIconBackground, 0.75f);
      }
      break;
    case 3:
      if (selected) {
        mTextColour = colours->mSelection_Back.Value();
        mIconForeground = colours->mSelection_Back.Value();
        mIconBackground = colours->mSelection_Font.Value();
      } else {
        mTextColour = colours->mStrong_Body_Font.Value();
        // In this style hovering changes only the icon's foreground, and idle icons are not
        // dimmed.
        mIconForeground = mHovered ? colours->mStrong_Body_Font.Value() : colours->mBody_Font.Value();
        mIconBackground = colours->mBody_Back.Value();
      }
      break;
    case 2:
      if (selected) {
        mTextColour = colours->mSelection_Font.Value();
        mIconForeground = colours->mSelection_Font.Value();
        mIconBackground = colours->mSelection_Back.Value();
      } else {
        mTextColour = colours->mStrong_Body_Font.Value();
        mIconForeground = mHovered ? colours->mStrong_Body_Font.Value() : colours->mBody_Font.Value();
        mIconBackground = colours->mBody_Back.Value();
        // Dimming touches the icon but not the caption: a component of 200 becomes about 170 while
        // idle and returns to 200 on hover.
        if (!mHovered) {
          mIconForeground = mIconForeground * kSidebarIdleIconFactor;
          mIconBackground = mIconBackground * kSidebarIdleIconFactor;
        }
      }
      break;
    default:
      if (selected) {
        mTextColour = colours->mSelection_Font.Value();
        mIconForeground = colours->mSelection_Font.Value();
        mIconBackground = colours->mSelection_Back.Value();
      } else {
        mTextColour = colours->mMain_Font.Value();
        // Hovering both brightens the foreground and skips the dimming below: a component of 100
        // shows at about 125 hovered and 85 idle. The background only loses its dimming.
        mIconForeground =
            mHovered ? colours->mMain_Font.Value() * kSidebarHoverFactor : colours->mMain_Font.Value();
        mIconBackground = colours->mMain_Back.Value();
        if (!mHovered) {
          mIconForeground = mIconForeground * kSidebarIdleIconFactor;
          mIconBackground = mIconBackground * kSidebarIdleIconFactor;
        }
      }
      break;
  }
  mBitmapView->SetColors(mIconForeground, mIconBackground);
  // SetColors returns without repainting when the colours are unchanged, so the repaint is
  // requested separately.
  mBitmapView->Invalidate();
}

// Paints the box for the style and then the caption; the icon is a child view and is not drawn
// here. Without a skin nothing is painted, not even the caption.
void TSidebarChooserIconView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const bool selected = IsSelected();
  if (mStyle == 0) {
    // Selected and hovered gives 3, selected alone 0, hovered alone 2, neither 1. The combined
    // case must be tested first, or 3 would never be reached.
    const int state = selected && mHovered ? 3 : selected ? 0 : mHovered ? 2 : 1;
    skin->DrawButton(port, rect, state, 0, nullptr, TString(), kTextAlignCentre, mFontId, false, true);
  } else if (mStyle == 3) {
    if (selected) {
      const TColor colour = TSkinColors::Instance()->mSelection_Back.Value();
      port.FillRoundRect(rect, colour, 1.0f, 3.0f, 3.0f, 3.0f, 3.0f);
      skin->StrokeRoundedRectThick(port, rect, colour, 3.0f);
    }
  } else if (selected) {
    skin->DrawSelectionBox(port, rect, TString(), kTextAlignCentre, 1.0f);
  } else if (mStyle == 2) {
    skin->DrawInnerBodyBox(port, rect, TSkin::kVariantNormal, TString(), kTextAlignCentre, mFontId);
  } else {
    skin->DrawRoundedBox(port, rect, TString(), kTextAlignCentre, mFontId);
  }
  // The skin calls above get an empty string because the caption is drawn here in mTextColour. In
  // a button 50 high the text starts at 34, just below a 32 high icon inset by 2, and ends at 48.
  DrawTextInRect(port, {rect.mX, rect.mY + rect.mHeight - 16, rect.mWidth, 14}, mCaption, kTextAlignCentre,
                 mTextColour, mFontId);
}

// ---- TSidebarChooser

TSidebarChooser::TSidebarChooser(TObservableBaseType<int>* selection) : mSelection(selection) {
  // The rack is created here but becomes a child only in Build.
  mRack = new TUniformedColumnRack();
  mRack->SetMargins(0, 0, 0, 0);
  mRack->SetSpacing(2, 4);
}

void TSidebarChooser::Build(const std::vector<TBitmap*>& icons, const std::vector<TString>& captions, int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Surplus icons or captions are ignored: three icons with two captions make two buttons.
  const size_t count = std::min(icons.size(), captions.size());
  for (size_t i = 0; i < count; ++i) {
    TPtr<TSidebarChooserIconView> icon =
        new TSidebarChooserIconView(mSelection.Get(), int(i), icons[i], captions[i], style);
    mRack->InsertChild(icon.Get(), mRack->ChildCount());
    // These are plain pointers that keep nothing alive, so they are valid only while the buttons
    // exist in the rack.
    mIconViews.push_back(icon.Get());
  }
  // A further call finds the rack already in place and does not insert it again.
  if (mRack->Parent() != this) {
    InsertChild(mRack.Get(), ChildCount());
  }
  SetSize(mRack->Width(), mRack->Height());
}

bool TSidebarChooser::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TObservableBaseType<int>* selection = mSelection.Get();
  // Stops at 0; a value below 0 is left alone here, while OnWheelDown would step it up.
  if (selection && selection->Value() > 0) {
    selection->SetValue(selection->Value() - 1);
  }
  return true;
}

bool TSidebarChooser::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TObservableBaseType<int>* selection = mSelection.Get();
  // The count is cast to int before the subtraction, so with no buttons the limit is -1 rather
  // than a huge unsigned number. With three buttons the last step goes from 1 to 2.
  if (selection && selection->Value() < int(mIconViews.size()) - 1) {
    selection->SetValue(selection->Value() + 1);
  }
  return true;
}
