/*
 * Drives the pop-up menu, its open list and its dummy variant by calling their handlers directly,
 * then checks the chosen value and the recorded actions. A menu and its list frame work on the
 * same observable index, so a choice in either shows up in the fixture's value. The selection
 * action logs the button together with the value at that moment, which makes the order of action
 * and change visible. List placement is tested apart from the widgets, as a plain calculation on
 * rectangles.
 */
#include "app/keyboard/KeyboardKey.h"
#include "document/ObservableValue.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/menus/PopUpMenuDummy.h"
#include "gui/widgets/menus/PopupListView.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PopUpMenuTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The clock reading is static and outlives a test, so it is set again here to give every test
    // the same start.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    // The icons must be on disk before a test body builds a menu. Each is black with a white
    // diagonal.
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Clear"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
  }
  void TearDown() override {
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  TPtr<TPopUpMenu> MakeMenu(std::vector<TString> entries, int value) {
    // Set before the menu exists, so the menu starts with this value instead of seeing a change.
    mValue.SetValue(value);
    TPtr<TPopUpMenu> menu = new TPopUpMenu(&mValue);
    menu->SetItems(entries);
    // "0@2" means button 0 while the value was 2. The lambda captures the fixture, so the menu
    // must not outlive it.
    menu->mSelectionAction = [this](int button) {
      mActions.push_back(std::to_string(button) + "@" + std::to_string(mValue.Value()));
    };
    return menu;
  }
  static std::vector<TString> Abc() { return {TString(u"A"), TString(u"B"), TString(u"C")}; }

  TObservableBaseType<int> mValue{0};
  std::vector<std::string> mActions;
};

TEST_F(PopUpMenuTest, StepsWrapAroundAndTheWheelStopsAtTheEnds) {
  TPtr<TPopUpMenu> menu = MakeMenu(Abc(), 2);
  // With three entries, stepping on from 2 wraps to 0 and stepping back from 0 wraps to 2.
  menu->StepNext(0);
  EXPECT_EQ(mValue.Value(), 0);
  menu->StepPrevious(0);
  EXPECT_EQ(mValue.Value(), 2);
  // The wheel event counts as handled even at the last entry, where the value stays 2.
  EXPECT_TRUE(menu->OnWheelDown(5, 5, 0));
  EXPECT_EQ(mValue.Value(), 2) << "the wheel does not wrap";
  EXPECT_TRUE(menu->OnWheelUp(5, 5, 0));
  EXPECT_EQ(mValue.Value(), 1);
  // Written straight to the value, so this change adds nothing to the action log.
  mValue.SetValue(-1);
  menu->StepPrevious(0);
  EXPECT_EQ(mValue.Value(), 2) << "no selection steps back to the last entry";
  EXPECT_EQ(mActions, (std::vector<std::string>{"0@2", "0@0", "0@0", "0@2", "0@-1", "0@2"}))
      << "steps run the selection action before and after; the wheel does not";
}

TEST_F(PopUpMenuTest, TheStepButtonsRunTheActionWithTheOldThenTheNewValue) {
  TPtr<TPopUpMenu> menu = MakeMenu(Abc(), 0);
  menu->SetShowIncDecButtons(true);
  ASSERT_TRUE(menu->StepButtons()->IsVisible());
  // A left release reaches the action as button 0, a right release as button 1. The direction
  // comes from the arrow, not from the mouse button.
  menu->StepButtons()->IncrementArrow()->mLeftReleaseAction();
  EXPECT_EQ(mActions, (std::vector<std::string>{"0@0", "0@1"}));
  mActions.clear();
  menu->StepButtons()->DecrementArrow()->mRightReleaseAction();
  EXPECT_EQ(mActions, (std::vector<std::string>{"1@1", "1@0"}));
}

TEST_F(PopUpMenuTest, WithoutEntriesThePlaceholderShowsAndNothingChangesTheValue) {
  TPtr<TPopUpMenu> menu = MakeMenu({}, 0);
  EXPECT_FALSE(menu->HasEntries());
  EXPECT_EQ(menu->Entries(), std::vector<TString>{TString(u"None")});
  menu->SetPlaceholderText(TString(u"No presets"));
  EXPECT_EQ(menu->Entries(), std::vector<TString>{TString(u"No presets")});
  // 5 lies beyond the single placeholder row, so a step or choice that took effect, or a clamp,
  // would show as a different value.
  mValue.SetValue(5);
  menu->StepNext(0);
  EXPECT_EQ(mValue.Value(), 5);
  EXPECT_FALSE(menu->OnWheelDown(5, 5, 0));

  // The open list shows the one placeholder row, and choosing it changes nothing.
  TPtr<TPopupMainFrameView> frame = new TPopupMainFrameView(menu.Get(), &mValue, menu->RowTexts(), menu->HasEntries());
  frame->SetSize(100, 16);
  ASSERT_EQ(frame->List()->ItemCount(), 1);
  frame->List()->SetSelectedIndex(0);
  // Key 104 is Return. The list handles it, but the frame was built with HasEntries() false, so
  // the row is not taken as a choice.
  EXPECT_TRUE(frame->List()->OnKeyDown(TKeyboardKey(104, 0), 0, 0));
  EXPECT_EQ(mValue.Value(), 5);

  // An entry that reads like the placeholder is a real entry.
  menu->SetItems({TString(u"No presets")});
  EXPECT_TRUE(menu->HasEntries());
}

TEST_F(PopUpMenuTest, TheArrowShowsForMoreThanOneEntry) {
  TPtr<TPopUpMenu> menu = MakeMenu({TString(u"Only")}, 0);
  EXPECT_FALSE(menu->ArrowButton()->IsVisible());
  menu->SetItems({TString(u"One"), TString(u"Two")});
  EXPECT_TRUE(menu->ArrowButton()->IsVisible());
  // With the flag off even three entries leave the arrow hidden, so the entry count alone does not
  // decide.
  menu->mArrowAllowed = false;
  menu->SetItems(Abc());
  EXPECT_FALSE(menu->ArrowButton()->IsVisible());
}

TEST_F(PopUpMenuTest, TheOpenListChoosesByKeysAndButtons) {
  TPtr<TPopUpMenu> menu = MakeMenu(Abc(), 1);
  TPtr<TPopupMainFrameView> frame = new TPopupMainFrameView(menu.Get(), &mValue, menu->RowTexts(), true);
  frame->SetSize(100, 48);
  TPopupListView* list = frame->List();
  EXPECT_EQ(list->SelectedIndex(), 1) << "the list opens at the current value";
  EXPECT_EQ(list->RowHeight(), 16);

  // Key 94 moves the highlight from row 1 to row 2 without touching the value; only the Return
  // below commits it.
  EXPECT_TRUE(list->OnKeyDown(TKeyboardKey(94, 0), 0, 0));
  EXPECT_TRUE(list->OnKeyDown(TKeyboardKey(91, 0), 0, 0)) << "Escape";
  EXPECT_EQ(mValue.Value(), 1);
  EXPECT_TRUE(mActions.empty());

  EXPECT_TRUE(list->OnKeyDown(TKeyboardKey(104, 0), 0, 0)) << "Return";
  EXPECT_EQ(mValue.Value(), 2);
  // Choosing from the list logs one action, with the new value already set, unlike a step, which
  // logs two.
  EXPECT_EQ(mActions, std::vector<std::string>{"0@2"});

  mActions.clear();
  TMouseDriver mouse(*frame);
  // Rows are 16 pixels high, so y = 8 falls in row 0.
  mouse.Move(20, 8);
  EXPECT_EQ(list->SelectedIndex(), 0) << "the row under the pointer is highlighted";
  mouse.RightPress(20, 8);
  mouse.Send(20, 8, kMouseRightUp);
  EXPECT_EQ(mValue.Value(), 0);
  EXPECT_EQ(mActions, std::vector<std::string>{"1@0"});
}

TEST_F(PopUpMenuTest, ListPlacementOpensUpwardsNearTheBottomAndCutsToWholeRows) {
  const TRectT<int> work{0, 0, 1024, 768};
  struct TCase {
    TRectT<int> mMenu;
    int mEntries;
    TPointT<int> mPosition;
    int mWidth;
    int mHeight;
  };
  // Five rows need 5 * 16 = 80 pixels. From y = 700 the list would end at 700 + 18 + 80 = 798,
  // past 768, so it starts at 700 - 80 = 620. At the right edge x becomes 1024 - 80 = 944. For 100
  // entries, 650 / 16 gives 40 whole rows and the list takes one fewer.
  const TCase cases[] = {
      // Below the menu.
      {{100, 100, 60, 18}, 5, {100, 118}, 80, 80},
      // Near the bottom: above the menu, ending at its top.
      {{100, 700, 60, 18}, 5, {100, 620}, 80, 80},
      // Too many rows: 650 px below leave 39 rows; 16 px more for the scroll bar.
      {{100, 100, 60, 18}, 100, {100, 118}, 96, 39 * 16},
      // Near the right edge: moved inside.
      {{1000, 100, 60, 18}, 5, {944, 118}, 80, 80},
  };
  for (const TCase& c : cases) {
    const TPopUpListPlacement placement = PlacePopUpList(c.mMenu, work, 1.0, c.mEntries, 80, c.mMenu.mWidth, false);
    EXPECT_EQ(placement.mPosition, c.mPosition) << c.mMenu.mY << " " << c.mEntries;
    EXPECT_EQ(placement.mWidth, c.mWidth) << c.mMenu.mY << " " << c.mEntries;
    EXPECT_EQ(placement.mHeight, c.mHeight) << c.mMenu.mY << " " << c.mEntries;
    EXPECT_EQ(placement.mHeight % 16, 0);
  }
  // The 768 is 1024 * 3 / 4; that it equals the height of the work area is a coincidence of these
  // numbers.
  const TPopUpListPlacement wide = PlacePopUpList({0, 0, 60, 18}, work, 1.0, 3, 5000, 60, false);
  EXPECT_EQ(wide.mWidth, 768) << "at most three quarters of the work area";
}

TEST_F(PopUpMenuTest, ADummyRunsItsOwnersActions) {
  // Declared before the dummy, which is given its address, so that it is destroyed after it.
  TObservableBaseType<TString> text{TString(u"Preset 1")};
  int opened = 0;
  std::vector<std::string> steps;
  TPtr<TPopUpMenuDummy> dummy = new TPopUpMenuDummy(&text, [&] { ++opened; }, 1);
  EXPECT_FALSE(dummy->OnWheelDown(5, 5, 0)) << "no step action yet";
  dummy->SetStepActions([&] { steps.push_back("next"); }, [&] { steps.push_back("previous"); });
  EXPECT_TRUE(dummy->OnWheelDown(5, 5, 0));
  EXPECT_TRUE(dummy->OnWheelUp(5, 5, 0));
  EXPECT_EQ(steps, (std::vector<std::string>{"next", "previous"}));
  // The count of 1 also shows that the wheel events above did not open anything.
  dummy->ArrowButton()->mLeftClickAction();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dummy->CurrentText(), TString(u"Preset 1"));
}

TEST_F(PopUpMenuTest, ADummyOfStyleOneDrawsOnlyItsText) {
  TObservableBaseType<TString> text{TString(u"Preset 1")};
  TPtr<TPopUpMenuDummy> dummy = new TPopUpMenuDummy(&text, [] {}, 1);
  dummy->SetSize(80, 18);
  TPtr<TSurface> surface = Canvas(80, 18);
  dummy->Draw(*surface);
  // A box would cover the corner, so an unchanged background pixel there shows that none was
  // drawn.
  EXPECT_EQ(PixelAt(*surface, 0, 0), TColor(200, 200, 200)) << "no box";
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/PopUpMenuDummyTextOnly", "the text in the value-box font colour");
}

}  // namespace
