/*
 * Exercises push buttons, button fields, arrow pairs, clickable bitmap views and the modifier
 * icons drawn in key hints. Skin files are written first, then widgets are built and put into a
 * small main frame, and a mouse driver clicks or hovers at frame coordinates. Callbacks append to
 * lists whose contents and order show what ran and how often. Appearance is checked by state
 * numbers, bitmap identity, single pixels or golden images. The clock, the input state and the
 * skin are set up around each test.
 */
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The skin and its fonts and bitmaps, a main frame to click into, and the fake clock.
class ButtonTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    // The skin has to exist before the frame and the widgets are built.
    TSkin::CreateInstance();
    mFrame = new TMainFrameView();
    mFrame->SetSize(200, 60);
  }
  void TearDown() override {
    // The frame is released ahead of the skin, and the global input state is cleared so that no
    // test starts with the capture of the one before.
    mFrame = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // The rectangle is x, y, width, height in frame coordinates. The button has no action yet; the
  // test adds what it needs.
  TPtr<TButton> AddButton(const TRectT<int>& rect) {
    TPtr<TButton> button = new TButton();
    button->SetPosition(rect.mX, rect.mY);
    button->SetSize(rect.mWidth, rect.mHeight);
    mFrame->InsertChild(button.Get(), mFrame->ChildCount());
    return button;
  }
  // Solid grey icons: the Control icon 16 × 12, the others 10 × 6.
  void WriteModifierIcons() {
    // The sizes matter to the tests: the widths 16 and 10 lead to the hint widths, and the heights
    // 12 and 6 tell the two icons apart by pixel.
    WriteGreyBmp("Skin/Icons/KeyCommand_Pc.bmp", 16, 12, [](int, int) { return 255; });
    for (const char* name : {"KeyShift_Pc", "KeyAlt_Pc", "KeyMeta_Pc"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 10, 6, [](int, int) { return 255; });
    }
  }
  // Must run before anything loads the arrow files.
  void WriteArrows() {
    for (const char* name : {"ArrowLeft", "ArrowRight"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 9, [name](int x, int y) {
        // The sixth letter of the name, L or R, decides the direction. For the right arrow, row 4
        // is white in columns 0 to 4 and rows 0 and 8 only in column 0; the left arrow mirrors
        // this with 6 - x. The rest is black.
        return (name[5] == 'L' ? 6 - x : x) <= 4 - std::abs(y - 4) ? 255 : 0;
      });
    }
  }

  TPtr<TMainFrameView> mFrame;
  std::vector<std::string> mRuns;
};

TEST_F(ButtonTest, PressAndReleaseOutsideRunsNothingAndReturnsToTheBaseState) {
  TPtr<TButton> button = AddButton({10, 10, 40, 18});
  button->mLeftClickAction = [this] { mRuns.push_back("left"); };
  TMouseDriver mouse(*mFrame);
  mouse.Move(20, 15);
  // The states met here are 0 pressed, 1 raised, which is the base state of a new button, and 2
  // hovered.
  EXPECT_EQ(button->CurrentState(), 2) << "hover";
  mouse.Press(20, 15);
  EXPECT_EQ(MouseCaptureView(), button.Get());
  EXPECT_EQ(button->CurrentState(), 0) << "pressed";
  // Off the button, which covers 10 to 49 across and 10 to 27 down. The capture still brings the
  // release to it, and that release must end the press without running the action.
  mouse.Move(120, 50);
  mouse.Release(120, 50);
  EXPECT_TRUE(mRuns.empty());
  EXPECT_EQ(button->CurrentState(), 1);
  EXPECT_EQ(MouseCaptureView(), nullptr);

  // The same press with the release on the button, to show that the aborted click left nothing
  // behind.
  mouse.Move(20, 15);
  mouse.Press(20, 15);
  mouse.Release(20, 15);
  EXPECT_EQ(mRuns, std::vector<std::string>{"left"});
  EXPECT_EQ(button->CurrentState(), 2) << "hover again after a click";
}

TEST_F(ButtonTest, RepeatReleasesRunTheActionAgainOnlyWithAutoRepeat) {
  TPtr<TButton> button = AddButton({10, 10, 40, 18});
  std::vector<bool> repeats;
  // The action is a lambda without captures, which can still reach a static; the pointer leads it
  // to this test's local list.
  static std::vector<bool>* sRepeats = nullptr;
  sRepeats = &repeats;
  button->SetAction([](uint32_t kind, bool repeat) { sRepeats->push_back(repeat); });
  TMouseDriver mouse(*mFrame);
  for (const bool autoRepeat : {true, false}) {
    repeats.clear();
    button->mAutoRepeat = autoRepeat;
    mouse.Press(20, 15);
    // A repeat arrives as a left release with the repeat flag and the button still marked as held,
    // which sets it apart from the real release.
    mouse.Send(20, 15, kMouseLeftUp, kMouseAutoRepeat | kMouseLeftHeld);
    // Off the button, yet it runs the action as well; only the real release is judged by its
    // position.
    mouse.Send(150, 50, kMouseLeftUp, kMouseAutoRepeat | kMouseLeftHeld);
    EXPECT_EQ(MouseCaptureView(), button.Get()) << "a repeat keeps the capture";
    // A real release outside, so it adds nothing: the list holds the two repeats or stays empty.
    mouse.Release(150, 50);
    if (autoRepeat) {
      EXPECT_EQ(repeats, (std::vector<bool>{true, true})) << "a repeat counts as over the button";
    } else {
      EXPECT_EQ(repeats, (std::vector<bool>{})) << "not even a repeat over the button";
    }
  }
  // The list is about to go out of scope, so the static must not keep its address.
  sRepeats = nullptr;
}

TEST_F(ButtonTest, RightClickWithOnlyALeftActionRunsIt) {
  TPtr<TButton> button = AddButton({10, 10, 40, 18});
  button->mLeftClickAction = [this] { mRuns.push_back("left"); };
  TMouseDriver mouse(*mFrame);
  // With no right action set, the right click falls back to the left one.
  mouse.RightPress(20, 15);
  EXPECT_EQ(MouseCaptureView(), button.Get());
  mouse.Send(20, 15, kMouseRightUp);
  EXPECT_EQ(mRuns, std::vector<std::string>{"left"});

  // Once there is a right action, it replaces the fallback, so the second click adds one entry and
  // not two.
  button->mRightClickAction = [this] { mRuns.push_back("right"); };
  mouse.RightPress(20, 15);
  mouse.Send(20, 15, kMouseRightUp);
  EXPECT_EQ(mRuns, (std::vector<std::string>{"left", "right"}));

  TPtr<TButton> rightOnly = AddButton({100, 10, 40, 18});
  rightOnly->mRightClickAction = [this] { mRuns.push_back("right only"); };
  // The fallback works in one direction only: a left press finds no action here and the button
  // does not ask for the capture.
  EXPECT_FALSE(rightOnly->WantsMouseCapture(110, 15, kMouseLeftHeld));
  EXPECT_TRUE(rightOnly->WantsMouseCapture(110, 15, kMouseRightHeld));
}

TEST_F(ButtonTest, OuterPixelRingIsNotTheButton) {
  TPtr<TRecordingView> below = new TRecordingView();
  below->SetSize(200, 60);
  // Inserted at index 0, beneath the button, and as large as the frame, so it receives what the
  // button lets through.
  mFrame->InsertChild(below.Get(), 0);
  TPtr<TButton> button = AddButton({10, 10, 40, 18});
  button->mLeftClickAction = [this] { mRuns.push_back("left"); };
  // Of columns 10 to 49 and rows 10 to 27 the outermost ones are left out, which makes 11 to 48
  // and 11 to 26 the area that answers.
  EXPECT_FALSE(button->ContainsPoint(10, 15));
  EXPECT_FALSE(button->ContainsPoint(49, 15));
  EXPECT_FALSE(button->ContainsPoint(20, 27));
  EXPECT_TRUE(button->ContainsPoint(11, 11));
  EXPECT_TRUE(button->ContainsPoint(48, 26));
  TMouseDriver mouse(*mFrame);
  mouse.Press(10, 15);
  mouse.Release(10, 15);
  EXPECT_TRUE(mRuns.empty());
  EXPECT_EQ(below->Take(), (std::vector<std::string>{"down 10,15", "up 10,15"})) << "the view below gets it";

  // Columns 10 and 11 are both edge columns, so no inner column is left.
  button->SetSize(2, 18);
  EXPECT_FALSE(button->ContainsPoint(11, 15)) << "2 pixels wide is no button";
}

TEST_F(ButtonTest, TextAndBitmapsSizeAnUnsizedButton) {
  TPtr<TButton> button = new TButton();
  button->SetText(TString(u"Render"));
  // The text width plus 4 pixels, with a height of 18 that the icon button below shares.
  EXPECT_EQ(button->Size(), TPointT<int>(StaticTextWidth(TString(u"Render"), 0) + 4, 18));
  WriteArrows();
  TPtr<TBitmap> left = new TBitmap(TString(u"Icons/ArrowLeft.bmp"));
  TPtr<TBitmap> right = new TBitmap(TString(u"Icons/ArrowRight.bmp"));
  TPtr<TButton> iconButton = new TButton();
  iconButton->SetBitmaps(left.Get(), right.Get(), true);
  EXPECT_EQ(iconButton->Size(), TPointT<int>(7 + 4, 18));
  // The black around the arrow is the colour key, and it is read from the very bitmap the test
  // passed in.
  EXPECT_TRUE(left->IsColorKeyEnabled());
  EXPECT_EQ(left->ColorKey(), TColor(0, 0, 0));
}

TEST_F(ButtonTest, BaseStateZeroDrawsThePressedBitmapAndHoversInState3) {
  WriteArrows();
  // Recolourable, so that the skin draws them in its caption colours.
  TPtr<TBitmap> pressed = new TRecolorableBitmap(TString(u"Icons/ArrowRight.bmp"));
  TPtr<TBitmap> raised = new TRecolorableBitmap(TString(u"Icons/ArrowLeft.bmp"));
  TPtr<TButton> on = AddButton({4, 4, 40, 18});
  TPtr<TButton> hovered = AddButton({52, 4, 40, 18});
  TPtr<TButton> off = AddButton({100, 4, 40, 18});
  for (TButton* button : {on.Get(), hovered.Get(), off.Get()}) {
    // All three buttons share the two bitmaps; the pressed one comes first in this call.
    button->SetBitmaps(pressed.Get(), raised.Get(), true);
    button->mLeftClickAction = [] {};
  }
  on->SetBaseState(0);
  hovered->SetBaseState(0);
  EXPECT_EQ(on->CurrentState(), 0);
  TMouseDriver mouse(*mFrame);
  mouse.Move(60, 10);
  EXPECT_EQ(hovered->CurrentState(), 3);
  mouse.Move(60, 50);
  EXPECT_EQ(hovered->CurrentState(), 0) << "leaving returns to the base state";
  // Back onto the middle button, so that the image shows it in state 3 beside the plain on state.
  mouse.Move(60, 10);

  // Holds the three buttons with a 4 pixel margin: 100 + 40 + 4 across and 4 + 18 + 4 down.
  const TPtr<TSurface> surface = Canvas(144, 26);
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ButtonBaseStates",
                                  "on (pressed bitmap), on and hovered (state 3), off (raised bitmap)");
}

TEST_F(ButtonTest, FieldSharesItsLengthAndReportsClicksByIndex) {
  TPtr<TButtonField> field = new TButtonField(3, false);
  // Until it is given a size, the field takes 18 pixels for each of its three buttons, whose texts
  // count from 1.
  EXPECT_EQ(field->Size(), TPointT<int>(54, 18));
  EXPECT_EQ(field->ButtonAt(2)->Text(), TString(u"3"));
  field->SetPosition(0, 20);
  field->SetSize(100, 18);
  mFrame->InsertChild(field.Get(), mFrame->ChildCount());
  std::vector<int> widths;
  std::vector<int> xs;
  for (int i = 0; i < 3; ++i) {
    widths.push_back(field->ButtonAt(i)->Width());
    xs.push_back(field->ButtonAt(i)->Position().mX);
  }
  // 100 does not divide by 3: the first two get 33 and the last takes the remaining 34, so the
  // buttons fill the field without a gap.
  EXPECT_EQ(widths, (std::vector<int>{33, 33, 34}));
  EXPECT_EQ(xs, (std::vector<int>{0, 33, 66}));
  // Two gaps of 2 pixels take 4 from the 100 and leave 32 for each button, so the second one
  // starts at 32 + 2 = 34.
  field->SetSpacing(4);
  EXPECT_EQ(field->ButtonAt(1)->Position().mX, 34) << "spacing 4 leaves 2 pixels between";
  EXPECT_EQ(field->ButtonAt(2)->Width(), 32);

  std::vector<int> clicks;
  field->mClickCallback = [&clicks](int index) { clicks.push_back(index); };
  TMouseDriver mouse(*mFrame);
  // The field starts at row 20, so row 28 is inside it; column 50 falls on button 1 and column 90
  // on button 2. The callback gets indexes from 0, although the texts begin with 1.
  mouse.Press(50, 28);
  mouse.Release(50, 28);
  mouse.RightPress(90, 28);
  mouse.Send(90, 28, kMouseRightUp);
  EXPECT_EQ(clicks, (std::vector<int>{1, 2})) << "a right click without its callback reports as a click";
  // With the buttons released, -1 stands for no captured button.
  EXPECT_EQ(field->CapturedButtonIndex(), -1);

  field->SetEnabled(false);
  EXPECT_FALSE(field->ButtonAt(0)->IsEnabled());
  // A new list of texts replaces the buttons, and the old ones leave the child list too. The
  // single button gets the full 100, as spacing counts only between buttons.
  field->SetButtonTexts({TString(u"A")});
  EXPECT_EQ(field->ButtonCount(), 1);
  EXPECT_EQ(field->ChildCount(), 1);
  EXPECT_EQ(field->ButtonAt(0)->Width(), 100);

  // Without buttons there is nothing to derive a size from, so the field stays unsized.
  TPtr<TButtonField> empty = new TButtonField(0, true);
  EXPECT_TRUE(empty->IsUnsized());
}

TEST_F(ButtonTest, SizeToContentKeepsTheAutoSizeModeUntilResizedFromOutside) {
  TPtr<TButtonField> field = new TButtonField(0, true);
  field->SetButtonTexts({TString(u"Short"), TString(u"A longer one")});
  // The 30 is the width of this vertical field; its length comes from the texts.
  field->SizeToContent(30);
  // The text's width plus 20 becomes the button's height, as the lengths add up along the vertical
  // direction.
  const int first = StaticTextWidth(TString(u"Short"), 0) + 20;
  const int second = StaticTextWidth(TString(u"A longer one"), 0) + 20;
  EXPECT_EQ(field->Size(), TPointT<int>(30, first + second));
  EXPECT_EQ(field->ButtonAt(0)->Size(), TPointT<int>(30, first));
  EXPECT_EQ(field->ButtonAt(1)->Position(), TPointT<int>(0, first));
  EXPECT_TRUE(field->IsAutoSized());

  field->ButtonAt(0)->SetText(TString(u"Much longer than before"));
  // Only the first text changed, so the total grows by that button alone and the second keeps its
  // length.
  field->NotifyFontsChanged();
  EXPECT_EQ(field->Height(), StaticTextWidth(TString(u"Much longer than before"), 0) + 20 + second)
      << "a font change measures again while auto-sized";

  // A size set from outside ends the automatic sizing: the buttons now share the 200 equally, and
  // the later font change must leave the height alone.
  field->SetSize(30, 200);
  EXPECT_FALSE(field->IsAutoSized());
  EXPECT_EQ(field->ButtonAt(0)->Height(), 100);
  field->NotifyFontsChanged();
  EXPECT_EQ(field->Height(), 200);
}

TEST_F(ButtonTest, ModifierIconsWidthSumsTheIconsOfTheMask) {
  WriteModifierIcons();
  EXPECT_EQ(ModifierIconsWidth(0), 0);
  EXPECT_EQ(ModifierIconsWidth(0x10), 0) << "no modifier bit";
  // The 16 pixel icon and 2 more. With the Shift icon it is 16 + 10 + 2 = 28, so the extra 2
  // pixels are added once and not for each icon.
  EXPECT_EQ(ModifierIconsWidth(TKeyboardKey::kControlModifier), 18);
  EXPECT_EQ(ModifierIconsWidth(TKeyboardKey::kControlModifier | TKeyboardKey::kShiftModifier), 28);
}

TEST_F(ButtonTest, HintDrawsTheControlIconBeforeTheShiftIcon) {
  WriteModifierIcons();
  TPtr<TControl> control = new TControl();
  control->mFixedKey = TKeyboardKey(11, TKeyboardKey::kShiftModifier | TKeyboardKey::kControlModifier);
  EXPECT_EQ(control->HintModifierIconsWidth(), 28);
  const TPtr<TSurface> surface = Canvas(120, 12, 8, TColor(0, 0, 200));
  // Drawn 12 high, the Control icon fills the height, while the 6 pixel Shift icon is centred in
  // rows 3 to 8. Hence at column 20 row 0 keeps the ground colour and row 5 does not; column 30
  // lies past the total width of 28.
  control->DrawHintKey(*surface, {0, 0}, {60, 0}, 12, TColor(255, 0, 0), TColor(0, 0, 0));
  const TColor ground(0, 0, 200);
  EXPECT_NE(PixelAt(*surface, 2, 0), ground) << "the tall Control icon comes first";
  EXPECT_EQ(PixelAt(*surface, 20, 0), ground) << "the short Shift icon after it, centred on the height";
  EXPECT_NE(PixelAt(*surface, 20, 5), ground);
  EXPECT_EQ(PixelAt(*surface, 30, 5), ground) << "nothing after the two icons";
}

TEST_F(ButtonTest, CacheSlotsAreSeparateObjectsSharedByEveryOwnerInstance) {
  WriteArrows();
  TBitmapCache& cache = *TBitmapCache::Instance();
  // An entry is found by owner class, slot number and file name together. The same file in another
  // slot or for another owner is another object, so each can carry its own colours.
  TRecolorableBitmap* normal =
      cache.GetRecolorableBitmap<TIncDecButtonPair, 0>(TString(u"Icons/ArrowLeft.bmp"));
  TRecolorableBitmap* hover =
      cache.GetRecolorableBitmap<TIncDecButtonPair, 2>(TString(u"Icons/ArrowLeft.bmp"));
  ASSERT_NE(normal, hover);
  normal->SetRecolor(true, TColor(10, 20, 30), TColor(1, 2, 3));
  EXPECT_FALSE(hover->IsRecolored()) << "recolouring one slot leaves the other";
  TRecolorableBitmap* otherOwner = cache.GetRecolorableBitmap<TControl, 0>(TString(u"Icons/ArrowLeft.bmp"));
  EXPECT_NE(otherOwner, normal) << "another owner class has its own entry";

  TPtr<TIncDecButtonPair> first = new TIncDecButtonPair();
  // Counted after the first pair has loaded its bitmaps; from there on a further pair must live
  // off the cache alone.
  const int decodes = Port().Decodes();
  TPtr<TIncDecButtonPair> second = new TIncDecButtonPair();
  EXPECT_EQ(Port().Decodes(), decodes) << "the second pair loads nothing";
  EXPECT_EQ(second->DecrementArrow()->Bitmap(), first->DecrementArrow()->Bitmap());
  // The pair shows the object fetched by hand above, so slot 0 is the one it uses for its normal
  // arrow. Changing the pair's slot numbers means changing them here.
  EXPECT_EQ(first->DecrementArrow()->Bitmap(), normal);
}

TEST_F(ButtonTest, DisabledArrowPairDrawsInTheBlendedColourWithoutHover) {
  WriteArrows();
  TPtr<TIncDecButtonPair> pair = new TIncDecButtonPair();
  EXPECT_EQ(pair->Size(), TPointT<int>(27, 18));
  EXPECT_FALSE(pair->WantsMouseCapture(5, 5, 0));
  TRecolorableBitmapView* arrow = pair->DecrementArrow();
  EXPECT_EQ(arrow->FirstColor(), mColours->mValueBox_Font_Icons.Value());
  EXPECT_NE(arrow->HoverBitmap(), nullptr);

  // Disabling the pair reaches its arrows: they take other colours, lose the hover bitmap and
  // switch to another cached object.
  pair->SetEnabled(false);
  TColor blended = mColours->mValueBox_Font_Icons.Value();
  // The blend changes the local copy and not the skin's colour, which is read again for the
  // comparison after enabling.
  blended.Blend(mColours->mValueBox_Back.Value(), 0.35f);
  EXPECT_EQ(arrow->FirstColor(), blended);
  EXPECT_EQ(arrow->SecondColor(), mColours->mValueBox_Back.Value());
  EXPECT_EQ(arrow->HoverBitmap(), nullptr);
  EXPECT_FALSE(arrow->IsEnabled());
  // Slot 1 holds the disabled look. As pairs share their bitmaps, recolouring the normal one would
  // also grey the arrows of enabled pairs.
  TRecolorableBitmap* disabled =
      TBitmapCache::Instance()->GetRecolorableBitmap<TIncDecButtonPair, 1>(TString(u"Icons/ArrowLeft.bmp"));
  EXPECT_EQ(arrow->Bitmap(), disabled);

  pair->SetPosition(4, 4);
  mFrame->InsertChild(pair.Get(), mFrame->ChildCount());
  TMouseDriver mouse(*mFrame);
  // Over the left arrow of the pair, which now stands at 4,4; with no hover bitmap the move must
  // not count as hovering.
  mouse.Move(10, 12);
  EXPECT_FALSE(arrow->IsHovered());
  const TPtr<TSurface> surface = Canvas(35, 26);
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ArrowPairDisabled", "the arrows in the blended icon colour");

  // Enabling has to bring back both the colour and the hover bitmap that disabling took away.
  pair->SetEnabled(true);
  EXPECT_EQ(arrow->FirstColor(), mColours->mValueBox_Font_Icons.Value());
  EXPECT_NE(arrow->HoverBitmap(), nullptr);
}

TEST_F(ButtonTest, BitmapViewRunsItsActionOnPressAndReleaseOverIt) {
  WriteArrows();
  TPtr<TRecolorableBitmapView> view =
      new TRecolorableBitmapView(new TRecolorableBitmap(TString(u"Icons/ArrowLeft.bmp")));
  EXPECT_EQ(view->Size(), TPointT<int>(7, 9));
  view->SetPosition(10, 10);
  // Larger than the 7 by 9 bitmap, so the clicks at 15,15 show that the whole view answers and not
  // just the picture's size.
  view->SetSize(20, 20);
  mFrame->InsertChild(view.Get(), mFrame->ChildCount());
  static std::vector<std::string>* sCalls = nullptr;
  sCalls = &mRuns;
  view->mAction = TKeyBindingAction(view.Get(), [](uint32_t kind, bool repeat) {
    // Writes the kind as a number, followed by r for a repeat: a press gives 0, a release 1 and a
    // repeat 1r.
    sCalls->push_back(std::to_string(kind) + (repeat ? "r" : ""));
  });
  TMouseDriver mouse(*mFrame);
  mouse.Press(15, 15);
  mouse.Release(15, 15);
  EXPECT_EQ(mRuns, (std::vector<std::string>{"0", "1"}));

  mRuns.clear();
  mouse.Press(15, 15);
  mouse.Send(15, 15, kMouseLeftUp, kMouseAutoRepeat | kMouseLeftHeld);
  EXPECT_EQ(mRuns, std::vector<std::string>{"0"}) << "no auto-repeat: the repeat runs nothing";
  // Switched on while the button is still held from the press above, so the next repeat of the
  // same press already runs the action.
  view->mAutoRepeat = true;
  mouse.Send(15, 15, kMouseLeftUp, kMouseAutoRepeat | kMouseLeftHeld);
  mouse.Move(150, 50);
  // The real release comes off the view and adds nothing, unlike the repeat before it.
  mouse.Release(150, 50);
  EXPECT_EQ(mRuns, (std::vector<std::string>{"0", "1r"})) << "the release outside runs nothing";

  mRuns.clear();
  // An empty action takes the place of the old one, so that only the left release action can
  // answer the right click.
  view->mAction = TKeyBindingAction();
  view->mLeftReleaseAction = [this] { mRuns.push_back("left release"); };
  mouse.RightPress(15, 15);
  mouse.Send(15, 15, kMouseRightUp);
  EXPECT_EQ(mRuns, std::vector<std::string>{"left release"}) << "a right click runs the left actions";
  // The fixture's list ends with the test, while a static pointer would stay.
  sCalls = nullptr;
}

TEST_F(ButtonTest, RecolorableBitmapViewShowsItsHoverBitmapOnlyWhileHovered) {
  WriteArrows();
  TPtr<TRecolorableBitmap> normal = new TRecolorableBitmap(TString(u"Icons/ArrowLeft.bmp"));
  TPtr<TRecolorableBitmap> hover = new TRecolorableBitmap(TString(u"Icons/ArrowRight.bmp"));
  TPtr<TRecolorableBitmapView> view = new TRecolorableBitmapView(normal.Get());
  view->SetPosition(10, 10);
  mFrame->InsertChild(view.Get(), mFrame->ChildCount());
  TMouseDriver mouse(*mFrame);
  mouse.Move(12, 12);
  EXPECT_EQ(view->CurrentBitmap(), normal.Get()) << "nothing changes without a hover bitmap";
  // The pointer has to leave first, so that the move after setting the hover bitmap is an entry.
  mouse.Move(100, 50);

  view->SetColors(TColor(100, 120, 140), TColor(1, 2, 3));
  // The view hands its colours on to both bitmaps: the normal one gets them as they are, the hover
  // one multiplied by 1.25. The colours are already set when the hover bitmap arrives.
  view->SetHoverBitmap(hover.Get(), 1.25f);
  EXPECT_EQ(normal->FirstColor(), TColor(100, 120, 140));
  EXPECT_EQ(hover->FirstColor(), TColor(100, 120, 140) * 1.25f) << "the hover colours are brighter";
  EXPECT_TRUE(hover->IsRecolored());
  mouse.Move(12, 12);
  EXPECT_EQ(view->CurrentBitmap(), hover.Get());
  mouse.Move(100, 50);
  EXPECT_EQ(view->CurrentBitmap(), normal.Get());
}

TEST_F(ButtonTest, ViewBuildsTextAndBitmapButtons) {
  // The frame builds the button, makes it its child and answers a plain pointer; the test holds no
  // reference of its own. The first function serves the left click, the second the right one.
  TButton* text = mFrame->AddTextButton(
      {4, 4}, {60, 22}, TString(u"OK"), [this] { mRuns.push_back("ok"); },
      [this] { mRuns.push_back("ok right"); });
  EXPECT_EQ(text->Parent(), mFrame.Get());
  EXPECT_EQ(text->Position(), TPointT<int>(4, 4));
  EXPECT_EQ(text->Size(), TPointT<int>(60, 22));
  EXPECT_EQ(text->Text(), TString(u"OK"));
  WriteArrows();
  TPtr<TBitmap> normal = new TBitmap(TString(u"Icons/ArrowLeft.bmp"));
  TPtr<TBitmap> pressed = new TBitmap(TString(u"Icons/ArrowRight.bmp"));
  static std::vector<std::string>* sRuns = nullptr;
  sRuns = &mRuns;
  // The raised bitmap comes before the pressed one here, the reverse of SetBitmaps. The function
  // captures nothing and reaches the list through the static.
  TButton* icon = mFrame->AddBitmapButton({80, 4}, {16, 16}, normal.Get(), pressed.Get(),
                                          [] { sRuns->push_back("icon"); });
  EXPECT_EQ(icon->RaisedBitmap(), normal.Get());
  EXPECT_EQ(icon->PressedBitmap(), pressed.Get());
  EXPECT_EQ(icon->Size(), TPointT<int>(16, 16));
  TMouseDriver mouse(*mFrame);
  mouse.Press(20, 10);
  mouse.Release(20, 10);
  mouse.RightPress(20, 10);
  mouse.Send(20, 10, kMouseRightUp);
  // The icon button covers columns 80 to 95, so this hits it. It was given a single function,
  // which has to serve the right click as well.
  mouse.RightPress(88, 10);
  mouse.Send(88, 10, kMouseRightUp);
  EXPECT_EQ(mRuns, (std::vector<std::string>{"ok", "ok right", "icon"}))
      << "a button built from one function runs it on a right click too";
  // Cleared because the list belongs to the fixture and is gone once the test ends.
  sRuns = nullptr;
}

}  // namespace
