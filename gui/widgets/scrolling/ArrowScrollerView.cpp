/*
 * Puts a scroller without visible arrows of its own between two repeating buttons, and moves the
 * content sideways by one quantum per click or wheel step. Buttons and wheel share the same
 * CanScroll tests and Scroll methods, which read the step from the inner scroller. The content is
 * held weakly, so once it is gone the tests fail and the steps do nothing.
 */
#include "gui/widgets/scrolling/ArrowScrollerView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"

namespace {

constexpr int kArrowScrollerButtonWidth = 18;

TPtr<TButton> ArrowScrollerMakeButton(int style, const char16_t* file) {
  TPtr<TButton> button = new TButton();
  button->mStyle = style;
  button->mAutoRepeat = true;
  if (TBitmapCache* cache = TBitmapCache::Instance()) {
    TBitmap* bitmap = cache->GetRecolorableBitmap<TArrowScrollerView, 0>(TString(file));
    button->SetBitmaps(bitmap, bitmap, true);
  }
  // The width stays at 18 while the height follows the row.
  button->SetLengthPolicies(new TFixedLength(kArrowScrollerButtonWidth), TLengthPolicy::SharedDynamicLength());
  return button;
}

}  // namespace

TArrowScrollerView::TArrowScrollerView(TScrollableContentView* content) : mContent(content) {
  mRow = new TDynamicRowLayoutView();
  mLeftButton = ArrowScrollerMakeButton(3, u"Icons/ArrowLeft.bmp");
  mRightButton = ArrowScrollerMakeButton(4, u"Icons/ArrowRight.bmp");
  mScroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kNoBar, TScrollerView::kPlainBar,
                                TScrollerView::kNoBar);
  mScroller->SetLengthPolicies(TLengthPolicy::SharedDynamicLength(), TLengthPolicy::SharedDynamicLength());
  mScroller->SetContentView(content);
  mScroller->SetBackgroundStyle(0);
  // The actions call the virtual methods through this, so a subclass that overrides ScrollLeft or
  // ScrollRight changes clicks and wheel steps alike.
  mLeftButton->mLeftClickAction = [this] { ScrollLeft(); };
  mRightButton->mLeftClickAction = [this] { ScrollRight(); };
  mLeftButton->SetEnableCondition([this] { return CanScrollLeft(); });
  mRightButton->SetEnableCondition([this] { return CanScrollRight(); });
  mRow->InsertChild(mLeftButton.Get(), mRow->ChildCount());
  mRow->InsertChild(mScroller.Get(), mRow->ChildCount());
  mRow->InsertChild(mRightButton.Get(), mRow->ChildCount());
  InsertChild(mRow.Get(), ChildCount());
  // The size is taken only after all three parts are in the row, since ContentSize measures what
  // it holds.
  const TPointT<int> size = mRow->ContentSize();
  SetSize(size.mX, size.mY);
}

void TArrowScrollerView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mRow->SetSize(Width(), Height());
}

// Read from the scroller on each use, so a quantum set later through Scroller() applies at once to
// the buttons, their enabling and the wheel.
int TArrowScrollerView::Quantum() const { return mScroller->HorizontalQuantum(); }

bool TArrowScrollerView::CanScrollLeft() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollableContentView* content = mContent.Get();
  return content && content->CanScrollHorizontally(-Quantum());
}

bool TArrowScrollerView::CanScrollRight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollableContentView* content = mContent.Get();
  return content && content->CanScrollHorizontally(Quantum());
}

void TArrowScrollerView::ScrollLeft() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TScrollableContentView* content = mContent.Get()) {
    // With a quantum of 40, position 100 becomes 60. The vertical position is written as 0 with
    // every step.
    content->ScrollTo({content->GetScrollPosition().mX - Quantum(), 0});
  }
}

void TArrowScrollerView::ScrollRight() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TScrollableContentView* content = mContent.Get()) {
    content->ScrollTo({content->GetScrollPosition().mX + Quantum(), 0});
  }
}

bool TArrowScrollerView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (CanScrollLeft()) {
    ScrollLeft();
  }
  // True is returned even when the content is at its end and nothing moved.
  return true;
}

bool TArrowScrollerView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (CanScrollRight()) {
    ScrollRight();
  }
  return true;
}
