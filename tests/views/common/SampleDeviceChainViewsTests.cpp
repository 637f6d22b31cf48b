// The chain header and chooser of the sample chain lists: the header's text, its tooltip for
// cut names, renaming in place by a double click, right presses that never capture, and the
// chooser's lamp, which a click lights and never puts out.

#include "views/common/SampleDeviceChainViews.h"

#include "app/graphics/surface/Surface.h"
#include "document/ObservableValue.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/text/TextField.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string ChainViewUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Holds the values that the header watches and a plain flag that the chooser writes. The views
// keep pointers to these members, so TearDown lets go of the views while the members still exist.
class SampleDeviceChainViewsTest : public ValueWidgetTest {
protected:
  void TearDown() override {
    mHeader = nullptr;
    mChooser = nullptr;
    mOwner = nullptr;
    ValueWidgetTest::TearDown();
  }

  // A null index or name stands for a row without one; a row without a name reads "None". The
  // header covers y from 20 to 37, so the point (30, 29) used by the mouse tests falls inside it.
  TSampleDeviceChainHeaderView& PlaceHeader(bool withIndex, bool withName, int width = 160) {
    mHeader = Place(new TSampleDeviceChainHeaderView(withIndex ? &mIndex : nullptr, withName ? &mName : nullptr,
                                                     &mSelected),
                    10, 20);
    mHeader->SetSize(width, 18);
    return *mHeader;
  }

  // The chooser's lamp stands for "the selected sample uses this chain": the owner's setter
  // assigns, and the getter reads the assignment back.
  bool Assigned() { return mAssigned; }
  // Counts each write, also one of false, but a false never clears the flag. The count tells a
  // repeated write from no write, which the flag alone can't show.
  void Assign(bool on) {
    ++mAssignments;
    if (on) {
      mAssigned = true;
    }
  }
  TSampleDeviceChainChooserView& PlaceChooser() {
    mOwner = Place(new TView(), 0, 0);
    mOwner->SetSize(400, 300);
    // The linked value belongs to mOwner, which is passed to it, and not to the chooser. It goes
    // when the owner goes, and the chooser has to cope with that.
    auto* value = new TLinkedViewValue<bool>(mOwner.Get(), {this, &SampleDeviceChainViewsTest::Assigned},
                                             {this, &SampleDeviceChainViewsTest::Assign});
    mChooser = new TSampleDeviceChainChooserView(value);
    mChooser->SetPosition(50, 60);
    // With 14 pixels a side the lamp's centre is at (57, 67), the point clicked below.
    mChooser->SetSize(14, 14);
    mOwner->InsertChild(mChooser.Get(), 0);
    return *mChooser;
  }

  TObservableBaseType<int> mIndex{0};
  TObservableBaseType<TString> mName{TString(u"Reverb")};
  TObservableBaseType<bool> mSelected{false};
  bool mAssigned = false;
  int mAssignments = 0;
  TPtr<TSampleDeviceChainHeaderView> mHeader;
  TPtr<TSampleDeviceChainChooserView> mChooser;
  TPtr<TView> mOwner;
};

TEST_F(SampleDeviceChainViewsTest, TheHeaderReadsTheNumberedNameOrNone) {
  // The index counts from 0 and is shown from 1, padded to two digits: 0 gives 01, 11 gives 12,
  // and 122 gives 123 uncut.
  const struct {
    bool mIndex;
    bool mName;
    int mPosition;
    const char* mText;
  } cases[] = {
      {true, true, 0, "01: Reverb"}, {true, true, 11, "12: Reverb"}, {true, true, 122, "123: Reverb"},
      {false, true, 0, "Reverb"},    {true, false, 1, "02: None"},   {false, false, 0, "None"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mText);
    mIndex.SetValue(testCase.mPosition);
    TSampleDeviceChainHeaderView& header = PlaceHeader(testCase.mIndex, testCase.mName);
    EXPECT_EQ(ChainViewUtf8(header.HeaderText()), testCase.mText);
    EXPECT_EQ(ChainViewUtf8(header.ShownText()), testCase.mText) << "fits in 160 pixels";
    EXPECT_TRUE(header.TooltipText().IsEmpty()) << "no tooltip for a text that fits";
    // Each case places its header on the same spot, so the old one has to leave the frame first.
    mFrame->RemoveChild(&header);
  }
  TSampleDeviceChainHeaderView& header = PlaceHeader(true, true);
  // Set after the header was built and read without a refresh, so the text has to come from the
  // current values.
  mName.SetValue(TString(u"Hall"));
  mIndex.SetValue(4);
  EXPECT_EQ(ChainViewUtf8(header.HeaderText()), "05: Hall") << "follows its values";
}

TEST_F(SampleDeviceChainViewsTest, ACutNameIsOfferedInFullAsTooltip) {
  mName.SetValue(TString(u"A very long modulation set name that cannot fit"));
  TSampleDeviceChainHeaderView& header = PlaceHeader(true, true, 60);
  const std::string shown = ChainViewUtf8(header.ShownText());
  ASSERT_LT(shown.size(), ChainViewUtf8(header.HeaderText()).size());
  EXPECT_EQ(shown.back(), '.') << "cut with trailing dots";
  EXPECT_EQ(ChainViewUtf8(header.TooltipText()), "01: A very long modulation set name that cannot fit");

  // Widened until the name fits: the tooltip depends on the present width and must vanish with the
  // cut.
  header.SetSize(1000, 18);
  EXPECT_TRUE(header.TooltipText().IsEmpty());
}

TEST_F(SampleDeviceChainViewsTest, ADoubleClickRenamesInPlaceOnceAndTheNoneRowCannotBeRenamed) {
  TSampleDeviceChainHeaderView& header = PlaceHeader(true, true);
  EXPECT_TRUE(DoubleClick(30, 29));
  TTextField* field = header.RenameField();
  ASSERT_NE(field, nullptr);
  // Keeps the field alive past EndEditing, where the header gives it up, so that the pointers used
  // below stay valid.
  const TPtr<TTextField> first(field);
  EXPECT_EQ(field->Parent(), &header);
  EXPECT_EQ(field->Size(), header.Size());
  EXPECT_TRUE(field->IsEditing());

  header.BeginRename();
  EXPECT_EQ(header.RenameField(), first.Get()) << "a second request opens no second field";
  EXPECT_EQ(header.ChildCount(), 1);

  field->SetText(TString(u"Filter Sweep"));
  // Ending the edit both writes the text to the bound name and removes the field.
  field->EndEditing();
  EXPECT_EQ(header.RenameField(), nullptr) << "the field goes when the edit ends";
  EXPECT_EQ(header.ChildCount(), 0);
  EXPECT_EQ(ChainViewUtf8(mName.Value()), "Filter Sweep");
  EXPECT_EQ(ChainViewUtf8(header.HeaderText()), "01: Filter Sweep");

  mFrame->RemoveChild(&header);
  TSampleDeviceChainHeaderView& none = PlaceHeader(false, false);
  none.BeginRename();
  EXPECT_EQ(none.RenameField(), nullptr);
  EXPECT_FALSE(none.OnLeftDoubleClick(30, 29, 0)) << "not consumed without a name";
  EXPECT_EQ(none.ChildCount(), 0);
}

TEST_F(SampleDeviceChainViewsTest, ARightPressNeverCapturesTheHeader) {
  TSampleDeviceChainHeaderView& header = PlaceHeader(true, true);
  EXPECT_FALSE(header.WantsMouseCapture(30, 29, kMouseRightHeld));
  // The right button decides even while the left one is held too.
  EXPECT_FALSE(header.WantsMouseCapture(30, 29, kMouseRightHeld | kMouseLeftHeld));
  // Sends a press through the usual input path, where the direct question above only asked the
  // view.
  RightPress(30, 29);
  EXPECT_NE(MouseCaptureView(), &header);
  Release(30, 29, kMouseRightUp);

  EXPECT_TRUE(header.WantsMouseCapture(30, 29, kMouseLeftHeld));
  Press(30, 29);
  EXPECT_EQ(MouseCaptureView(), &header) << "a left press does";
  Release(30, 29);
}

TEST_F(SampleDeviceChainViewsTest, ClickingTheChooserAssignsAndALitChooserKeepsTheAssignment) {
  TSampleDeviceChainChooserView& chooser = PlaceChooser();
  EXPECT_FALSE(chooser.IsLit());
  Press(57, 67);
  Release(57, 67);
  EXPECT_TRUE(mAssigned);
  EXPECT_TRUE(chooser.IsLit());
  EXPECT_EQ(mAssignments, 1);

  Press(57, 67);
  Release(57, 67);
  EXPECT_TRUE(chooser.IsLit()) << "a lit chooser stays lit";
  EXPECT_EQ(mAssignments, 2) << "the assignment is written again, never taken back";

  // Called directly, without the capture a real press would set up first. The handler must refuse
  // it and write nothing, so the count stays at 2.
  EXPECT_FALSE(chooser.OnLeftButtonDown(57, 67, 0)) << "only a press that captured the chooser";
  EXPECT_EQ(mAssignments, 2);
}

TEST_F(SampleDeviceChainViewsTest, TheChooserHoversOnlyWhileEnabledAndUncaptured) {
  TSampleDeviceChainChooserView& chooser = PlaceChooser();
  chooser.OnMouseEnter(57, 67, 0);
  EXPECT_TRUE(chooser.IsHovered());
  chooser.OnMouseLeave(0, 0, 0);
  EXPECT_FALSE(chooser.IsHovered());

  bool enabled = false;
  // The condition refers to the local flag, so it is taken off again at the end, before the flag
  // goes out of scope.
  chooser.SetEnableCondition([&enabled] { return enabled; });
  chooser.OnMouseEnter(57, 67, 0);
  EXPECT_FALSE(chooser.IsHovered()) << "a disabled chooser does not light up";
  Press(57, 67);
  EXPECT_FALSE(mAssigned) << "nor assigns";
  Release(57, 67);
  chooser.SetEnableCondition(nullptr);
}

TEST_F(SampleDeviceChainViewsTest, TheLampGlowsWhenLitAndTheSelectedHeaderIsFramed) {
  TSampleDeviceChainChooserView& chooser = PlaceChooser();
  // Draws the whole frame on a fresh canvas at each call, so that the pixels of two states can be
  // compared.
  const auto centrePixel = [this, &chooser] {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    const TRectT<int> at = chooser.AbsoluteRect();
    return PixelAt(*canvas, at.mX + at.mWidth / 2, at.mY + at.mHeight / 2);
  };
  const TColor unlit = centrePixel();
  mAssigned = true;
  // mAssigned is a plain bool that notifies nobody; the lamp learns of the change only through
  // this refresh.
  mOwner->RefreshLinkedValues();
  const TColor lit = centrePixel();
  EXPECT_NE(lit, unlit);
  chooser.SetEnableCondition([] { return false; });
  EXPECT_NE(centrePixel(), lit) << "a disabled lit lamp fades towards the body";
  chooser.SetEnableCondition(nullptr);

  TSampleDeviceChainHeaderView& header = PlaceHeader(true, true);
  const auto framePixel = [this, &header] {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    const TRectT<int> at = header.AbsoluteRect();
    // Taken 8 pixels from the right edge, at half the height of the header.
    return PixelAt(*canvas, at.mX + at.mWidth - 8, at.mY + at.mHeight / 2);
  };
  const TColor idle = framePixel();
  // Unlike mAssigned this value is observable, so no refresh is needed before drawing.
  mSelected.SetValue(true);
  EXPECT_NE(framePixel(), idle) << "the selection frame lies under the text";
}

TEST_F(SampleDeviceChainViewsTest, ValuesThatDieLeaveTheHeaderAndChooserSafe) {
  auto name = std::make_unique<TObservableBaseType<TString>>(TString(u"Gone"));
  auto index = std::make_unique<TObservableBaseType<int>>(2);
  auto selected = std::make_unique<TObservableBaseType<bool>>(true);
  const TPtr<TSampleDeviceChainHeaderView> header(
      new TSampleDeviceChainHeaderView(index.get(), name.get(), selected.get()));
  header->SetSize(160, 18);
  EXPECT_EQ(ChainViewUtf8(header->HeaderText()), "03: Gone");
  // The values die one at a time while the header lives on. Without the name it falls back to
  // "None" but keeps its number; once the index has gone as well, the number disappears.
  name.reset();
  EXPECT_EQ(ChainViewUtf8(header->HeaderText()), "03: None");
  EXPECT_FALSE(header->OnLeftDoubleClick(5, 5, 0));
  index.reset();
  selected.reset();
  EXPECT_EQ(ChainViewUtf8(header->HeaderText()), "None");
  EXPECT_FALSE(header->IsSelected());

  TSampleDeviceChainChooserView& chooser = PlaceChooser();
  // mChooser still holds the chooser, so the reference stays valid although its parent and its
  // value are gone.
  mFrame->RemoveChild(mOwner.Get());
  mOwner = nullptr;
  EXPECT_EQ(chooser.Value(), nullptr) << "the owner took its linked value along";
  EXPECT_FALSE(chooser.IsLit());
  // The capture is set by hand because the chooser is no longer in the frame. The press is then
  // accepted although there is no value left to write to.
  StartMouseCapture(&chooser, 0, 0, 0);
  EXPECT_TRUE(chooser.OnLeftButtonDown(0, 0, 0));
  ReleaseMouseCapture(0, 0, 0);
}

}  // namespace
