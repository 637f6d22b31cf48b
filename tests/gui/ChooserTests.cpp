// The chooser: its size from entries and spacing, selection by press and wheel, the right-click
// notification and the look.

#include "gui/widgets/values/Chooser.h"

#include "document/ObservableEnum.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"

// Exercises a chooser bound to an observable three-value enum, inside a widget fixture that places
// it at (10, 10) and sends presses and wheel steps in frame coordinates. Input goes in through the
// fixture, and the result is read back from the shared enum value rather than from the widget.
// Rows are 16 pixels high, so a press at y lands in row (y − 10) / 16 while the spacing is zero.
enum class TChooserTestShape { kSine, kSaw, kSquare };
template <>
struct TEnumValueNames<TChooserTestShape> {
  // The names stand in enumerator order, which is how the entry at index 2 comes out as "Square".
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Sine", "Saw", "Square"};
    return kNames;
  }
};

namespace {

class ChooserTest : public ValueWidgetTest {
protected:
  void TearDown() override {
    mChooser = nullptr;
    ValueWidgetTest::TearDown();
  }
  TChooser& MakeChooser() {
    mChooser = Place(new TChooser(&mShape), 10, 10);
    return *mChooser;
  }

public:
  // Public because the test body, a class derived from the fixture, takes this method's address
  // through ChooserTest, which C++ refuses for a protected member.
  void RecordRightClick(int row, int offset, int pitch) { mRightClicks.push_back({row, offset, pitch}); }

protected:

  // Starting on the middle value leaves room to step either way, and it is the selected row in the
  // golden image.
  TObservableEnum<TChooserTestShape> mShape{TChooserTestShape::kSaw};
  TPtr<TChooser> mChooser;
  std::vector<std::vector<int>> mRightClicks;
};

TEST_F(ChooserTest, TheHeightFollowsEntriesAndSpacing) {
  TChooser& chooser = MakeChooser();
  ASSERT_EQ(chooser.Entries().size(), 3u);
  EXPECT_EQ(chooser.Entries()[2], TString(u"Square"));
  // The heights fit 16 per entry plus entries × spacing less one, with that extra not going below
  // zero: 3 × 16 + (3 × 2 − 1) = 53, and for the single entry below 16 + (1 × 1 − 1) = 16.
  const struct {
    int mSpacing;
    int mHeight;
  } cases[] = {{0, 48}, {2, 53}, {1, 50}};
  for (const auto& testCase : cases) {
    chooser.SetRowSpacing(testCase.mSpacing);
    EXPECT_EQ(chooser.Height(), testCase.mHeight) << testCase.mSpacing;
  }
  chooser.SetEntries({TString(u"A")});
  chooser.SetRowSpacing(1);
  EXPECT_EQ(chooser.Height(), 16) << "one pixel of spacing in all is not enough to count";
}

TEST_F(ChooserTest, TheWidthFitsTheWidestEntryAndAWidenedChooserKeepsItsWidth) {
  TChooser& chooser = MakeChooser();
  const int fitted = chooser.Width();
  EXPECT_GE(fitted, 36);
  TObservableBaseType<int> index{0};
  TPtr<TChooser> narrow = new TChooser(&index);
  narrow->SetEntries({TString(u"x")});
  EXPECT_EQ(narrow->Width(), 36) << "at least 18, plus 18";
  chooser.SetEntries({TString(u"x")});
  EXPECT_EQ(chooser.Width(), fitted) << "a chooser keeps a width larger than its entries need";
  chooser.SetSize(200, chooser.Height());
  chooser.SetEntries({TString(u"Sine"), TString(u"Saw")});
  EXPECT_EQ(chooser.Width(), 200);
  EXPECT_EQ(chooser.Height(), 32);
}

TEST_F(ChooserTest, PressesAndTheWheelSelectWithinTheEntries) {
  TChooser& chooser = MakeChooser();
  // Offset 35 from the chooser's top falls in row 2, the last one, so the wheel step down that
  // follows has nowhere to go.
  Press(20, 10 + 2 * 16 + 3);
  Release(20, 10 + 2 * 16 + 3);
  EXPECT_EQ(mShape.EnumValue(), TChooserTestShape::kSquare);
  Wheel(20, 20, kMouseWheelDown);
  EXPECT_EQ(mShape.EnumValue(), TChooserTestShape::kSquare) << "down on the last does nothing";
  Wheel(20, 20, kMouseWheelUp);
  Wheel(20, 20, kMouseWheelUp);
  EXPECT_EQ(mShape.EnumValue(), TChooserTestShape::kSine);
  Wheel(20, 20, kMouseWheelUp);
  EXPECT_EQ(mShape.EnumValue(), TChooserTestShape::kSine) << "up on the first does nothing";
  chooser.SetRowSpacing(4);
  Press(20, 10 + 20 + 1);
  Release(20, 10 + 20 + 1);
  EXPECT_EQ(mShape.EnumValue(), TChooserTestShape::kSaw) << "rows at the pitch of 20";
  chooser.SetEnabled(false);
  // One step down from Saw would give Square if the chooser were still enabled.
  Wheel(20, 20, kMouseWheelDown);
  EXPECT_EQ(mShape.EnumValue(), TChooserTestShape::kSaw);
}

TEST_F(ChooserTest, ARightClickNotificationLeavesTheSelection) {
  TChooser& chooser = MakeChooser();
  RightPress(20, 10 + 2 * 16 + 5);
  Release(20, 10 + 2 * 16 + 5, kMouseRightUp);
  EXPECT_EQ(mShape.EnumValue(), TChooserTestShape::kSquare) << "without a notification: as a left press";
  // The cast makes the object's type match the class named in the member pointer, since here
  // `this` is the test's own derived class.
  chooser.mRightClickNotification = TDelegate<void(int, int, int)>(static_cast<ChooserTest*>(this), &ChooserTest::RecordRightClick);
  RightPress(20, 10 + 5);
  Release(20, 10 + 5, kMouseRightUp);
  EXPECT_EQ(mShape.EnumValue(), TChooserTestShape::kSquare);
  EXPECT_EQ(mRightClicks, (std::vector<std::vector<int>>{{0, 5, 16}}));
}

TEST_F(ChooserTest, Look) {
  TChooser& chooser = MakeChooser();
  chooser.SetPosition(2, 2);
  // With the chooser at (2, 2), three rows of 16 and the 4 extra pixels leave a 2-pixel margin on
  // each side.
  const TPtr<TSurface> surface = Canvas(chooser.Width() + 4, 52);
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/Chooser", "three entries, the second selected (DejaVu)");
}

}  // namespace
