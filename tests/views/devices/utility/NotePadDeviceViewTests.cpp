// The notepad's view: its size from the monospaced font, the placeholder, typing and pasting as
// undo steps, and bypassing while typing, which ends the editing and locks the field until the
// device is switched on again.

#include "tests/views/devices/EffectDeviceViewTestSupport.h"

#include "app/clipboard/Clipboards.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/keyboard/KeyboardKey.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/utility/NotePadDevice.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/utility/NotePadDeviceView.h"

#include <string>
#include <vector>

namespace {

// Adds what the notepad tests need for typing, clicking and pasting. gtest builds a new fixture
// for each test, so mOwnClipboards starts as false every time.
class NotePadDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    // The clipboards are one global instance that may exist already. It is created only when there
    // is none, and the flag remembers who made it.
    if (!TClipboardGlobals::Instance()) {
      TClipboardGlobals::CreateInstance();
      mOwnClipboards = true;
    }
  }
  void TearDown() override {
    // An instance that was there before SetUp outlives the test. The shutdown comes before the
    // base class's TearDown, the reverse of the order in SetUp.
    if (mOwnClipboards) {
      ShutDownClipboardGlobals();
    }
    EffectDeviceViewTest::TearDown();
  }

  // A press and its release as the window delivers them, each press one step of the song.
  void Type(const char* text) {
    // Walks the text byte by byte and widens each char to one UTF-16 unit, so the text has to be
    // ASCII.
    for (const char* c = text; *c; ++c) {
      const TKeyboardKey key(0, 0, char16_t(*c));
      // The second argument tells the two events apart, 0 for the press and 1 for the release.
      AsUserEvent([&] { return mFrame->OnKeyDown(key, 0, 0); });
      AsUserEvent([&] { return mFrame->OnKeyDown(key, 1, 0); });
    }
  }
  void ClickInto(const TView& field) {
    const TPointT<int> at = CentreOf(field);
    UserPress(at.mX, at.mY);
    UserRelease();
  }
  static std::vector<std::string> Lines(const TNotePadDevice& device) {
    std::vector<std::string> lines;
    // Reads the paragraphs of the device and not the field, so the tests see what has reached the
    // document.
    for (int i = 0; i < device.mParagraphs.Count(); ++i) {
      lines.push_back(Text(device.mParagraphs.At(i)->Value()));
    }
    return lines;
  }
  void SetActive(TNotePadDevice& device, bool active) {
    // The change belongs to the step this scope opens, which ends when the function returns.
    const TManeuverScope step(mSong.Get());
    device.IsActiveParameter()->mValue = active ? 1.0f : 0.0f;
  }

  bool mOwnClipboards = false;
};

TEST_F(NotePadDeviceViewTest, TheFieldIsFortySpacesOfTheMonospacedFontWideAndShowsItsPlaceholder) {
  ExpectKindMakesView<TNotePadDeviceView, TNotePadDevice>(u"TNotePadDevice");
  TNotePadDevice& device = NewEffect<TNotePadDevice>();
  TNotePadDeviceView& view = ShowView<TNotePadDeviceView>(device);
  TMultilineTextField& field = *view.TextField();
  const TPtr<TFont> font = TGraphPort::Instance()->Font(4);
  ASSERT_TRUE(font);
  const int space = font->TextWidth(TString(u" "));
  // With a space of width 0 the next check would say nothing about the forty spaces. If a space
  // were 7 pixels wide, the field would be 40 * 7 + 23 = 303 and the content 4 + 303 + 4 = 311.
  ASSERT_GT(space, 0);
  EXPECT_EQ(field.Width(), 40 * space + 23);
  EXPECT_EQ(field.Height(), 90);
  EXPECT_EQ(field.FontRole(), 4);
  EXPECT_EQ(Text(field.PlaceholderText()), "Insert comments here...");
  EXPECT_EQ(view.Column()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.ContentWidth(), 4 + field.Width() + 4);
  // The preset controls without the compare buttons.
  ASSERT_NE(view.Header()->CompareButton(0), nullptr);
  EXPECT_FALSE(view.Header()->CompareButton(0)->IsVisible());
  EXPECT_FALSE(view.Header()->CompareButton(1)->IsVisible());
  EXPECT_TRUE(view.Header()->PresetNameView()->IsVisible());
  EXPECT_FALSE(view.IsLocked());
  EXPECT_EQ(field.Background()->Style(), TNotePadDeviceView::kActiveBackgroundStyle);
  EXPECT_EQ(field.Cursor(), TNotePadDeviceView::kTextCursorShape);
}

TEST_F(NotePadDeviceViewTest, BypassingWhileTypingEndsTheEditingAndLocksTheFieldUntilTheDeviceIsOnAgain) {
  TNotePadDevice& device = NewEffect<TNotePadDevice>();
  TNotePadDeviceView& view = ShowView<TNotePadDeviceView>(device);
  TMultilineTextField& field = *view.TextField();
  ClickInto(field);
  ASSERT_TRUE(field.IsEditing());
  Type("Hi");
  EXPECT_EQ(Lines(device), (std::vector<std::string>{"Hi"}));

  SetActive(device, false);
  EXPECT_FALSE(field.IsEditing());
  EXPECT_TRUE(view.IsLocked());
  EXPECT_EQ(field.Background()->Style(), TNotePadDeviceView::kLockedBackgroundStyle);
  EXPECT_EQ(field.Cursor(), -1);
  // Typing without a click shows that the keyboard no longer reaches the field, and the "y" below
  // shows that a click does not bring it back. Either letter would turn up in Lines.
  Type("x");
  ClickInto(field);
  EXPECT_FALSE(field.IsEditing()) << "a locked field takes no click";
  Type("y");
  EXPECT_EQ(Lines(device), (std::vector<std::string>{"Hi"}));

  SetActive(device, true);
  EXPECT_FALSE(view.IsLocked());
  EXPECT_FALSE(field.IsEditing()) << "the caret is not restored";
  EXPECT_EQ(field.Background()->Style(), TNotePadDeviceView::kActiveBackgroundStyle);
  EXPECT_EQ(field.Cursor(), TNotePadDeviceView::kTextCursorShape);
  // The click lands in the middle of the field, beyond the short text, and leaves the caret at its
  // end, so the next key gives "Hi!".
  ClickInto(field);
  ASSERT_TRUE(field.IsEditing());
  // Drops the steps made so far, so that one Undo can prove that "!" alone is a single step.
  mSong->ClearUndoHistory();
  Type("!");
  EXPECT_EQ(Lines(device), (std::vector<std::string>{"Hi!"}));
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Lines(device), (std::vector<std::string>{"Hi"}));
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(NotePadDeviceViewTest, PastedLinesBecomeParagraphsAsOneUndoStepAndBadBytesAreReplaced) {
  TNotePadDevice& device = NewEffect<TNotePadDevice>();
  TNotePadDeviceView& view = ShowView<TNotePadDeviceView>(device);
  TMultilineTextField& field = *view.TextField();
  ClickInto(field);
  ASSERT_TRUE(field.IsEditing());
  mSong->ClearUndoHistory();
  // Mixes both line endings, CR LF and a bare LF, with the byte 0xFF, which never occurs in valid
  // UTF-8.
  const char bytes[] = "one\r\ntw\xff" "o\nthree";
  // The length leaves out the literal's closing zero: 5 + 5 + 5 = 15 bytes.
  TClipboardGlobals::Instance()->TextClipboard()->SetContent(bytes, sizeof(bytes) - 1);
  {
    // Paste is called directly and not as a user event, so the test opens the step itself. The
    // step has to close before Undo is tried.
    const TManeuverScope step(mSong.Get());
    field.Paste();
  }
  const std::vector<std::string> lines = Lines(device);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "one");
  // What replaces the bad byte is left open. The line must begin with "tw", end in "o" and not be
  // plain "two", so something has to stand in between.
  EXPECT_EQ(lines[1].substr(0, 2), "tw");
  EXPECT_EQ(lines[1].back(), 'o') << "the text after the bad byte is kept";
  EXPECT_NE(lines[1], "two");
  EXPECT_EQ(lines[2], "three");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // An emptied note may hold no paragraph or a single empty one, and both count as restored.
  EXPECT_TRUE(Lines(device).empty() || Lines(device) == std::vector<std::string>{""});
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

}  // namespace
