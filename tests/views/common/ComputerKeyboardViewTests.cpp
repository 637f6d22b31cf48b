#include "views/common/ComputerKeyboardView.h"

#include "app/keyboard/KeyboardKey.h"
#include "base/text/ReadableException.h"
#include "gui/core/windows/KeyboardEventHandler.h"
#include "gui/core/windows/ViewWindow.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/app/KeyboardInputTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A view window over the fake native window: its keyboard input records the keys as the
// plug-in's window does.
class TKeyboardTestViewWindow : public TViewWindow {
public:
  TKeyboardTestViewWindow() : TViewWindow(nullptr, kDialog, &TWindowWithFakeNative::MakeNative) {
    Native().StartShown();
  }
  TFakeWindowImpl& Native() const { return static_cast<TFakeWindowImpl&>(*NativeWindow()); }
};

constexpr int kCodeZ = 36;
constexpr int kCodeQ = 27;
constexpr int kCodeRightBracket = 47;

class ComputerKeyboardViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    mSong = new TKorvaneSong(4);
    // Made before the window, so that it sees every key event before the window takes it.
    mKeys = std::make_unique<TKeyEventRecorder>();
    mKeyWindow = new TKeyboardTestViewWindow();
    mKeyFrame = new TMainFrameView();
    mKeyWindow->SetMainFrameView(mKeyFrame.Get());
    mKeyFrame->SetSize(393, 200);
    mKeyWindow->Native().mHasFocus = true;
    mKeyboard = new TComputerKeyboardView(mSong.Get(), &Octave());
    mKeyFrame->InsertChild(mKeyboard.Get(), mKeyFrame->ChildCount());
    mKeyboard->SetSize(393, 200);
    mKeyMouse = std::make_unique<TMouseDriver>(*mKeyFrame);
  }
  void TearDown() override {
    mKeyMouse.reset();
    mKeyFrame->RemoveChild(mKeyboard.Get());
    mKeyboard = nullptr;
    mKeyWindow->SetMainFrameView(nullptr);
    mKeyWindow->DestroyNativeWindow();
    mKeyWindow = nullptr;
    mKeyFrame = nullptr;
    mKeys.reset();
    PumpRole(kThreadRoleGui);
    mSong = nullptr;
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
  }

  TObservableBaseType<int>& Octave() const { return mSong->GlobalSongData().GetOctave(); }
  TComputerKeyboardView::TKeyView& Key(int code) const { return *mKeyboard->KeyOfCode(code); }
  // The middle of the key's hexagon.
  TPointT<int> Middle(const TComputerKeyboardView::TKeyView& key) const {
    const TRectT<int> r = key.AbsoluteRect();
    return {r.mX + r.mWidth / 2, r.mY + r.mHeight / 2};
  }
  void Click(const TComputerKeyboardView::TKeyView& key) {
    const TPointT<int> at = Middle(key);
    mKeyMouse->Press(at.mX, at.mY);
    mKeyMouse->Release(at.mX, at.mY);
  }
  // A key of the real keyboard, as the window's keyboard input delivers it.
  void RealKey(int code, bool up) {
    const TPtr<TKeyboardEvent> event(new TKeyboardEvent(TKeyboardKey(code, 0), up ? 1 : 0, false, mKeyWindow.Get()));
    mKeyWindow->OnKeyEvent(event.Get());
  }
  void Update() { mKeyFrame->RefreshLinkedValues(); }
  TPtr<TSurface> Paint() {
    TPtr<TSurface> surface = Canvas(393, 200);
    mKeyFrame->DrawTree(*surface);
    return surface;
  }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TKorvaneSong> mSong;
  std::unique_ptr<TKeyEventRecorder> mKeys;
  TPtr<TKeyboardTestViewWindow> mKeyWindow;
  TPtr<TMainFrameView> mKeyFrame;
  TPtr<TComputerKeyboardView> mKeyboard;
  std::unique_ptr<TMouseDriver> mKeyMouse;
};

TEST_F(ComputerKeyboardViewTest, TheHoneycombIsCentredAndHitByItsHexagons) {
  EXPECT_NEAR(mKeyboard->Side(), 391.0f / 39.0f, 1e-4f) << "the width decides: 198 / (6 × 0.866) is larger";
  // The cells step by whole pixels: 15 across (1.5 × 10.03 rounded), 9 down (0.866 × 10.03
  // rounded); the grid is 25 steps and a slant (5) wide, 6 half heights high.
  EXPECT_FLOAT_EQ(mKeyboard->GridSize().mX, 380.0f);
  EXPECT_FLOAT_EQ(mKeyboard->GridSize().mY, 54.0f);
  // cx = (393 − 380) / 2, cy = (200 − 54) / 2; "1" sits in the top-left cell.
  EXPECT_EQ(mKeyboard->KeyAt(0, 0)->Position(), (TPointT<int>{6, 73}));
  // Every key has the same hexagon relative to its own whole-pixel corner.
  for (const TPtr<TComputerKeyboardView::TKeyView>& key : mKeyboard->Keys()) {
    EXPECT_EQ(key->Corners(), mKeyboard->KeyAt(0, 0)->Corners()) << key->Row() << "," << key->Column();
    EXPECT_EQ(key->Size(), (TPointT<int>{21, 19}));
  }
  EXPECT_EQ(mKeyboard->KeyAt(1, 0)->Position(), (TPointT<int>{6 + 15, 73 + 9}));
  EXPECT_EQ(mKeyboard->KeyAt(3, 0)->Position(), (TPointT<int>{6 + 2 * 15, 73 + 4 * 9}));
  const struct {
    int mRow;
    int mColumn;
    int mCode;
  } places[] = {{0, 0, 2}, {0, 9, 1}, {1, 0, kCodeQ}, {1, 11, kCodeRightBracket}, {2, 11, -1}, {3, 0, kCodeZ},
                {3, 11, -1}};
  for (const auto& place : places) {
    EXPECT_EQ(mKeyboard->KeyAt(place.mRow, place.mColumn)->KeyCode(), place.mCode) << place.mRow << "," << place.mColumn;
  }
  // Each hexagon's middle is its own and no other key's; the corners of a key's rectangle lie
  // outside its hexagon.
  for (const TPtr<TComputerKeyboardView::TKeyView>& key : mKeyboard->Keys()) {
    const TPointT<int> middle = Middle(*key);
    for (const TPtr<TComputerKeyboardView::TKeyView>& other : mKeyboard->Keys()) {
      EXPECT_EQ(other->ContainsPoint(middle.mX, middle.mY), other == key) << key->Row() << "," << key->Column();
    }
    const TRectT<int> r = key->AbsoluteRect();
    EXPECT_FALSE(key->ContainsPoint(r.mX, r.mY));
    EXPECT_FALSE(key->ContainsPoint(r.mX, r.mY + r.mHeight - 1));
  }
  // Q lies between "1" and "2", half a hexagon lower: its left corner touches both.
  const TRectT<int> q = Key(kCodeQ).AbsoluteRect();
  const TRectT<int> one = Key(2).AbsoluteRect();
  EXPECT_GT(q.mY, one.mY);
  EXPECT_LT(q.mY, one.mY + one.mHeight);
  EXPECT_GT(q.mX, one.mX);
}

TEST_F(ComputerKeyboardViewTest, AClickTypesTheKeyOnceAndTheHeldKeyIsMirrored) {
  const TPointT<int> at = Middle(Key(kCodeZ));
  mKeyMouse->Press(at.mX, at.mY);
  EXPECT_EQ(mKeys->Take(), std::vector<std::string>{"down 36"});
  EXPECT_TRUE(mKeyWindow->KeyboardHandler()->IsKeyHeld(kCodeZ));
  Update();
  EXPECT_EQ(Key(kCodeZ).DisplayState(), TComputerKeyboardView::TKeyView::kHeld);
  // Dragging off and releasing elsewhere still releases this key, once.
  mKeyMouse->Move(at.mX + 100, at.mY);
  mKeyMouse->Release(at.mX + 100, at.mY);
  EXPECT_EQ(mKeys->Take(), std::vector<std::string>{"up 36"});
  Update();
  EXPECT_EQ(Key(kCodeZ).DisplayState(), TComputerKeyboardView::TKeyView::kIdle);
  EXPECT_FALSE(Key(kCodeZ).IsDrawnPressed());
  // Keys without a note are typed as well; the empty places ignore clicks.
  Click(Key(5));
  EXPECT_EQ(mKeys->Take(), (std::vector<std::string>{"down 5", "up 5"}));
  Click(*mKeyboard->KeyAt(3, 10));
  Click(*mKeyboard->KeyAt(2, 11));
  EXPECT_TRUE(mKeys->Take().empty());
  // A key of the real keyboard shows held while the window has the focus.
  RealKey(kCodeQ, false);
  Update();
  EXPECT_TRUE(Key(kCodeQ).IsDrawnPressed());
  RealKey(kCodeQ, true);
  Update();
  EXPECT_FALSE(Key(kCodeQ).IsDrawnPressed());
}

TEST_F(ComputerKeyboardViewTest, TooltipsNameTheNotesAtTheSongsOctave) {
  EXPECT_EQ(Key(kCodeZ).Tooltip(), TString(u"C-3")) << "a new song's octave";
  Octave() = 4;
  EXPECT_EQ(Key(kCodeZ).Tooltip(), TString(u"C-4"));
  EXPECT_EQ(Key(kCodeRightBracket).Tooltip(), TString(u"G-6"));
  EXPECT_EQ(Key(2).Tooltip(), TString()) << "\"1\" plays no note";
  Octave() = 8;
  EXPECT_EQ(Key(kCodeZ).Tooltip(), TString(u"C-8"));
  EXPECT_EQ(Key(kCodeRightBracket).Note(), 127);
  EXPECT_EQ(Key(kCodeRightBracket).Tooltip(), TString()) << "note names end at 119";
  Click(Key(kCodeRightBracket));
  EXPECT_EQ(mKeys->Take(), (std::vector<std::string>{"down 47", "up 47"}));
  Octave() = 0;
  EXPECT_EQ(Key(kCodeRightBracket).Tooltip(), TString(u"G-2"));
  // The labels are the characters of the layout.
  EXPECT_EQ(Key(kCodeZ).Label(), TString(u"Z"));
  EXPECT_EQ(mKeyboard->KeyAt(3, 11)->Label(), TString());
}

TEST_F(ComputerKeyboardViewTest, AnOverriddenKeyCallsItsActionAndSendsNothing) {
  std::vector<int> calls;
  mKeyboard->ApplyKeyLabel(&Key(kCodeQ), {kCodeQ, 200, 40, 40, TString(u"Note Off")});
  EXPECT_EQ(Key(kCodeQ).Tooltip(), TString(u"Note Off"));
  // Without an action the key is typed like any other.
  Click(Key(kCodeQ));
  EXPECT_EQ(mKeys->Take(), (std::vector<std::string>{"down 27", "up 27"}));
  mKeyboard->mOverrideClickAction = [&calls](int code) { calls.push_back(code); };
  Click(Key(kCodeQ));
  EXPECT_EQ(calls, std::vector<int>{kCodeQ});
  EXPECT_TRUE(mKeys->Take().empty());
  // An action that fails reports it; the keyboard goes on working.
  mKeyboard->mOverrideClickAction = [](int) { throw TReadableException(TString(u"Nothing to edit.")); };
  Click(Key(kCodeQ));
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{"Nothing to edit.", 2}}));
  Click(Key(kCodeZ));
  EXPECT_EQ(mKeys->Take(), (std::vector<std::string>{"down 36", "up 36"}));
  // The octave leaves the override's tooltip alone.
  Octave() = 5;
  EXPECT_EQ(Key(kCodeQ).Tooltip(), TString(u"Note Off"));
}

TEST_F(ComputerKeyboardViewTest, WithoutTheKeyboardFocusEveryKeyIsFadedAndNoneHeld) {
  Key(kCodeZ).SetInScale(true);
  Key(29).SetInScale(true);
  mKeyboard->ApplyKeyLabel(&Key(kCodeQ), {kCodeQ, 200, 40, 40, TString(u"Note Off")});
  RealKey(kCodeZ, false);
  RealKey(29, false);
  Update();
  for (const TPtr<TComputerKeyboardView::TKeyView>& key : mKeyboard->Keys()) {
    EXPECT_FALSE(key->IsInactive());
    EXPECT_EQ(key->IsDrawnPressed(), key->KeyCode() == kCodeZ || key->KeyCode() == 29) << key->KeyCode();
  }
  TPtr<TSurface> focused = Paint();
  ExpectSurfaceMatchesGoldenImage(*focused, "views/ComputerKeyboardFocused");

  mKeyWindow->Native().mHasFocus = false;
  Update();
  for (const TPtr<TComputerKeyboardView::TKeyView>& key : mKeyboard->Keys()) {
    EXPECT_TRUE(key->IsInactive());
    EXPECT_FALSE(key->IsDrawnPressed()) << key->KeyCode();
  }
  TPtr<TSurface> unfocused = Paint();
  ExpectSurfaceMatchesGoldenImage(*unfocused, "views/ComputerKeyboardUnfocused");
  // A white key's fill is faded towards the ground.
  const TPointT<int> x = Middle(Key(34));
  EXPECT_NE(PixelAt(*focused, x.mX - 3, x.mY - 6), PixelAt(*unfocused, x.mX - 3, x.mY - 6));
}

}  // namespace
