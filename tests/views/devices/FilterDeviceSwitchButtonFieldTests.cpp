// The parameter switch field: its buttons per range, the lit button per value, clicks through
// the parameter-edit hook with undo, the mapping frame, segment shapes and selection by
// holding a dragged item over a button.

#include "views/devices/FilterDeviceSwitchButtonField.h"

#include "gui/core/DragContent.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/MidiMappingFrame.h"

namespace {

using TParameter = TFilterDeviceParameter;

// An item to hold over the field; the tests need it to exist and do not look inside it.
class TFieldTestDragContent : public TDragContent {
public:
  explicit TFieldTestDragContent(TGuiEventTarget* source) : TDragContent(source, TString(u"File"), {}) {}
};

// Counts drop callbacks and ignores their arguments. The delegate is bound to its address, so the
// counter has to exist for as long as drops can arrive.
struct TDropCounter {
  void OnDrop(int, int, TDragContent*, int) { ++mCount; }
  int mCount = 0;
};

class FilterDeviceSwitchButtonFieldTest : public EffectDeviceViewTest {
protected:
  // A field over a new device's parameter of the range 0 .. max, at (10, 10).
  TFilterDeviceSwitchButtonField& NewField(float max, const std::vector<TString>& texts = {}, int flags = 0) {
    NewDevice({{u"Mode", TParameter::kQuantized, 0.0f, max, 0.0f, flags}});
    auto& field = Put(new TFilterDeviceSwitchButtonField(&Parameter(0), texts), 10, 10);
    field.SetSize(40 * field.ButtonCount(), 18);
    return field;
  }
};

TEST_F(FilterDeviceSwitchButtonFieldTest, TheRangeGivesTheButtonsAndTextsReplaceTheNumbers) {
  const struct {
    float mMax;
    int mButtons;
  } cases[] = {{5.0f, 6}, {1.0f, 2}, {4.0f, 5}, {2.5f, 4}, {-1.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mMax);
    EXPECT_EQ(NewField(c.mMax).ButtonCount(), c.mButtons);
  }
  // The labels count from 1 although the values count from 0: the button labelled 1 stands for
  // value 0.
  EXPECT_EQ(ButtonTexts(NewField(2.0f)), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ButtonTexts(NewField(1.0f, {TString(u"Free"), TString(u"Sync")})),
            (std::vector<std::string>{"Free", "Sync"}));
  // A list that is too short replaces the leading labels, and the remaining buttons keep the
  // numbers of their positions.
  EXPECT_EQ(ButtonTexts(NewField(2.0f, {TString(u"Sine")})), (std::vector<std::string>{"Sine", "2", "3"}));
}

TEST_F(FilterDeviceSwitchButtonFieldTest, TheValueRoundedHalfUpLightsItsButton) {
  TFilterDeviceSwitchButtonField& field = NewField(5.0f);
  const struct {
    float mValue;
    int mLit;
  } cases[] = {{0.0f, 0}, {2.49f, 2}, {2.5f, 3}, {4.9f, 5}, {5.5f, -1}, {3.0f, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mValue);
    // Automation and undo move the light as well as the field's own clicks.
    Parameter(0).AudioValue().SetValue(c.mValue);
    EXPECT_EQ(LitButton(field), c.mLit);
  }
}

TEST_F(FilterDeviceSwitchButtonFieldTest, ClicksSetTheIndexAsOneUndoStepAndReportWhichButton) {
  TFilterDeviceSwitchButtonField& field = NewField(5.0f);
  TParameter& mode = Parameter(0);
  UserClick(*field.ButtonAt(3), true);
  EXPECT_EQ(mode.mValue.Value(), 3.0f);
  EXPECT_EQ(mode.AudioValue().Value(), 3.0f);
  EXPECT_EQ(LitButton(field), 3);
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_EQ(mEdits[0].mParameters, std::vector<TParameter*>{&mode});
  EXPECT_TRUE(mEdits[0].mFlag) << "a right click";
  ExpectUndoRestores(mode, 0.0f);
  // The light follows the undone value, not the last click.
  EXPECT_EQ(LitButton(field), 0);

  // Again on the lit button: the same value, and the hook still hears of it.
  UserClick(*field.ButtonAt(0));
  EXPECT_EQ(mode.mValue.Value(), 0.0f);
  ASSERT_EQ(mEdits.size(), 2u);
  EXPECT_FALSE(mEdits[1].mFlag);

  // Runs the same check over all buttons, given a way to read the value and the value expected
  // from button i, which is its index.
  ExpectEveryButtonEditsOneUndoStep(
      field, [&] { return mode.mValue.Value(); }, [](int i) { return float(i); });
}

TEST_F(FilterDeviceSwitchButtonFieldTest, TheMappingFrameComesWhateverTheFlags) {
  // No flags and all flags are the two extremes; the frame must be there for both and point to the
  // parameter of the field just made.
  for (int flags : {0, TParameter::kAllFlags}) {
    SCOPED_TRACE(flags);
    TFilterDeviceSwitchButtonField& field = NewField(3.0f, {}, flags);
    auto* frame = dynamic_cast<TMidiMappingFrame*>(field.MappingFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Parameter(), &Parameter(0));
  }
}

TEST_F(FilterDeviceSwitchButtonFieldTest, OneButtonKeepsItsShapeAndTheEndsTakeTheEndSegments) {
  // A default button's style serves as the measure for a button that was given no segment shape.
  const int plain = TButton().mStyle;
  EXPECT_EQ(NewField(0.0f).ButtonAt(0)->mStyle, plain);
  // Two buttons are both ends at once, so they show the left and right shapes. These are kept as
  // numbers and compared with the four-button field, where the inner buttons must stay plain.
  TFilterDeviceSwitchButtonField& two = NewField(1.0f);
  const int first = two.ButtonAt(0)->mStyle;
  const int last = two.ButtonAt(1)->mStyle;
  EXPECT_NE(first, plain);
  EXPECT_NE(last, plain);
  EXPECT_NE(first, last);
  TFilterDeviceSwitchButtonField& four = NewField(3.0f);
  EXPECT_EQ(four.ButtonAt(0)->mStyle, first);
  EXPECT_EQ(four.ButtonAt(1)->mStyle, plain);
  EXPECT_EQ(four.ButtonAt(2)->mStyle, plain);
  EXPECT_EQ(four.ButtonAt(3)->mStyle, last);
}

TEST_F(FilterDeviceSwitchButtonFieldTest, AnItemHeldOverAButtonSelectsItEveryHalfSecond) {
  TFilterDeviceSwitchButtonField& field = NewField(5.0f);
  // The drag tests switch drops on themselves before the first entry.
  field.mAcceptsDrops = true;
  TParameter& mode = Parameter(0);
  const TPtr<TView> source = new TView();
  const TPtr<TDragContent> content = new TFieldTestDragContent(source.Get());
  const TPointT<int> over = CentreOf(*field.ButtonAt(2));

  field.OnDragEnter(over.mX, over.mY, content.Get());
  // The hold has to last longer than 500 ms. At exactly 500 nothing happens, and the check at 600
  // selects button 2.
  Tick(500);
  EXPECT_EQ(mode.mValue.Value(), 0.0f) << "500 ms is not more than 500";
  Tick(100);
  EXPECT_EQ(mode.mValue.Value(), 2.0f) << "the next check after 500 ms";
  ASSERT_EQ(mEdits.size(), 1u);
  // A selection by holding is reported like a left click.
  EXPECT_FALSE(mEdits[0].mFlag);

  // Back to 0 from elsewhere: the held item selects its button again about 500 ms later.
  mode.mValue = 0.0f;
  // The wait starts over after each selection: 400 ms later is too early, 600 ms later selects
  // again.
  Tick(400);
  EXPECT_EQ(mode.mValue.Value(), 0.0f);
  Tick(200);
  EXPECT_EQ(mode.mValue.Value(), 2.0f);
  EXPECT_EQ(mEdits.size(), 2u);

  // A second entry of the same drag keeps its time.
  mode.mValue = 0.0f;
  Tick(300);
  // The entry comes 300 ms into the wait. Had it restarted the time, just 300 ms would have passed
  // at the end and the value would still be 0.
  field.OnDragEnter(over.mX, over.mY, content.Get());
  Tick(300);
  EXPECT_EQ(mode.mValue.Value(), 2.0f);

  // Leaving takes the highlight away at once, and the timer stops.
  const TPtr<TSurface> hovered = Canvas(300, 40);
  mFrame->DrawTree(*hovered);
  field.OnDragLeave(over.mX, over.mY, content.Get());
  EXPECT_FALSE(field.IsDropHovering());
  EXPECT_FALSE(field.HasTimer());
  const TPtr<TSurface> left = Canvas(300, 40);
  mFrame->DrawTree(*left);
  EXPECT_NE(PixelAt(*hovered, over.mX, over.mY), PixelAt(*left, over.mX, over.mY));
  mode.mValue = 0.0f;
  // Twice the hold time passes without a selection, which shows that leaving ended the wait.
  Tick(1000);
  EXPECT_EQ(mode.mValue.Value(), 0.0f);
}

TEST_F(FilterDeviceSwitchButtonFieldTest, ADropSelectsOnlyAfterTheDragEntered) {
  TFilterDeviceSwitchButtonField& field = NewField(5.0f);
  field.mAcceptsDrops = true;
  TParameter& mode = Parameter(0);
  TDropCounter drops;
  // Bound before the first drop, so that the count also proves that the ignored drop makes no
  // call.
  field.mDropNotification = TDelegate<void(int, int, TDragContent*, int)>(&drops, &TDropCounter::OnDrop);
  const TPtr<TView> source = new TView();
  const TPtr<TDragContent> content = new TFieldTestDragContent(source.Get());
  const TPointT<int> four = CentreOf(*field.ButtonAt(4));

  // A drop without an entry is ignored altogether: no value is set and the callback does not run.
  field.OnDrop(four.mX, four.mY, content.Get(), kDragCopy);
  EXPECT_EQ(mode.mValue.Value(), 0.0f) << "no entry before";
  EXPECT_EQ(drops.mCount, 0);

  field.OnDragEnter(four.mX, four.mY, content.Get());
  // The drop selects at once, without the half second that holding needs.
  field.OnDrop(four.mX, four.mY, content.Get(), kDragCopy);
  EXPECT_EQ(mode.mValue.Value(), 4.0f);
  EXPECT_EQ(drops.mCount, 1);
  EXPECT_FALSE(field.IsDropHovering());

  // Outside every button: nothing chosen, the drop callback still runs.
  field.OnDragEnter(2, 2, content.Get());
  field.OnDrop(2, 2, content.Get(), kDragCopy);
  EXPECT_EQ(mode.mValue.Value(), 4.0f);
  EXPECT_EQ(drops.mCount, 2);
}

}  // namespace
