// Switch buttons, switch button fields (with their drop hover) and switch view pairs.

#include "gui/widgets/values/SwitchButton.h"

#include "app/application/TimerDispatcher.h"
#include "app/events/ApplicationEvents.h"
#include "document/ObservableEnum.h"
#include "gui/core/DragContent.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <algorithm>

enum class TSwitchTestMode { kSoft, kHard, kBypass };
template <>
struct TEnumValueNames<TSwitchTestMode> {
  // The names stand in the order of the enumerators, so a name's place is the enum's number:
  // kBypass is 2 and gets "Bypass". The array is static and stays valid after the call. The
  // specialisation has to stay outside the unnamed namespace below.
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Soft", "Hard", "Bypass"};
    return kNames;
  }
};

namespace {

class TSwitchTestDragContent : public TDragContent {
public:
  explicit TSwitchTestDragContent(TGuiEventTarget* source) : TDragContent(source, TString(u"File"), {}) {}
};

class SwitchButtonTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    for (const char* name : {"SwitchOn", "SwitchOff"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 10, 10,
                   [name](int x, int y) { return name[6] == 'n' ? (x > 4 ? 255 : 0) : (x <= 4 ? 255 : 0); });
    }
  }
  // Presses and releases at the view's centre. The view supplies just the point, so the click goes
  // to whatever is visible there; a test that toggles between two buttons has to aim at the one on
  // show.
  void Click(const TView& view, bool right = false) {
    const TPointT<int> at = CentreOf(view);
    if (right) {
      RightPress(at.mX, at.mY);
      Release(at.mX, at.mY, kMouseRightUp);
    } else {
      Press(at.mX, at.mY);
      Release(at.mX, at.mY);
    }
  }
  // The time passes, then a frame begins: the GUI timers that are due run.
  static void Tick(int milliseconds) {
    // The clock has to move before the event, so that the dispatcher judges by the new time which
    // timers are due.
    AdvanceClock(milliseconds);
    TBeginOfNewFrameEvent event;
    TTimerDispatcher::Instance()->HandleEvent(&event);
  }
  static void AdvanceClock(int milliseconds) { TFakeStopwatchClock::sMilliseconds += milliseconds; }
  // The position is relative to the parent, so the first button of a switch placed at (10, 10)
  // still reports (0, 0).
  static TRectT<int> Frame(const TView& view) {
    return {view.Position().mX, view.Position().mY, view.Width(), view.Height()};
  }

  // Widgets are given the addresses of these values. Several widgets may share one, and setting it
  // directly stands for a change from elsewhere.
  TObservableBaseType<bool> mBool{false};
  TObservableBaseType<float> mFloat{0.0f};
  TObservableBaseType<int> mInt{0};
  TValueWidgetRecorder mRecorder;
};

TEST_F(SwitchButtonTest, TwoButtonStylesSplitTheSizeWithOverlappingBorders) {
  TPtr<TSwitchButton<bool>> row = Place(new TSwitchButton<bool>(&mBool, 0), 10, 10);
  EXPECT_EQ(row->Size(), TPointT<int>(60, 18));
  // An odd width shows where the spare pixel goes. The first button covers 0 to 30 and the second
  // 29 to 60, so they overlap by 2 pixels and together fill all 61.
  row->SetSize(61, 18);
  EXPECT_EQ(Frame(*row->OnButton()), TRectT<int>(0, 0, 31, 18));
  EXPECT_EQ(Frame(*row->OffButton()), TRectT<int>(29, 0, 32, 18));
  EXPECT_EQ(row->OnButton()->mStyle, 3);
  EXPECT_EQ(row->OffButton()->mStyle, 4);
  EXPECT_EQ(row->OnButton()->Text(), TString(u"On"));

  TPtr<TSwitchButton<bool>> column = Place(new TSwitchButton<bool>(&mBool, 1), 100, 10);
  EXPECT_EQ(column->Size(), TPointT<int>(18, 60));
  // The same split along the height: 31 from 0 and 32 from 29. The button styles change to the
  // upright pair, 5 and 6.
  column->SetSize(18, 61);
  EXPECT_EQ(Frame(*column->OnButton()), TRectT<int>(0, 0, 18, 31));
  EXPECT_EQ(Frame(*column->OffButton()), TRectT<int>(0, 29, 18, 32));
  EXPECT_EQ(column->OnButton()->mStyle, 5);
  EXPECT_EQ(column->OffButton()->mStyle, 6);
}

TEST_F(SwitchButtonTest, TwoButtonStylesSetOnAndOffAndShowTheStatePressed) {
  TPtr<TSwitchButton<bool>> row = Place(new TSwitchButton<bool>(&mBool, 0), 10, 10);
  row->mClickNotification = TDelegate<void(int)>(&mRecorder, &TValueWidgetRecorder::OnStep);
  // BaseState 0 is the pressed look and 1 the raised one. With the value false, the off button is
  // the pressed one.
  EXPECT_EQ(row->OnButton()->BaseState(), 1);
  EXPECT_EQ(row->OffButton()->BaseState(), 0);
  Click(*row->OnButton());
  EXPECT_TRUE(mBool.Value());
  EXPECT_EQ(row->OnButton()->BaseState(), 0);
  EXPECT_EQ(row->OffButton()->BaseState(), 1);
  Click(*row->OnButton());
  EXPECT_TRUE(mBool.Value()) << "on stays on";
  Click(*row->OffButton(), true);
  EXPECT_FALSE(mBool.Value());
  // The callback gets 0 for a left click and 1 for a right click. The second click changed no
  // value and is reported all the same.
  EXPECT_EQ(mRecorder.mSteps, (std::vector<int>{0, 0, 1}));
}

TEST_F(SwitchButtonTest, SingleButtonStylesToggleOnTheVisibleButton) {
  // The button look for switch styles 2 to 5, read at style − 2: style 2 has look 7, style 3 look
  // 0.
  const int looks[] = {7, 0, 1, 2};
  for (int style = 2; style <= 5; ++style) {
    // The value outlives each pass, so it is set to off again before the next switch is built.
    mBool.SetValue(false);
    TPtr<TSwitchButton<bool>> toggle = Place(new TSwitchButton<bool>(&mBool, style), 10, 40);
    EXPECT_EQ(toggle->Size(), TPointT<int>(18, 18));
    EXPECT_EQ(toggle->OnButton()->mStyle, looks[style - 2]);
    EXPECT_FALSE(toggle->OnButton()->IsVisible());
    EXPECT_TRUE(toggle->OffButton()->IsVisible());
    EXPECT_NE(toggle->OffButton()->RaisedBitmap(), nullptr);
    EXPECT_TRUE(toggle->OffButton()->Text().IsEmpty());
    Click(*toggle->OffButton());
    EXPECT_TRUE(mBool.Value());
    EXPECT_TRUE(toggle->OnButton()->IsVisible()) << "the other button shows";
    EXPECT_FALSE(toggle->OffButton()->IsVisible());
    EXPECT_EQ(toggle->OnButton()->BaseState(), 0);
    // After the toggle the on button has taken the off button's place, so the click back has to
    // aim at this one. The right button toggles just as the left does.
    Click(*toggle->OnButton(), true);
    EXPECT_FALSE(mBool.Value());
    // Each pass places its switch at the same point; one left in the frame would share that point
    // with the next.
    mFrame->RemoveChild(toggle.Get());
  }
}

TEST_F(SwitchButtonTest, FloatAndIntSwitchesReadAndWriteNumbers) {
  TPtr<TSwitchButton<float>> floats = Place(new TSwitchButton<float>(&mFloat, 0), 10, 10);
  const struct {
    float mValue;
    // A float counts as on strictly above 0.5, so 0.5 itself is off and 0.51 is on.
    bool mOn;
  } cases[] = {{0.5f, false}, {0.51f, true}, {0.0f, false}, {1.0f, true}};
  for (const auto& testCase : cases) {
    mFloat.SetValue(testCase.mValue);
    EXPECT_EQ(floats->IsOn(), testCase.mOn) << testCase.mValue;
    EXPECT_EQ(floats->OnButton()->BaseState(), testCase.mOn ? 0 : 1);
  }
  // The last row left the value at 1; it has to be off for the click to show that switching on
  // writes exactly 1.
  mFloat.SetValue(0.0f);
  Click(*floats->OnButton());
  EXPECT_EQ(mFloat.Value(), 1.0f);

  // A number other than 0 or 1 reads as on here, so the on button is the visible one. The click
  // writes 0 and the 7 is lost.
  mInt.SetValue(7);
  TPtr<TSwitchButton<int>> ints = Place(new TSwitchButton<int>(&mInt, 2), 100, 10);
  EXPECT_TRUE(ints->IsOn());
  Click(*ints->OnButton());
  EXPECT_EQ(mInt.Value(), 0);
}

TEST_F(SwitchButtonTest, TextsBitmapsAndHighlight) {
  TPtr<TSwitchButton<bool>> row = Place(new TSwitchButton<bool>(&mBool, 0), 10, 10);
  row->SetTexts(TString(u"Yes"), TString(u"No"));
  EXPECT_EQ(row->OnButton()->Text(), TString(u"Yes"));
  EXPECT_EQ(row->OffButton()->Text(), TString(u"No"));
  row->SetButtonsHighlight(true);
  EXPECT_TRUE(row->OnButton()->Highlight());
  EXPECT_TRUE(row->OffButton()->Highlight());
  int updates = 0;
  // A delegate needs an object and a member function, so this small type passes the count on to
  // the local variable.
  struct TCounter {
    void Count() { ++*mCount; }
    int* mCount;
  } counter{&updates};
  row->mUpdateNotification = TDelegate<void()>(&counter, &TCounter::Count);
  // The change is made on the value, not by a click, and reaches the notification exactly once.
  mBool.SetValue(true);
  EXPECT_EQ(updates, 1);
  row->SetEnabled(false);
  EXPECT_FALSE(row->OnButton()->IsEnabled());
  EXPECT_FALSE(row->OffButton()->IsEnabled());
}

TEST_F(SwitchButtonTest, Looks) {
  // A second value that is on, beside mBool, which is off, lets a single drawing show both states
  // of each style.
  TObservableBaseType<bool> on{true};
  Place(new TSwitchButton<bool>(&on, 0), 2, 2);
  Place(new TSwitchButton<bool>(&mBool, 0), 2, 22);
  Place(new TSwitchButton<bool>(&on, 2), 66, 2);
  Place(new TSwitchButton<bool>(&mBool, 2), 66, 22);
  // The canvas leaves 2 pixels around the switches: the right column ends at 66 + 18 = 84 and the
  // lower row at 22 + 18 = 40.
  const TPtr<TSurface> surface = Canvas(86, 42);
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/SwitchButtons", "styles 0 and 2, on above off (DejaVu)");
}

// ---- fields

TEST_F(SwitchButtonTest, AFieldPressesTheButtonOfTheValue) {
  TPtr<TSwitchButtonField<float>> field = Place(new TSwitchButtonField<float>(&mFloat, 4, false), 10, 10);
  EXPECT_EQ(field->ButtonAt(0)->Text(), TString(u"1"));
  // The value is rounded to the nearest index, so 1.49 presses button 1 and 1.5 presses button 2.
  // It is not clamped: 7 and −1 lie outside 0 to 3 and leave all four buttons raised.
  const struct {
    float mValue;
    int mPressed;
  } cases[] = {{1.5f, 2}, {0.0f, 0}, {1.49f, 1}, {7.0f, -1}, {-1.0f, -1}};
  for (const auto& testCase : cases) {
    mFloat.SetValue(testCase.mValue);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(field->ButtonAt(i)->BaseState(), i == testCase.mPressed ? 0 : 1) << testCase.mValue << " " << i;
    }
  }
  // The ends of a row have looks of their own, 3 and 4, with 0 between them. A column uses 5 and 6
  // for its ends, as the two-button switches do.
  EXPECT_EQ(field->ButtonAt(0)->mStyle, 3);
  EXPECT_EQ(field->ButtonAt(1)->mStyle, 0);
  EXPECT_EQ(field->ButtonAt(3)->mStyle, 4);
  TPtr<TSwitchButtonField<int>> column = Place(new TSwitchButtonField<int>(&mInt, 3, true), 200, 10);
  EXPECT_EQ(column->ButtonAt(0)->mStyle, 5);
  EXPECT_EQ(column->ButtonAt(2)->mStyle, 6);
}

TEST_F(SwitchButtonTest, ClicksSetTheIndexAndTellWhichButton) {
  TPtr<TSwitchButtonField<int>> field = Place(new TSwitchButtonField<int>(&mInt, 3, false), 10, 10);
  field->mChangeNotification = TDelegate<void(int)>(&mRecorder, &TValueWidgetRecorder::OnStep);
  Click(*field->ButtonAt(2));
  EXPECT_EQ(mInt.Value(), 2);
  EXPECT_EQ(field->ButtonAt(2)->BaseState(), 0);
  Click(*field->ButtonAt(1), true);
  EXPECT_EQ(mInt.Value(), 1);
  // The callback tells the mouse button, not the index: field buttons 2 and 1 were clicked, but
  // the steps are 0 for left and 1 for right.
  EXPECT_EQ(mRecorder.mSteps, (std::vector<int>{0, 1}));

  // In a bool field the second button, index 1, stands for true.
  TObservableBaseType<bool> flag{false};
  TPtr<TSwitchButtonField<bool>> bools = Place(new TSwitchButtonField<bool>(&flag, 2, false), 10, 40);
  Click(*bools->ButtonAt(1));
  EXPECT_TRUE(flag.Value());
  EXPECT_EQ(bools->ButtonAt(1)->BaseState(), 0);
}

TEST_F(SwitchButtonTest, AnEnumFieldTakesTheValueNames) {
  TObservableEnum<TSwitchTestMode> mode{TSwitchTestMode::kHard};
  // No count is passed: the field takes both the number of buttons and their texts from the enum's
  // names. kHard is 1, so button 1 starts pressed.
  TPtr<TSwitchButtonField<int>> field = Place(new TSwitchButtonField<int>(&mode), 10, 10);
  ASSERT_EQ(field->ButtonCount(), 3);
  EXPECT_EQ(field->ButtonAt(2)->Text(), TString(u"Bypass"));
  EXPECT_EQ(field->ButtonAt(1)->BaseState(), 0);
  Click(*field->ButtonAt(2));
  EXPECT_EQ(mode.EnumValue(), TSwitchTestMode::kBypass);
}

TEST_F(SwitchButtonTest, AnItemHeldOverAButtonForHalfASecondSelectsIt) {
  TPtr<TSwitchButtonField<int>> field = Place(new TSwitchButtonField<int>(&mInt, 3, false), 10, 10);
  // Drops are accepted while this flag is set; the end of the test clears it and the same content
  // is refused.
  field->mAcceptsDrops = true;
  TPtr<TView> source = new TView();
  TPtr<TDragContent> content = new TSwitchTestDragContent(source.Get());
  EXPECT_TRUE(field->AcceptsDrop(0, 0, content.Get(), kDragCopy));
  const TPointT<int> over = CentreOf(*field->ButtonAt(2));

  field->OnDragEnter(over.mX, over.mY, content.Get());
  EXPECT_TRUE(field->IsDropHovering());
  // 400 + 99 = 499 ms of hovering, just short of the time that selects.
  Tick(400);
  Tick(99);
  EXPECT_EQ(mInt.Value(), 0) << "499 ms";
  field->OnDragLeave(over.mX, over.mY, content.Get());
  EXPECT_FALSE(field->IsDropHovering());
  // 699 ms after the drag entered, but it has left, so the time that ran before counts for
  // nothing.
  Tick(200);
  EXPECT_EQ(mInt.Value(), 0) << "left in time: nothing selected";

  // Entering again starts the count from zero, so 400 + 101 = 501 ms are needed here although 499
  // had passed before.
  field->OnDragEnter(over.mX, over.mY, content.Get());
  Tick(400);
  Tick(101);
  EXPECT_EQ(mInt.Value(), 2) << "more than 500 ms";
  const TPointT<int> first = CentreOf(*field->ButtonAt(0));
  // Moves the hover to the first button before the drop. No time passes between the two calls, so
  // the change to 0 comes from the drop and not from the timer.
  field->OnDragMove(first.mX, first.mY, content.Get());
  field->OnDrop(first.mX, first.mY, content.Get(), kDragCopy);
  EXPECT_EQ(mInt.Value(), 0) << "a drop selects its button at once";
  EXPECT_FALSE(field->IsDropHovering());

  field->mAcceptsDrops = false;
  EXPECT_FALSE(field->AcceptsDrop(0, 0, content.Get(), kDragCopy));
}

// ---- the bool field

TEST_F(SwitchButtonTest, TheBoolFieldHasTwoAdjacentButtonsAndAlwaysOneSelected) {
  TPtr<TSwitchButtonField<bool>> field = Place(new TSwitchButtonField<bool>(&mBool), 10, 10);
  ASSERT_EQ(field->ButtonCount(), 2);
  EXPECT_EQ(field->ButtonAt(0)->Text(), TString(u"1"));
  EXPECT_EQ(field->ButtonAt(1)->Text(), TString(u"2"));
  EXPECT_EQ(field->Spacing(), 0);
  field->SetSize(86, 18);
  // Neighbours share their borders.
  EXPECT_EQ(field->ButtonAt(0)->Position().mX + field->ButtonAt(0)->Width() - 2, field->ButtonAt(1)->Position().mX);
  // False presses the first button and true the second, so exactly one is down for either value.
  EXPECT_EQ(field->ButtonAt(0)->BaseState(), 0);
  EXPECT_EQ(field->ButtonAt(1)->BaseState(), 1);

  // Changes from elsewhere (undo, presets) move the selection.
  mBool.SetValue(true);
  EXPECT_EQ(field->ButtonAt(0)->BaseState(), 1);
  EXPECT_EQ(field->ButtonAt(1)->BaseState(), 0);
  mBool.SetValue(false);
  EXPECT_EQ(field->ButtonAt(0)->BaseState(), 0);
  EXPECT_EQ(field->ButtonAt(1)->BaseState(), 1);
}

TEST_F(SwitchButtonTest, BoolFieldClicksSetTheValueAndCallBackEvenOnTheSelectedButton) {
  TPtr<TSwitchButtonField<bool>> field = Place(new TSwitchButtonField<bool>(&mBool), 10, 10);
  // The new labels replace the default "1" and "2" but have no part in the value, which follows
  // from the button's place.
  field->ButtonAt(0)->SetText(TString(u"Mono"));
  field->ButtonAt(1)->SetText(TString(u"Stereo"));
  field->SetSize(86, 18);
  field->mChangeNotification = TDelegate<void(int)>(&mRecorder, &TValueWidgetRecorder::OnStep);

  Click(*field->ButtonAt(0));
  EXPECT_FALSE(mBool.Value());
  EXPECT_EQ(mRecorder.mSteps, (std::vector<int>{0})) << "the selected button still calls back";

  Click(*field->ButtonAt(1), true);
  EXPECT_TRUE(mBool.Value());
  EXPECT_EQ(field->ButtonAt(1)->BaseState(), 0);
  EXPECT_EQ(mRecorder.mSteps, (std::vector<int>{0, 1})) << "a right click calls back with flag 1";
}

TEST_F(SwitchButtonTest, ADragHeldOverTheBoolFieldsSecondButtonSetsTrueEveryHalfSecond) {
  TPtr<TSwitchButtonField<bool>> field = Place(new TSwitchButtonField<bool>(&mBool), 10, 10);
  field->SetSize(86, 18);
  field->mAcceptsDrops = true;
  field->mChangeNotification = TDelegate<void(int)>(&mRecorder, &TValueWidgetRecorder::OnStep);
  TPtr<TView> source = new TView();
  TPtr<TDragContent> content = new TSwitchTestDragContent(source.Get());
  const TPointT<int> over = CentreOf(*field->ButtonAt(1));
  // The dispatcher's stopwatch starts over on the test's clock.
  Tick(0);
  field->OnDragEnter(over.mX, over.mY, content.Get());
  Tick(400);
  // The limit is exclusive: at 400 + 100 = 500 ms nothing happens yet, and the next tick, at 600,
  // selects.
  Tick(100);
  EXPECT_FALSE(mBool.Value()) << "500 ms is not more than 500 ms";
  Tick(100);
  EXPECT_TRUE(mBool.Value());
  EXPECT_EQ(mRecorder.mSteps.size(), 1u);
  // The hold is measured again from the last selection: 400 ms after it nothing is due, 600 ms
  // after it the second call comes, although the value is already true.
  Tick(400);
  EXPECT_EQ(mRecorder.mSteps.size(), 1u);
  Tick(200);
  EXPECT_EQ(mRecorder.mSteps.size(), 2u) << "again after the next half second";

  const TPointT<int> first = CentreOf(*field->ButtonAt(0));
  field->OnDragMove(first.mX, first.mY, content.Get());
  field->OnDrop(first.mX, first.mY, content.Get(), kDragCopy);
  EXPECT_FALSE(mBool.Value());
  EXPECT_EQ(field->ButtonAt(0)->BaseState(), 0);
  // The first drop ended the hover, so this one is ignored. The count of 3 is made up of two timed
  // selections and one drop.
  field->OnDrop(first.mX, first.mY, content.Get(), kDragCopy);
  EXPECT_EQ(mRecorder.mSteps.size(), 3u) << "no drop without a hovering drag";
}

TEST_F(SwitchButtonTest, TheHoveredButtonWearsTheHighlightFrame) {
  TPtr<TSwitchButtonField<int>> field = Place(new TSwitchButtonField<int>(&mInt, 3, false), 2, 2);
  field->mAcceptsDrops = true;
  TPtr<TView> source = new TView();
  TPtr<TDragContent> content = new TSwitchTestDragContent(source.Get());
  // Drawn before the drag enters, as the picture to compare with. The centre of the hovered button
  // must differ from it and the centre of its neighbour must not.
  const TPtr<TSurface> plain = Canvas(58, 22);
  mFrame->DrawTree(*plain);
  const TPointT<int> over = CentreOf(*field->ButtonAt(1));
  field->OnDragEnter(over.mX, over.mY, content.Get());
  const TPtr<TSurface> hovered = Canvas(58, 22);
  mFrame->DrawTree(*hovered);
  EXPECT_NE(PixelAt(*plain, over.mX, over.mY), PixelAt(*hovered, over.mX, over.mY));
  const TPointT<int> other = CentreOf(*field->ButtonAt(2));
  EXPECT_EQ(PixelAt(*plain, other.mX, other.mY), PixelAt(*hovered, other.mX, other.mY));
  // Ends the hover while the local drag content still exists.
  field->OnDragLeave(over.mX, over.mY, content.Get());
}

// ---- view pairs

TEST_F(SwitchButtonTest, ClickingTheLabelOfAPairTogglesTheSwitch) {
  TPtr<TSwitchButton<bool>> toggle = new TSwitchButton<bool>(&mBool, 2);
  TPtr<TSwitchButtonViewPair<bool>> pair =
      Place(new TSwitchButtonViewPair<bool>(toggle.Get(), TString(u"Sync"), 50), 10, 10);
  // The switch comes first and is 18 wide, the label follows with its 50: 18 + 50 = 68.
  EXPECT_EQ(pair->Size(), TPointT<int>(68, 18));
  EXPECT_EQ(pair->Label()->Position(), TPointT<int>(18, 0));
  const TPointT<int> label = CentreOf(*pair->Label());
  Press(label.mX, label.mY);
  Release(label.mX, label.mY);
  EXPECT_TRUE(mBool.Value());
  // The press is on the label, but the release at (300, 200) is far outside the pair. The value is
  // on from the click before, so a toggle here would show as false.
  Press(label.mX, label.mY);
  Release(300, 200);
  EXPECT_TRUE(mBool.Value()) << "a release outside the pair does nothing";

  // The switch keeps its 18 pixels and the label takes the rest, 100 − 18 = 82.
  pair->SetSize(100, 18);
  EXPECT_EQ(pair->Label()->Width(), 82);
  pair->SetEnabled(false);
  EXPECT_EQ(pair->Label()->ColourStyle(), 3);
  EXPECT_FALSE(toggle->IsEnabled());
  pair->SetEnabled(true);
  EXPECT_EQ(pair->Label()->ColourStyle(), 1);

  // The order of the constructor's arguments decides the sides: with the text first, the label has
  // 0 to 39 and the switch starts at 40, 58 in all. A value of its own keeps this pair apart from
  // the first.
  TObservableBaseType<bool> other{false};
  TPtr<TSwitchButtonViewPair<bool>> labelFirst = Place(
      new TSwitchButtonViewPair<bool>(TString(u"Mute"), new TSwitchButton<bool>(&other, 2), 40), 10, 40);
  EXPECT_EQ(labelFirst->Switch()->Position(), TPointT<int>(40, 0));
  EXPECT_EQ(labelFirst->Size(), TPointT<int>(58, 18));
}

// The float pair captions a parameter's switch: label left, the value read as on above 0.5.
TEST_F(SwitchButtonTest, AFloatPairsLabelClickSetsOneWhileOffAndZeroWhileOn) {
  // The click writes a full 1 or 0, whatever fraction was there: 0.75 reads as on and becomes 0,
  // while 0.5 reads as off and becomes 1.
  const struct {
    float mValue;
    bool mShownOn;
    float mAfterClick;
  } cases[] = {{0.5f, false, 1.0f}, {0.75f, true, 0.0f}, {0.0f, false, 1.0f}, {0.51f, true, 0.0f}, {1.0f, true, 0.0f}};
  TPtr<TSwitchButton<float>> toggle = new TSwitchButton<float>(&mFloat, 5);
  toggle->mClickNotification = TDelegate<void(int)>(&mRecorder, &TValueWidgetRecorder::OnStep);
  TPtr<TSwitchButtonViewPair<float>> pair = Place(new TSwitchButtonViewPair<float>(TString(u"Auto DC"), toggle.Get()), 10, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mValue);
    mFloat.SetValue(c.mValue);
    EXPECT_EQ(toggle->IsOn(), c.mShownOn);
    EXPECT_EQ(toggle->OnButton()->IsVisible(), c.mShownOn);
    EXPECT_EQ(toggle->OffButton()->IsVisible(), !c.mShownOn);
    // Emptied for each row, so the one step found afterwards belongs to this row's click.
    mRecorder.mSteps.clear();
    Click(*pair->Label());
    EXPECT_EQ(mFloat.Value(), c.mAfterClick);
    EXPECT_EQ(toggle->IsOn(), !c.mShownOn);
    EXPECT_EQ(mRecorder.mSteps, std::vector<int>{0}) << "reported as the switch's own left click";
  }

  // A press on the switch is the switch's: one toggle, not a second one by the pair.
  mFloat.SetValue(0.0f);
  Click(*toggle);
  EXPECT_EQ(mFloat.Value(), 1.0f);
  Click(*toggle);
  EXPECT_EQ(mFloat.Value(), 0.0f);

  // Pressed on the label and released outside the pair: nothing.
  const TPointT<int> label = CentreOf(*pair->Label());
  Press(label.mX, label.mY);
  Release(300, 200);
  EXPECT_EQ(mFloat.Value(), 0.0f);

  // SetOn writes the same full numbers as a click does.
  toggle->SetOn(true);
  EXPECT_EQ(mFloat.Value(), 1.0f);
  toggle->SetOn(false);
  EXPECT_EQ(mFloat.Value(), 0.0f);
}

TEST_F(SwitchButtonTest, ADisabledFloatPairDimsItsLabelAndTakesNoClick) {
  TPtr<TSwitchButton<float>> toggle = new TSwitchButton<float>(&mFloat, 5);
  TPtr<TSwitchButtonViewPair<float>> pair = Place(new TSwitchButtonViewPair<float>(TString(u"Smooth"), toggle.Get()), 10, 10);
  pair->SetEnabled(false);
  EXPECT_EQ(pair->Label()->ColourStyle(), 3);
  EXPECT_FALSE(toggle->IsEnabled());
  const TPointT<int> label = CentreOf(*pair->Label());
  // The disabled pair does not ask for the mouse, so a press on its label starts nothing that a
  // release could finish.
  EXPECT_FALSE(pair->WantsMouseCapture(label.mX, label.mY, kMouseLeftHeld));
  Press(label.mX, label.mY);
  Release(label.mX, label.mY);
  // The switch is tried on its own too; the one check that follows covers both the label and the
  // switch.
  Click(*toggle);
  EXPECT_EQ(mFloat.Value(), 0.0f);

  pair->SetEnabled(true);
  EXPECT_EQ(pair->Label()->ColourStyle(), 1);
  EXPECT_TRUE(toggle->IsEnabled());
  // The same point works once the pair is enabled, which shows that the clicks before were refused
  // and did not miss.
  Click(*pair->Label());
  EXPECT_EQ(mFloat.Value(), 1.0f);
}

TEST_F(SwitchButtonTest, AFloatPairsLabelIsSixtyWideAndTakesWhatTheSwitchLeaves) {
  TPtr<TSwitchButton<float>> toggle = new TSwitchButton<float>(&mFloat, 5);
  TPtr<TSwitchButtonViewPair<float>> pair = Place(new TSwitchButtonViewPair<float>(TString(u"Auto DC"), toggle.Get()), 10, 10);
  EXPECT_EQ(pair->Label()->Position(), TPointT<int>(0, 0));
  EXPECT_EQ(pair->Label()->Width(), 60);
  EXPECT_EQ(toggle->Position(), TPointT<int>(60, 0));
  // 60 for the label and 18 for the switch make 78. The height depends on the font: the label's
  // own if it is taller than the switch's 18.
  EXPECT_EQ(pair->Size(), TPointT<int>(78, std::max(18, pair->Label()->Height())));

  pair->SetSize(200, 18);
  EXPECT_EQ(pair->Label()->Size(), TPointT<int>(182, 18));
  // 10 − 18 would be −8; the label's width stops at 0.
  pair->SetSize(10, 18);
  EXPECT_EQ(pair->Label()->Width(), 0);

  // A switch resized after construction moves along and sets the pair's height.
  pair->SetSize(78, 18);
  // The resize is made on the switch, not on the pair, which has to notice it and lay itself out
  // again. The expected positions use the label's width as it is, so what is checked is that the
  // two parts join without a gap.
  toggle->SetSize(24, 30);
  EXPECT_EQ(pair->Label()->Position(), TPointT<int>(0, 0));
  EXPECT_EQ(toggle->Position(), TPointT<int>(pair->Label()->Width(), 0));
  EXPECT_EQ(pair->Size(), TPointT<int>(pair->Label()->Width() + 24, 30));
}

}  // namespace
