#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DynamicLayoutTest : public GuiToolkitTest {
protected:
  static TPtr<TView> AddChild(TView& layout, TLengthPolicy* horizontal, TLengthPolicy* vertical,
                              TPointT<int> size = {}) {
    TPtr<TView> child = new TView();
    child->SetSize(size.mX, size.mY);
    child->SetLengthPolicies(horizontal, vertical);
    layout.InsertChild(child.Get(), layout.ChildCount());
    return child;
  }
  static TLengthPolicy* Dynamic(int minimum, int maximum = -1) { return new TDynamicLength(minimum, maximum); }
  static TLengthPolicy* Manual() { return new TManualLength(); }
};

// A layout that counts its policy changes and the re-layouts they cause.
class TCountingRow : public TDynamicRowLayoutView {
public:
  void OnSizePolicyChanged() override {
    ++mPolicyChanges;
    TDynamicRowLayoutView::OnSizePolicyChanged();
  }
  int mPolicyChanges = 0;
};

TEST_F(DynamicLayoutTest, SizesAndPlacesChildrenByTheirPolicies) {
  {
    // 7 px over 3 growable children: 2, 2, 3.
    TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
    row->SetSize(7, 10);
    TPtr<TView> a = AddChild(*row, Dynamic(0), Dynamic(0));
    TPtr<TView> b = AddChild(*row, Dynamic(0), Dynamic(0));
    TPtr<TView> c = AddChild(*row, Dynamic(0), Dynamic(0));
    EXPECT_EQ(a->Width(), 2);
    EXPECT_EQ(b->Width(), 2);
    EXPECT_EQ(c->Width(), 3);
    EXPECT_EQ(c->Position(), TPointT<int>(4, 0));
    EXPECT_EQ(a->Height(), 10);
  }
  {
    // A child with a main maximum stops there; the rest goes to the others.
    TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
    row->SetSpacing(2);
    TPtr<TView> capped = AddChild(*row, Dynamic(5, 10), Dynamic(0));
    TPtr<TView> open = AddChild(*row, Dynamic(0), Dynamic(0));
    row->SetSize(102, 20);
    EXPECT_EQ(capped->Width(), 10);
    EXPECT_EQ(open->Width(), 90);
    EXPECT_EQ(open->Position(), TPointT<int>(12, 0));
  }
  {
    // A manual child keeps its size; its change lays the row out again.
    TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
    row->SetSize(100, 20);
    TPtr<TView> manual = AddChild(*row, Manual(), Manual(), {30, 8});
    TPtr<TView> rest = AddChild(*row, Dynamic(0), Dynamic(0));
    EXPECT_EQ(manual->Size(), TPointT<int>(30, 8));
    EXPECT_EQ(rest->Width(), 70);
    manual->SetSize(40, 8);
    EXPECT_EQ(rest->Width(), 60);
    EXPECT_EQ(rest->Position().mX, 40);
  }
  {
    // Cross alignment 4 centres a child whose cross maximum is smaller than the inner height.
    TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
    row->SetMargins(0, 0, 2, 2);
    row->SetVerticalAlignment(4);
    TPtr<TView> child = AddChild(*row, Dynamic(10, 10), Dynamic(0, 6));
    row->SetSize(50, 20);
    EXPECT_EQ(child->Size(), TPointT<int>(10, 6));
    EXPECT_EQ(child->Position().mY, 2 + (16 - 6) / 2);
  }
  {
    // Hidden children keep size and place; showing one lays out again.
    TPtr<TDynamicColumnLayoutView> column = new TDynamicColumnLayoutView();
    column->SetSize(20, 100);
    TPtr<TView> top = AddChild(*column, Dynamic(0), Dynamic(10, 10));
    TPtr<TView> bottom = AddChild(*column, Dynamic(0), Dynamic(10, 10));
    EXPECT_EQ(bottom->Position().mY, 10);
    top->SetVisible(false);
    EXPECT_EQ(bottom->Position().mY, 0);
    EXPECT_EQ(top->Position().mY, 0);
    EXPECT_EQ(top->Height(), 10);
    top->SetVisible(true);
    EXPECT_EQ(bottom->Position().mY, 10);
  }
  {
    // Without visible children the content size is the margins.
    TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
    row->SetMargins(3, 4, 5, 6);
    row->SetSpacing(9);
    EXPECT_EQ(row->ContentSize(), TPointT<int>(7, 11));
    TPtr<TView> hidden = AddChild(*row, Dynamic(20), Dynamic(20));
    hidden->SetVisible(false);
    EXPECT_EQ(row->ContentSize(), TPointT<int>(7, 11));
  }
  {
    // Orientation 0 with main alignment 2: the first child against the right margin.
    TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
    row->SetMargins(0, 5, 0, 0);
    row->SetHorizontalAlignment(2);
    TPtr<TView> first = AddChild(*row, Dynamic(10, 10), Dynamic(0));
    TPtr<TView> second = AddChild(*row, Dynamic(20, 20), Dynamic(0));
    row->SetSize(100, 10);
    EXPECT_EQ(first->Position().mX, 85);
    EXPECT_EQ(second->Position().mX, 65);
  }
  {
    // A deep change in nested layouts that follow their content reaches the top and settles.
    TPtr<TDynamicColumnLayoutView> top = new TDynamicColumnLayoutView();
    top->SetSize(300, 300);
    TPtr<TCountingRow> middle = new TCountingRow();
    top->InsertChild(middle.Get(), 0);
    TPtr<TCountingRow> inner = new TCountingRow();
    middle->InsertChild(inner.Get(), 0);
    ASSERT_TRUE(middle->FollowsContent());
    ASSERT_TRUE(inner->FollowsContent());
    TPtr<TView> leaf = AddChild(*inner, Manual(), Manual(), {30, 12});
    EXPECT_EQ(middle->Height(), 12);
    const int innerChanges = inner->mPolicyChanges, middleChanges = middle->mPolicyChanges;
    const int topPasses = top->LayoutPassCount();
    leaf->SetSize(30, 40);
    EXPECT_EQ(inner->Height(), 40);
    EXPECT_EQ(middle->Height(), 40);
    EXPECT_EQ(middle->SizePolicy().Vertical().Minimum(), 40);
    EXPECT_EQ(inner->mPolicyChanges, innerChanges + 1);
    EXPECT_EQ(middle->mPolicyChanges, middleChanges + 1);
    EXPECT_EQ(top->LayoutPassCount(), topPasses + 1);
    // The same size again changes nothing anywhere.
    leaf->SetSize(30, 40);
    EXPECT_EQ(top->LayoutPassCount(), topPasses + 1);
  }
}

TEST_F(DynamicLayoutTest, PoliciesShareTheCommonLengthsAndCompareByValue) {
  TPtr<TSizePolicy> dynamic = new TSizePolicy(new TDynamicLength(0, -1), new TManualLength());
  EXPECT_EQ(dynamic->HorizontalPtr(), TLengthPolicy::SharedDynamicLength());
  EXPECT_EQ(dynamic->VerticalPtr(), TLengthPolicy::SharedManualLength());
  TPtr<TSizePolicy> fixed = new TSizePolicy(new TFixedLength(5), new TDynamicLength(5, 5));
  EXPECT_TRUE(fixed->Horizontal().Equals(fixed->Vertical()));
  EXPECT_FALSE(fixed->Equals(*dynamic));
  TPtr<TView> view = new TView();
  view->SetSizePolicy(TPtr<TSizePolicy>(new TSizePolicy()).Get());
  EXPECT_TRUE(view->SizePolicy().IsDefault());
}

}  // namespace
