/*
 * Drives the colour picker button, its pop-up window and the frame inside it against fake native
 * windows, with one observable colour as the meeting point. Clicks, box values and swatches write
 * that colour, and the tests check that the floats, the box texts and the pad follow it. The
 * window tests cover placement, replacement of an open window and key forwarding, and the last
 * test swaps the window for a dialog function. The preferences instance has to exist before a
 * picker opens and is destroyed after the button has gone.
 */
#include "gui/widgets/colour/ColorPicker.h"

#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/colour/ColorPickerViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "tests/gui/support/PopupWindowTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// File-level state outlives a single test: SetUp empties this list, but a test that relies on the
// answer below has to set it first.
std::vector<TColor> sColorPickerDialogCalls;
TColor sColorPickerDialogAnswer;

TColor AnswerColorPickerDialog(const TColor& colour) {
  sColorPickerDialogCalls.push_back(colour);
  return sColorPickerDialogAnswer;
}

// The pop-up fixture (fake native windows on a 1024 × 768 screen, a parent at (100, 100)) with
// the toolkit preferences, a colour, a palette and a picker button in the parent's frame.
class ColorPickerTest : public PopupWindowTest {
protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    for (const char* name : {"ArrowLeft", "ArrowRight"}) {
      // The icon files are in place before a test can open the picker, whose value boxes have
      // arrows; a white diagonal on black is enough of a picture.
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    for (int i = 0; i < 16; ++i) {
      // Gives 16 distinct colours that can be worked out from the index: entry 0 is (0, 255, 128)
      // and entry 5 is (80, 175, 128).
      mPalette[i].SetValue(TColor(i * 16, 255 - i * 16, 128));
    }
    mColour.SetValue(TColor(0, 0, 255));
    sColorPickerDialogCalls.clear();
    TColorPicker::SetColorDialog(&AnswerColorPickerDialog);
  }
  void TearDown() override {
    // The dialog function is held outside the fixture, so it is reset here to keep it from
    // carrying over into another test.
    TColorPicker::SetColorDialog(nullptr);
    if (mButton) {
      // Removing the button also closes its open picker window. That and the pump of the GUI role
      // come before the preferences go, because the user swatches work on colours the preferences
      // own.
      mButton->Parent()->RemoveChild(mButton.Get());
    }
    mButton = nullptr;
    PumpRole(kThreadRoleGui);
    TBaseViewsPrefs::DestroyInstance();
    PopupWindowTest::TearDown();
  }

  TMainFrameView& ParentFrame() { return *mParent->MainFrameView(); }
  static TWindowImpl& Native(TWindow& window) { return *window.NativeWindow(); }

  // The button at the point of the parent's frame.
  void AddButton(int x, int y) {
    // The button receives the addresses of the fixture's own values, so whatever it writes shows
    // up in mColour and mPalette. The palette decays to a plain pointer that carries no length.
    mButton = new TColorPicker(&mColour, mPalette);
    mButton->SetPosition(x, y);
    ParentFrame().InsertChild(mButton.Get(), ParentFrame().ChildCount());
  }
  // A click on the button; the picker window it opened.
  TColorPickerWindow* ClickButton() {
    TMouseDriver mouse(ParentFrame());
    const TPointT<int> at{mButton->AbsolutePosition().mX + 5, mButton->AbsolutePosition().mY + 5};
    mouse.Move(at.mX, at.mY);
    mouse.Press(at.mX, at.mY);
    mouse.Release(at.mX, at.mY);
    // Null when the click led to the dialog instead of a picker window.
    return mButton->PickerWindow();
  }
  TColorPickerMainFrameView& OpenFrame() {
    AddButton(20, 20);
    TColorPickerWindow* window = ClickButton();
    EXPECT_NE(window, nullptr);
    return *window->PickerFrame();
  }
  static std::string BoxText(TColorPickerMainFrameView& frame, int component) {
    TValueBox<float>* box = frame.Box(component);
    // Formats the value with the box's own converter and range, so the displayed text can be
    // checked without painting.
    return box->ValueConverter()->ValueToString(box->CurrentValue(), box->Range()).ToStdString(TString::kEncodingUtf8);
  }
  static std::vector<std::string> BoxTexts(TColorPickerMainFrameView& frame) {
    // Brings the boxes' values up to date first. The texts then come in the order red, green, blue
    // as hex, hue in degrees, saturation and value in percent.
    frame.RefreshLinkedValues();
    std::vector<std::string> texts;
    for (int i = 0; i < TColorPickerMainFrameView::kComponentCount; ++i) {
      texts.push_back(BoxText(frame, i));
    }
    return texts;
  }
  static void Click(TMainFrameView& frame, TView& view, bool right) {
    TMouseDriver mouse(frame);
    const TPointT<int> at{view.AbsolutePosition().mX + 2, view.AbsolutePosition().mY + 2};
    mouse.Move(at.mX, at.mY);
    if (right) {
      mouse.RightPress(at.mX, at.mY);
      mouse.Send(at.mX, at.mY, kMouseRightUp);
    } else {
      mouse.Press(at.mX, at.mY);
      mouse.Release(at.mX, at.mY);
    }
  }

  // Declared before the button so that they are destroyed after it, as it refers to them by
  // address.
  TObservableBaseType<TColor> mColour;
  TObservableBaseType<TColor> mPalette[16];
  TPtr<TColorPicker> mButton;
};

TEST_F(ColorPickerTest, PickingOnThePadWritesTheColourAndTheBoxes) {
  TColorPickerMainFrameView& frame = OpenFrame();
  EXPECT_EQ(BoxTexts(frame), (std::vector<std::string>{"00", "00", "FF", "240", "100", "100"}));
  TColorPickerXYPadView* pad = frame.Pad();
  // The pad's x is the hue and its y the value: blue lies at 240 of 360 degrees, which is 2/3, at
  // full value.
  EXPECT_FLOAT_EQ(pad->CurrentX(), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(pad->CurrentY(), 1.0f);

  // A press at the pad's left edge and top, saturation 1: pure red.
  TMouseDriver mouse(frame);
  const TPointT<int> corner = pad->AbsolutePosition();
  mouse.Move(corner.mX, corner.mY);
  mouse.Press(corner.mX, corner.mY);
  mouse.Release(corner.mX, corner.mY);
  EXPECT_EQ(mColour.Value(), TColor(255, 0, 0));
  EXPECT_EQ(BoxTexts(frame), (std::vector<std::string>{"FF", "00", "00", "0", "100", "100"}));

  // G to one half on red: 127.5 rounds away from zero.
  frame.ComponentValue(TColorPickerMainFrameView::kGreen)->SetValue(0.5f);
  EXPECT_EQ(mColour.Value(), TColor(255, 128, 0));
  // Computed from the float 0.5 and not from the rounded 128: 30 of 360 degrees is 0.5 / 6.
  EXPECT_NEAR(frame.Component(TColorPickerMainFrameView::kHue), 0.5f / 6.0f, 1e-5f);
  EXPECT_FLOAT_EQ(frame.Component(TColorPickerMainFrameView::kValue), 1.0f);
  // The green box reads "7F" although the colour holds 128 (hex 80): the box shows the float,
  // 127.5, cut down to 127.
  EXPECT_EQ(BoxTexts(frame), (std::vector<std::string>{"FF", "7F", "00", "30", "100", "100"}));
  // About 0.08366, against 0.08333 for the hue float. The tolerance is small enough to tell the
  // two apart, so this shows that the pad reads the written 8-bit colour.
  EXPECT_NEAR(pad->CurrentX(), 128.0f / 255.0f / 6.0f, 1e-5f) << "the pad follows the colour";

  // Value 0.5 through the V box's value: RGB follows, the colour is written.
  frame.ComponentValue(TColorPickerMainFrameView::kValue)->SetValue(0.5f);
  // At 30 degrees, full saturation and value 0.5 the floats are 0.5, 0.25 and 0; times 255 they
  // are 127.5 and 63.75, rounded to 128 and 64.
  EXPECT_EQ(mColour.Value(), TColor(128, 64, 0));
  // Stays at exactly 0.5 rather than 128 / 255: the picker's own write does not feed the rounded
  // colour back into the floats.
  EXPECT_FLOAT_EQ(frame.Component(TColorPickerMainFrameView::kRed), 0.5f);
  EXPECT_FLOAT_EQ(pad->CurrentY(), 128.0f / 255.0f) << "from the colour written";

  // A change made elsewhere fills every float again.
  mColour.SetValue(TColor(0, 255, 255));
  EXPECT_FLOAT_EQ(frame.Component(TColorPickerMainFrameView::kRed), 0.0f);
  EXPECT_FLOAT_EQ(frame.Component(TColorPickerMainFrameView::kHue), 0.5f);
  EXPECT_FLOAT_EQ(pad->CurrentX(), 0.5f);
  EXPECT_EQ(BoxTexts(frame), (std::vector<std::string>{"00", "FF", "FF", "180", "100", "100"}));

  // The saturation slider's value is the pad's: greyer colours at the same hue and value.
  frame.ComponentValue(TColorPickerMainFrameView::kSaturation)->SetValue(0.0f);
  EXPECT_EQ(mColour.Value(), TColor(255, 255, 255));
  EXPECT_FLOAT_EQ(pad->CurrentX(), 0.0f) << "a grey has hue 0";
}

TEST_F(ColorPickerTest, SwatchesGiveAndStoreColours) {
  TColorPickerMainFrameView& frame = OpenFrame();
  ASSERT_EQ(frame.PaletteSwatches().size(), 16u);
  ASSERT_EQ(frame.UserSwatches().size(), 32u);
  TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  ASSERT_EQ(prefs->mColorPickerUserColors.Count(), 32);
  TView& user = *frame.UserSwatches()[3];
  // Accepts the text from whichever of the two tooltip properties is filled.
  EXPECT_EQ(user.TooltipText().IsEmpty() ? user.Tooltip() : user.TooltipText(),
            TString(u"Right-click to save current color to this swatch."));

  mColour.SetValue(TColor(12, 34, 56));
  Click(frame, user, true);
  EXPECT_EQ(prefs->mColorPickerUserColors.At(3)->Value(), TColor(12, 34, 56));
  // Moves the colour away from the stored one, so the left click has something to restore.
  mColour.SetValue(TColor(200, 0, 0));
  Click(frame, user, false);
  EXPECT_EQ(mColour.Value(), TColor(12, 34, 56));
  EXPECT_EQ(BoxTexts(frame)[TColorPickerMainFrameView::kRed], "0C") << "the frame follows";

  Click(frame, *frame.PaletteSwatches()[5], false);
  EXPECT_EQ(mColour.Value(), mPalette[5].Value());
  mColour.SetValue(TColor(1, 2, 3));
  Click(frame, *frame.PaletteSwatches()[15], true);
  // The right click writes straight into the fixture's palette, through the pointer the button was
  // given.
  EXPECT_EQ(mPalette[15].Value(), TColor(1, 2, 3));

  // Without a colour or a swatch value the clicks are taken but change nothing.
  TPtr<TColorPickerSwatchView> loose = new TColorPickerSwatchView(nullptr, &mPalette[0]);
  EXPECT_TRUE(loose->OnLeftButtonDown(0, 0, 0));
  EXPECT_TRUE(loose->OnRightButtonDown(0, 0, 0));
  EXPECT_EQ(mPalette[0].Value(), TColor(0, 255, 128));
  TPtr<TColorPickerSwatchView> empty = new TColorPickerSwatchView(&mColour, nullptr);
  EXPECT_TRUE(empty->OnLeftButtonDown(0, 0, 0));
  EXPECT_EQ(mColour.Value(), TColor(1, 2, 3));
}

TEST_F(ColorPickerTest, OutlineLightensOnlyDarkBackgrounds) {
  AddButton(20, 20);
  // Dark backgrounds get 50 added to each channel, so (51, 10, 0) becomes (101, 60, 50), and the
  // others get a black outline. The greys 51 and 52 sit on either side of the switch.
  const struct {
    TColor mBackground;
    TColor mOutline;
  } cases[] = {
      {TColor(40, 40, 40), TColor(90, 90, 90)},    {TColor(51, 51, 51), TColor(101, 101, 101)},
      {TColor(0, 0, 0), TColor(50, 50, 50)},       {TColor(51, 10, 0), TColor(101, 60, 50)},
      {TColor(230, 230, 240), TColor(0, 0, 0)}, {TColor(52, 52, 52), TColor(0, 0, 0)},
  };
  for (const auto& c : cases) {
    // Between rounds only the surface's background changes, so the outline colour is read after
    // drawing on it.
    const TPtr<TSurface> surface = Canvas(60, 60, 8, c.mBackground);
    mButton->Draw(*surface);
    EXPECT_EQ(mButton->OutlineColor(), c.mOutline) << int(c.mBackground.mRed);
    // The middle shows the colour, the outline edge its colour.
    EXPECT_EQ(PixelAt(*surface, 29, 29), TColor(0, 0, 255));
    // One pixel below the button's top edge, which is at y = 20.
    EXPECT_EQ(PixelAt(*surface, 29, 21), c.mOutline) << int(c.mBackground.mRed);
  }
}

TEST_F(ColorPickerTest, ButtonsMatchTheirGoldenImage) {
  AddButton(4, 4);
  const TPtr<TSurface> surface = Canvas(52, 26, 8, TColor(30, 30, 30));
  // Splits the canvas into a dark and a light half of 26 pixels. The same button is drawn once in
  // each, 4 pixels in from the half's left edge, to get both kinds of outline.
  surface->FillRect({26, 0, 26, 26}, TColor(200, 200, 200), 1.0f);
  mButton->Draw(*surface);
  mButton->SetPosition(30, 4);
  mColour.SetValue(TColor(250, 200, 0));
  mButton->Draw(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ColorPickerButtons", "blue on dark, yellow on light");
}

TEST_F(ColorPickerTest, FrameMatchesItsGoldenImageAndThePadKeepsItsImage) {
  mColour.SetValue(TColor(255, 0, 0));
  TColorPickerMainFrameView& frame = OpenFrame();
  EXPECT_EQ(frame.ChildCount(), 1);
  EXPECT_EQ(frame.Size(), frame.ChildAt(0)->Size());
  EXPECT_EQ(frame.Pad()->Size(), (TPointT<int>{102, 86}));
  EXPECT_FALSE(frame.Box(0)->ArrowPair()->IsVisible());
  EXPECT_EQ(frame.Box(0)->Width(), 22);
  EXPECT_EQ(frame.Box(3)->Width(), 28);
  frame.RefreshLinkedValues();
  TPtr<TSurface> surface = Canvas(frame.Width(), frame.Height());
  frame.DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ColorPickerFrame", "red picked, default user colours");

  // Hue left to right, value bottom to top, at full saturation.
  const TPointT<int> pad = frame.Pad()->AbsolutePosition();
  // The pad is 102 × 86, so 51 pixels across is hue 0.5, and 40 down from the top leaves 46 of 86
  // for the value.
  EXPECT_EQ(PixelAt(*surface, pad.mX + 51, pad.mY + 40), ColorFromHsv(51.0f / 102.0f, 1.0f, 46.0f / 86.0f));
  EXPECT_EQ(frame.Pad()->ImageBuilds(), 1);
  frame.DrawTree(*surface);
  EXPECT_EQ(frame.Pad()->ImageBuilds(), 1) << "the same size and saturation";
  // The pad's image depends on the saturation, so this change makes the next drawing build it a
  // second time.
  frame.ComponentValue(TColorPickerMainFrameView::kSaturation)->SetValue(0.5f);
  frame.DrawTree(*surface);
  EXPECT_EQ(frame.Pad()->ImageBuilds(), 2);
  EXPECT_EQ(PixelAt(*surface, pad.mX + 51, pad.mY + 40), ColorFromHsv(51.0f / 102.0f, 0.5f, 46.0f / 86.0f));
}

TEST_F(ColorPickerTest, WindowOpensUnderTheButtonInsideTheWorkArea) {
  AddButton(20, 30);
  TColorPickerWindow* window = ClickButton();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TColorPickerWindow::Instance(), window);
  EXPECT_EQ(window->Parent(), mParent.Get());
  EXPECT_EQ(window->Kind(), TWindow::kPopupList);
  EXPECT_TRUE(window->ForwardsKeysToParent());
  TWindowImpl& native = Native(*window);
  EXPECT_TRUE(native.IsShown());
  // The parent's client area is at (100, 100): under the button, one pixel right and down.
  EXPECT_EQ(native.StoredPosition(), (TPointT<int>{100 + 20 + 1, 100 + 30 + 18 + 1}));
  EXPECT_EQ(native.StoredSize(), window->PickerFrame()->Size());

  // Near the right and bottom edges of the 1024 × 768 screen.
  mParent->Native().SetPositionAndSize({900, 700}, {120, 60});
  ParentFrame().SetSize(120, 60);
  // Held weakly because the second click replaces this window as the current instance, and it may
  // be gone by the time it is looked at again.
  TWeakPtr<TColorPickerWindow> first = window;
  TColorPickerWindow* second = ClickButton();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first.Get());
  EXPECT_EQ(TColorPickerWindow::Instance(), second);
  const TPointT<int> size = second->PickerFrame()->Size();
  EXPECT_EQ(Native(*second).StoredPosition(), (TPointT<int>{1024 - 4 - size.mX, 768 - 4 - size.mY}));

  // The placement table: left and top edges too, and a window taller than the area.
  const TRectT<int> work{0, 0, 1024, 768};
  EXPECT_EQ(TColorPickerWindow::PlaceInWorkArea({-50, -20}, {200, 100}, work), (TPointT<int>{4, 4}));
  EXPECT_EQ(TColorPickerWindow::PlaceInWorkArea({500, 300}, {200, 100}, work), (TPointT<int>{500, 300}));
  // 1024 − 4 − 200 = 820 and 768 − 4 − 100 = 664.
  EXPECT_EQ(TColorPickerWindow::PlaceInWorkArea({1000, 700}, {200, 100}, work), (TPointT<int>{820, 664}));
  // The bottom limit would put the top at 768 − 4 − 900 = −136; the top limit wins, so the
  // window's upper part stays visible.
  EXPECT_EQ(TColorPickerWindow::PlaceInWorkArea({10, 10}, {200, 900}, work), (TPointT<int>{10, 4}));
  // The area is given as origin and size, and the margin counts from its own origin, as for a
  // second screen to the right: 1024 + 4 and 40 + 4.
  EXPECT_EQ(TColorPickerWindow::PlaceInWorkArea({10, 10}, {200, 100}, {1024, 40, 800, 600}), (TPointT<int>{1028, 44}));

  // The button closes what is still open when it goes.
  ParentFrame().RemoveChild(mButton.Get());
  // Clearing the handle keeps TearDown from removing the button a second time.
  mButton = nullptr;
  EXPECT_FALSE(second->HasNativeWindow());
  EXPECT_TRUE(first.Get() == nullptr || first->HasNativeWindow()) << "the older window was forgotten, not closed";
  if (first.Get()) {
    // The button no longer looks after this window, so the test closes it itself.
    first->DestroyNativeWindow();
  }
}

TEST_F(ColorPickerTest, TypingInABoxKeepsTheKeysInTheWindow) {
  TColorPickerMainFrameView& frame = OpenFrame();
  TColorPickerWindow* window = mButton->PickerWindow();
  TValueDragger<float>* dragger = frame.Box(TColorPickerMainFrameView::kHue)->Dragger();
  // Typing switches key forwarding off, so that the keys stay with the box instead of going to the
  // parent window.
  dragger->StartTyping(2, 2, 0);
  ASSERT_TRUE(dragger->IsEditing());
  EXPECT_FALSE(window->ForwardsKeysToParent());
  // Asking for a fresh decision in mid-edit must not turn forwarding back on.
  frame.UpdateKeyForwarding();
  EXPECT_FALSE(window->ForwardsKeysToParent()) << "still typing";

  // Typing 180 degrees and ending the edit: the hue is set and the keys go to the parent again.
  TTextField* editor = dragger->Editor();
  ASSERT_NE(editor, nullptr);
  editor->SetText(TString(u"180"));
  editor->EndEditing();
  EXPECT_FALSE(dragger->IsEditing());
  EXPECT_TRUE(window->ForwardsKeysToParent());
  // Blue had full saturation and value, so changing the hue alone to 180 degrees gives pure cyan.
  EXPECT_EQ(mColour.Value(), TColor(0, 255, 255));
}

TEST_F(ColorPickerTest, WithoutThePickerWindowTheDialogChooses) {
  AddButton(20, 20);
  mButton->mUsePickerWindow = false;
  sColorPickerDialogAnswer = TColor(9, 8, 7);
  EXPECT_EQ(ClickButton(), nullptr) << "no picker window";
  // The dialog is called once and is handed the current colour as its starting point.
  EXPECT_EQ(sColorPickerDialogCalls, std::vector<TColor>{TColor(0, 0, 255)});
  EXPECT_EQ(mColour.Value(), TColor(9, 8, 7));
  // A cancelled dialog answers the start colour: nothing changes.
  sColorPickerDialogAnswer = TColor(9, 8, 7);
  ClickButton();
  EXPECT_EQ(mColour.Value(), TColor(9, 8, 7));
  // The colour looks the same after the second click, so the call count is what proves the dialog
  // was asked again.
  EXPECT_EQ(sColorPickerDialogCalls.size(), 2u);

  // Disabled: nothing at all.
  mButton->SetEnabled(false);
  // The count stays at 2, which shows that a disabled button does not even open the dialog.
  ClickButton();
  EXPECT_EQ(sColorPickerDialogCalls.size(), 2u);
}

}  // namespace
