/*
 * Drives the script completion pop-up against a fake parent window: its size and place, its
 * selection, how it takes new proposals, and where keys and clicks go. The fixture puts a focused
 * editor into the parent, and Open creates the pop-up for it with a callback that records accepted
 * labels in mAccepted. Opening a pop-up closes the one before it, and the fixture closes the last
 * one in TearDown. Expected sizes rest on rows 16 pixels high.
 */
#include "gui/text/ScriptCompletionWindow.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/InputEvents.h"
#include "gui/skin/SkinColors.h"
#include "tests/gui/support/PopupWindowTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The editor: it holds the keyboard focus and counts the keys it gets.
class TKeyCountingEditor : public TFocusRootView {
public:
  // Counts repeats as well, since the repeat argument is not looked at, and reports each key as
  // handled.
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override {
    ++mKeys;
    return true;
  }
  int mKeys = 0;
};

// The editor's side: a view in the parent window (which sits at 100, 100 on a 1024 × 768
// screen) and the proposals it accepted.
class ScriptCompletionWindowTest : public PopupWindowTest {
protected:
  // The base class has to run first, as it provides mParent and the resource folder that the icons
  // are copied to. The editor takes the focus last, once it is part of the parent's view tree.
  void SetUp() override {
    PopupWindowTest::SetUp();
    CopyShippedScrollBarArrows();
    // And the list's search field its clear button.
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/Clear.bmp",
                               mResources + "Skin/Icons/Clear.bmp", std::filesystem::copy_options::overwrite_existing);
    mParent->Native().mHasFocus = true;
    mEditor = new TKeyCountingEditor();
    mEditor->SetPosition(10, 10);
    mEditor->SetSize(300, 200);
    mParent->MainFrameView()->InsertChild(mEditor.Get(), 0);
    mEditor->TakeFocus();
  }
  void TearDown() override {
    // Tests may leave their pop-up open or close it themselves, so only a current one that still
    // has a native window is destroyed. This comes before the editor is dropped, because the
    // pop-up was opened for it.
    if (TScriptCompletionWindow* current = TScriptCompletionWindow::Instance(); current && current->HasNativeWindow()) {
      current->DestroyNativeWindow();
    }
    mEditor = nullptr;
    PopupWindowTest::TearDown();
  }

  static std::deque<lsp::CompletionItem> Items(int count) {
    std::deque<lsp::CompletionItem> items;
    for (int index = 0; index < count; ++index) {
      lsp::CompletionItem item;
      // Labels count up from name0, so a label in mAccepted tells which row was taken. Kind 3 is a
      // function in the language server protocol, and its rows start with the glyph f.
      item.label = "name" + std::to_string(index);
      item.kind = 3;
      items.push_back(item);
    }
    return items;
  }

  // The anchor is relative to the parent window, not to the editor at (10, 10): with the parent at
  // (100, 100), {20, 30} is (120, 130) on the screen. The 14 is the line height that the pop-up
  // has to clear. The callback captures the fixture, so the pop-up must not accept anything after
  // the fixture is gone.
  TPtr<TScriptCompletionWindow> Open(const std::deque<lsp::CompletionItem>& items, const TPointT<int>& anchor = {20, 30}) {
    return new TScriptCompletionWindow(mEditor.Get(), items, anchor, 14,
                                       [this](const lsp::CompletionItem& item) { mAccepted.push_back(item.label); });
  }

  TPtr<TKeyCountingEditor> mEditor;
  std::vector<std::string> mAccepted;
};

TEST_F(ScriptCompletionWindowTest, SizesToAtMostTwelveRowsAndSelectsThePreselectedItem) {
  struct TCase {
    int items;
    TPointT<int> size;
  };
  // Twenty items stop at 12 rows, 12 × 16 = 192; three need 3 × 16 = 48; an empty list has no
  // height and no selection.
  for (const TCase& c : {TCase{20, {300, 192}}, TCase{3, {300, 48}}, TCase{0, {300, 0}}}) {
    TPtr<TScriptCompletionWindow> window = Open(Items(c.items));
    EXPECT_EQ(window->Content()->Size(), c.size) << c.items;
    EXPECT_EQ(window->Content()->List()->SelectedIndex(), c.items ? 0 : -1) << "no preselected item: the first";
    window->DestroyNativeWindow();
  }
  std::deque<lsp::CompletionItem> items = Items(3);
  items[1].preselect = true;
  // With two preselected items the first one wins, so index 1 is expected.
  items[2].preselect = true;
  TPtr<TScriptCompletionWindow> window = Open(items);
  EXPECT_EQ(window->Content()->List()->SelectedIndex(), 1);
  EXPECT_EQ(window->Content()->List()->Items()[1], TString(u"f name1")) << "the kind's glyph, a blank, the label";
  EXPECT_EQ(window->Kind(), TWindow::kTransientWindow);
}

TEST_F(ScriptCompletionWindowTest, UpdatesKeepEqualRowsAndTheirStoredItems) {
  TPtr<TScriptCompletionWindow> window = Open(Items(5));
  TScriptCompletionWindowMainFrameView& content = *window->Content();
  std::deque<lsp::CompletionItem> same = Items(5);
  // The detail is not part of a row's text, so this list looks the same as the stored one and is
  // not taken over.
  same[0].detail = "other detail";
  content.UpdateItems(same);
  EXPECT_EQ(content.Items()[0].detail, "") << "equal rows: the stored items stay";

  // Row 3 is the last one that survives the cut to four items; the later cut to two leaves it
  // outside, and the selection falls back to row 0.
  content.List()->SetSelectedIndex(3);
  std::deque<lsp::CompletionItem> fewer = Items(4);
  fewer[0].label = "changed";
  content.UpdateItems(fewer);
  EXPECT_EQ(content.Items()[0].label, "changed");
  EXPECT_EQ(content.List()->SelectedIndex(), 3) << "a selection inside the new rows stays";
  EXPECT_EQ(content.Size(), TPointT<int>(300, 64));

  content.UpdateItems(Items(2));
  EXPECT_EQ(content.List()->SelectedIndex(), 0) << "nothing left selected: the first row";
  content.AcceptSelected();
  EXPECT_EQ(mAccepted, std::vector<std::string>{"name0"});
  EXPECT_TRUE(window->HasNativeWindow()) << "accepting by key does not close";
}

TEST_F(ScriptCompletionWindowTest, OpensBelowTheLineOrAboveItNearTheScreenBottom) {
  TPtr<TScriptCompletionWindow> below = Open(Items(3), {20, 30});
  EXPECT_EQ(below->NativeWindow()->GetOuterPosition(), TPointT<int>(120, 130 + 14 + 2));

  // The parent's client area ends at 400; a line at 380 leaves no room for 12 rows below.
  mParent->Native().SetPositionAndSize({100, 500}, {400, 268});
  // The anchor is now at 500 + 200 = 700 on the screen. Below the line the list would end at 700 +
  // 14 + 2 + 192 = 908, past the screen's 768, so it goes above and ends 2 pixels over the line.
  TPtr<TScriptCompletionWindow> above = Open(Items(20), {20, 200});
  EXPECT_FALSE(below->HasNativeWindow()) << "one completion pop-up per instance";
  EXPECT_EQ(above->NativeWindow()->GetOuterPosition(), TPointT<int>(120, 700 - 192 - 2));

  // From x 920 a width of 300 would reach 1220, so the pop-up moves left to 724.
  mParent->Native().SetPositionAndSize({900, 100}, {124, 300});
  TPtr<TScriptCompletionWindow> right = Open(Items(3), {20, 30});
  EXPECT_EQ(right->NativeWindow()->GetOuterPosition().mX, 1024 - 300) << "shifted left to end at the work area";
}

TEST_F(ScriptCompletionWindowTest, KeysGoToTheEditorAndAClickAcceptsAndCloses) {
  TPtr<TScriptCompletionWindow> window = Open(Items(3));
  EXPECT_TRUE(window->ForwardsKeysToParent());
  EXPECT_FALSE(window->HasKeyboardFocus());
  EXPECT_TRUE(mParent->HasKeyboardFocus());
  EXPECT_EQ(static_cast<TFakeWindowImpl&>(*window->NativeWindow()).mActivations, 0);
  // The event is addressed to the pop-up itself, so the editor's count rises only if the pop-up
  // passes the key on.
  TPtr<TApplicationEvent> key = new TKeyboardEvent(TKeyboardKey(0, 0, u'x'), 0, false, window.Get());
  TApplicationEventQueue::Instance()->SendEvent(key.Get());
  TApplicationEventQueue::Instance()->FlushEvents();
  EXPECT_EQ(mEditor->mKeys, 1) << "a key typed while the pop-up shows goes on in the editor";
  EXPECT_TRUE(mEditor->HasFocus());

  TMouseDriver mouse(*window->Content());
  // y 20 falls into row 1, which covers 16 to 32. Unlike AcceptSelected, the click also closes the
  // pop-up.
  mouse.Move(50, 20);
  EXPECT_EQ(window->Content()->List()->HoverRow(), 1);
  mouse.Press(50, 20);
  mouse.Release(50, 20);
  EXPECT_EQ(mAccepted, std::vector<std::string>{"name1"});
  EXPECT_FALSE(window->HasNativeWindow());
}

TEST_F(ScriptCompletionWindowTest, ADeprecatedProposalIsStruckThrough) {
  std::deque<lsp::CompletionItem> items = Items(3);
  items[1].deprecated = true;
  items[1].label = "table.getn";
  TPtr<TScriptCompletionWindow> window = Open(items);
  TScriptCompletionWindowMainFrameView& content = *window->Content();
  const TPtr<TSurface> surface = Canvas(300, 48);
  // Moves the content to the origin, so that its three rows fill the 300 × 48 canvas.
  content.SetPosition(0, 0);
  content.DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ScriptCompletionDeprecated",
                                  "three proposals, the first selected, the second faded and struck through");
  // The line has the faded text colour, the font colour blended by 0.35 with the background. It is
  // probed inside the second row, which starts at y 16.
  TColor faded = mColours->mValueBox_Font.Value();
  faded.Blend(mColours->mValueBox_Back.Value(), 0.35f);
  EXPECT_EQ(PixelAt(*surface, 4, 16 + 2 + 8), faded) << "the strike-through line";
}

}  // namespace
